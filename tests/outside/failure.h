// How a driver's step fails: a std::runtime_error saying what happened, which
// the driver's frame (a test, a run of the walk, the soak) reports.
#pragma once

#include "gui/win32.h"

#include <stdexcept>
#include <string>

namespace outside {

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }

// "`call` failed (error N)", with the thread's last error.
[[noreturn]] inline void FailWin32(const std::string& call) {
  Fail(call + " failed (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace outside
