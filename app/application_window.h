// The hidden window that carries the task-bar button, and the program's
// icons. The messages it posts to itself are in gui/private_messages.h.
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

// The program's icon at the system's size for a place: big for the task bar
// and Alt+Tab, small for the title bar. Shared: never destroyed. Null when
// the program has none.
HICON LoadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric);

}  // namespace app
