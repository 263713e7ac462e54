// The layer's own failures, and the process-wide hook through which it hands
// every failure it catches to the application.
#pragma once

#include "win32.h"

#include <exception>
#include <functional>
#include <string>

#include "base/base.h"
#include "layout_error.h"

namespace gui {

// A Win32 call that failed; `Code()` is GetLastError() right after the call.
class Win32Error : public base::Exception {
 public:
  // `function` names the call that failed, e.g. "CreateCompatibleDC".
  explicit Win32Error(const char* function, DWORD error = GetLastError());

  // A COM call that failed with the HRESULT `result`; the message shows it in
  // hex (0x80070057), the form in which HRESULTs are looked up.
  static Win32Error FromHResult(const char* function, DWORD result);

  DWORD Code() const noexcept { return code; }

 private:
  Win32Error(DWORD error, const std::string& message);

  DWORD code;
};

// A form class whose layout resource is missing from the program.
class EResNotFound : public base::Exception {
 public:
  using base::Exception::Exception;
};

// Returns its argument, or throws Win32Error when it is null / FALSE.
template <class T>
T Check(T result, const char* function) {
  if (!result) throw Win32Error(function);
  return result;
}

// The application's failure handling. The layer calls it, on the GUI thread,
// with every exception that escapes a handler, a message or a callback it
// delivers; the handler may end the process instead of returning. Without a
// handler a failure terminates the program.
void SetFailureHandler(std::function<void(std::exception_ptr)> handler);

// Passes the current exception to the failure handler; for use inside a
// catch block only. Never throws.
void DeliverCurrentFailure() noexcept;

// Runs `action`, handing any exception it throws to the failure handler.
template <class Action>
void Deliver(Action&& action) noexcept {
  try {
    action();
  } catch (...) {
    DeliverCurrentFailure();
  }
}

}  // namespace gui
