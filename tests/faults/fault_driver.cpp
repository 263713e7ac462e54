// The fault walk: runs one session of the program's use with no failure to
// count the acquisitions it passes, then the same session once per point
// N = 1 … K with the N-th acquisition failing, then once per kind of
// acquisition with every call of that kind failing, and checks that the
// program survives each: it neither crashes nor hangs; a start-up failure
// ends it with exit code 217 (after the report once the application is
// initialised); a failure during a command reaches the report with a message
// that names what failed, the fields keep their texts, the handles, GDI and
// USER objects return to their counts before the command, and the next
// computation draws the right result. A screen reader's client reads the
// window's accessible tree and the result panel once the window is up and
// after the computation that follows a failure, in every run alike, so what
// the program acquires to answer it is walked too (reading after every step
// as well tripled the walk's time for no acquisition of another kind).
//
// The counts are taken once the program has answered one report (the
// warm-up, with the switch paused), so a command leaves them as they were
// with no allowance: the session without failures must not grow them, and
// neither may a command that failed, the computation after it, or a start-up
// that went on after a failure.
//
//   fault_driver [--points FIRST-LAST] [--no-points] [--no-kinds] [--planted]
//
// One line per point, then "faults: K points, S survived". --points limits
// the walk to those points, --no-points leaves it out (the plain report's
// points and the kinds still run), --no-kinds leaves out the kinds.
// --planted runs the program with a planted fault at each point (the points
// of the commands unless --points says otherwise), the faults in turn: a
// lost GDI object, USER object or kernel handle at the failure, a GDI object
// lost at every acquisition after it, a report without room for its text, a
// window that gives screen readers no tree once it has failed, a point
// passed without failing. It exits 0 only when the walk finds each
// fault, by its own finding, at every point where the fault shows.
#include "gui/win32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/faults/judging.h"
#include "tests/faults/planted.h"
#include "tests/faults/session.h"
#include "tests/faults/walk.h"
#include "tests/outside/process_objects.h"
#include "tests/outside/texts.h"

