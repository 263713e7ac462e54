// The run time's start-up: the floating-point environment, the thread locale
// and the number separators read from it.
#pragma once

namespace app {

// In this order: the floating-point unit cleared and loaded with the
// program's control word; the thread locale set to the user's default; the
// separators read. Run before any window exists.
void InitializeRuntime();

}  // namespace app
