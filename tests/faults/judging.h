// The walk's judging of a run: what the program may do instead of reporting
// a failure, the counts that must not grow, and whether a run with one
// point failing, or with every call of some kinds failing, did what the
// failure handling is designed to do. Each finding is a shortfall of the run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/faults/walk.h"
#include "tests/outside/process_objects.h"

namespace faults {

// Acquisitions whose failure the program survives by design without a
// report, each with what stands in for the thing it could not have.
extern const std::map<std::string, const char*> kDegradesByDesign;

// One finding per kind that `after` holds more of than `before`, with no
// allowance: "leak of GDI objects in compute: +1 (before …, after …)".
std::vector<std::string> Leaks(const outside::ObjectCounts& before, const outside::ObjectCounts& after,
                               const std::string& where);

bool Contains(const std::string& text, const std::string& part);

// Whether the run's failure was its point's: the log has the point failed.
const Point* FailedPoint(unsigned long number, const Run& run);

// A report that names what failed, in a text that can be read: the call, or
// the canvas's own failure for a surface that could not be made, or the
// allocation.
bool Names(const std::string& text, const std::string& function, const std::string& kind);

// The checks that look at the run as a whole, for a single failed point.
// `plainReport`: the task dialog fails throughout and the point is one of
// the plain report's own: the report may go on without what failed (its
// symbol, its measured layout) as long as it shows its text, and one that
// cannot be made at all ends the program with 0, as any answer but OK does.
void JudgePoint(unsigned long number, unsigned long initialized, Run& run, bool plainReport = false);

// What a pass with every acquisition of some kinds failing checks beyond
// Walk's per command (leaks, fields, the session's report): no crash and
// no hang; start-up ends with 217 (after a readable report naming a failed
// call once the application is initialised), or the program runs and ends
// with 0 (also at once, when a report's own handling failed), having named
// a failed call in a readable report unless every failure degrades by
// design.
void JudgeKinds(unsigned long initialized, Run& run);

}  // namespace faults
