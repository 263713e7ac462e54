// How long a driver waits for the program, and how. Every wait passes its
// time through Deadline, so that one factor stretches them all for a slow
// run: a wait ends at its deadline with what it saw, never earlier for a
// faster machine and never without an end.
#pragma once

#include "gui/win32.h"

#include <functional>
#include <string>

namespace outside {

// A deadline of `ms` milliseconds as this run allows it: times the run's
// slowdown, BMI_E2E_SLOWDOWN (tests/support/slowdown.h: a whole factor, 1
// when unset), which the runs under emulated 32-bit Wine set, where every
// step takes several times as long. Fails (throws) when the variable holds no
// such factor.
DWORD Deadline(DWORD ms);

// "12.3 s", for messages.
std::string Seconds(DWORD ms);

// Asks `done` every `pollMs` until it holds or `timeoutMs` have passed (taken
// as given: a caller scales it with Deadline); whether it held. `done` is
// asked once more at the deadline, so what was seen last is what counts.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs);

}  // namespace outside
