/*
 * Looks at the running program from outside, through window messages, window rectangles and screen
 * captures, and turns what it finds into values for tests and text for failure messages. Control
 * finds a control by its class and its scaled place in the main window, so it depends on
 * RectInClient and on AtDpi from resolution.cpp. The lookups share mainWindow, dpi and
 * processInfo, which must be set before they are called. Describe, ReportedText and Seen put the
 * other readings into words for a person reading a failed test.
 */
#include "tests/e2e/program.h"

#include <sstream>

#include "tests/e2e/program_waits.h"
#include "tests/e2e/resolution.h"
#include "tests/outside/failure.h"
#include "tests/outside/found_windows.h"
#include "tests/outside/texts.h"
#include "tests/outside/waiting.h"

namespace e2e {

using outside::ChildWindows;
using outside::ClassName;
using outside::Deadline;
using outside::Fail;
using outside::FailWin32;
using outside::Narrow;

namespace {

// Designed names and places of the controls that are windows.
struct DesignedControl {
  const char* name;
  const wchar_t* className;
  bool radio;
  int left;
  int top;
};

// Places are 96-DPI pixels from the client area's corner. At 144 DPI, Edit1's 104, 194 is looked
// for at 156, 291.
constexpr DesignedControl kControls[] = {
    {"Edit1", L"Edit", false, 104, 194},         {"Button1", L"Button", false, 16, 304},
    {"Edit2", L"Edit", false, 104, 235},         {"Edit3", L"Edit", false, 104, 264},
    {"Button2", L"Button", false, 237, 304},     {"Button3", L"Button", false, 159, 304},
    {"RadioButton1", L"Button", true, 237, 235}, {"RadioButton2", L"Button", true, 237, 261},
};

bool IsRadio(HWND window) {
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

HWND Program::Control(std::string_view name) const {
  const DesignedControl* designed = nullptr;
  for (const auto& control : kControls) {
    if (name == control.name) designed = &control;
  }
  if (!designed) Fail("no control named " + std::string(name) + " in the harness's table");
  for (HWND child : ChildWindows(mainWindow)) {
    // Places are measured in the main window's client area, so a control nested deeper must not
    // match.
    if (GetParent(child) != mainWindow || !outside::IsClass(child, designed->className)) continue;
    // Push buttons and radio buttons share the class "Button"; the style tells them apart.
    if (designed->className == std::wstring_view(L"Button") && IsRadio(child) != designed->radio) continue;
    const RECT rect = RectInClient(child);
    // The match is exact, with no tolerance: a control one pixel off counts as missing, and the
    // failure below lists where each child really is.
    if (rect.left == AtDpi(designed->left, dpi) && rect.top == AtDpi(designed->top, dpi)) return child;
  }
  std::ostringstream children;
  for (HWND child : ChildWindows(mainWindow)) {
    const RECT rect = RectInClient(child);
    children << "\n  " << Narrow(ClassName(child)) << " \"" << Text(child) << "\" at " << rect.left << ", " << rect.top;
  }
  Fail("no " + std::string(name) + " at its designed place; the window's children:" + children.str());
}

std::string Program::Describe(HWND window) const {
  if (!window) return "(none)";
  for (const auto& control : kControls) {
    // Control fails when a control is not at its place. Dropping that exception lets the search go
    // on, so a window can be described even while the layout is wrong.
    try {
      if (Control(control.name) == window) return control.name;
    } catch (const std::exception&) {}
  }
  if (window == mainWindow) return "the main window";
  return Narrow(ClassName(window)) + " \"" + Text(window) + "\"";
}

HWND Program::Focus() const {
  GUITHREADINFO info{};
  // GetGUIThreadInfo refuses a structure whose size is not set. It is used because GetFocus sees
  // only the calling thread's own windows.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(processInfo.dwThreadId, &info)) FailWin32("GetGUIThreadInfo");
  return info.hwndFocus;
}

std::string Program::Text(HWND window) const { return outside::WindowText(window, Deadline(kSettleTimeoutMs)); }

bool Program::Checked(HWND button) const { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

Selection Program::SelectionOf(HWND edit) const {
  // The answer packs the start in the low word and the end in the high word: 0x00050002 is a
  // selection from 2 to 5.
  const DWORD range = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
  return {static_cast<int>(LOWORD(range)), static_cast<int>(HIWORD(range))};
}

RECT Program::ClientOnScreen() const {
  RECT client{};
  if (!GetClientRect(mainWindow, &client)) FailWin32("GetClientRect");
  // A client rectangle starts at 0, 0, so moving it by that corner's screen position is enough.
  POINT origin{0, 0};
  ClientToScreen(mainWindow, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

RECT Program::RectInClient(HWND control) const {
  RECT rect{};
  if (!GetWindowRect(control, &rect)) FailWin32("GetWindowRect");
  // A RECT is passed as its two corner points; the null source window means screen coordinates.
  MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

::testing::AssertionResult Program::PanelShows(const Picture& expected, const std::string& what) {
  Settle();
  const RECT client = ClientOnScreen();
  // Edges are scaled, not the width: at 120 DPI an edge at 1 goes to 1 and one at 2 to 3, while a
  // width of 1 scaled alone would end at 2.
  const RECT panel{client.left + AtDpi(kPanelLeft, dpi), client.top + AtDpi(kPanelTop, dpi),
                   client.left + AtDpi(kPanelLeft + kPanelWidth, dpi),
                   client.top + AtDpi(kPanelTop + kPanelHeight, dpi)};
  Picture seen;
  // The wait's result is not needed: the last capture stays in seen, and SamePicture judges it
  // whether the pictures matched or time ran out.
  outside::WaitUntil(
      [&] {
        seen = CaptureScreen(panel);
        return seen.pixels == expected.pixels;
      },
      Deadline(kPanelTimeoutMs), kPollMs * 5);
  return SamePicture(seen, expected, what);
}

std::string Program::ReportedText(HWND report) const {
  const auto children = ChildTexts(report);
  for (const auto& [className, text] : children) {
    // The whole text of the first child with the instructions is returned. With none, the test is
    // marked failed and goes on with an empty string.
    if (text.find("Press OK") != std::string::npos) return text;
  }
  std::string all;
  for (const auto& [className, text] : children) all += "\n  " + className + ": " + text;
  ADD_FAILURE() << "no text with the instructions in the report; its children:" << all;
  return {};
}

std::string Program::Seen() const {
  std::ostringstream seen;
  // A zero wait just asks whether the program has ended; if it has, there are no windows left to
  // list.
  if (const auto code = WaitForExit(0)) {
    seen << "the program has ended with exit code " << *code;
    return seen.str();
  }
  seen << "the program runs and shows:";
  const auto windows = outside::VisibleTopLevelWindows(processInfo.dwProcessId);
  if (windows.empty()) seen << " no window";
  for (HWND window : windows) {
    seen << "\n  " << (window == mainWindow ? "the main window" : Narrow(ClassName(window))) << " \"" << Text(window)
         << "\"" << (outside::HasArea(window) ? "" : " (no size)") << (IsWindowEnabled(window) ? "" : " (disabled)");
    for (HWND child : ChildWindows(window)) {
      if (GetParent(child) == window) seen << "\n    " << Narrow(ClassName(child)) << " \"" << Text(child) << "\"";
    }
  }
  return seen.str();
}

HWND Program::ChildButton(HWND window, std::string_view caption) const {
  return outside::ChildButton(window, caption, Deadline(kSettleTimeoutMs));
}

std::vector<std::pair<std::string, std::string>> Program::ChildTexts(HWND window) const {
  std::vector<std::pair<std::string, std::string>> texts;
  for (HWND child : ChildWindows(window)) texts.emplace_back(Narrow(ClassName(child)), Text(child));
  return texts;
}

}  // namespace e2e
