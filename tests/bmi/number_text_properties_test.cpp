// Properties that the number rules imply but that none of their steps states,
// checked with exact integer arithmetic rather than by following the steps:
// reading gives the nearest extended number where the rules promise it,
// reading is monotonic in the digits and symmetric in the sign, and a number
// of few decimal places is written as exactly those digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bmi/number_text.h"
#include "tests/support/float_testing.h"

namespace bmi {
namespace {

using test_helpers::Failure;
using test_helpers::OutcomeOf;

const TFormatSettings kDot{".", ","};
const TFormatSettings kComma{",", "\u00A0"};

// An unsigned integer of any size, just enough for exact comparisons of
// M × 10^a × 2^b.
class BigNumber {
 public:
  explicit BigNumber(std::uint64_t value)
      : words{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {}

  BigNumber& Times(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& word : words) {
      const std::uint64_t product = std::uint64_t{word} * factor + carry;
      word = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry) words.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }
  BigNumber& TimesPowerOfTen(int count) {
    for (int i = 0; i < count; ++i) Times(10);
    return *this;
  }
  BigNumber& TimesPowerOfTwo(int count) {
    for (; count >= 16; count -= 16) Times(1u << 16);
    return Times(1u << count);
  }
  // Adds `delta` (may be negative; the result stays at least 0).
  BigNumber& Plus(int delta) {
    std::int64_t carry = delta;
    for (auto& word : words) {
      if (carry == 0) break;
      const std::int64_t sum = std::int64_t{word} + carry;
      word = static_cast<std::uint32_t>(sum);
      carry = sum < 0 ? -1 : sum >> 32;
    }
    if (carry > 0) words.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }

  friend int Compare(BigNumber a, BigNumber b) {
    a.Trim();
    b.Trim();
    if (a.words.size() != b.words.size()) return a.words.size() < b.words.size() ? -1 : 1;
    for (std::size_t i = a.words.size(); i-- > 0;) {
      if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (words.size() > 1 && words.back() == 0) words.pop_back();
  }
  std::vector<std::uint32_t> words;
};

// Where an extended number lies against mantissa × 10^power (mantissa > 0):
// the nearest, the nearest at a halfway point (its significand even), or not
// the nearest.
enum class Placement { kNearest, kNearestAtATie, kNotNearest };

Placement Place(std::uint64_t mantissa, int power, long double read) {
  int exponent = 0;
  const long double fraction = std::frexp(read, &exponent);  // read = fraction × 2^exponent, fraction in [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  // In units of 2^unit, read is 4 × significand; the halfway points to its
  // neighbours lie 2 units above and 2 below, or 1 below when the significand
  // is a power of two (the lower neighbour is closer).
  const int unit = exponent - 64 - 2;
  const bool powerOfTwo = significand == (std::uint64_t{1} << 63);
  // mantissa × 10^power against k × 2^unit, both sides made integers.
  BigNumber value(mantissa);
  value.TimesPowerOfTen(power > 0 ? power : 0).TimesPowerOfTwo(unit < 0 ? -unit : 0);
  const auto against = [&](int delta) {
    BigNumber k(significand);
    k.Times(4).Plus(delta).TimesPowerOfTen(power < 0 ? -power : 0).TimesPowerOfTwo(unit > 0 ? unit : 0);
    return Compare(value, k);
  };
  const int below = against(powerOfTwo ? -1 : -2);
  const int above = against(2);
  if (below > 0 && above < 0) return Placement::kNearest;
  if ((below == 0 || above == 0) && significand % 2 == 0) return Placement::kNearestAtATie;
  return Placement::kNotNearest;
}

::testing::AssertionResult Nearest(std::uint64_t mantissa, int power, long double read) {
  if (Place(mantissa, power, read) != Placement::kNotNearest) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << mantissa << "e" << power << " read as " << test_helpers::Hex(read) << " ("
                                       << static_cast<double>(read) << "), not the nearest extended number";
}

// The oracle itself tells the nearest from its neighbours.
TEST(ReadingProperties, TheOracleRejectsTheNeighbours) {
  const struct {
    std::uint64_t mantissa;
    int power;
    long double nearest;
  } rows[] = {{1, -1, 0.1L},    {175, 0, 175.0L},
              {3, -27, 3e-27L}, {18446744073709551615u, 0, 18446744073709551615.0L},
              {1, 27, 1e27L},   {9223372036854775807u, 0, 9223372036854775807.0L}};
  for (const auto& row : rows) {
    EXPECT_TRUE(Nearest(row.mantissa, row.power, row.nearest));
    EXPECT_FALSE(Nearest(row.mantissa, row.power, std::nextafter(row.nearest, 0.0L))) << row.mantissa;
    EXPECT_FALSE(Nearest(row.mantissa, row.power, std::nextafter(row.nearest, 1e30L))) << row.mantissa;
  }
  // 2^65 + 18 lies halfway between 2^65 + 16 and 2^65 + 20 (extended numbers
  // are 4 apart there): the one with the even significand.
  EXPECT_EQ(Place(3689348814741910325, 1, 36893488147419103248.0L), Placement::kNearestAtATie);
  EXPECT_EQ(Place(3689348814741910325, 1, 36893488147419103252.0L), Placement::kNotNearest);
}

// A decimal text of `mantissa` (written with `width` digits, leading zeros
// included) with a point before its last `places` digits and an exponent,
// so that its value is mantissa × 10^(exponent - places).
std::string Text(std::uint64_t mantissa, int width, int places, int exponent) {
  std::string digits = std::to_string(mantissa);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
  return exponent == 0 ? digits : digits + "e" + std::to_string(exponent);
}

// A mantissa of 1 to 19 digits, spread over the digit counts.
std::uint64_t RandomMantissa(std::mt19937_64& random, int* width) {
  *width = 1 + static_cast<int>(random() % 19);
  std::uint64_t limit = 1;
  for (int d = 0; d < *width; ++d) limit *= 10;
  return random() % limit;
}

// Up to 19 digits and a power of ten n from -27 to 27: the nearest extended
// number, which the rules promise there (10^27 and every integer below 2^64
// are exact, so the one rounding of the last step decides).
TEST(ReadingProperties, NearestExtendedForNineteenDigitsAndSmallPowers) {
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 100000; ++i) {
    int width = 0;
    const std::uint64_t mantissa = RandomMantissa(random, &width);
    if (mantissa == 0) continue;
    const int places = static_cast<int>(random() % static_cast<std::uint64_t>(width + 1));
    const int power = static_cast<int>(random() % 55) - 27;
    const std::string text = Text(mantissa, width, places, power + places);
    const long double read = StrToFloat(text, kDot);
    ASSERT_TRUE(Nearest(mantissa, power, read)) << text;
  }
}

// The same at halfway points: mantissa × 10 from 2^65 on lies halfway
// between two extended numbers for every odd mantissa, and must go to the
// even one.
TEST(ReadingProperties, NearestExtendedAtHalfwayPoints) {
  int ties = 0;
  for (std::uint64_t mantissa = 4000000000000000000u; mantissa < 4000000000000000000u + 2000; ++mantissa) {
    for (int power = 1; power <= 3; ++power) {
      const std::string text = std::to_string(mantissa) + "e" + std::to_string(power);
      const Placement placement = Place(mantissa, power, StrToFloat(text, kDot));
      ASSERT_NE(placement, Placement::kNotNearest) << text;
      ties += placement == Placement::kNearestAtATie;
    }
  }
  EXPECT_GT(ties, 1000) << "the rows must hold halfway points";
}

// Reading is monotonic in the digits: of two texts with the same point and
// exponent, the one with the greater digits reads as no smaller a number,
// and overflows whenever the smaller one does, at every power of ten.
TEST(ReadingProperties, MonotonicInTheDigitsAtEveryPower) {
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 100000; ++i) {
    int width = 0;
    std::uint64_t a = RandomMantissa(random, &width);
    std::uint64_t b = RandomMantissa(random, &width);
    if (random() % 4 == 0) b = a + 1;  // neighbours, which rounding brings closest
    if (a > b) std::swap(a, b);
    width = static_cast<int>(std::to_string(b).size());
    const int places = static_cast<int>(random() % static_cast<std::uint64_t>(width + 1));
    const int exponent = static_cast<int>(random() % 9900) - 4950;
    const std::string smaller = Text(a, width, places, exponent);
    const std::string greater = Text(b, width, places, exponent);
    long double readSmaller = 0, readGreater = 0;
    const Failure failedSmaller = OutcomeOf([&] { readSmaller = StrToFloat(smaller, kDot); }).failure;
    const Failure failedGreater = OutcomeOf([&] { readGreater = StrToFloat(greater, kDot); }).failure;
    if (failedSmaller == Failure::kOverflow) {
      ASSERT_EQ(failedGreater, Failure::kOverflow) << smaller << " overflows, " << greater << " does not";
    } else if (failedGreater == Failure::kNone) {
      ASSERT_LE(readSmaller, readGreater) << smaller << " against " << greater;
    }
  }
}

// Reading 1eN over every N of the range: never smaller for a greater N, and
// strictly greater while the numbers are normal.
TEST(ReadingProperties, MonotonicInTheExponent) {
  long double previous = 0;
  for (int n = -4960; n <= 4932; ++n) {
    const long double read = StrToFloat("1e" + std::to_string(n), kDot);
    ASSERT_GE(read, previous) << "1e" << n;
    if (previous >= std::numeric_limits<long double>::min()) {
      ASSERT_GT(read, previous) << "1e" << n;
    }
    previous = read;
  }
}

// A leading "-" negates exactly what the rest reads as, failures included:
// rounding to nearest knows no sign.
TEST(ReadingProperties, MinusNegatesExactly) {
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 50000; ++i) {
    int width = 0;
    const std::uint64_t mantissa = RandomMantissa(random, &width);
    const int places = static_cast<int>(random() % static_cast<std::uint64_t>(width + 1));
    const int exponent = static_cast<int>(random() % 9900) - 4950;
    const std::string text = Text(mantissa, width, places, exponent);
    long double plain = 0, negated = 0;
    const Failure failedPlain = OutcomeOf([&] { plain = StrToFloat(text, kDot); }).failure;
    const Failure failedNegated = OutcomeOf([&] { negated = StrToFloat("-" + text, kDot); }).failure;
    ASSERT_EQ(failedPlain, failedNegated) << text;
    if (failedPlain == Failure::kNone) {
      ASSERT_TRUE(test_helpers::SameExtended(-plain, negated)) << text;
    }
  }
}

