/*
 * Feeds decimal texts to StrToFloat and checks the number or failure that comes out, together with
 * the rule that rejected the text. Most checks are table rows: each pairs a text and its
 * separators with the expected result, and one parameterized body runs every row through
 * StrToFloat, a model comparison and ReadNumberText. The single tests after the tables cover what
 * a row shows poorly: the ends of the range, the length limit, rounding digit by digit, and the
 * global default settings, which the last test changes and puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bmi/number_text.h"
#include "bmi/str_to_float.h"
#include "tests/support/float_testing.h"
#include "tests/support/model_comparison.h"

namespace bmi {

namespace internal {

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ on a Rejection fails, so it
// stands in namespace internal and not in the unnamed namespace below. Each case returns instead
// of breaking, because the line after the switch is the fallback: it prints the bare number of a
// value that matches no case. A new enumerator needs its own case here to be shown by name.
void PrintTo(Rejection rejection, std::ostream* os) {
  switch (rejection) {
    case Rejection::kNone:
      *os << "kNone";
      return;
    case Rejection::kThousandSeparator:
      *os << "kThousandSeparator";
      return;
    case Rejection::kPointWithOtherSeparator:
      *os << "kPointWithOtherSeparator";
      return;
    case Rejection::kTooLong:
      *os << "kTooLong";
      return;
    case Rejection::kEmpty:
      *os << "kEmpty";
      return;
    case Rejection::kNoDigit:
      *os << "kNoDigit";
      return;
    case Rejection::kBadExponent:
      *os << "kBadExponent";
      return;
    case Rejection::kCharacterAfterNumber:
      *os << "kCharacterAfterNumber";
      return;
    case Rejection::kOutOfRange:
      *os << "kOutOfRange";
      return;
  }
  *os << "Rejection " << static_cast<int>(rejection);
}

}  // namespace internal

namespace {

using internal::ReadNumberText;
using internal::Rejection;
using test_helpers::Failure;
using test_helpers::OutcomeOf;

// Two bytes in UTF-8 (C2 A0), so a separator has to be handled as a string and not as one char. It
// must be defined before kComma, which copies it: constants of one file are initialized in the
// order they are written.
const std::string kNoBreakSpace = "\u00A0";
// The decimal separator comes first, then the thousands separator.
const TFormatSettings kDot{".", ","};
const TFormatSettings kComma{",", kNoBreakSpace};
// A blank as thousands separator makes the order of two steps visible: " 175" is rejected for its
// separator, whereas trimming first would leave a valid 175.
const TFormatSettings kDotBlank{".", " "};
const TFormatSettings kCommaPoint{",", "."};
// Here the comma has to count as the decimal separator: a search for the thousands separator that
// ignored the clash would reject "1,5".
const TFormatSettings kSameSeparators{",", ","};
const TFormatSettings kNoSeparators{"", ""};

// Rows are brace-initialized by position, so the order of the fields matters. `failure` and
// `rejection` must agree: kNone goes with kNone, kOverflow with kOutOfRange, and kConvert with one
// of the other rules.
struct TextCase {
  std::string text;
  TFormatSettings settings;
  Failure failure;
  // The rule that rejects the text, checked apart from the failure: two rules
  // can reject one text, and the failure alone would not show one missing.
  Rejection rejection;
  // A long double, since a double could not hold the extended value nearest to 0.1 that one of the
  // rows expects.
  long double expected;  // when there is no failure
  // Rows of one suite may share this text, as the two "second sign" rows do, while GoogleTest
  // wants unique test names; a name therefore needs more than this text.
  const char* why;
};

// The text goes out raw, so for rows with control characters or a NUL it is `why` that tells a
// reader which row failed.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << "\" (" << c.why << ")"; }

// Holds no state of its own: the base class supplies GetParam, and the three instantiations below
// feed the same test body under different prefixes.
class StrToFloatCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(StrToFloatCases, ConvertsOrFails) {
  const TextCase& c = GetParam();
  long double value = 0;
  // Needs no expected value, so it runs for failing rows too.
  EXPECT_TRUE(test_helpers::StrToFloatAsModel(c.text, c.settings));
  // OutcomeOf hands back the failure and its message as data, so rows that convert and rows that
  // fail share one path.
  auto outcome = OutcomeOf([&] { value = StrToFloat(c.text, c.settings); });
  // Must stop the test on a mismatch: the switch below goes by the expected failure and would
  // otherwise compare a number that was never read or a message of the wrong kind.
  ASSERT_EQ(outcome.failure, c.failure) << outcome.message;
  switch (c.failure) {
    case Failure::kNone:
      EXPECT_TRUE(test_helpers::SameExtended(c.expected, value));
      break;
    case Failure::kConvert:
      // The text exactly as given: before blanks go or the separator changes.
      EXPECT_EQ(outcome.message, "\"" + c.text + "\" is an invalid float");
      break;
    // The overflow rows end up here. Unlike the conversion message, this one does not quote the
    // text.
    default:
      EXPECT_EQ(outcome.message, "Floating point overflow");
  }
  // ReadNumberText returns the rule and passes the number out through its last argument. This
  // tells apart what StrToFloat reports alike: "1.000,5" and "70.5" both give kConvert above, but
  // the first breaks the thousands separator rule and the second the point rule.
  long double read = 0;
  EXPECT_EQ(ReadNumberText(c.text, c.settings, read), c.rejection);
  // After a rejection nothing is assumed about what `read` holds.
  if (c.rejection == Rejection::kNone) {
    EXPECT_TRUE(test_helpers::SameExtended(c.expected, read));
  }
}

// Fills `expected` in rows that fail, where it is not compared. It is a plain number, unrelated to
// Failure::kNone and Rejection::kNone.
constexpr long double kNone = 0;

// The rows fix the order of the separator steps: look for the thousands separator, then for a
// point that is not the decimal separator, then turn the first decimal separator into a point. So
// "1,5,0" becomes "1.5,0", the number ends after 1.5, and the second comma is a character after
// the number.
INSTANTIATE_TEST_SUITE_P(
    CommaLocale, StrToFloatCases,
    ::testing::Values(
        TextCase{"70,5", kComma, Failure::kNone, Rejection::kNone, 70.5L, "comma as decimal separator"},
        TextCase{"70.5", kComma, Failure::kConvert, Rejection::kPointWithOtherSeparator, kNone,
                 "a point where the separator is a comma"},
        TextCase{",5", kComma, Failure::kNone, Rejection::kNone, 0.5L, "no integer digits"},
        TextCase{"5,", kComma, Failure::kNone, Rejection::kNone, 5.0L, "no fraction digits"},
        TextCase{",", kComma, Failure::kConvert, Rejection::kNoDigit, kNone, "a separator alone"},
        TextCase{"1,5,0", kComma, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone,
                 "only the first separator becomes a point"},
        TextCase{"1,5e2", kComma, Failure::kNone, Rejection::kNone, 150.0L, "exponent after a comma fraction"},
        TextCase{"1" + kNoBreakSpace + "000", kComma, Failure::kConvert, Rejection::kThousandSeparator, kNone,
                 "no-break space thousands separator"},
        TextCase{" 70,5 ", kComma, Failure::kNone, Rejection::kNone, 70.5L, "blanks around"},
        TextCase{".", kComma, Failure::kConvert, Rejection::kPointWithOtherSeparator, kNone, "a lone point"},
        // Both separator rules apply; the thousands separator is looked for first.
        TextCase{"1.000,5", kCommaPoint, Failure::kConvert, Rejection::kThousandSeparator, kNone,
                 "point as thousands separator"},
        TextCase{"1,5", kSameSeparators, Failure::kNone, Rejection::kNone, 1.5L, "thousands separator same as decimal"},
        TextCase{"1.5", kNoSeparators, Failure::kConvert, Rejection::kPointWithOtherSeparator, kNone,
                 "no decimal separator: a point"},
        TextCase{"15", kNoSeparators, Failure::kNone, Rejection::kNone, 15.0L, "no separators: digits"}),
    test_helpers::NameFromWhy());

// Neighbouring rows show where reading stops. "5e+-1" has no digit after the exponent's sign, a
// bad exponent; "5e1e1" has a complete exponent, so its second "e" is a character after the
// number. That 300 blanks count as empty and not as too long shows that trimming precedes the
// length check. The NUL row splits its literal because "\02" would be a single octal escape, and
// gives the length 3 because construction from a plain C string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    DotLocale, StrToFloatCases,
    ::testing::Values(
        TextCase{"1.5", kDot, Failure::kNone, Rejection::kNone, 1.5L, "point"},
        TextCase{"1,5", kDot, Failure::kConvert, Rejection::kThousandSeparator, kNone, "thousands separator occurs"},
        TextCase{"1,000", kDot, Failure::kConvert, Rejection::kThousandSeparator, kNone, "thousands separator occurs"},
        TextCase{" 175\n", kDot, Failure::kNone, Rejection::kNone, 175.0L, "blank before, line break after"},
        TextCase{"\t\r 175 \x01\x1F", kDot, Failure::kNone, Rejection::kNone, 175.0L, "control characters around"},
        TextCase{" 175", kDotBlank, Failure::kConvert, Rejection::kThousandSeparator, kNone,
                 "separators are looked for before blanks go"},
        TextCase{"1 75", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "blank inside"},
        TextCase{"+70", kDot, Failure::kNone, Rejection::kNone, 70.0L, "plus sign"},
        TextCase{"7e1", kDot, Failure::kNone, Rejection::kNone, 70.0L, "exponent"},
        TextCase{"7E+1", kDot, Failure::kNone, Rejection::kNone, 70.0L, "capital E, signed exponent"},
        TextCase{"700e-1", kDot, Failure::kNone, Rejection::kNone, 70.0L, "negative exponent"},
        TextCase{"-70", kDot, Failure::kNone, Rejection::kNone, -70.0L, "minus sign"},
        TextCase{"5.", kDot, Failure::kNone, Rejection::kNone, 5.0L, "point without fraction"},
        TextCase{".5", kDot, Failure::kNone, Rejection::kNone, 0.5L, "point without integer"},
        TextCase{"+.5e1", kDot, Failure::kNone, Rejection::kNone, 5.0L, "sign, point, exponent"},
        TextCase{"--7", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "second sign"},
        TextCase{"+-7", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "second sign"},
        TextCase{"0x10", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "hexadecimal prefix"},
        TextCase{"7 kg", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "unit after the number"},
        TextCase{"seven", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "words"},
        TextCase{"5e", kDot, Failure::kConvert, Rejection::kBadExponent, kNone, "exponent without digits"},
        TextCase{"5e+", kDot, Failure::kConvert, Rejection::kBadExponent, kNone, "exponent sign without digits"},
        TextCase{"e5", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "no mantissa digit"},
        TextCase{".", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "lone point"},
        TextCase{"1.2.3", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "second point"},
        TextCase{"1e5.", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "point in the exponent"},
        TextCase{"   ", kDot, Failure::kConvert, Rejection::kEmpty, kNone, "blanks only: message shows the blanks"},
        TextCase{"", kDot, Failure::kConvert, Rejection::kEmpty, kNone, "empty"},
        TextCase{std::string("1\0"
                             "2",
                             3),
                 kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "NUL inside"},
        TextCase{"\xFF\xFE", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "bytes that are no UTF-8"},
        TextCase{"１", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "full-width digit"},
        TextCase{"+", kDot, Failure::kConvert, Rejection::kNoDigit, kNone, "sign alone"},
        TextCase{"-.e1", kDot, Failure::kConvert, Rejection::kNoDigit, kNone,
                 "sign, point and exponent without digits"},
        TextCase{"5e-", kDot, Failure::kConvert, Rejection::kBadExponent, kNone, "exponent minus without digits"},
        TextCase{"5e+-1", kDot, Failure::kConvert, Rejection::kBadExponent, kNone, "second exponent sign"},
        TextCase{"5e 1", kDot, Failure::kConvert, Rejection::kBadExponent, kNone, "blank after the E"},
        TextCase{"5e1e1", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "second exponent"},
        TextCase{"5-", kDot, Failure::kConvert, Rejection::kCharacterAfterNumber, kNone, "sign after the digits"},
        TextCase{"\t\r\n\x01", kDot, Failure::kConvert, Rejection::kEmpty, kNone, "control characters only"},
        // Only what is left after trimming counts against the length.
        TextCase{std::string(300, ' '), kDot, Failure::kConvert, Rejection::kEmpty, kNone, "300 blanks"},
        TextCase{std::string(256, 'x'), kDot, Failure::kConvert, Rejection::kTooLong, kNone,
                 "256 letters: too long before anything is read"},
        TextCase{" " + std::string(255, '0') + " ", kDot, Failure::kNone, Rejection::kNone, 0.0L,
                 "255 digits between blanks"}),
    test_helpers::NameFromWhy());

// The digits form an integer that is then scaled by a power of ten. "22.85714285714285714" is
// 2285714285714285714 / 10^17, both exact, so only the division rounds. Large exponents are split
// at 4930: 1e-5000 divides by 10^4930 and 10^70 and reaches 0, but 1e-9863 leaves 10^4933, above
// the largest extended number (about 1.19 × 10^4932), and overflows before any division. The
// longest exponents exceed a signed 64-bit integer; wrapping could turn them into small powers
// that convert.
INSTANTIATE_TEST_SUITE_P(
    Values, StrToFloatCases,
    ::testing::Values(
        // The extended value nearest to 0.1, not the double nearest to it.
        TextCase{"0.1", kDot, Failure::kNone, Rejection::kNone, 0.1L, "nearest extended"},
        TextCase{"175", kDot, Failure::kNone, Rejection::kNone, 175.0L, "height"},
        TextCase{"1.75", kDot, Failure::kNone, Rejection::kNone, 1.75L, "exact binary fraction"},
        TextCase{"22.85714285714285714", kDot, Failure::kNone, Rejection::kNone, 22.85714285714285714L,
                 "19 digits, n = 17: nearest"},
        TextCase{"-0", kDot, Failure::kNone, Rejection::kNone, -0.0L, "negative zero"},
        TextCase{"0", kDot, Failure::kNone, Rejection::kNone, 0.0L, "positive zero"},
        TextCase{"18446744073709551615", kDot, Failure::kNone, Rejection::kNone, 18446744073709551615.0L,
                 "2^64 - 1 rounds"},
        TextCase{"9223372036854775807", kDot, Failure::kNone, Rejection::kNone, 9223372036854775807.0L,
                 "19 digits exact"},
        TextCase{"1e27", kDot, Failure::kNone, Rejection::kNone, 1e27L, "largest exact power of ten"},
        TextCase{"1e-5000", kDot, Failure::kNone, Rejection::kNone, 0.0L, "below the denormals: zero"},
        TextCase{"0e-9000", kDot, Failure::kNone, Rejection::kNone, 0.0L, "zero divided by powers in range"},
        TextCase{"2e4932", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone, "product beyond the range"},
        TextCase{"1e5000", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone, "product beyond the range"},
        TextCase{"1e-9863", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone,
                 "the power of ten overflows before dividing"},
        TextCase{"0e9863", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone,
                 "the power of ten overflows although the value is 0"},
        TextCase{"1E12345678901234567890", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone,
                 "twenty-digit exponent"},
        TextCase{"1E-12345678901234567890", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone,
                 "twenty-digit negative exponent"},
        TextCase{"1E99999999999999999999999999999999999999", kDot, Failure::kOverflow, Rejection::kOutOfRange, kNone,
                 "forty-digit exponent"}),
    test_helpers::NameFromWhy());

// 10^4932 is the largest power of ten an extended number can hold, the maximum being about 1.19 ×
// 10^4932.
TEST(StrToFloatRange, LargestPowersConvert) {
  long double big = StrToFloat("1e4932", kDot);
  // Compares a quotient because EXPECT_NEAR works in double, where 1e4932 itself would not fit.
  // The tolerance leaves room for the roundings of a scaling in several steps.
  EXPECT_NEAR(static_cast<double>(big / 1e4932L), 1.0, 1e-15) << test_helpers::Hex(big);
  // Lies between the smallest denormal (about 3.6 × 10^-4951) and the smallest normal number
  // (about 3.4 × 10^-4932), so the result must be neither zero nor normal.
  long double small = StrToFloat("1e-4940", kDot);
  EXPECT_GT(small, 0.0L) << "a denormal, not zero";
  EXPECT_LT(small, std::numeric_limits<long double>::min());
  // n = 4930 + 2: the split leaves 2, well inside the range.
  EXPECT_EQ(OutcomeOf([] { StrToFloat("1e4932", kDot); }).failure, Failure::kNone);
  // The fraction digits count against the exponent: 10^(4933 - 1).
  EXPECT_EQ(OutcomeOf([] { StrToFloat("0.1e4933", kDot); }).failure, Failure::kNone);
}

TEST(StrToFloatLength, At255BytesAfterTrimming) {
  // 10^254 and, one line on, 10^255 are both far inside the range, so a failure can come only from
  // the length.
  const std::string digits255 = "1" + std::string(254, '0');
  const std::string digits256 = "1" + std::string(255, '0');
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(digits255, kDot); }).failure, Failure::kNone);
  EXPECT_EQ(OutcomeOf([&] { StrToFloat("  " + digits255 + "\t ", kDot); }).failure, Failure::kNone)
      << "blanks around do not count";
  auto outcome = OutcomeOf([&] { StrToFloat(digits256, kDot); });
  EXPECT_EQ(outcome.failure, Failure::kConvert);
  EXPECT_EQ(outcome.message, "\"" + digits256 + "\" is an invalid float");
  long double read = 0;
  EXPECT_EQ(ReadNumberText(digits256, kDot, read), Rejection::kTooLong);
  // Valid digits but too long: 0.000...1 of 256 characters.
  const std::string fraction256 = "0." + std::string(253, '0') + "1";
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(fraction256, kDot); }).failure, Failure::kConvert);
  EXPECT_EQ(ReadNumberText(fraction256, kDot, read), Rejection::kTooLong);
  // One zero fewer: 2 + 252 + 1 = 255 bytes, which is still accepted.
  EXPECT_EQ(OutcomeOf([] { StrToFloat("0." + std::string(252, '0') + "1", kDot); }).failure, Failure::kNone);
  // A decimal separator of two bytes becomes a point of one: 256 bytes as
  // given, 255 after the replacement.
  const TFormatSettings middleDot{"\u00B7", "'"};
  const std::string middleDot256 = "0\u00B7" + std::string(252, '0') + "1";
  // Guards the premise of the next two checks: 1 + 2 + 252 + 1 bytes holds only if the middle dot
  // is encoded in two. In one byte, the text would not exceed the limit even before the
  // replacement.
  ASSERT_EQ(middleDot256.size(), 256u);
  EXPECT_EQ(ReadNumberText(middleDot256, middleDot, read), Rejection::kNone);
  // One digit more makes 257 bytes as given and 256 after the replacement, just over the limit.
  EXPECT_EQ(ReadNumberText(middleDot256 + "0", middleDot, read), Rejection::kTooLong);
}

// 7919 is odd, so i * 7919 % 256 runs through all 256 byte values before it repeats, and the
// largest product, about 7.9 × 10^8, fits an int. The text thus holds commas and points as well as
// control bytes. Only the kind of failure is checked, not which rule comes first.
TEST(StrToFloatLength, LongTextsOfAnyBytesEndInAFailure) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += static_cast<char>(i * 7919 % 256);
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(text, kDot); }).failure, Failure::kConvert);
  EXPECT_EQ(OutcomeOf([&] { StrToFloat(text, kComma); }).failure, Failure::kConvert);
}

// After nineteen digits v is 1844674407370955161, and v * 10 is still below 2^64 and exact. Adding
// 7 gives 2^64 + 1, halfway between 2^64 and 2^64 + 2, since extended numbers are 2 apart there;
// the tie goes to 2^64, whose significand is even.
TEST(StrToFloatDigits, DigitByDigitRoundsAtEachStep) {
  // 2^64 + 1 is not representable: the last step v * 10 + 7 rounds, to even.
  long double value = StrToFloat("18446744073709551617", kDot);
  EXPECT_TRUE(test_helpers::SameExtended(18446744073709551616.0L, value));
  // Every integer up to 2^64 - 1 is exact.
  EXPECT_TRUE(test_helpers::SameExtended(12345678901234567890.0L, StrToFloat("12345678901234567890", kDot)));
}

// Uses the overload without settings, which has to look at the global on each call. Two different
// settings in one test show this: if the comma settings were kept from the first call, "70.5"
// would be rejected for its point.
TEST(StrToFloatSettings, DefaultSettingsAreReadAtTheCall) {
  TFormatSettings saved = DefaultFormatSettings;
  DefaultFormatSettings = kComma;
  EXPECT_TRUE(test_helpers::SameExtended(70.5L, StrToFloat("70,5")));
  DefaultFormatSettings = kDot;
  EXPECT_TRUE(test_helpers::SameExtended(70.5L, StrToFloat("70.5")));
  // Other tests in the same process share this global. The checks above are EXPECT and not ASSERT,
  // so a failed one still gets here.
  DefaultFormatSettings = saved;
}

}  // namespace
}  // namespace bmi
