// How long the harness waits for the program to get somewhere, before the
// run's slowdown (outside::Deadline). Generous, because a loaded machine is
// slow; nothing here measures speed.
#pragma once

#include "gui/win32.h"

namespace e2e {

inline constexpr DWORD kStartTimeoutMs = 20000;
inline constexpr DWORD kSettleTimeoutMs = 10000;
inline constexpr DWORD kPanelTimeoutMs = 3000;
inline constexpr DWORD kPollMs = 10;

}  // namespace e2e
