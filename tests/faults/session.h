// One run of the walk: the program started with the switch set, driven by
// window messages through the session of use (start-up, the warm-up, the
// commands, closing), every report answered with OK on the way, the counts
// taken around the commands and a screen reader reading along, and the
// program asked about itself through the faults build's registered message
// (tests/faults/faults_main.cpp).
#pragma once

#include "gui/win32.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/faults/walk.h"
#include "tests/outside/process_objects.h"
#include "tests/outside/waiting.h"

namespace faults {

// How long one step of the session may take, scaled by the run's slowdown;
// and the same unscaled, for the harness's waits, which scale their own.
inline const DWORD kStepDeadlineMs = outside::Deadline(30000);
inline constexpr DWORD kStepMs = 30000;

// The questions of the faults build (tests/faults/faults_main.cpp) beyond
// its object counts (testing_support::CountQuestion).
enum Question : WPARAM { kPassed = 3, kFirstFailed = 4, kMark = 5, kMarker = 6, kWarmUp = 7 };

class Session {
 public:
  // Starts the program with BMI_FAULTS = `faults`, its log in `logPath` and
  // the planted fault `plant` (none when empty); what the run spends on
  // warm-ups, readings and counts is added to `spent`.
  Session(const std::string& faults, const std::filesystem::path& logPath, const std::string& plant, TimeSpent& spent);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The whole session (session_walk.cpp), held to `expect`.
  Run Walk(const Expectation& expect);

 private:
  HWND VisibleReport() const;
  // A report made but not yet shown: a dialog shows itself only once its
  // loop first finds the queue empty, and that loop repaints the program's
  // windows before.
  HWND AnyReport() const;
  HWND VisibleMainWindow() const;

  // Nothing when the program did not answer within the step's time or
  // ended meanwhile; asked in short waits, so an ending program is seen.
  std::optional<LRESULT> Ask(WPARAM question, LPARAM value = 0, DWORD timeoutMs = kStepDeadlineMs);
  unsigned long FirstFailed();
  outside::ObjectCounts Measure();

  // Answers a report with OK and waits until it is gone; its text is kept.
  // A program that ends meanwhile ended while a report was open.
  void AnswerReport(HWND report, Run& run);
  // Runs one step's input (posted), then waits until the program is back in
  // its loop, answering every report with OK on the way. False when the
  // program ended.
  bool Drive(const std::function<void()>& input, Run& run, bool readAfter = false);
  // A reading where no failure has come yet must give the window as laid
  // out; one during or after a failure must come back.
  void LetScreenReaderRead(Run& run);

  void Click(HWND button);
  void SetText(HWND edit, const std::string& text);
  void Fill(bool male, const std::string& name, const std::string& weight, const std::string& height);
  // The fields filled, then "vypočítaj", as one step.
  bool Compute(bool male, const std::string& name, const std::string& weight, const std::string& height, Run& run,
               bool readAfter = false);
  std::vector<std::string> Fields();
  void FindControls();

  // Start-up: the main window comes, or the program ends, answering reports.
  bool StartUp(Run& run);
  bool RunCommand(Step step, Run& run);
  // Still usable after a failure: the next computation draws the right
  // result, and a screen reader reads it. False when the program ended.
  bool Recover(Step step, Run& run);

  std::filesystem::path log;
  TimeSpent& spent;
  outside::OwnedHandle process;
  // After the handle, so that the program is ended first.
  std::unique_ptr<e2e::Program> program;
  UINT faultsMessage = 0;
  HWND main = nullptr;
  LPARAM markers = 0;
  bool warmingUp = false;
  HWND edit1 = nullptr, edit2 = nullptr, edit3 = nullptr, button1 = nullptr, button3 = nullptr, radio1 = nullptr,
       radio2 = nullptr;
};

// Runs one session. A program that Wine could not make at all
// (CreateProcessW failing with error 1359, a sign of this machine's Wine:
// tests/session/wine-environment-signs.txt) is made once more, that run
// alone, and counted in `madeAgain`.
Run Attempt(const std::string& label, const std::string& faults, const std::filesystem::path& logPath,
            const std::string& plant, const Expectation& expect, TimeSpent& spent, unsigned long& madeAgain);

}  // namespace faults