namespace {

using namespace faults;

void PrintGrowth(const Run& run, const char* name) {
  for (const auto& [step, grown] : run.growth) {
    std::printf("faults: %s, %s: %s\n", name, NameOf(step), outside::DescribeChange(grown).c_str());
  }
}

// A point as its lines name it: the call and its kind, and the step where
// it failed.
std::string Where(const Point* point, bool reached, const Run& run) {
  return (point ? point->function + " (" + point->kind + ")" : std::string("?")) + ", " +
         (!reached       ? "not reached"
          : run.failedIn ? NameOf(*run.failedIn)
                         : "closing");
}

const char* const kKinds[] = {"window",   "window-class",  "dc",     "gdi-object",  "selection",
                              "icon",     "image-decoder", "dialog", "task-dialog", "task-dialog,dialog",
                              "subclass", "memory"};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  unsigned long first = 1;
  unsigned long last = 0;
  bool kinds = true;
  bool walkPoints = true;
  bool planted = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--points" && i + 1 < argc) {
      const std::wstring range = argv[++i];
      first = std::wcstoul(range.c_str(), nullptr, 10);
      const auto dash = range.find(L'-');
      last = dash == std::wstring::npos ? first : std::wcstoul(range.c_str() + dash + 1, nullptr, 10);
    } else if (argument == L"--no-kinds") {
      kinds = false;
    } else if (argument == L"--no-points") {
      walkPoints = false;
    } else if (argument == L"--planted") {
      planted = true;
    } else {
      std::fprintf(stderr, "usage: fault_driver [--points FIRST-LAST] [--no-points] [--no-kinds] [--planted]\n");
      return 2;
    }
  }
  const std::filesystem::path folder = outside::WindowsPath(BMI_FAULTS_OUTPUT_DIR);
  const std::filesystem::path logPath = folder / L"faults.log";
  const auto start = std::chrono::steady_clock::now();
  unsigned long madeAgain = 0;
  TimeSpent spent;

  // The count run; its acquisitions stay in faults-count.log.
  Expectation countRun;
  countRun.countRun = true;
  Run counted = Attempt("the count run", "count", folder / L"faults-count.log", "", countRun, spent, madeAgain);
  const unsigned long initialized = counted.initializedAt;
  // The same with the plain report dialog in place of the task dialog.
  Run plainReport =
      Attempt("the plain report's count run", "kinds=task-dialog", logPath, "", countRun, spent, madeAgain);
  // Every acquisition of the warm-up comes again in the session's report,
  // so pausing the switch for it hides no point from the walk.
  for (Run* run : {&counted, &plainReport}) {
    const unsigned long reportEnd = run->passedAfter.count(Step::kReport) ? run->passedAfter.at(Step::kReport) : 0;
    std::vector<std::string> report;
    for (const Point& point : run->log) {
      if (point.number > run->startUpPoints && point.number <= reportEnd) report.push_back(point.function);
    }
    if (run->warmUp.empty()) run->shortfalls.push_back("the warm-up acquired nothing");
    for (const std::string& function : run->warmUp) {
      if (std::find(report.begin(), report.end(), function) == report.end()) {
        run->shortfalls.push_back("the warm-up acquires " + function + ", the report after it does not: not walked");
      }
    }
  }
  for (const auto& [run, name] : {std::pair{&counted, "the session without failures"},
                                  std::pair{&plainReport, "the session with the plain report"}}) {
    if (!run->shortfalls.empty() || run->exitCode != 0u) {
      std::printf("faults: %s fell short:\n", name);
      for (const auto& what : run->shortfalls) std::printf("  %s\n", what.c_str());
      std::printf("  exit code %s\n", run->exitCode ? std::to_string(*run->exitCode).c_str() : "none");
      return 1;
    }
  }
  const unsigned long points = counted.passed;
  PrintGrowth(counted, "count run");
  PrintGrowth(plainReport, "plain report");
  std::printf("faults: the session passes %lu injection points, %lu of them before the application is initialised\n",
              points, initialized);
  if (last == 0 || last > points) last = points;
  // The planted leaks show only where the program goes on: the commands.
  if (planted && first == 1) first = counted.startUpPoints + 1;

  unsigned long walked = 0;
  unsigned long survived = 0;
  std::vector<unsigned long> notReached;
  std::map<std::string, std::pair<unsigned long, unsigned long>> plantShown;  // plant: shown, found
  std::vector<std::string> plantMissed;
  for (unsigned long number = first; walkPoints && number <= last; ++number) {
    const Point* point = number <= counted.log.size() ? &counted.log[number - 1] : nullptr;
    Expectation expect;
    expect.singlePoint = true;
    expect.point = number;
    expect.reference = &counted;
    const Plant* plant = planted ? &kPlants[(number - first) % std::size(kPlants)] : nullptr;
    // Where the task dialog fails, the plain report stands in: the warm-up
    // answers the plain one.
    const bool plain = point && point->function == "TaskDialogIndirect";
    Run run = Attempt("point " + std::to_string(number),
                      "point=" + std::to_string(number) + (plain ? ";warm-up=task-dialog" : ""), logPath,
                      plant ? plant->name : "", expect, spent, madeAgain);
    JudgePoint(number, initialized, run);
    ++walked;
    const bool reached = FailedPoint(number, run) != nullptr;
    if (!reached) notReached.push_back(number);
    const std::string where = Where(point, reached, run);
    if (plant && Shows(*plant, number, run)) {
      const bool found = std::any_of(run.shortfalls.begin(), run.shortfalls.end(),
                                     [&](const std::string& what) { return Contains(what, plant->finding); });
      auto& [shown, foundCount] = plantShown[plant->name];
      ++shown;
      if (found) {
        ++foundCount;
      } else {
        plantMissed.push_back("point " + std::to_string(number) + " " + where + ": the planted " + plant->name +
                              " was not found (\"" + plant->finding + "…\")");
      }
    }
    const std::string planting = plant ? std::string(" [planted ") + plant->name + "]" : "";
    if (run.shortfalls.empty()) {
      ++survived;
      std::printf("faults: point %lu %s%s: survived\n", number, where.c_str(), planting.c_str());
    } else {
      for (const auto& what : run.shortfalls)
        std::printf("faults: point %lu %s%s: %s\n", number, where.c_str(), planting.c_str(), what.c_str());
    }
  }

  // The plain report's own points: the same session with the task dialog
  // failing throughout, each acquisition of the report's step failing in
  // turn.
  unsigned long plainWalked = 0;
  unsigned long plainSurvived = 0;
  if (!planted && first == 1) {
    const unsigned long plainFirst = plainReport.startUpPoints + 1;
    const unsigned long plainLast =
        plainReport.passedAfter.count(Step::kReport) ? plainReport.passedAfter[Step::kReport] : 0;
    for (unsigned long number = plainFirst; number <= plainLast; ++number) {
      const Point* point = number <= plainReport.log.size() ? &plainReport.log[number - 1] : nullptr;
      if (point && point->function == "TaskDialogIndirect") continue;  // fails throughout already
      Expectation expect;
      expect.singlePoint = true;
      expect.point = number;
      expect.reference = &plainReport;
      Run run = Attempt("plain report, point " + std::to_string(number),
                        "kinds=task-dialog;point=" + std::to_string(number), logPath, "", expect, spent, madeAgain);
      JudgePoint(number, initialized, run, true);
      ++plainWalked;
      const bool reached = FailedPoint(number, run) != nullptr;
      if (!reached) notReached.push_back(number);
      const std::string where = Where(point, reached, run);
      if (run.shortfalls.empty()) {
        ++plainSurvived;
        std::printf("faults: plain report, point %lu %s: survived\n", number, where.c_str());
      } else {
        for (const auto& what : run.shortfalls) {
          std::printf("faults: plain report, point %lu %s: %s\n", number, where.c_str(), what.c_str());
        }
      }
    }
    std::printf("faults: plain report: %lu points, %lu survived\n", plainWalked, plainSurvived);
  }

  unsigned long kindsFailed = 0;
  if (kinds && !planted) {
    for (const char* kind : kKinds) {
      Run run = Attempt(std::string("every ") + kind, std::string("kinds=") + kind, logPath, "", Expectation{}, spent,
                        madeAgain);
      JudgeKinds(initialized, run);
      const auto failedCalls = std::count_if(run.log.begin(), run.log.end(), [](const Point& p) { return p.failed; });
      std::printf(
          "faults: every %s fails: %lld calls failed, %zu reports, %s, exit code %s%s\n", kind,
          static_cast<long long>(failedCalls), run.reports.size(), run.failedIn ? NameOf(*run.failedIn) : "no failure",
          run.exitCode ? std::to_string(*run.exitCode).c_str() : "none", run.shortfalls.empty() ? "" : ": FELL SHORT");
      for (const auto& what : run.shortfalls) std::printf("faults:   %s\n", what.c_str());
      if (!run.shortfalls.empty()) ++kindsFailed;
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("faults: %.0f s\n", seconds);
  std::printf("faults: of which %lu warm-ups %.0f s, %lu readings by the screen reader %.0f s, %lu counts %.0f s\n",
              spent.warmingUp.times, spent.warmingUp.seconds, spent.reading.times, spent.reading.seconds,
              spent.measuring.times, spent.measuring.seconds);
  std::string unreached;
  for (unsigned long number : notReached) unreached += " " + std::to_string(number);
  std::printf("faults: not reached:%s\n", unreached.empty() ? " none" : unreached.c_str());
  if (madeAgain != 0) std::printf("faults: %lu runs made again after Wine could not make their process\n", madeAgain);
  if (planted) {
    // Each planted fault found, by its own finding, at every point where it
    // shows, and each shows somewhere.
    bool all = plantMissed.empty();
    for (const Plant& plant : kPlants) {
      const auto [shown, found] = plantShown[plant.name];
      std::printf("faults: planted %s: shows at %lu points, found at %lu\n", plant.name, shown, found);
      all = all && shown > 0;
    }
    for (const auto& what : plantMissed) std::printf("faults: %s\n", what.c_str());
    return all ? 0 : 1;
  }
  std::printf("faults: kinds: %zu, %lu fell short\n", kinds ? std::size(kKinds) : std::size_t{0}, kindsFailed);
  // Every point of the session, and the plain report's own.
  std::printf("faults: %lu points, %lu survived\n", walked + plainWalked, survived + plainSurvived);
  return survived == walked && plainSurvived == plainWalked && kindsFailed == 0 ? 0 : 1;
}
