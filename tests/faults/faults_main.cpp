// The fault-injection build's main routine: the shipped one, and answers to
// the walk's questions (tests/faults/session.cpp) through one registered
// message to the main window:
//   wParam 0, 1, 2: live GDI objects, USER objects, window DCs in use
//   (testing_support::CountQuestion)
//   wParam 3: acquisitions passed so far; 4: the first that was made to fail
//   wParam 5 (posted): lParam is noted as the last step marker; 6: that marker,
//   or 0 while messages posted after it or repaints are still to come
//   wParam 7: lParam 1 starts the warm-up (the switch neither counts nor
//   fails points), 0 ends it
// A marker posted behind a command's input is taken once the command's
// handler has returned or a modal loop inside it (a report) runs; the
// repaints a command causes come only after it, as the queue yields paints
// last, and may fail too. Wine's cache
// of window DCs is grown first, as in the soak, so the GDI count does not
// follow it.
#include "gui/win32.h"

#include "app/application.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "tests/faults/fault_switch.h"
#include "tests/support/object_count.h"
#include "window/unit1.h"

#include <cwchar>

namespace {

constexpr wchar_t kFaultsMessage[] = L"bmi-kalkulacka faults";
LPARAM lastMarker = 0;

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR faultsMessage) {
  // The planted "mute": once a failure has been injected, the window gives
  // screen readers no tree of its own.
  if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT && faults::Planted("mute") &&
      faults::FirstFailed() != 0) {
    return 0;
  }
  if (message == static_cast<UINT>(faultsMessage)) {
    switch (wParam) {
      case 0:
      case 1:
      case 2:
        return static_cast<LRESULT>(testing_support::CountAsked(static_cast<testing_support::CountQuestion>(wParam)));
      case 3:
        return static_cast<LRESULT>(faults::Passed());
      case 4:
        return static_cast<LRESULT>(faults::FirstFailed());
      case 5:
        lastMarker = lParam;
        return 0;
      case 7:
        faults::Pause(lParam != 0);
        return 1;
      default:
        // The high word: what the queue holds now.
        return HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_PAINT)) ? 0 : lastMarker;
    }
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// The planted "no-room": a report's text is left without room on the screen
// as its dialog is about to show.
BOOL CALLBACK TakeRoom(HWND child, LPARAM) {
  wchar_t text[4096] = {};
  GetWindowTextW(child, text, 4096);
  if (std::wcsstr(text, L"Press OK")) SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

LRESULT CALLBACK WatchReports(int code, WPARAM wParam, LPARAM lParam) {
  const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && (call.message == WM_INITDIALOG || call.message == WM_SHOWWINDOW)) {
    wchar_t name[16] = {};
    GetClassNameW(call.hwnd, name, 16);
    if (std::wcscmp(name, L"#32770") == 0) EnumChildWindows(call.hwnd, TakeRoom, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MainRoutine() {
  if (faults::Planted("no-room")) SetWindowsHookExW(WH_CALLWNDPROCRET, WatchReports, nullptr, GetCurrentThreadId());
  gui::RequireDerivedFormResource = true;
  testing_support::GrowWindowDcCache();
  app::Application.Initialize();
  // From here on a start-up failure is reported before the program ends.
  faults::Mark("initialized");
  app::Application.CreateForm(window::Form1);
  const UINT faultsMessage = gui::Check(RegisterWindowMessageW(kFaultsMessage), "RegisterWindowMessageW");
  gui::Check(SetWindowSubclass(window::Form1->Handle(), Answer, 1, faultsMessage), "SetWindowSubclass");
  app::Application.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return app::RunProgram(MainRoutine); }
