// Another process's windows as a driver finds and reads them: its top-level
// windows, their children, class names and texts, and the messages a driver
// sends them, each with a time limit, so that a program that hangs cannot
// hold the driver.
#pragma once

#include "gui/win32.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside {

// The top-level windows of the process, hidden ones included, in z order.
std::vector<HWND> TopLevelWindows(DWORD processId);
// The same, only those that are visible.
std::vector<HWND> VisibleTopLevelWindows(DWORD processId);
// Every window below `parent`, its children's children included, as
// EnumChildWindows gives them.
std::vector<HWND> ChildWindows(HWND parent);

std::wstring ClassName(HWND window);
// Whether `window` is of the class `name`, compared as the system compares
// class names: case aside.
bool IsClass(HWND window, std::wstring_view name);
// A window of zero size (the one that may carry the task-bar button) shows
// nothing the user could see or use.
bool HasArea(HWND window);

// The window's text (WM_GETTEXT), UTF-8: for another process's window
// GetWindowText gives the caption stored with the window, not what the user
// typed into a field. Fails (throws) when no answer comes within
// `timeoutMs`.
std::string WindowText(HWND window, DWORD timeoutMs);
// The caption stored with the window (GetWindowText), which sends the
// program no message: for a program that may not answer.
std::string StoredCaption(HWND window);
// The child button of `window` whose text is `caption`, access-key marks
// left out; nullptr if there is none.
HWND ChildButton(HWND window, std::string_view caption, DWORD timeoutMs);

// The answer to `message`, waiting at most `timeoutMs`; nothing when none
// came (the window gone, the program hung or ended).
std::optional<LRESULT> SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs);
// WM_SETTEXT with `utf8`; whether the window took it within `timeoutMs`.
bool SetTextWithin(HWND window, std::string_view utf8, DWORD timeoutMs);

}  // namespace outside
