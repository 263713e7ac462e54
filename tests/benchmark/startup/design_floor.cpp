// The design floor of the start-up benchmark: the least that any program
// showing the main window as designed must do, written as plain Win32 with
// nothing of the program's own machinery (no layout to read, no window
// objects, no subclasses, nothing for screen readers).
//
// What it does is what the window needs: the version 6 common controls (the
// program's manifest), COM for the imaging component, the photograph decoded
// by WIC and painted cut to its control, the program's icon, the system's
// message font and the heading's own font, the window at its laid-out place
// with its client size, the three text fields, three buttons and two radio
// buttons as windows in tab order, the four labels painted at the size of
// their captions, the result panel's off-screen surface made white and
// painted, and the focus in the name field.
//
// And the window that carries the task-bar button. The task bar labels a
// button with the title of the window it stands for, and gives it the
// window's icon only if the window has a system menu (Microsoft's "The
// Taskbar", Managing Taskbar Buttons). The button says the program's file
// name while the title bar says "Form1", so it stands for another window: an
// unowned top-level one titled with the file name, with a system menu (so a
// caption) and a minimise box, shown at zero size. It owns the main window,
// which so gets no button of its own.
#include "gui/win32.h"

#include "tests/benchmark/startup/photograph.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kPanelLeft = 16;
constexpr int kPanelTop = 337;
constexpr int kPanelWidth = 296;
constexpr int kPanelHeight = 55;

struct Label {
  int left;
  int top;
  const wchar_t* caption;
  bool heading;
  SIZE size;  // of the caption in its font, measured before the window shows
};

Label labels[] = {
    {80, 0, L"BMI kalkula\u010Dka", true, {}},
    {15, 194, L"Tvoje meno:", false, {}},
    {15, 235, L"V\u00E1ha v kg", false, {}},
    {15, 264, L"V\u00FD\u0161ka v cm", false, {}},
};

Photograph photograph;

HFONT messageFont = nullptr;
HFONT headingFont = nullptr;
HDC panelDc = nullptr;

bool MakeFonts() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
  LOGFONTW message = metrics.lfMessageFont;
  message.lfWeight = FW_NORMAL;
  message.lfCharSet = DEFAULT_CHARSET;
  messageFont = CreateFontIndirectW(&message);
  LOGFONTW heading{};
  heading.lfHeight = -21;
  heading.lfWeight = FW_BOLD;
  heading.lfCharSet = EASTEUROPE_CHARSET;
  heading.lfQuality = DRAFT_QUALITY;
  heading.lfPitchAndFamily = VARIABLE_PITCH;
  wcscpy(heading.lfFaceName, L"Copperplate Gothic Hv AT");
  headingFont = CreateFontIndirectW(&heading);
  return messageFont && headingFont;
}

// The result panel's surface: off-screen, the message font selected, white.
bool MakePanel() {
  panelDc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kPanelWidth;
  info.bmiHeader.biHeight = -kPanelHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP surface = panelDc ? CreateDIBSection(panelDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!surface) return false;
  SelectObject(panelDc, surface);
  SelectObject(panelDc, messageFont);
  RECT all{0, 0, kPanelWidth, kPanelHeight};
  return FillRect(panelDc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) != 0;
}

// The program's file name without its folder and extension: the task-bar
// button's label.
std::wstring FileTitle() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path);
  name.erase(0, name.find_last_of(L"\\:") + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

SIZE Measure(HDC dc, HFONT font, const wchar_t* text) {
  SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  return size;
}

HWND MakeControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, int left,
                 int top, int width, int height) {
  HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height,
                                 parent, nullptr, nullptr, nullptr);
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont), FALSE);
  return control;
}

