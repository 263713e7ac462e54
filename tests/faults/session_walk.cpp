#include "tests/faults/session.h"

#include <algorithm>
#include <exception>

#include "tests/faults/judging.h"
#include "tests/outside/failure.h"

namespace faults {

using outside::Fail;
using outside::ObjectCounts;

namespace {

// Whether the counts are taken around `step`: always without a point, else
// when the count run passed the point in that step or within a few points
// of it (the repaints' acquisitions are not all at the same place in every
// run).
bool Near(const Expectation& expect, Step step) {
  if (expect.countRun || expect.point == 0 || !expect.reference) return true;
  constexpr unsigned long kSlack = 4;
  const Run& reference = *expect.reference;
  unsigned long start = reference.startUpPoints;
  for (Step command : kCommands) {
    const unsigned long end = reference.passedAfter.count(command) ? reference.passedAfter.at(command) : start;
    if (command == step) return expect.point + kSlack > start && expect.point <= end + kSlack;
    start = end;
  }
  return true;
}

// What each command leaves in the fields when it succeeds.
std::vector<std::string> FieldsAfter(Step step, const std::vector<std::string>& before) {
  switch (step) {
    case Step::kReport:
      return {"Peter", "70", "abc"};
    case Step::kCompute:
      return {"Jana", "64", "160"};
    case Step::kRequest:
      return {before[0], "", before[2]};
    case Step::kNew:
      return {"", "", ""};
    default:
      return before;
  }
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& text : texts) all += (all.empty() ? "\"" : ", \"") + text + "\"";
  return all;
}

}  // namespace

