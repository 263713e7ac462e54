#include "tests/faults/judging.h"

#include <algorithm>

namespace faults {

using outside::ObjectCounts;

const std::map<std::string, const char*> kDegradesByDesign = {
    {"LoadImageW", "the window keeps the system's default icon"},
    {"LoadIconW", "the window keeps the system's default icon; the plain report has no symbol"},
    {"LoadCursorW", "the window class has no cursor of its own: the parent's shows"},
    {"TaskDialogIndirect", "the plain report dialog stands in"},
    // A screen reader's question that fails is answered with the failure
    // (or by the system's own object); the user is not shown a report.
    {"CreateStdAccessibleObject", "the system's own object answers the screen reader"},
    {"AccessibleObjectFromWindow", "the screen reader's question is answered with the failure"},
    {"LresultFromObject", "the screen reader's question is answered with the failure"},
    {"SurfaceWindow::ShownText",
     "a screen reader's question is answered with E_OUTOFMEMORY; an announcement's failure is reported"},
    {"LoadLibraryW", "no UI Automation until the next need; Active Accessibility still reads the panel"},
    {"LoadLibraryW(oleacc)", "the system's own object answers the screen reader, until the next question"},
    {"LoadLibraryW(oleaut32)", "the system's own object answers the screen reader, until the next question"},
    {"new:AccessibleObject", "the system's own object answers the screen reader"},
    {"new:LiveTextProvider", "the panel gives UI Automation no element this time"},
    {"CoCreateInstance:AccPropServices", "the field is named by the layer's own object instead of by annotation"},
    {"LoadRegTypeLib", "late-bound calls find no type information; the direct ones answer"},
    {"LoadTypeLibEx", "late-bound calls find no type information; the direct ones answer"},
};

std::vector<std::string> Leaks(const ObjectCounts& before, const ObjectCounts& after, const std::string& where) {
  std::vector<std::string> found;
  for (const outside::CountKind& kind : outside::kCountKinds) {
    const long grown = after.*kind.member - before.*kind.member;
    if (grown > 0) {
      found.push_back(std::string("leak of ") + kind.name + " in " + where + ": +" + std::to_string(grown) +
                      " (before " + outside::Describe(before) + "; after " + outside::Describe(after) + ")");
    }
  }
  return found;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const Point* FailedPoint(unsigned long number, const Run& run) {
  for (const Point& point : run.log) {
    if (point.failed && point.number == number) return &point;
  }
  return nullptr;
}

bool Names(const std::string& text, const std::string& function, const std::string& kind) {
  if (text.rfind(kNoRoom, 0) == 0) return false;
  return Contains(text, function + " failed (error ") || Contains(text, "Canvas does not allow drawing") ||
         (kind == "memory" && Contains(text, "Out of memory"));
}

void JudgePoint(unsigned long number, unsigned long initialized, Run& run, bool plainReport) {
  const auto shortfall = [&](const std::string& what) { run.shortfalls.push_back(what); };
  const Point* failed = FailedPoint(number, run);
  // No point is out of reach by design: a run follows the count run's
  // session up to its point, so it passes every acquisition the count run
  // passed before it (the plain report's walk leaves out its
  // TaskDialogIndirect, which fails throughout there). A point the run did
  // not reach is one the walk did not check.
  if (!failed) {
    shortfall("not reached: the session passed " + std::to_string(run.passed) +
              " acquisitions, and this one never failed");
    if (run.exitCode && *run.exitCode != 0) {
      shortfall("ended with exit code " + std::to_string(*run.exitCode) + " without a failure");
    }
    return;
  }
  const std::string& function = failed->function;
  const Step step = run.failedIn.value_or(Step::kClose);
  const auto names = [&](const std::string& text) { return Names(text, function, failed->kind); };
  bool named = false;
  for (const auto& text : run.reports) named = named || names(text);
  bool byDesign = kDegradesByDesign.count(function) != 0;
  // A report was open when the point failed: a dialog was made in the same
  // step before it. A program that ends then with 0 ended as a failure
  // within the handling of another ends it, also when it ended before the
  // walk saw the report.
  unsigned long stepStart = run.startUpPoints;
  for (Step command : kCommands) {
    if (command == step) break;
    if (run.passedAfter.count(command)) stepStart = run.passedAfter.at(command);
  }
  const bool reportOpen = std::any_of(run.log.begin(), run.log.end(), [&](const Point& point) {
    return point.number > stepStart && point.number < failed->number && !point.failed &&
           (point.function == "DialogBoxIndirectParamW" || point.function == "TaskDialogIndirect");
  });
  if (run.exitCode == 0u && reportOpen && run.endedIn == step && step != Step::kStartUp) run.endedDuringReport = true;
  if (plainReport && step == Step::kReport) {
    const bool shown =
        !run.reports.empty() && Contains(run.reports.front(), "Press OK") && !Contains(run.reports.front(), kNoRoom);
    if (function == "DialogBoxIndirectParamW") {
      if (run.exitCode != 0u || !run.reports.empty())
        shortfall("a report that could not be made did not end the program with 0");
      return;
    }
    if (!shown && !run.endedDuringReport) shortfall("the report did not show its text");
    byDesign = byDesign || shown;
  }

  if (!run.exitCode) {
    shortfall("did not end");
  } else if (step == Step::kStartUp) {
    // Ends with 217 (the report first once the application is initialised),
    // or the window comes up after the creation handler's report and the
    // program ends normally.
    if (*run.exitCode == kStartUpFailureExitCode) {
      if (number > initialized && !named) {
        shortfall(run.reports.empty() ? "ended with 217 without a report"
                                      : "no readable report naming " + function + " in start-up");
      }
      if (number <= initialized && !run.reports.empty()) {
        shortfall("a report before the application was initialised");
      }
    } else if (*run.exitCode == 0) {
      if (!byDesign && !named) shortfall("start-up went on with no readable report naming " + function);
    } else {
      shortfall("crashed: exit code " + std::to_string(*run.exitCode));
    }
  } else if (*run.exitCode == 0 && run.endedDuringReport) {
    // A failure while another's report is open: no second report, the
    // program ends at once with 0, as the failure handling is designed.
  } else {
    if (*run.exitCode != 0) shortfall("crashed or ended badly: exit code " + std::to_string(*run.exitCode));
    if (!byDesign && !named) {
      std::string seen;
      for (const auto& text : run.reports) seen += "\n      report: " + text.substr(0, text.find('\r'));
      shortfall(std::string("no readable report naming ") + function + " in " + NameOf(step) + seen);
    }
  }
}

void JudgeKinds(unsigned long initialized, Run& run) {
  if (!run.exitCode) {
    run.shortfalls.push_back("did not end");
    return;
  }
  if (*run.exitCode != 0 && *run.exitCode != kStartUpFailureExitCode) {
    run.shortfalls.push_back("crashed: exit code " + std::to_string(*run.exitCode));
    return;
  }
  std::vector<const Point*> failed;
  for (const Point& point : run.log) {
    if (point.failed) failed.push_back(&point);
  }
  const bool named = std::any_of(run.reports.begin(), run.reports.end(), [&](const std::string& text) {
    return std::any_of(failed.begin(), failed.end(),
                       [&](const Point* point) { return Names(text, point->function, point->kind); });
  });
  const bool needsNaming = std::any_of(failed.begin(), failed.end(), [&](const Point* point) {
    return kDegradesByDesign.count(point->function) == 0 && point->number > initialized;
  });
  if (*run.exitCode == kStartUpFailureExitCode && run.failedIn == Step::kStartUp) {
    if (!failed.empty() && failed.front()->number > initialized && !named) {
      run.shortfalls.push_back("ended with 217 with no readable report naming a failed call");
    }
    if (!failed.empty() && failed.front()->number <= initialized && !run.reports.empty()) {
      run.shortfalls.push_back("a report before the application was initialised");
    }
    return;
  }
  if (*run.exitCode == kStartUpFailureExitCode) {
    run.shortfalls.push_back("ended with 217 after start-up");
    return;
  }
  if (needsNaming && !named && !run.reports.empty()) {
    run.shortfalls.push_back("no readable report names a failed call");
  }
}

}  // namespace faults
