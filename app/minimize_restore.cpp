// Minimising and restoring the program as one: the task-bar button's window
// leads, the other windows follow its state.
#include "app/application.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/thread_windows.h"
#include "gui/private_messages.h"

namespace app {

void TApplication::MinimizeForm(gui::TForm& form) {
  if (&form == MainForm) {
    Minimize();
  } else if (!IsIconic(form.Handle())) {
    ShowWindow(form.Handle(), SW_MINIMIZE);
  }
}

void TApplication::Minimize() {
  if (Handle() && !IsIconic(Handle())) ShowWindow(Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
  if (Handle() && IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
}

void TApplication::ButtonWindowStateChanged(bool nowMinimized) {
  if (nowMinimized == minimized) return;
  minimized = nowMinimized;
  if (!minimized) {
    PostMessageW(Handle(), gui::kShowHiddenWindows, 0, 0);
    return;
  }
  // Top first, as the system lists them. A report is among them: it hides
  // with its owner and its answer stays pending.
  for (HWND window : ThreadWindows([](HWND window) { return IsWindowVisible(window) != FALSE; })) {
    if (window == Handle()) continue;
    hiddenWindows.push_back({window, IsIconic(window) != FALSE});
    ShowWindow(window, SW_HIDE);
  }
}

void TApplication::ShowHiddenWindows() {
  if (minimized) return;
  const std::vector<HiddenWindow> windows = std::exchange(hiddenWindows, {});
  // Bottom first, without activation, so each owned window comes above its
  // owner as before; then one activation, of the main form or the report.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!IsWindow(it->window)) continue;
    ShowWindow(it->window, it->iconic ? SW_RESTORE : SW_SHOWNA);
  }
  ActivateMainForm();
}

void TApplication::ActivateMainForm() {
  if (!MainForm || !MainForm->Handle() || !IsWindowVisible(MainForm->Handle())) return;
  HWND target = MainForm->Handle();
  if (!IsWindowEnabled(target)) {
    // A modal report is open: it takes the activation.
    const std::vector<HWND> open = ThreadWindows(IsEnabledAndVisible);
    const auto dialog = std::find_if(open.begin(), open.end(), [&](HWND window) {
      return window != Handle() && GetWindow(window, GW_OWNER) != nullptr;
    });
    if (dialog == open.end()) return;
    target = *dialog;
  }
  SetForegroundWindow(target);
}

}  // namespace app
