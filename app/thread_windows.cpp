#include "app/thread_windows.h"

#include <exception>

namespace app {

namespace {

struct ThreadWindowSearch {
  bool (*wanted)(HWND);
  std::vector<HWND> found;
  std::exception_ptr failure;
};

// A named function: on i686 a lambda does not convert to the system's
// stdcall function pointer. A failure (no memory for the list) stops the
// enumeration and is thrown again once the system has returned.
BOOL CALLBACK CollectThreadWindow(HWND window, LPARAM data) noexcept {
  auto* search = reinterpret_cast<ThreadWindowSearch*>(data);
  try {
    if (search->wanted(window)) search->found.push_back(window);
    return TRUE;
  } catch (...) {
    search->failure = std::current_exception();
    return FALSE;
  }
}

}  // namespace

std::vector<HWND> ThreadWindows(bool (*wanted)(HWND)) {
  ThreadWindowSearch search{wanted, {}, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), CollectThreadWindow, reinterpret_cast<LPARAM>(&search));
  if (search.failure) std::rethrow_exception(search.failure);
  return search.found;
}

bool IsTopMost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
bool IsEnabledAndVisible(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

}  // namespace app
