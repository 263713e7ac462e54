/*
 * Works out from a run's record alone whether a planted fault must have left its trace there.
 */
#include "tests/faults/planted.h"

#include <algorithm>

#include "tests/faults/judging.h"

namespace faults {

bool Shows(const Plant& plant, unsigned long number, const Run& run) {
  const std::string name = plant.name;
  // Tested before the log is searched: a skipped point has no failed entry, so the null check
  // below would answer false.
  if (name == "skip") return true;
  const Point* failed = FailedPoint(number, run);
  if (!failed) return false;
  if (name == "no-room") {
    const bool roomless = std::any_of(run.reports.begin(), run.reports.end(),
                                      [](const std::string& text) { return text.rfind(kNoRoom, 0) == 0; });
    return roomless && kDegradesByDesign.count(failed->function) == 0 && !run.endedDuringReport;
  }
  return run.failedIn.has_value() && !run.endedIn;
}

}  // namespace faults
