/*
 * Stretches, words and carries out waits, measured on the system's millisecond tick.
 */
#include "tests/outside/waiting.h"

#include <cstdlib>
#include <optional>

#include "tests/outside/failure.h"
#include "tests/support/slowdown.h"

namespace outside {

DWORD Deadline(DWORD ms) {
  // Read once per process; if Fail throws, the static stays unset and the next call tries again.
  static const DWORD slowdown = [] {
    const std::optional<unsigned long> factor = bmi_tests::Slowdown();
    if (!factor)
      Fail(std::string("BMI_E2E_SLOWDOWN is no whole factor from 1 to 100: \"") + std::getenv("BMI_E2E_SLOWDOWN") +
           "\"");
    return static_cast<DWORD>(*factor);
  }();
  // Keeps the product from overflowing or reaching INFINITE: with a factor of 10, 429496729 ms and
  // more become INFINITE - 1.
  return ms >= INFINITE / slowdown ? INFINITE - 1 : ms * slowdown;
}

// Tenths are cut, not rounded: 12399 ms gives "12.3 s".
std::string Seconds(DWORD ms) { return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s"; }

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done()) {
    if (GetTickCount64() >= deadline) return done();
    Sleep(pollMs);
  }
  return true;
}

}  // namespace outside
