// The run's slowdown: BMI_E2E_SLOWDOWN, a whole factor from 1 to 100 (1 when
// unset), which the runs under emulated 32-bit Wine set, where every step
// takes several times as long. Every wait of a test is multiplied by it: the
// end-to-end harness's through e2e::Deadline, the others' directly.
#pragma once

#include <cstdlib>
#include <optional>
#include <string_view>

namespace bmi_tests {

// The factor; nothing when the variable holds no whole factor from 1 to 100.
inline std::optional<unsigned long> Slowdown() {
  const char* text = std::getenv("BMI_E2E_SLOWDOWN");
  if (text == nullptr) return 1;
  if (std::string_view(text).size() > 3) return std::nullopt;
  char* end = nullptr;
  const unsigned long factor = std::strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || factor < 1 || factor > 100) return std::nullopt;
  return factor;
}

}  // namespace bmi_tests
