// The windows of the program's thread that pass a test: what a modal report
// disables, the topmost windows it lowers, and what minimising hides.
#pragma once

#include "gui/win32.h"

#include <vector>

namespace app {

// The windows of this thread for which `wanted` is true, top first.
std::vector<HWND> ThreadWindows(bool (*wanted)(HWND));

bool IsTopMost(HWND window);
bool IsEnabledAndVisible(HWND window);

}  // namespace app
