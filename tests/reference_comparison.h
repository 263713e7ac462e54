// The fast conversions compared with the step-by-step reference: the same
// value bit for bit (the sign of zero included), the same text, or the same
// failure class with the same message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bmi/number_text.h"
#include "float_testing.h"
#include "reference_number_text.h"

namespace bmi::testing {

// Makes any bytes readable in a failure message: a newline becomes \x0A, and the quote and
// backslash become \x22 and \x5C, so the closing quote stays unambiguous. The loop takes unsigned
// char because a negative char would print as more than two hex digits.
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

// Two successes compare equal here whatever they produced, so callers must compare the values
// themselves.
inline ::testing::AssertionResult SameOutcome(const Outcome& expected, const Outcome& actual) {
  if (expected.failure == actual.failure && expected.message == actual.message) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "reference: " << FailureName(expected.failure) << " \"" << expected.message
                                       << "\", fast: " << FailureName(actual.failure) << " \"" << actual.message
                                       << "\"";
}

inline ::testing::AssertionResult StrToFloatAsReference(std::string_view text, const TFormatSettings& settings) {
  long double expected = 0;
  long double actual = 0;
  // The name before :: is looked up among namespaces and types only, so the variable `reference`
  // does not hide the namespace. The unqualified call on the next line reaches the fast
  // conversion.
  Outcome reference = OutcomeOf([&] { expected = reference::StrToFloat(text, settings); });
  Outcome fast = OutcomeOf([&] { actual = StrToFloat(text, settings); });
  auto same = SameOutcome(reference, fast);
  // The outcomes agree at this point, so the reference's success means both succeeded; after a
  // shared failure the values are still the initial zeros and say nothing.
  if (same && reference.failure == Failure::kNone) same = SameExtended(expected, actual);
  // Adds the input to whichever comparison failed, so that a random case can be repeated from the
  // message.
  if (!same)
    same << " for " << Quoted(text) << " with separators " << Quoted(settings.DecimalSeparator) << " "
         << Quoted(settings.ThousandSeparator);
  return same;
}

inline ::testing::AssertionResult FloatToStrAsReference(double value, const TFormatSettings& settings) {
  std::string expected;
  std::string actual;
  Outcome reference = OutcomeOf([&] { expected = reference::FloatToStr(value, settings); });
  Outcome fast = OutcomeOf([&] { actual = FloatToStr(value, settings); });
  auto same = SameOutcome(reference, fast);
  // Plain string equality is enough for text, where StrToFloatAsReference needs SameExtended.
  if (same && expected != actual) {
    same = ::testing::AssertionFailure() << "reference \"" << expected << "\", fast \"" << actual << "\"";
  }
  if (!same) same << " for " << Hex(value) << " with separator " << Quoted(settings.DecimalSeparator);
  return same;
}

// places < 0: the exponent digit text.
inline ::testing::AssertionResult DigitTextAsReference(long double value, int places) {
  // Zero still means fixed text, with no decimals; only a negative number such as -1 picks the
  // exponent form. No OutcomeOf wraps these calls, so an exception from either side goes straight
  // to the test.
  std::string expected = places < 0 ? reference::ExponentDigitText(value) : reference::FixedDigitText(value, places);
  std::string actual = places < 0 ? ExponentDigitText(value) : FixedDigitText(value, places);
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "reference \"" << expected << "\", fast \"" << actual << "\" for "
                                       << Hex(value) << " with " << places << " places";
}

}  // namespace bmi::testing
