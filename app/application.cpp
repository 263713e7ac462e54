#include "app/application.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "app/format_settings.h"
#include "app/report_dialog.h"
#include "gui/errors.h"
#include "gui/text.h"

namespace app {

TApplication Application;
bool HaltingProgram = false;
bool HandlingException = false;
int ExitCode = 0;

namespace {

constexpr wchar_t kWindowClass[] = L"BmiApplication";
// The run time's code for a failure that nothing caught.
constexpr int kUncaughtFailureExitCode = 217;

// Windows of this thread, visible and enabled, that a modal report disables
// for its time, and that stay on top of others and lose that place.
struct ThreadWindowSearch {
  bool (*wanted)(HWND);
  std::vector<HWND> found;
};

// A named function: on i686 a lambda does not convert to the system's
// stdcall function pointer.
BOOL CALLBACK CollectThreadWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ThreadWindowSearch*>(data);
  if (search->wanted(window)) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> ThreadWindows(bool (*wanted)(HWND)) {
  ThreadWindowSearch search{wanted, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectThreadWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsTopMost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
bool IsEnabledAndVisible(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// Lowers the thread's topmost windows for its lifetime.
class TopMostsLowered {
 public:
  TopMostsLowered() : windows(ThreadWindows(IsTopMost)) {
    for (HWND window : windows) SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
  }
  ~TopMostsLowered() {
    for (HWND window : windows) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
  }
  TopMostsLowered(const TopMostsLowered&) = delete;
  TopMostsLowered& operator=(const TopMostsLowered&) = delete;

 private:
  static constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  std::vector<HWND> windows;
};

// Posted to the application window when it is activated while the forms are
// shown: the activation goes on to the main form.
constexpr UINT kActivateMainForm = WM_APP + 1;
// Posted when the window is restored: the hidden windows show once the
// restore, with the activation it brings, is done.
constexpr UINT kShowHiddenWindows = WM_APP + 2;

// The program's icon at the system's size for a place: big for the task bar
// and Alt+Tab, small for the title bar. Shared: never destroyed.
HICON LoadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(gui::acquire::LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(widthMetric),
                                                     GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR | LR_SHARED));
}

void SetIcons(HWND window, HICON bigIcon, HICON smallIcon) {
  if (bigIcon) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  if (smallIcon) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

}  // namespace

ProgramWindowsDisabled::ProgramWindowsDisabled(HWND owner)
    : active(GetActiveWindow()), focus(GetFocus()), windows(ThreadWindows(IsEnabledAndVisible)) {
  std::erase(windows, owner);
  for (HWND window : windows) EnableWindow(window, FALSE);
}

ProgramWindowsDisabled::~ProgramWindowsDisabled() {
  for (HWND window : windows) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  if (active && IsWindow(active) && GetActiveWindow() != active) SetActiveWindow(active);
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
}

std::string FailureReportText(std::string message) {
  if (!message.empty() && message.back() != '.') message += '.';
  // "%s%sPress OK to ignore and risk data corruption.%sPress Cancel to kill
  // the program." filled with the message, two carriage returns and one:
  // each line break is the single character 13.
  return message + "\r\r" + "Press OK to ignore and risk data corruption." + "\r" + "Press Cancel to kill the program.";
}

void TApplication::Initialize() {
  gui::InitializeWidgets();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  icon = LoadProgramIcon(instance, SM_CXICON, SM_CYICON);
  smallIcon = LoadProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);

  buttonWindow.emplace(*this, EffectiveTitle(), icon, smallIcon);
  appInitialized = true;
}

ApplicationWindow::ApplicationWindow(TApplication& owner, const std::string& title, HICON icon, HICON smallIcon)
    : application(owner) {
  // Zero size and off nowhere: a window only for the task-bar button.
  CreateHandle(WindowClass(icon, smallIcon), 0, gui::Widen(title),
               WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, GetSystemMetrics(SM_CXSCREEN) / 2,
               GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr);
  if (HMENU menu = GetSystemMenu(Handle(), FALSE)) {
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
  }
  SetIcons(Handle(), icon, smallIcon);
}

ATOM ApplicationWindow::WindowClass(HICON icon, HICON smallIcon) {
  // The icons are shared resources: the same handles at every call.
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

void TApplication::AddForm(gui::TForm* form) {
  components.emplace_back(form);
  // The creation handler runs once, before the window shows; a failure in it
  // is reported and dropped (the form does that).
  form->DoCreate();
  if (Handle()) {
    SetWindowLongPtrW(form->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
    SetIcons(form->Handle(), icon, smallIcon);
  }
  if (!MainForm) MainForm = form;
}

void TApplication::Run() {
  if (MainForm && ShowMainForm) {
    if (Handle()) ShowWindow(Handle(), SW_SHOWNA);
    MainForm->Show();
  }
  do {
    try {
      ProcessMessages();
      // No idle work of the program's own: sleep until the next message.
      if (!Terminated) WaitMessage();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  } while (!Terminated);
}

bool TApplication::ProcessMessage() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    Terminated = true;
  } else if (!gui::PreTranslateMessage(message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {}
}

void TApplication::CloseForm(gui::TForm& form) {
  // The window is neither hidden nor destroyed here: the loop ends, and the
  // shutdown destroys it.
  if (&form == MainForm) {
    Terminate();
  } else {
    ShowWindow(form.Handle(), SW_HIDE);
  }
}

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
    PostMessageW(Handle(), kShowHiddenWindows, 0, 0);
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

void TApplication::HandleException(void* /*sender*/, std::exception_ptr failure) {
  if (appHandlingException) {
    // A failure inside the handling of another: no second report.
    HaltingProgram = true;
    Halt(0);
  }
  appHandlingException = true;
  if (StopOnException) Terminate();
  if (GetCapture()) ReleaseCapture();

  bool abort = false;
  try {
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    abort = true;
  } catch (...) {}

  if (!abort) {
    TopMostsLowered lowered;
    if (OnException) {
      OnException(failure);
    } else {
      try {
        std::rethrow_exception(failure);
      } catch (const std::bad_alloc&) {
        // The run time's failure for memory it could not get.
        ShowException(bmi::Exception("Out of memory"));
      } catch (const std::exception& error) {
        ShowException(error);
      } catch (...) {
        // Not a failure object of the program: the run time's plain report,
        // which a windowed program does not show.
      }
    }
  }
  appHandlingException = false;
}

void TApplication::ShowException(const std::exception& failure) {
  if (appNoExceptionMessages) return;
  if (Terminated || !appInitialized) return;

  HWND owner = GetActiveWindow();
  if (!owner && MainForm) owner = MainForm->Handle();
  if (!owner) owner = Handle();

  ReportAnswer answer;
  {
    ProgramWindowsDisabled disabled(owner);
    answer = ShowReportDialog(owner, gui::Widen(EffectiveTitle()), gui::Widen(FailureReportText(failure.what())));
  }
  if (answer == ReportAnswer::kOk) return;

  appNoExceptionMessages = true;
  HaltingProgram = true;
  Halt(0);
}

std::string TApplication::EffectiveTitle() const {
  if (!Title.empty()) return Title;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring name = path.substr(path.find_last_of(L"\\:") + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return gui::Narrow(name);
}

void TApplication::Shutdown() {
  while (!components.empty()) components.pop_back();
  MainForm = nullptr;
  buttonWindow.reset();
}

void TApplication::Halt(int code) {
  ExitCode = code;
  Shutdown();
  ExitProcess(static_cast<UINT>(code));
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
    case kActivateMainForm:
      OnActivateMainForm();
      return 0;
    case kShowHiddenWindows:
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
  if (active && !IsIconic(Handle())) PostMessageW(Handle(), kActivateMainForm, 0, 0);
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

int RunProgram(void (*mainRoutine)()) {
  InitializeRuntime();
  gui::SetFailureHandler([](std::exception_ptr failure) { Application.HandleException(nullptr, failure); });
  gui::SetCloseHandler([](gui::TForm& form) { Application.CloseForm(form); });
  gui::SetMinimizeHandler([](gui::TForm& form) { Application.MinimizeForm(form); });
  try {
    mainRoutine();
  } catch (...) {
    if (HaltingProgram || HandlingException) Application.Halt(0);
    HandlingException = true;
    Application.HandleException(nullptr, std::current_exception());
    HandlingException = false;
    Application.Halt(kUncaughtFailureExitCode);
  }
  Application.Shutdown();
  return ExitCode;
}

}  // namespace app