Run Session::Walk(const Expectation& expect) {
  Run run;
  const auto shortfall = [&](const std::string& what) { run.shortfalls.push_back(what); };
  const auto shortfalls = [&](const std::vector<std::string>& what) {
    run.shortfalls.insert(run.shortfalls.end(), what.begin(), what.end());
  };
  bool commandsLeft = true;
  const auto ended = [&](Step step) {
    run.endedIn = step;
    run.exitCode = program->WaitForExit(kStepMs);
    if (!run.failedIn) run.failedIn = step;
  };
  // Every kind failing: each command is judged as the failed one.
  const bool everyCommandFails = !expect.countRun && expect.point == 0;
  try {
    // Start-up.
    const bool up = StartUp(run);
    if (up) run.startUpPoints = static_cast<unsigned long>(Ask(kPassed).value_or(0));
    if (!up || (main && FirstFailed() != 0)) run.failedIn = Step::kStartUp;
    if (!up) {
      ended(Step::kStartUp);
      const Log read = ReadLog(log);
      run.log = read.points;
      run.initializedAt = read.initializedAt;
      return run;
    }

    // The warm-up: the report once, with the switch paused, so what a
    // program keeps after its first report (the system's caches) is in the
    // counts before every command.
    if (commandsLeft) {
      const Timed timed(spent.warmingUp);
      if (!Ask(kWarmUp, 1)) Fail("the program did not start its warm-up");
      warmingUp = true;
      const std::size_t reportsBefore = run.reports.size();
      const bool on = RunCommand(Step::kReport, run);
      warmingUp = false;
      run.reports.resize(std::min(run.reports.size(), reportsBefore));
      if (!on) {
        ended(Step::kReport);
        commandsLeft = false;
      } else if (!Ask(kWarmUp, 0)) {
        Fail("the program did not end its warm-up");
      }
      run.warmUp = ReadLog(log).warmUp;
    }

    // After a failure in start-up that the program went on from (the
    // creation handler's), and the warm-up, the computation works and keeps
    // nothing, and the counts are at most those of the session without
    // failures once it had answered its report and computed. A call that degrades by design has the system's stand-in,
    // which the system loads once and keeps (the default icon): that run is
    // not held to the session's counts.
    if (run.failedIn == Step::kStartUp && expect.singlePoint && commandsLeft) {
      commandsLeft = false;
      const ObjectCounts before = Measure();
      if (!Recover(Step::kStartUp, run)) {
        ended(Step::kStartUp);
      } else {
        const ObjectCounts recovered = Measure();
        // Kernel handles aside: after a start-up failure the screen reader
        // meets objects in the recovery that the session showed it at
        // start-up (the panel's, once its window comes with the first
        // drawing), and Wine's COM keeps a stub's handles for each object it
        // first hands to another process. GDI and USER objects, which are
        // the program's own, count in full.
        ObjectCounts recoveredOwn = recovered;
        recoveredOwn.handles = before.handles;
        shortfalls(Leaks(before, recoveredOwn, "the computation after the failure in start-up"));
        const Run* reference = expect.reference;
        const std::vector<Point> points = ReadLog(log).points;
        const bool standIn = std::any_of(points.begin(), points.end(), [&](const Point& point) {
          return point.failed && point.number == expect.point && kDegradesByDesign.count(point.function) != 0;
        });
        if (reference && reference->afterCompute && !standIn) {
          ObjectCounts againstSession = recovered;
          againstSession.handles = std::min(recovered.handles, reference->afterCompute->handles);
          shortfalls(Leaks(*reference->afterCompute, againstSession,
                           "start-up and the computation after it, against the session without failures"));
        }
      }
    }

    for (Step step : kCommands) {
      if (!commandsLeft) break;
      const std::size_t reportsBefore = run.reports.size();
      const std::vector<std::string> fieldsBefore = Fields();
      const bool failedBefore = FirstFailed() != 0;
      const bool measure = Near(expect, step);
      const ObjectCounts before = measure ? Measure() : ObjectCounts{};
      if (!RunCommand(step, run)) {
        ended(step);
        break;
      }
      const ObjectCounts after = measure ? Measure() : ObjectCounts{};
      if (step == Step::kCompute && measure) run.afterCompute = after;
      run.passedAfter[step] = static_cast<unsigned long>(Ask(kPassed).value_or(0));
      run.growth[step] = after - before;
      if (!failedBefore && FirstFailed() != 0 && !run.failedIn) run.failedIn = step;
      const bool failedHere = run.failedIn == step || everyCommandFails;

      // Leaks: after the warm-up no command grows the counts, failed or not.
      if (measure) shortfalls(Leaks(before, after, NameOf(step)));
      if (run.failedIn == step && !measure) {
        shortfall(std::string("failed in ") + NameOf(step) + ", where the count run did not pass it: not measured");
      }
      if (expect.countRun) continue;
      // The fields keep what the user typed.
      if (failedHere) {
        const auto expected = FieldsAfter(step, fieldsBefore);
        const auto seen = Fields();
        if (seen != expected) {
          shortfall(std::string("fields after ") + NameOf(step) + ": " + Joined(seen) + ", typed " + Joined(expected));
        }
      }
      const std::size_t expectedReports = step == Step::kReport ? 1 : 0;
      if (run.reports.size() - reportsBefore < expectedReports) {
        shortfall(std::string("no report in ") + NameOf(step));
      }
      if (run.failedIn == step && expect.singlePoint) {
        if (!Recover(step, run)) {
          ended(step);
        } else {
          // The computation after the failure keeps nothing either.
          const ObjectCounts recovered = Measure();
          shortfalls(Leaks(after, recovered, std::string("the computation after the failure in ") + NameOf(step)));
        }
        break;  // the rest of the session is the same program, shown working
      }
    }

    if (program->Running()) {
      // Closing: "koniec".
      const HWND button2 = program->Control("Button2");
      if (!PostMessageW(button2, BM_CLICK, 0, 0)) shortfall("PostMessageW(BM_CLICK) to \"koniec\" failed");
      run.exitCode = program->WaitForExit(kStepMs);
      if (!run.exitCode) shortfall("the program did not end after \"koniec\"");
    }
    run.passed = static_cast<unsigned long>(ReadLog(log).points.size());
  } catch (const std::exception& failure) {
    std::string seen;
    try {
      seen = program->Seen();
    } catch (const std::exception& again) {
      seen = again.what();
    }
    if (!program->WaitForExit(kStepMs)) {
      shortfall(std::string("hang: ") + failure.what() + "; " + seen);
    } else {
      run.exitCode = program->WaitForExit(0);
      shortfall(std::string("lost the program: ") + failure.what() + "; " + seen);
    }
  }
  const Log read = ReadLog(log);
  run.log = read.points;
  run.initializedAt = read.initializedAt;
  run.passed = static_cast<unsigned long>(run.log.size());
  return run;
}

}  // namespace faults
