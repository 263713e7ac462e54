// The hidden window that carries the task-bar button: the window, the
// messages posted to it, and the program's icons.
#pragma once

#include "gui/win32.h"

#include <string>

#include "gui/base_window.h"

namespace app {

class TApplication;

// The hidden window that carries the task-bar button, with the program's
// caption and icon; the forms it owns get no button of their own. Its
// messages are the application's.
class ApplicationWindow : public gui::BaseWindow {
 public:
  ApplicationWindow(TApplication& owner, const std::string& title, HICON icon, HICON smallIcon);

 private:
  static ATOM WindowClass(HICON icon, HICON smallIcon);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnClose();
  bool OnSysCommand(WPARAM command);
  void OnActivate(bool active);
  void OnActivateMainForm();
  void OnWindowPosChanged();
  void OnSettingChange();

  TApplication& application;
};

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
