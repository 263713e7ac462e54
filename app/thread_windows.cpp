#include "app/thread_windows.h"

namespace app {

namespace {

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

}  // namespace

std::vector<HWND> ThreadWindows(bool (*wanted)(HWND)) {
  ThreadWindowSearch search{wanted, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectThreadWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsTopMost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
bool IsEnabledAndVisible(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

}  // namespace app
