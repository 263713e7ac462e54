// The program's conversions judged by the independent model
// (number_text_model.h): the same value bit for bit (the sign of zero
// included), the same text, or the same failure class with the message that
// the failure kind prescribes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bmi/number_text.h"
#include "tests/support/float_testing.h"
#include "tests/support/number_text_model.h"

namespace bmi::test_helpers {

// Printable ASCII stays as it is; a quote, a backslash and the remaining bytes become \x and two
// hex digits, so a tab shows as \x09. Reading the bytes as unsigned char keeps codes from 128 up
// from turning negative, which would print more than two digits.
inline std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      quoted += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    }
  }
  return quoted + "\"";
}

// The value as the model holds it, read from the x87 format's ten bytes.
inline model::Extended80 ModelValue(long double value) {
  static_assert(sizeof(long double) >= 10, "the x87 extended format takes ten bytes");
  unsigned char bytes[10];
  // Only ten bytes are copied, because the rest of a long double is padding that does not belong
  // to the value. FromX87Bytes then brings the number to one normal form, so that equal values
  // have equal significands and exponents.
  std::memcpy(bytes, &value, sizeof bytes);
  return model::FromX87Bytes(bytes);
}

// Copying the bytes keeps the sign of zero and the pattern of a NaN, which a numeric conversion to
// an integer would lose.
inline std::uint64_t DoubleBits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The outcome that a failure kind of the model stands for: the class and its
// message (an invalid number names the text exactly as given).
inline Outcome ModelOutcome(model::Failure failure, std::string_view text) {
  switch (failure) {
    case model::Failure::kNone:
      return {};
    case model::Failure::kInvalidNumber:
      return {Failure::kConvert, "\"" + std::string(text) + "\" is an invalid float"};
    case model::Failure::kOverflow:
      return {Failure::kOverflow, "Floating point overflow"};
    case model::Failure::kInvalidOperation:
      return {Failure::kInvalidOp, "Invalid floating point operation"};
  }
  // Reached only by a value that is none of the enumerators. OutcomeOf never pairs kNone with a
  // message, so the comparison then fails instead of passing.
  return {Failure::kNone, "?"};
}

// Class and message must both agree: an EConvertError that names another text is a mismatch.
inline ::testing::AssertionResult SameOutcome(const Outcome& expected, const Outcome& actual) {
  if (expected.failure == actual.failure && expected.message == actual.message) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "model: " << FailureName(expected.failure) << " \"" << expected.message
                                       << "\", program: " << FailureName(actual.failure) << " \"" << actual.message
                                       << "\"";
}

inline ::testing::AssertionResult StrToFloatAsModel(std::string_view text, const TFormatSettings& settings) {
  const model::Reading expected = model::ReadNumber(text, {settings.DecimalSeparator, settings.ThousandSeparator});
  long double actual = 0;
  // If StrToFloat throws, `actual` keeps its 0, so the value check below runs only when both sides
  // ended without a failure.
  const Outcome program = OutcomeOf([&] { actual = StrToFloat(text, settings); });
  auto same = SameOutcome(ModelOutcome(expected.failure, text), program);
  if (same && expected.failure == model::Failure::kNone && !(ModelValue(actual) == expected.value)) {
    same = ::testing::AssertionFailure() << "model " << model::Describe(expected.value) << ", program "
                                         << model::Describe(ModelValue(actual)) << " (" << Hex(actual) << ")";
  }
  if (!same)
    same << " for " << Quoted(text) << " with separators " << Quoted(settings.DecimalSeparator) << " "
         << Quoted(settings.ThousandSeparator);
  return same;
}

inline ::testing::AssertionResult FloatToStrAsModel(double value, const TFormatSettings& settings) {
  const model::Writing expected = model::GeneralText(DoubleBits(value), settings.DecimalSeparator);
  std::string actual;
  const Outcome program = OutcomeOf([&] { actual = FloatToStr(value, settings); });
  // The text can stay empty because GeneralText reports no invalid number, the one kind whose
  // message quotes it.
  auto same = SameOutcome(ModelOutcome(expected.failure, ""), program);
  if (same && expected.text != actual) {
    same = ::testing::AssertionFailure() << "model \"" << expected.text << "\", program \"" << actual << "\"";
  }
  if (!same) same << " for " << Hex(value) << " with separator " << Quoted(settings.DecimalSeparator);
  return same;
}

// places < 0: the exponent digit text.
inline ::testing::AssertionResult DigitTextAsModel(long double value, int places) {
  const model::Extended80 x = ModelValue(value);
  const std::string expected = places < 0 ? model::ExponentDigits(x) : model::FixedDigits(x, places);
  // Neither side runs through OutcomeOf here, so an exception from either leaves this function
  // instead of becoming part of the comparison.
  const std::string actual = places < 0 ? ExponentDigitText(value) : FixedDigitText(value, places);
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "model \"" << expected << "\", program \"" << actual << "\" for "
                                       << Hex(value) << " with " << places << " places";
}

}  // namespace bmi::test_helpers
