/*
 * Builds the messages of failed calls and routes caught exceptions to one process-wide handler,
 * ending the process when none is set or the handler itself throws.
 */
#include "errors.h"

#include <cstdio>
#include <utility>

namespace gui {

namespace {

// Built on first use, so a handler can be set even during another file's static initialisation.
std::function<void(std::exception_ptr)>& FailureHandler() {
  static std::function<void(std::exception_ptr)> handler;
  return handler;
}

}  // namespace

Win32Error::Win32Error(const char* function, DWORD error)
    : base::Exception(std::string(function) + " failed (error " + std::to_string(error) + ")"), code(error) {}

Win32Error::Win32Error(DWORD error, const std::string& message) : base::Exception(message), code(error) {}

Win32Error Win32Error::FromHResult(const char* function, DWORD result) {
  char hex[16];
  // The prefix, eight digits and the terminator take 11 of the 16 bytes.
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
  return Win32Error(result, std::string(function) + " failed (error " + hex + ")");
}

void SetFailureHandler(std::function<void(std::exception_ptr)> handler) { FailureHandler() = std::move(handler); }

void DeliverCurrentFailure() noexcept {
  std::exception_ptr failure = std::current_exception();
  const auto& handler = FailureHandler();
  if (!handler) std::terminate();
  try {
    handler(failure);
  } catch (...) {
    // The failure handling itself failed: nothing is left to report it.
    std::terminate();
  }
}

}  // namespace gui
