// Helpers for tests of floating-point results: exact comparison with the
// values printed in hex on failure, and the failure a call ends in.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "bmi/failures.h"
#include "tests/support/failure_kind.h"

namespace bmi::test_helpers {

inline std::string Hex(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", value);
  return buffer;
}

// Bitwise equal, so that +0 and -0 differ and a NaN equals itself.
inline ::testing::AssertionResult SameExtended(long double expected, long double actual) {
  bool same =
      std::isnan(expected) ? std::isnan(actual) : expected == actual && std::signbit(expected) == std::signbit(actual);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << Hex(expected) << " (" << static_cast<double>(expected)
                                       << "), got " << Hex(actual) << " (" << static_cast<double>(actual) << ")";
}

struct Outcome {
  Failure failure = Failure::kNone;
  std::string message;
};

// Runs `call` and tells which of the designed failures it ended in. The most
// derived classes are tested first; anything else escapes and fails the test.
inline Outcome OutcomeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EConvertError& e) {
    return {Failure::kConvert, e.Message()};
  } catch (const EDivByZero& e) {
    return {Failure::kDivByZero, e.Message()};
  } catch (const EInvalidOp& e) {
    return {Failure::kInvalidOp, e.Message()};
  } catch (const EOverflow& e) {
    return {Failure::kOverflow, e.Message()};
  }
  return {};
}

// A test name from a row's reason: letters and digits kept, the rest "_".
struct NameFromWhy {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (char c : std::string(info.param.why)) {
      bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (keep)
        name += c;
      else if (!name.empty() && name.back() != '_')
        name += '_';
    }
    return name + "_" + std::to_string(info.index);
  }
};

inline void PrintTo(Failure failure, std::ostream* os) { *os << FailureName(failure); }

}  // namespace bmi::test_helpers