// `digits` written with `places` places (the last digits of the number), the
// trailing zeros and then a bare separator removed, "," as the separator.
std::string PlacesText(std::uint64_t digits, int places) {
  std::string text = std::to_string(digits);
  if (static_cast<int>(text.size()) <= places) text.insert(0, static_cast<std::size_t>(places) + 1 - text.size(), '0');
  if (places == 0) return text;
  text.insert(text.size() - static_cast<std::size_t>(places), ",");
  while (text.back() == '0') text.pop_back();
  if (text.back() == ',') text.pop_back();
  return text;
}

// A number of at most 15 significant digits, at least 0.0001 and below 10^15,
// with at most 14 places after the separator (below 1) or as many as the
// fifteen digits leave (from 1 on), is written as exactly those digits: the
// double nearest to it lies far closer to it than to any other such number.
// The hundredths of a BMI are the case of two places.
TEST(WritingProperties, FewDecimalPlacesAreWrittenExactly) {
  std::mt19937_64 random(20261219);
  int checked = 0;
  while (checked < 100000) {
    const int places = static_cast<int>(random() % 15);
    const int significant = 1 + static_cast<int>(random() % 15);
    std::uint64_t limit = 1;
    for (int d = 0; d < significant; ++d) limit *= 10;
    const std::uint64_t digits = random() % limit;
    const long double scale = std::pow(10.0L, places);  // exact: 10^14 is below 2^64
    const long double exact = static_cast<long double>(digits) / scale;
    const int integerDigits = exact < 1 ? 1 : static_cast<int>(std::to_string(digits).size()) - places;
    if (digits == 0 || exact < 0.0001L || (exact >= 1 && integerDigits + places > 15)) continue;
    const double value = static_cast<double>(exact);
    ++checked;
    ASSERT_EQ(FloatToStr(value, kComma), PlacesText(digits, places)) << digits << " with " << places << " places";
    ASSERT_EQ(FloatToStr(-value, kComma), "-" + PlacesText(digits, places)) << digits << " with " << places;
  }
}

// Every whole number below 10^15 is written as its digits, with no separator.
TEST(WritingProperties, WholeNumbersAreTheirDigits) {
  std::mt19937_64 random(20261220);
  for (int i = 0; i < 200000; ++i) {
    const int width = 1 + static_cast<int>(random() % 15);
    std::uint64_t limit = 1;
    for (int d = 0; d < width; ++d) limit *= 10;
    const std::uint64_t whole = random() % limit;
    ASSERT_EQ(FloatToStr(static_cast<double>(whole), kComma), std::to_string(whole));
  }
}

// A text written and read back: the number read is the decimal number the
// text shows, which lies within half a unit of its last shown place (and the
// tolerance of the writing) of the double written.
TEST(WritingProperties, ReadBackWithinHalfTheLastPlace) {
  std::mt19937_64 random(20261221);
  for (int i = 0; i < 100000; ++i) {
    const double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 100) - 70);
    if (value < 0.0001 || value >= 1e15) continue;
    const std::string text = FloatToStr(value, kDot);
    const long double read = StrToFloat(text, kDot);
    const std::size_t point = text.find('.');
    const int shown = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    const long double halfPlace = 0.5L / std::pow(10.0L, shown);
    ASSERT_LE(std::fabs(read - value), halfPlace * (1 + 1e-15L) + value * 2.3e-16L)
        << text << " for " << test_helpers::Hex(value);
  }
}

}  // namespace
}  // namespace bmi
