// The fault walk's vocabulary, shared by its files: the steps of the session,
// the acquisitions of a run's log, what a run came to and what it is held
// to, and what the parts of the walk took.
//
// The walk's files, one job each: the session of use that a run drives
// (session.*, its run from start to end in session_walk.cpp), a screen
// reader's reading of the window (screen_reading.*), the judging of a run
// (judging.*), the planted faults that prove the judging (planted.*), and
// the walk over points and kinds (fault_driver.cpp).
#pragma once

#include "gui/win32.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/faults/screen_reading.h"
#include "tests/outside/process_objects.h"

namespace faults {

constexpr DWORD kStartUpFailureExitCode = 217;
// What the session writes before a report's text that had no room to be read.
constexpr char kNoRoom[] = "[without room] ";

// The steps of the session, in order. The report comes first among the
// commands, so that what a program keeps after its first report (the
// system's caches) is not taken for a leak of a later failure's report.
enum class Step { kStartUp, kReport, kCompute, kRequest, kNew, kMinimizeRestore, kClose };

const char* NameOf(Step step);

constexpr Step kCommands[] = {Step::kReport, Step::kCompute, Step::kRequest, Step::kNew, Step::kMinimizeRestore};

// One acquisition of the log: its number, kind and function.
struct Point {
  unsigned long number = 0;
  std::string kind;
  std::string function;
  bool failed = false;
};

// A run's log (BMI_FAULTS_LOG) as the switch wrote it.
struct Log {
  std::vector<Point> points;        // the session's acquisitions, in order
  std::vector<std::string> warmUp;  // the warm-up's acquisitions, in order
  unsigned long initializedAt = 0;  // where it marked the application initialised
};
Log ReadLog(const std::filesystem::path& path);

// What a run of the session came to, as far as the checks go.
struct Run {
  std::vector<std::string> shortfalls;
  std::optional<DWORD> exitCode;
  std::vector<std::string> reports;              // the texts of every report seen
  std::optional<Step> failedIn;                  // the step during which the failure came
  unsigned long passed = 0;                      // acquisitions passed by the end
  std::map<Step, outside::ObjectCounts> growth;  // per command: counts after minus before
  std::vector<Point> log;
  // Where the log marked the application initialised: a start-up failure
  // after this point is reported before the program ends.
  unsigned long initializedAt = 0;
  // The program ended while one of its reports was open: a failure within
  // the handling of another ends it at once.
  bool endedDuringReport = false;
  unsigned long startUpPoints = 0;                    // acquisitions passed once the window is up
  std::optional<Step> endedIn;                        // the step in which the program ended, before "koniec"
  std::map<Step, unsigned long> passedAfter;          // acquisitions passed by the end of each command
  std::optional<outside::ObjectCounts> afterCompute;  // the counts once the session has computed
  std::vector<std::string> warmUp;                    // the warm-up's acquisitions
  std::optional<Reading> lastReading;                 // the screen reader's last reading
};

struct Expectation {
  bool countRun = false;
  // The point that fails and the count run's steps: the counts are taken
  // only around the steps where the point may fall (probing them is slow
  // under emulation).
  unsigned long point = 0;
  const Run* reference = nullptr;
  bool singlePoint = false;
};

// What parts of the walk took, for its last lines: the warm-ups, the screen
// reader's readings, the counts.
struct Spent {
  double seconds = 0;
  unsigned long times = 0;
};
struct TimeSpent {
  Spent warmingUp;
  Spent reading;
  Spent measuring;
};

class Timed {
 public:
  explicit Timed(Spent& into) : spent(into) {}
  ~Timed() {
    spent.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++spent.times;
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  Spent& spent;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

}  // namespace faults
