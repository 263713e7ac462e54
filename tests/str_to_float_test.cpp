/*
 * Pins down how StrToFloat turns text into an extended value and how it refuses text. Tables of
 * TextCase rows feed one parameterised test, which first runs the row's text through the reference
 * comparison, then captures StrToFloat's outcome with OutcomeOf and checks either the value or the
 * failure's message. Separate tests follow for what a row shows badly: the range limits, the
 * length limit, rounding and the default settings. Format settings are passed explicitly except in
 * the last test, which changes the global default and puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bmi/number_text.h"
#include "float_testing.h"
#include "reference_comparison.h"

namespace bmi {
namespace {

using testing::Failure;
using testing::OutcomeOf;

const std::string kNoBreakSpace = "\u00A0";
// The decimal separator comes first, the thousands separator second.
const TFormatSettings kDot{".", ","};
// Reads kNoBreakSpace while it is initialised, so it must stay below that constant:
// namespace-scope objects in one source are built in order of definition.
const TFormatSettings kComma{",", kNoBreakSpace};
// Here the thousands separator is also a character that trimming removes, which shows the order of
// the two steps: " 175" is refused with these settings but gives 175 with kDot.
const TFormatSettings kDotBlank{".", " "};

struct TextCase {
  std::string text;
  TFormatSettings settings;
  Failure failure;
  long double expected;  // when there is no failure
  // Printed with a failing row. It may repeat within a table, as "second sign" does.
  const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in TextCase's namespace;
// otherwise a failing row would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << "\" (" << c.why << ")"; }

class TextToNumber : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToNumber, ConvertsOrFails) {
  const TextCase& c = GetParam();
  long double value = 0;
  // EXPECT, not ASSERT: a mismatch with the reference still lets the row's own expectations run.
  EXPECT_TRUE(testing::StrToFloatAsReference(c.text, c.settings));
  auto outcome = OutcomeOf([&] { value = StrToFloat(c.text, c.settings); });
  // A wrong kind of failure ends the test here, so the switch below looks at a value or message of
  // the expected kind.
  ASSERT_EQ(outcome.failure, c.failure) << outcome.message;
  switch (c.failure) {
    case Failure::kNone:
      // A plain == would let the rows for "-0" and "0" pass with either sign of zero.
      EXPECT_TRUE(testing::SameExtended(c.expected, value));
      break;
    case Failure::kConvert:
      // The text exactly as given: before blanks go or the separator changes.
      EXPECT_EQ(outcome.message, "\"" + c.text + "\" is an invalid float");
      break;
    // Reached by the kOverflow rows; unlike the message above, this one does not quote the text.
    default:
      EXPECT_EQ(outcome.message, "Floating point overflow");
  }
}

// Fills the expected field of rows that end in a failure, where the test does not read it. Not the
// same as Failure::kNone, which says that the conversion succeeds.
constexpr long double kNone = 0;

// The decimal comma is replaced once: "1,5e2" becomes "1.5e2" and gives 150, while "1,5,0" becomes
// "1.5,0" and is refused for the comma that is left.
INSTANTIATE_TEST_SUITE_P(CommaLocale, TextToNumber, ::testing::Values(
    TextCase{"70,5", kComma, Failure::kNone, 70.5L, "comma as decimal separator"},
    TextCase{"70.5", kComma, Failure::kConvert, kNone, "a point where the separator is a comma"},
    TextCase{",5", kComma, Failure::kNone, 0.5L, "no integer digits"},
    TextCase{"5,", kComma, Failure::kNone, 5.0L, "no fraction digits"},
    TextCase{",", kComma, Failure::kConvert, kNone, "a separator alone"},
    TextCase{"1,5,0", kComma, Failure::kConvert, kNone, "only the first separator becomes a point"},
    TextCase{"1,5e2", kComma, Failure::kNone, 150.0L, "exponent after a comma fraction"},
    TextCase{"1" + kNoBreakSpace + "000", kComma, Failure::kConvert, kNone, "no-break space thousands separator"},
    TextCase{" 70,5 ", kComma, Failure::kNone, 70.5L, "blanks around"}), testing::NameFromWhy());

// Trimming takes control characters as well as blanks, but at the ends alone, so "1 75" stays
// invalid. The NUL row passes its length of 3, since the string would otherwise end at the NUL,
// and its literal is split so that \0 and 2 are not read as one octal escape.
INSTANTIATE_TEST_SUITE_P(DotLocale, TextToNumber, ::testing::Values(
    TextCase{"1.5", kDot, Failure::kNone, 1.5L, "point"},
    TextCase{"1,5", kDot, Failure::kConvert, kNone, "thousands separator occurs"},
    TextCase{"1,000", kDot, Failure::kConvert, kNone, "thousands separator occurs"},
    TextCase{" 175\n", kDot, Failure::kNone, 175.0L, "blank before, line break after"},
    TextCase{"\t\r 175 \x01\x1F", kDot, Failure::kNone, 175.0L, "control characters around"},
    TextCase{" 175", kDotBlank, Failure::kConvert, kNone, "separators are looked for before blanks go"},
    TextCase{"1 75", kDot, Failure::kConvert, kNone, "blank inside"},
    TextCase{"+70", kDot, Failure::kNone, 70.0L, "plus sign"},
    TextCase{"7e1", kDot, Failure::kNone, 70.0L, "exponent"},
    TextCase{"7E+1", kDot, Failure::kNone, 70.0L, "capital E, signed exponent"},
    TextCase{"700e-1", kDot, Failure::kNone, 70.0L, "negative exponent"},
    TextCase{"-70", kDot, Failure::kNone, -70.0L, "minus sign"},
    TextCase{"5.", kDot, Failure::kNone, 5.0L, "point without fraction"},
    TextCase{".5", kDot, Failure::kNone, 0.5L, "point without integer"},
    TextCase{"+.5e1", kDot, Failure::kNone, 5.0L, "sign, point, exponent"},
    TextCase{"--7", kDot, Failure::kConvert, kNone, "second sign"},
    TextCase{"+-7", kDot, Failure::kConvert, kNone, "second sign"},
    TextCase{"0x10", kDot, Failure::kConvert, kNone, "hexadecimal prefix"},
    TextCase{"7 kg", kDot, Failure::kConvert, kNone, "unit after the number"},
    TextCase{"seven", kDot, Failure::kConvert, kNone, "words"},
    TextCase{"5e", kDot, Failure::kConvert, kNone, "exponent without digits"},
    TextCase{"5e+", kDot, Failure::kConvert, kNone, "exponent sign without digits"},
    TextCase{"e5", kDot, Failure::kConvert, kNone, "no mantissa digit"},
    TextCase{".", kDot, Failure::kConvert, kNone, "lone point"},
    TextCase{"1.2.3", kDot, Failure::kConvert, kNone, "second point"},
    TextCase{"1e5.", kDot, Failure::kConvert, kNone, "point in the exponent"},
    TextCase{"   ", kDot, Failure::kConvert, kNone, "blanks only: message shows the blanks"},
    TextCase{"", kDot, Failure::kConvert, kNone, "empty"},
    TextCase{std::string("1\0" "2", 3), kDot, Failure::kConvert, kNone, "NUL inside"},
    TextCase{"\xFF\xFE", kDot, Failure::kConvert, kNone, "bytes that are no UTF-8"},
    TextCase{"１", kDot, Failure::kConvert, kNone, "full-width digit"}), testing::NameFromWhy());

// The exponent is applied as two powers of ten, the first at most 10^4930. So 1e-5000 divides by
// 10^4930 and 10^70 and underflows to zero, but 1e-9863 needs 10^4933, which is beyond the
// extended range, and overflows even though the result would be tiny. The same power makes 0e9863
// overflow.
INSTANTIATE_TEST_SUITE_P(Values, TextToNumber, ::testing::Values(
    // The extended value nearest to 0.1, not the double nearest to it.
    TextCase{"0.1", kDot, Failure::kNone, 0.1L, "nearest extended"},
    TextCase{"175", kDot, Failure::kNone, 175.0L, "height"},
    TextCase{"1.75", kDot, Failure::kNone, 1.75L, "exact binary fraction"},
    TextCase{"22.85714285714285714", kDot, Failure::kNone, 22.85714285714285714L, "19 digits, n = 17: nearest"},
    TextCase{"-0", kDot, Failure::kNone, -0.0L, "negative zero"},
    TextCase{"0", kDot, Failure::kNone, 0.0L, "positive zero"},
    TextCase{"18446744073709551615", kDot, Failure::kNone, 18446744073709551615.0L, "2^64 - 1 rounds"},
    TextCase{"9223372036854775807", kDot, Failure::kNone, 9223372036854775807.0L, "19 digits exact"},
    TextCase{"1e27", kDot, Failure::kNone, 1e27L, "largest exact power of ten"},
    TextCase{"1e-5000", kDot, Failure::kNone, 0.0L, "below the denormals: zero"},
    TextCase{"0e-9000", kDot, Failure::kNone, 0.0L, "zero divided by powers in range"},
    TextCase{"2e4932", kDot, Failure::kOverflow, kNone, "product beyond the range"},
    TextCase{"1e5000", kDot, Failure::kOverflow, kNone, "product beyond the range"},
    TextCase{"1e-9863", kDot, Failure::kOverflow, kNone, "the power of ten overflows before dividing"},
    TextCase{"0e9863", kDot, Failure::kOverflow, kNone, "the power of ten overflows although the value is 0"},
    TextCase{"1E12345678901234567890", kDot, Failure::kOverflow, kNone, "twenty-digit exponent"},
    TextCase{"1E-12345678901234567890", kDot, Failure::kOverflow, kNone, "twenty-digit negative exponent"},
    TextCase{"1E99999999999999999999999999999999999999", kDot, Failure::kOverflow, kNone, "forty-digit exponent"}), testing::NameFromWhy());

TEST(TextToNumberRange, LargestPowersConvert) {
  long double big = StrToFloat("1e4932", kDot);
  // EXPECT_NEAR works on doubles, where 1e4932 would be infinite, so the ratio is compared. The
  // tolerance leaves room for the rounding of the separate multiplications.
  EXPECT_NEAR(static_cast<double>(big / 1e4932L), 1.0, 1e-15) << testing::Hex(big);
  long double small = StrToFloat("1e-4940", kDot);
  EXPECT_GT(small, 0.0L) << "a denormal, not zero";
  // min() is the smallest normal value, so a result between zero and it is a denormal.
  EXPECT_LT(small, std::numeric_limits<long double>::min());
  // n = 4930 + 2: the split leaves 2, well inside the range.
  EXPECT_EQ(OutcomeOf([] { StrToFloat("1e4932", kDot); }).failure, Failure::kNone);
  // The fraction digits count against the exponent: 10^(4933 - 1).
  EXPECT_EQ(OutcomeOf([] { StrToFloat("0.1e4933", kDot); }).failure, Failure::kNone);
}

TEST(TextToNumberLength, At255BytesAfterTrimming) {
  // The value, 10^254, is far inside the range; what these cases test is the length.
  const std::string digits255 = "1" + std::string(254, '0');
  const std::string digits256 = "1" + std::string(255, '0');
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(digits255, kDot); }).failure, Failure::kNone);
  // 259 bytes as given, 255 once the two blanks before and the tab and blank after are gone.
  EXPECT_EQ(OutcomeOf([&] { StrToFloat("  " + digits255 + "\t ", kDot); }).failure, Failure::kNone)
      << "blanks around do not count";
  auto outcome = OutcomeOf([&] { StrToFloat(digits256, kDot); });
  EXPECT_EQ(outcome.failure, Failure::kConvert);
  EXPECT_EQ(outcome.message, "\"" + digits256 + "\" is an invalid float");
  // Valid digits but too long: 0.000...1 of 256 characters.
  EXPECT_EQ(OutcomeOf([] { StrToFloat("0." + std::string(253, '0') + "1", kDot); }).failure, Failure::kConvert);
  // 2 + 252 + 1 = 255 characters, just within the limit; the text above has one zero more.
  EXPECT_EQ(OutcomeOf([] { StrToFloat("0." + std::string(252, '0') + "1", kDot); }).failure, Failure::kNone);
}

TEST(TextToNumberLength, LongTextsOfAnyBytesEndInAFailure) {
  std::string text;
  // 7919 is odd, so every 256 steps run through all byte values, NUL included. The largest
  // product, 99999 * 7919, still fits a 32-bit int.
  for (int i = 0; i < 100000; ++i) text += static_cast<char>(i * 7919 % 256);
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(text, kDot); }).failure, Failure::kConvert);
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(text, kComma); }).failure, Failure::kConvert);
}

// After 19 digits the value is 1844674407370955161; times 10 it is still exact. Adding 7 gives
// 2^64 + 1, halfway between the neighbours 2^64 and 2^64 + 2, and the tie goes to 2^64.
TEST(TextToNumberDigits, DigitByDigitRoundsAtEachStep) {
  // 2^64 + 1 is not representable: the last step v * 10 + 7 rounds, to even.
  long double value = StrToFloat("18446744073709551617", kDot);
  EXPECT_TRUE(testing::SameExtended(18446744073709551616.0L, value));
  // Every integer up to 2^64 - 1 is exact.
  EXPECT_TRUE(testing::SameExtended(12345678901234567890.0L, StrToFloat("12345678901234567890", kDot)));
}

// Two different defaults in one test: settings remembered from the first call would make the
// second conversion fail.
TEST(TextToNumberSettings, DefaultSettingsAreReadAtTheCall) {
  TFormatSettings saved = DefaultFormatSettings;
  DefaultFormatSettings = kComma;
  EXPECT_TRUE(testing::SameExtended(70.5L, StrToFloat("70,5")));
  DefaultFormatSettings = kDot;
  EXPECT_TRUE(testing::SameExtended(70.5L, StrToFloat("70.5")));
  // The default is global, so later tests would see the change. The checks above are EXPECTs so
  // that a mismatch still reaches this line.
  DefaultFormatSettings = saved;
}

}  // namespace
}  // namespace bmi
