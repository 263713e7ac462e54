// The hidden window that carries the task-bar button (ApplicationWindow in
// application.h): the messages posted to it, and the program's icons.
#pragma once

#include "gui/win32.h"

namespace app {

// Posted to the application window when it is activated while the forms are
// shown: the activation goes on to the main form.
inline constexpr UINT kActivateMainForm = WM_APP + 1;
// Posted when the window is restored: the hidden windows show once the
// restore, with the activation it brings, is done.
inline constexpr UINT kShowHiddenWindows = WM_APP + 2;

// The program's icon at the system's size for a place: big for the task bar
// and Alt+Tab, small for the title bar. Shared: never destroyed. Null when
// the program has none.
HICON LoadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric);

}  // namespace app
