/*
 * Checks the text of doubles in three ways: against hand-written examples, against the independent
 * model, and against BMI scores whose text is built by integer arithmetic alone. The example
 * tables feed one parameterized test that applies the first two checks to each row. The score
 * tests turn a count of hundredths into a double with Bmi and into the expected text with
 * HundredthsText, so no floating-point rounding enters the expectation. The last table covers the
 * fixed and exponent digit texts directly, on extended values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "bmi/number_text.h"
#include "tests/support/float_testing.h"
#include "tests/support/model_comparison.h"

namespace bmi {
namespace {

using test_helpers::Failure;
using test_helpers::OutcomeOf;

const TFormatSettings kComma{",", "\u00A0"};
const TFormatSettings kDot{".", ","};

struct GeneralCase {
  double value;
  const char* expected;  // with "," as the separator
  const char* why;
};

// The hexadecimal form is added because neighbouring doubles can look alike in decimal.
void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.why << " (" << test_helpers::Hex(c.value) << ")"; }

class FloatToStrCases : public ::testing::TestWithParam<GeneralCase> {};

// The written text is checked with a comma only; the model then judges the same value under both
// separators.
TEST_P(FloatToStrCases, MatchesTheWorkedExample) {
  const GeneralCase& c = GetParam();
  EXPECT_EQ(FloatToStr(c.value, kComma), c.expected) << test_helpers::Hex(c.value);
  EXPECT_TRUE(test_helpers::FloatToStrAsModel(c.value, kComma));
  EXPECT_TRUE(test_helpers::FloatToStrAsModel(c.value, kDot));
}

// Fifteen significant digits are kept: 9.999999999999998 has sixteen, so it rounds up to 10. Below
// one the leading zero counts as one of them, which leaves fourteen places for 1/3. The rows also
// pin both switches of notation: 1e14 and 0.00001 stay fixed, 1e15 and 0.000001 take an exponent.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, FloatToStrCases,
                         ::testing::Values(GeneralCase{22.85, "22,85", "two places"},
                                           GeneralCase{25, "25", "whole number: no separator"},
                                           GeneralCase{0.01, "0,01", "below one"},
                                           GeneralCase{-3.5, "-3,5", "negative"},
                                           GeneralCase{-0.5, "-0,5", "negative below one"}, GeneralCase{0, "0", "zero"},
                                           GeneralCase{1.0 / 3.0, "0,33333333333333", "fourteen places below one"},
                                           GeneralCase{1e14, "100000000000000", "fifteen digits, nothing removed"},
                                           GeneralCase{9.999999999999998, "10", "largest double below 10 rounds up"},
                                           GeneralCase{1e15, "1E15", "sixteen integer digits: exponent"},
                                           GeneralCase{1.5e16, "1,5E16", "exponent with fraction"},
                                           GeneralCase{0.00001, "0,00001", "the small-value bound itself is fixed"},
                                           GeneralCase{0.000001, "1E-6", "below the small-value bound"},
                                           GeneralCase{-0.000001, "-1E-6", "negative below the bound"}),
                         test_helpers::NameFromWhy());

// The smallest denormal is written 5e-324 in the source, but its exact value begins
// 4.940656458412465, so fifteen digits give 4,94065645841247. Infinities have a text of their own
// and do not fail.
INSTANTIATE_TEST_SUITE_P(
    MoreValues, FloatToStrCases,
    ::testing::Values(GeneralCase{2.0 / 3.0, "0,66666666666667", "rounded half up at the last place"},
                      GeneralCase{123456.789, "123456,789", "fifteen significant digits hold it"},
                      GeneralCase{0.1, "0,1", "tolerance hides the binary error"},
                      GeneralCase{999999999999999.0, "999999999999999", "fifteen nines"},
                      GeneralCase{1e300, "1E300", "three-digit exponent"},
                      GeneralCase{1.2345e-300, "1,2345E-300", "tiny"},
                      GeneralCase{5e-324, "4,94065645841247E-324", "smallest denormal double"},
                      GeneralCase{DBL_MAX, "1,79769313486232E308", "largest double"},
                      GeneralCase{-1e15, "-1E15", "negative exponent branch"}, GeneralCase{0.5, "0,5", "half"},
                      GeneralCase{std::numeric_limits<double>::infinity(), "+Inf", "plus infinity"},
                      GeneralCase{-std::numeric_limits<double>::infinity(), "-Inf", "minus infinity"}),
    test_helpers::NameFromWhy());

// Unlike the infinities, NaN has no text here, although the digit texts below write it as "Nan".
TEST(FloatToStrFailures, NaNIsAnInvalidOperation) {
  auto outcome = OutcomeOf([] { FloatToStr(std::numeric_limits<double>::quiet_NaN(), kDot); });
  EXPECT_EQ(outcome.failure, Failure::kInvalidOp);
  EXPECT_EQ(outcome.message, "Invalid floating point operation");
}

// The one-argument form must use DefaultFormatSettings as it stands at the call, so the global is
// changed just before it and restored after.
TEST(FloatToStrSeparator, TheSeparatorOfTheMoment) {
  EXPECT_EQ(FloatToStr(22.85, kDot), "22.85");
  EXPECT_EQ(FloatToStr(1.5e16, kDot), "1.5E16");
  EXPECT_EQ(FloatToStr(22.85, TFormatSettings{"\u00B7", ","}), "22\u00B785") << "a separator of two UTF-8 bytes";
  TFormatSettings saved = DefaultFormatSettings;
  DefaultFormatSettings = kComma;
  EXPECT_EQ(FloatToStr(22.85), "22,85");
  DefaultFormatSettings = saved;
}

// A BMI is a whole number of hundredths divided by 100 in extended and stored
// as a double. Its text must be that number written with two places, less
// trailing zeros and a bare separator: made here by integer arithmetic.
std::string HundredthsText(std::int64_t hundredths) {
  // The sign is written apart from the number, since -50 / 100 is 0 in integers and would lose it;
  // -50 must give "-0,5".
  std::string sign = hundredths < 0 ? "-" : "";
  // Negating in unsigned arithmetic stays defined even for the smallest 64-bit value, which has no
  // positive counterpart.
  std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : hundredths;
  std::string text = sign + std::to_string(magnitude / 100);
  std::uint64_t cents = magnitude % 100;
  if (cents != 0) {
    // The tens digit is written even when it is 0, the units digit only when it is not: 2205 gives
    // "22,05", 2280 gives "22,8".
    text += ",";
    text += static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
  }
  return text;
}

double Bmi(std::int64_t hundredths) { return static_cast<double>(static_cast<long double>(hundredths) / 100.0L); }

// Covers every score from -2000 to 2000 in steps of 0.01, zero included; ASSERT_EQ stops at the
// first mismatch instead of reporting thousands.
TEST(FloatToStrBmiScores, EveryHundredthUpTo2000) {
  for (std::int64_t h = -200000; h <= 200000; ++h) {
    ASSERT_EQ(FloatToStr(Bmi(h), kComma), HundredthsText(h)) << "hundredths " << h;
  }
}

// Below 10^13 a score with two places has at most fifteen digits, which a double can carry and
// FloatToStr can show. The fixed seed makes a failing sample repeatable.
TEST(FloatToStrBmiScores, SampledHundredthsBelow1e13) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    // Spread over every magnitude up to 10^15 hundredths.
    int digits = 1 + static_cast<int>(random() % 15);
    // Becomes 10^digits, an exclusive bound: three digits give 0 to 999, scores up to 9.99.
    // Drawing the length first keeps small scores frequent; a uniform draw below 10^15 would give
    // fifteen digits nine times in ten.
    std::int64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    std::int64_t h = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit));
    if (random() % 2) h = -h;
    ASSERT_EQ(FloatToStr(Bmi(h), kComma), HundredthsText(h)) << "hundredths " << h;
  }
}

TEST(FloatToStrBmiScores, ExamplesFromTheWindow) {
  EXPECT_EQ(FloatToStr(Bmi(2280), kComma), "22,8");
  EXPECT_EQ(FloatToStr(Bmi(4000), kComma), "40");
  EXPECT_EQ(FloatToStr(Bmi(2076), kComma), "20,76");
  EXPECT_EQ(FloatToStr(Bmi(999999999999999), kComma), "9999999999999,99") << "largest below 10^13";
}

// These functions take no settings, so the expected texts have a point whatever the separators
// are.
struct DigitTextCase {
  long double value;
  int places;  // -1: exponent notation
  const char* expected;
  const char* why;
};

TEST(DigitTexts, FixedAndExponent) {
  const DigitTextCase cases[] = {
      {1.5L, 2, "1.50", "padded with zeros"},
      {0.125L, 2, "0.13", "half rounds up"},
      {-2.5L, 0, "-3", "half rounds away from zero, no point"},
      {123.456L, 2, "123.46", "rounded"},
      {0.05L, 3, "0.050", "e = -2"},
      {1e20L, 2, "100000000000000000000.00", "more integer places than digits"},
      {1e40L, 0, "1.00000000000000E+040", "fixed beyond e = 35 uses the exponent layout"},
      {0.0L, 3, "0.000", "zero"},
      {99.999L, 2, "100.00", "carry into the spare digit"},
      {1.5e16L, -1, "1.50000000000000E+016", "exponent notation"},
      {0.000001L, -1, "1.00000000000000E-006", "negative exponent"},
      {9.9999999999999999L, -1, "1.00000000000000E+001", "carry raises the exponent"},
      {std::numeric_limits<long double>::infinity(), 2, "+Inf", "infinity"},
      {-std::numeric_limits<long double>::infinity(), -1, "-Inf", "minus infinity"},
      {std::numeric_limits<long double>::quiet_NaN(), 2, "Nan", "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A negative count of places selects the exponent notation; DigitTextAsModel is given the same
    // count.
    std::string text = c.places < 0 ? ExponentDigitText(c.value) : FixedDigitText(c.value, c.places);
    EXPECT_EQ(text, c.expected) << test_helpers::Hex(c.value);
    EXPECT_TRUE(test_helpers::DigitTextAsModel(c.value, c.places));
  }
}

}  // namespace
}  // namespace bmi
