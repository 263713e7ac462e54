// The hidden window that carries the task-bar button: its class, its
// making, and its messages, which are the application's.
#include "app/application_window.h"

#include "app/application.h"
#include "app/format_settings.h"
#include "gui/private_messages.h"
#include "gui/text.h"

namespace app {

namespace {

constexpr wchar_t kWindowClass[] = L"BmiApplication";

}  // namespace

HICON LoadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(gui::acquire::LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(widthMetric),
                                                     GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR | LR_SHARED));
}

ApplicationWindow::ApplicationWindow(TApplication& owner, const std::string& title, HICON icon, HICON smallIcon)
    : application(owner) {
  // Zero size and off nowhere: a window only for the task-bar button.
  CreateArgs args;
  args.windowClass = WindowClass(icon, smallIcon);
  args.title = gui::Widen(title);
  args.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
  args.x = GetSystemMetrics(SM_CXSCREEN) / 2;
  args.y = GetSystemMetrics(SM_CYSCREEN) / 2;
  CreateHandle(args);
  if (HMENU menu = GetSystemMenu(Handle(), FALSE)) {
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  }
}

ATOM ApplicationWindow::WindowClass(HICON icon, HICON smallIcon) {
  // The icons are shared resources: the same handles at every call. The
  // window shows its class's icons: it sets none of its own. A window
  // without WM_SETICON "uses the icon for the registered window class"
  // (Microsoft's reference, WM_GETICON), on the task bar as in Alt+Tab;
  // setting the same icons again on the window costs a few milliseconds of
  // start-up under Wine, which turns each into an image for X at once.
  static const ATOM atom = [&] {
    WNDCLASSEXW windowClass{};
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.hCursor = gui::acquire::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    return RegisterWindowClass(windowClass);
  }();
  return atom;
}

LRESULT ApplicationWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SYSCOMMAND:
      if (OnSysCommand(wParam)) return 0;
      break;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      break;
    case gui::kActivateMainForm:
      OnActivateMainForm();
      return 0;
    case gui::kShowHiddenWindows:
      application.ShowHiddenWindows();
      return 0;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged();
      break;
    case WM_SETTINGCHANGE:
      OnSettingChange();
      break;
    default:
      break;
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

void ApplicationWindow::OnClose() {
  // The task-bar button's close: passed on to the main window.
  if (application.MainForm) application.MainForm->Close();
}

bool ApplicationWindow::OnSysCommand(WPARAM command) {
  // The task-bar button: the shell minimises and restores through the
  // window that carries it.
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
      application.Minimize();
      return true;
    case SC_RESTORE:
      if (!IsIconic(Handle())) return false;
      application.Restore();
      return true;
    default:
      return false;
  }
}

void ApplicationWindow::OnActivate(bool active) {
  // Activated through its button or Alt+Tab while the forms show: the main
  // form takes over, once this activation is done.
  if (active && !IsIconic(Handle())) PostMessageW(Handle(), gui::kActivateMainForm, 0, 0);
}

void ApplicationWindow::OnActivateMainForm() {
  if (GetActiveWindow() == Handle() && !IsIconic(Handle())) application.ActivateMainForm();
}

void ApplicationWindow::OnWindowPosChanged() { application.ButtonWindowStateChanged(IsIconic(Handle()) != FALSE); }

void ApplicationWindow::OnSettingChange() {
  // Every top-level window hears a change of settings; this one, made first
  // and kept to the end, re-reads the separators for the whole program.
  GetFormatSettings();
}

}  // namespace app