// The controls that are windows, in tab order; the labels measured. Returns
// the name field, or null.
HWND MakeControls(HWND form) {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  for (Label& label : labels) label.size = Measure(screen, label.heading ? headingFont : messageFont, label.caption);
  TEXTMETRICW metrics{};
  SelectObject(screen, messageFont);
  GetTextMetricsW(screen, &metrics);
  const SIZE male = Measure(screen, messageFont, L"mu\u017E");
  const SIZE female = Measure(screen, messageFont, L"\u017Eena");
  ReleaseDC(nullptr, screen);

  const int editHeight = metrics.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE) + 4;
  const int mark = GetSystemMetrics(SM_CXMENUCHECK);
  const auto radioWidth = [&](SIZE text) { return mark + 6 + static_cast<int>(text.cx); };
  const auto radioHeight = [&](SIZE text) { return std::max(mark, static_cast<int>(text.cy)) + 4; };
  constexpr DWORD kEdit = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
  constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
  HWND name = MakeControl(form, WC_EDITW, L"", kEdit, WS_EX_CLIENTEDGE, 104, 194, 209, editHeight);
  const HWND others[] = {
      MakeControl(form, WC_BUTTONW, L"vypo\u010D\u00EDtaj", kButton, 0, 16, 304, 80, 25),
      MakeControl(form, WC_EDITW, L"", kEdit, WS_EX_CLIENTEDGE, 104, 235, 80, editHeight),
      MakeControl(form, WC_EDITW, L"", kEdit, WS_EX_CLIENTEDGE, 104, 264, 80, editHeight),
      MakeControl(form, WC_BUTTONW, L"koniec", kButton, 0, 237, 304, 75, 25),
      MakeControl(form, WC_BUTTONW, L"nov\u00E9", kButton, 0, 159, 304, 75, 25),
      MakeControl(form, WC_BUTTONW, L"mu\u017E", BS_AUTORADIOBUTTON, 0, 237, 235, radioWidth(male), radioHeight(male)),
      MakeControl(form, WC_BUTTONW, L"\u017Eena", BS_AUTORADIOBUTTON, 0, 237, 261, radioWidth(female),
                  radioHeight(female)),
  };
  if (!name || std::find(std::begin(others), std::end(others), nullptr) != std::end(others)) return nullptr;
  // No length limit in the text fields.
  SendMessageW(name, EM_SETLIMITTEXT, 0, 0);
  SendMessageW(others[1], EM_SETLIMITTEXT, 0, 0);
  SendMessageW(others[2], EM_SETLIMITTEXT, 0, 0);
  return name;
}

// In layout order: the photograph, the heading over it, the captions, the
// result panel.
void Paint(HDC dc) {
  if (HDC source = CreateCompatibleDC(dc)) {
    HGDIOBJ previous = SelectObject(source, photograph.bitmap);
    BitBlt(dc, 32, 0, std::min(255, photograph.width), std::min(186, photograph.height), source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
  }
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previousFont = SelectObject(dc, headingFont);
  for (const Label& label : labels) {
    SelectObject(dc, label.heading ? headingFont : messageFont);
    SetTextColor(dc, label.heading ? RGB(128, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
    const RECT area{label.left, label.top, label.left + label.size.cx, label.top + label.size.cy};
    ExtTextOutW(dc, label.left, label.top, ETO_CLIPPED, &area, label.caption, static_cast<UINT>(wcslen(label.caption)),
                nullptr);
  }
  SelectObject(dc, previousFont);
  BitBlt(dc, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight, panelDc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (HDC dc = BeginPaint(window, &paint)) {
        Paint(dc);
        EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_STANDARD_CLASSES;
  if (!InitCommonControlsEx(&classes)) return 1;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  if (!DecodePhotograph(photograph) || !MakeFonts() || !MakePanel()) return 1;

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"DesignFloor";
  if (!RegisterClassExW(&windowClass)) return 1;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = L"DesignFloorTaskBar";
  if (!RegisterClassExW(&windowClass)) return 1;
  HWND taskBar = CreateWindowExW(0, L"DesignFloorTaskBar", FileTitle().c_str(),
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
  if (!taskBar) return 1;
  RECT frame{193, 119, 193 + 332, 119 + 392};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, L"DesignFloor", L"Form1", kStyle, frame.left, frame.top, frame.right - frame.left,
                                frame.bottom - frame.top, taskBar, nullptr, instance, nullptr);
  if (!window) return 1;
  HWND name = MakeControls(window);
  if (!name) return 1;
  ShowWindow(taskBar, SW_SHOWNA);
  ShowWindow(window, SW_SHOWNORMAL);
  SetFocus(name);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
