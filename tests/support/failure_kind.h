// The failures that the number rules declare, named for test messages; shared
// by the unit tests and the fuzz targets.
#pragma once

namespace bmi::test_helpers {

enum class Failure { kNone, kConvert, kDivByZero, kInvalidOp, kOverflow };

inline const char* FailureName(Failure failure) {
  switch (failure) {
    case Failure::kNone:
      return "no failure";
    case Failure::kConvert:
      return "EConvertError";
    case Failure::kDivByZero:
      return "EDivByZero";
    case Failure::kInvalidOp:
      return "EInvalidOp";
    case Failure::kOverflow:
      return "EOverflow";
  }
  return "?";
}

}  // namespace bmi::test_helpers
