/*
 * Looks up windows by enumeration and exchanges text and messages with them under a time limit.
 * Enumeration hands each callback a pointer to a local of the caller, which is sound because the
 * system calls back only before the enumeration returns. Nothing is remembered between calls, so a
 * handle can outlive its window; silence is then reported by throwing when text is read, and by an
 * empty optional or false when a message is sent.
 */
#include "tests/outside/found_windows.h"

#include <algorithm>
#include <cwctype>

#include "tests/outside/failure.h"
#include "tests/outside/texts.h"

namespace outside {

namespace {

struct ProcessWindowSearch {
  DWORD processId;
  bool visibleOnly;
  std::vector<HWND> found;
};

// Enumeration callbacks are named functions: on i686 a lambda does not
// convert to the system's stdcall function pointer.
BOOL CALLBACK CollectWindowOfProcess(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<ProcessWindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // For a window that has gone meanwhile, owner stays 0 and does not match the process sought.
  if (owner == search.processId && (!search.visibleOnly || IsWindowVisible(window))) search.found.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

std::vector<HWND> WindowsOfProcess(DWORD processId, bool visibleOnly) {
  ProcessWindowSearch search{processId, visibleOnly, {}};
  EnumWindows(CollectWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId) { return WindowsOfProcess(processId, false); }

std::vector<HWND> VisibleTopLevelWindows(DWORD processId) { return WindowsOfProcess(processId, true); }

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

bool IsClass(HWND window, std::wstring_view name) {
  const std::wstring actual = ClassName(window);
  // The sizes are compared first because std::equal takes its length from the first range alone
  // and would read past a shorter name.
  return actual.size() == name.size() &&
         std::equal(actual.begin(), actual.end(), name.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

bool HasArea(HWND window) {
  RECT rect{};
  // A window that no longer exists has no rectangle and counts as having no area.
  return GetWindowRect(window, &rect) && !IsRectEmpty(&rect);
}

std::string WindowText(HWND window, DWORD timeoutMs) {
  DWORD_PTR length = 0;
  // The limit holds for each of the two messages, so a slow program can take nearly twice
  // timeoutMs.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &length)) {
    FailWin32("WM_GETTEXTLENGTH");
  }
  // WM_GETTEXT counts the terminating null in the size it is given: a text of 4 characters needs
  // 5.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           timeoutMs, &copied)) {
    FailWin32("WM_GETTEXT");
  }
  // Drops the terminator, and the unused tail if the text became shorter between the two messages.
  text.resize(std::min<std::size_t>(copied, length));
  return Narrow(text);
}

std::string StoredCaption(HWND window) {
  wchar_t caption[256] = {};
  // Captions beyond 255 characters are cut; on failure the zeroed buffer gives an empty string.
  GetWindowTextW(window, caption, 256);
  return Narrow(caption);
}

HWND ChildButton(HWND window, std::string_view caption, DWORD timeoutMs) {
  for (HWND child : ChildWindows(window)) {
    // Reading the class sends no message, so only buttons are asked for their text. One that does
    // not answer ends the search with WindowText's exception.
    if (!IsClass(child, L"Button")) continue;
    std::string text = WindowText(child, timeoutMs);
    // Removes every ampersand, so "&OK" matches "OK" and the caption passed in must contain none.
    std::erase(text, '&');
    if (text == caption) return child;
  }
  return nullptr;
}

std::optional<LRESULT> SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  // An empty optional keeps "no answer" apart from an answer of 0.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result)) return std::nullopt;
  return static_cast<LRESULT>(result);
}

bool SetTextWithin(HWND window, std::string_view utf8, DWORD timeoutMs) {
  const std::wstring wide = Widen(utf8);
  return SendWithin(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), timeoutMs).has_value();
}

}  // namespace outside
