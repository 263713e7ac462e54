// The conversions judged by the independent model (exact arithmetic, rounding
// in software), on tables of the texts and values that matter and on random
// inputs from a fixed seed; and the model itself held to the rules' own
// worked examples and promises. The count of random inputs per function is
// BMI_REFERENCE_COUNT (default 100000, 20000 in the 32-bit and sanitizer builds); a long
// run sets it to 10000000.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/model_comparison.h"
#include "tests/support/number_text_model.h"

namespace bmi {
namespace {

using test_helpers::DigitTextAsModel;
using test_helpers::FloatToStrAsModel;
using test_helpers::StrToFloatAsModel;

const std::string kNoBreakSpace = "\u00A0";
const TFormatSettings kDot{".", ","};
const TFormatSettings kComma{",", kNoBreakSpace};
const TFormatSettings kCommaPoint{",", "."};
const TFormatSettings kDotBlank{".", " "};
const TFormatSettings kMiddleDot{"\u00B7", "'"};
const TFormatSettings kSame{",", ","};
const TFormatSettings kEmpty{"", ""};
const TFormatSettings kAllSettings[] = {kDot, kComma, kCommaPoint, kDotBlank, kMiddleDot, kSame, kEmpty};

// The 32-bit build runs under qemu-i386, about ten times slower, and the
// sanitizers' build several times slower: they check a fifth as many random
// inputs by default.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = sizeof(void*) == 4;
#endif
#else
constexpr bool kSlowBuild = sizeof(void*) == 4;
#endif

std::int64_t RandomCount() {
  const char* count = std::getenv("BMI_REFERENCE_COUNT");
  if (count != nullptr) return std::atoll(count);
  return kSlowBuild ? 20000 : 100000;
}

// The model on the rules' worked examples, which it must reproduce before it
// may judge anything.
TEST(NumberTextModel, WorkedExamples) {
  const struct {
    double value;
    const char* text;
  } general[] = {
      {22.85, "22,85"},
      {25, "25"},
      {0.01, "0,01"},
      {-3.5, "-3,5"},
      {-0.5, "-0,5"},
      {0, "0"},
      {1.0 / 3.0, "0,33333333333333"},
      {1e14, "100000000000000"},
      {9.999999999999998, "10"},
      {1e15, "1E15"},
      {1.5e16, "1,5E16"},
      {0.00001, "0,00001"},
      {0.000001, "1E-6"},
      {-0.000001, "-1E-6"},
      {2280 / 100.0, "22,8"},
      {4000 / 100.0, "40"},
  };
  for (const auto& row : general) {
    const model::Writing written = model::GeneralText(test_helpers::DoubleBits(row.value), ",");
    EXPECT_EQ(written.failure, model::Failure::kNone) << row.text;
    EXPECT_EQ(written.text, row.text);
  }
  EXPECT_EQ(model::GeneralText(test_helpers::DoubleBits(std::numeric_limits<double>::quiet_NaN()), ",").failure,
            model::Failure::kInvalidOperation);

  const model::Separators comma{",", kNoBreakSpace};
  const model::Separators dot{".", ","};
  const struct {
    const char* text;
    const model::Separators& separators;
    model::Failure failure;
    const char* digits;  // the value as digits × 10^power, when there is one
    int power;
  } read[] = {
      {"70,5", comma, model::Failure::kNone, "705", -1},
      {"70.5", comma, model::Failure::kInvalidNumber, "", 0},
      {",5", comma, model::Failure::kNone, "5", -1},
      {"5,", comma, model::Failure::kNone, "5", 0},
      {",", comma, model::Failure::kInvalidNumber, "", 0},
      {"1,5,0", comma, model::Failure::kInvalidNumber, "", 0},
      {"1,5e2", comma, model::Failure::kNone, "150", 0},
      {"1,5", dot, model::Failure::kInvalidNumber, "", 0},
      {" 175\n", dot, model::Failure::kNone, "175", 0},
      {"1 75", dot, model::Failure::kInvalidNumber, "", 0},
      {"700e-1", dot, model::Failure::kNone, "70", 0},
      {"+.5e1", dot, model::Failure::kNone, "5", 0},
      {"5e+", dot, model::Failure::kInvalidNumber, "", 0},
      {"0x10", dot, model::Failure::kInvalidNumber, "", 0},
      {"0.1", dot, model::Failure::kNone, "1", -1},
      {"1e4932", dot, model::Failure::kNone, "", 0},
      {"2e4932", dot, model::Failure::kOverflow, "", 0},
      {"1e5000", dot, model::Failure::kOverflow, "", 0},
      {"1e-5000", dot, model::Failure::kNone, "0", 0},
      {"1e-9863", dot, model::Failure::kOverflow, "", 0},
      {"0e9863", dot, model::Failure::kOverflow, "", 0},
      {"1E12345678901234567890", dot, model::Failure::kOverflow, "", 0},
      {"1E-12345678901234567890", dot, model::Failure::kOverflow, "", 0},
  };
  for (const auto& row : read) {
    SCOPED_TRACE(row.text);
    const model::Reading reading = model::ReadNumber(row.text, row.separators);
    EXPECT_EQ(reading.failure, row.failure);
    if (row.failure == model::Failure::kNone && *row.digits != '\0') {
      EXPECT_EQ(reading.value, model::NearestToDecimal(row.digits, row.power)) << model::Describe(reading.value);
    }
  }
  const model::Reading minusZero = model::ReadNumber("-0", dot);
  EXPECT_TRUE(minusZero.value.negative && minusZero.value.significand == 0) << model::Describe(minusZero.value);
}

// The promise that the step-by-step rules keep for short texts: at most 19
// digits and a power of ten of at most 27 give the extended number nearest to
// the decimal value, which the model finds apart from its steps.
TEST(NumberTextModel, ShortTextsAreNearest) {
  std::mt19937_64 random(19);
  const model::Separators dot{".", ","};
  for (int i = 0; i < 20000; ++i) {
    std::string digits;
    const auto count = static_cast<std::size_t>(1 + random() % 19);
    for (std::size_t k = 0; k < count; ++k) digits += static_cast<char>('0' + random() % 10);
    const int power = static_cast<int>(random() % 55) - 27;
    const std::string text = digits + "e" + std::to_string(power);
    const model::Reading reading = model::ReadNumber(text, dot);
    ASSERT_EQ(reading.failure, model::Failure::kNone) << text;
    ASSERT_EQ(reading.value, model::NearestToDecimal(digits, power)) << text << ": " << model::Describe(reading.value);
  }
}

// The texts a user types and their near misses, in every separator setting.
TEST(StrToFloatAsModel, TypedTexts) {
  const char* texts[] = {
      "70",
      "175",
      "62.5",
      "62,5",
      "0.1",
      "0,1",
      "1e3",
      "-12.75",
      "123456.789",
      "88.25",
      " 70 ",
      "\t175\r\n",
      "+70",
      "-0",
      "0",
      "-0.0",
      "00070",
      "70.",
      ".5",
      ",5",
      "5,",
      ",",
      ".",
      "1,5,0",
      "1.2.3",
      "1,5e2",
      "7E+1",
      "700e-1",
      "1e-1",
      "--7",
      "+-7",
      "0x10",
      "7 kg",
      "seven",
      "5e",
      "5e+",
      "e5",
      "",
      "   ",
      "1 000",
      "1\u00A0000",
      "1'000",
      "1\u00B75",
      "1\u00B75\u00B70",
      "72,3 ",
      "180.0",
      "1.80",
      "180cm",
      "1e4932",
      "2e4932",
      "1e5000",
      "1e-5000",
      "1e-4940",
      "1e-9863",
      "0e9863",
      "0e-9000",
      "0.1e4933",
      "1E12345678901234567890",
      "1E-12345678901234567890",
      "18446744073709551615",
      "18446744073709551616",
      "18446744073709551617",
      "18446744073709551625",
      "99999999999999999999",
      "9223372036854775807",
      "9223372036854775808",
      "22.85714285714285714",
      "0.000000000000000000000000001",
      "1e27",
      "1e28",
      "1e-27",
      "1e-28",
      "12345678901234567890e-20",
      "3.14159265358979323846264338327950288",
      "1e4930",
      "1e4931",
      "9.99e4931",
      "1.18973149535723176502e4932",
      "1.18973149535723176508e4932",
      "3.6e-4951",
      "1e-4951",
      "1e-4952",
      "0.0000000000000000000000000000000000001",
      // Blanks and marks that are no blank or control character of codes 0
      // to 32: they stay and fail; vertical tab and form feed go.
      "\u00A070\u00A0",
      "7\u00A00",
      "\u200370",
      "1\u202F75",
      "175\u3000",
      "\u200F70",
      "\v175\f",
      "\t\r\n70\r\n\t",
      "7\r\n0",
      "1e999999999",
      "1e-999999999",
  };
  for (const TFormatSettings& settings : kAllSettings) {
    for (const char* text : texts) EXPECT_TRUE(StrToFloatAsModel(text, settings));
  }
}

// The thousands separator, where it differs from the decimal separator,
// fails wherever it stands in the text, also where it would group digits
// correctly; "{D}" and "{T}" stand for the two separators of each setting.
TEST(StrToFloatAsModel, ThousandsSeparatorAnywhere) {
  const char* texts[] = {"{T}70", "7{T}0", "70{T}", "{T}", "1{T}750", "70{D}5{T}", "1{T}000{T}000", " 1{T}000 "};
  for (const TFormatSettings& settings : {kDot, kComma, kCommaPoint, kDotBlank, kMiddleDot}) {
    for (std::string text : texts) {
      for (const auto& [mark, separator] : {std::pair<std::string, std::string>{"{D}", settings.DecimalSeparator},
                                            {"{T}", settings.ThousandSeparator}}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + separator.size()))
          text.replace(at, mark.size(), separator);
      }
      EXPECT_TRUE(StrToFloatAsModel(text, settings));
      const test_helpers::Outcome outcome = test_helpers::OutcomeOf([&] { StrToFloat(text, settings); });
      EXPECT_EQ(outcome.failure, test_helpers::Failure::kConvert) << test_helpers::Quoted(text);
    }
  }
}

// Every power of ten the table holds, multiplied and divided, and the split
// at 4930 with the powers beyond the range.
TEST(StrToFloatAsModel, EveryPowerOfTen) {
  for (int n = 0; n <= 9870; ++n) {
    const bool everyText = n <= 4940 || n >= 9850 || n % 97 == 0;
    if (!everyText) continue;
    const std::string exponent = std::to_string(n);
    ASSERT_TRUE(StrToFloatAsModel("1e" + exponent, kDot));
    ASSERT_TRUE(StrToFloatAsModel("1e-" + exponent, kDot));
    if (n % 7 != 0 && (n < 4925 || n > 4940) && n < 9855) continue;
    ASSERT_TRUE(StrToFloatAsModel("-7.5e" + exponent, kDot));
    ASSERT_TRUE(StrToFloatAsModel("0e" + exponent, kDot));
  }
}

// Digit strings around 2^64, where the exact integer gives way to rounded
// steps, and up to the 255-byte limit.
TEST(StrToFloatAsModel, LongDigitStrings) {
  const std::string bases[] = {"18446744073709551615", "18446744073709551616",          "1844674407370955161",
                               "9999999999999999999",  "12345678901234567890123456789", "3"};
  for (const std::string& base : bases) {
    for (int extra = 0; extra <= 240; ++extra) {
      std::string digits = base + std::string(static_cast<std::size_t>(extra), static_cast<char>('0' + extra % 10));
      if (digits.size() > 256) break;
      ASSERT_TRUE(StrToFloatAsModel(digits, kDot));
      ASSERT_TRUE(StrToFloatAsModel(digits.substr(0, 1) + "." + digits.substr(1), kDot));
      ASSERT_TRUE(StrToFloatAsModel("0." + digits, kComma));
      ASSERT_TRUE(StrToFloatAsModel(digits + "e-40", kDot));
      if (extra % 8 != 0) continue;
      // Beyond the products that need no check, and a quotient into the denormals.
      ASSERT_TRUE(StrToFloatAsModel(digits + "e4700", kDot));
      ASSERT_TRUE(StrToFloatAsModel(digits + "e-4940", kDot));
    }
  }
}

// A random text: mostly well formed numbers of every shape, sometimes broken.
std::string RandomText(std::mt19937_64& random, const TFormatSettings& settings) {
  auto below = [&](std::uint64_t n) { return static_cast<std::size_t>(random() % n); };
  auto chance = [&](int percent) { return static_cast<int>(below(100)) < percent; };
  auto digits = [&](std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  auto length = [&] {
    switch (random() % 4) {
      case 0:
        return below(4);
      case 1:
        return below(20);
      case 2:
        return below(40);
      default:
        return below(260);
    }
  };
  const std::string point = chance(70) ? settings.DecimalSeparator : ".";
  std::string text;
  if (chance(10)) text += chance(50) ? " " : "\t";
  if (chance(30)) text += chance(50) ? "-" : "+";
  text += digits(length());
  if (chance(60)) text += point + digits(length());
  if (chance(40)) {
    text += chance(50) ? "e" : "E";
    if (chance(50)) text += chance(50) ? "-" : "+";
    // Mostly short exponents: the reference makes 10^n one product at a time.
    const std::size_t kind = below(100);
    std::size_t exponentDigits = kind < 70 ? 1 + below(2) : kind < 90 ? 3 : kind < 98 ? 4 : below(25);
    std::string exponent = digits(exponentDigits);
    text += exponent;
  }
  if (chance(10)) text += chance(50) ? " " : "\n";
  if (chance(8)) {
    // A stray character anywhere.
    const char strays[] = {' ', '.', ',', '+', '-', 'e', 'x', '\0', '\x7F', '\xC2', '\xA0', '\xB7', '\''};
    std::size_t at = below(text.size() + 1);
    text.insert(at, 1, strays[below(sizeof strays)]);
  }
  return text;
}

TEST(StrToFloatAsModel, RandomTexts) {
  std::mt19937_64 random(20261216);
  const std::int64_t count = RandomCount();
  for (std::int64_t i = 0; i < count; ++i) {
    const TFormatSettings& settings = kAllSettings[random() % std::size(kAllSettings)];
    ASSERT_TRUE(StrToFloatAsModel(RandomText(random, settings), settings)) << "input " << i;
  }
}

// The values around the switch to the exponent text, the BMI scores and the
// worked examples, with their neighbours.
TEST(FloatToStrAsModel, ValuesAndNeighbours) {
  std::vector<double> values = {0.0,
                                22.85,
                                25,
                                0.01,
                                -3.5,
                                -0.5,
                                1.0 / 3.0,
                                2.0 / 3.0,
                                1e14,
                                9.999999999999998,
                                1e15,
                                1.5e16,
                                0.00001,
                                0.000001,
                                0.1,
                                0.5,
                                123456.789,
                                999999999999999.0,
                                1e300,
                                1.2345e-300,
                                5e-324,
                                DBL_MIN,
                                DBL_MAX,
                                0.9999999999999999,
                                0.99999999999999,
                                9.5,
                                0.95,
                                0.05,
                                0.005,
                                99.999,
                                1e-5 * 0.99999999999,
                                20.76,
                                18.74,
                                49.99};
  for (int exponent = -320; exponent <= 308; ++exponent) values.push_back(std::pow(10.0, exponent));
  for (int exponent = -16; exponent <= 17; ++exponent) {
    const double p = std::pow(10.0, exponent);
    for (double factor : {1.0, 9.99999999999999, 9.999999999999999, 0.5, 5.0, 1.5, 9.5, 0.99999999999999949})
      values.push_back(p * factor);
  }
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i) {
    double v = values[i];
    for (int step = 0; step < 4; ++step) {
      values.push_back(v = std::nextafter(v, INFINITY));
    }
    v = values[i];
    for (int step = 0; step < 4; ++step) {
      values.push_back(v = std::nextafter(v, -INFINITY));
    }
  }
  values.push_back(std::numeric_limits<double>::infinity());
  values.push_back(std::numeric_limits<double>::quiet_NaN());
  for (double value : values) {
    EXPECT_TRUE(FloatToStrAsModel(value, kComma));
    EXPECT_TRUE(FloatToStrAsModel(-value, kComma));
  }
  // The other separators, a point and one of two bytes, on the values alone.
  for (const TFormatSettings& settings : {kDot, kMiddleDot}) {
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(FloatToStrAsModel(values[i], settings));
  }
}

// Every BMI of a whole number of hundredths up to 300, and sampled ones of
// every size: hundredths / 100 in extended, stored as a double.
TEST(FloatToStrAsModel, BmiScores) {
  for (std::int64_t h = -30000; h <= 30000; ++h) {
    ASSERT_TRUE(FloatToStrAsModel(static_cast<double>(static_cast<long double>(h) / 100.0L), kComma));
  }
  std::mt19937_64 random(2076);
  const std::int64_t count = RandomCount();
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t h = static_cast<std::int64_t>(random() >> (1 + random() % 63));
    ASSERT_TRUE(FloatToStrAsModel(static_cast<double>(static_cast<long double>(h) / 100.0L), kComma));
  }
}

double RandomDouble(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0: {
      // Any bit pattern: every exponent, denormals, infinities and NaNs.
      std::uint64_t bits = random();
      double value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case 1: {
      // Decimal fractions k / 10^j of up to seventeen digits.
      double value =
          static_cast<double>(random() % 100000000000000000) / std::pow(10.0, static_cast<double>(random() % 20));
      return random() % 2 ? -value : value;
    }
    case 2: {
      // Near the switch points 10^15 and 10^-5, and near powers of ten.
      int exponent = static_cast<int>(random() % 40) - 20;
      return std::pow(10.0, exponent) * (1 + (static_cast<double>(random() % 2000) - 1000) * 1e-16);
    }
    default:
      // Uniform over the scores a window shows.
      return std::uniform_real_distribution<double>(0, 100)(random);
  }
}

TEST(FloatToStrAsModel, RandomValues) {
  std::mt19937_64 random(20261217);
  const std::int64_t count = RandomCount();
  for (std::int64_t i = 0; i < count; ++i) {
    ASSERT_TRUE(FloatToStrAsModel(RandomDouble(random), random() % 2 ? kDot : kComma)) << "input " << i;
  }
}

// The digit texts on extended values, whose range reaches far beyond a
// double's, in both notations and every count of places.
TEST(DigitTextAsModel, ExtendedValues) {
  std::mt19937_64 random(4932);
  const std::int64_t count = RandomCount() / 10;
  const long double specials[] = {0.0L,  1e4932L, 1e-4940L, LDBL_MAX, LDBL_MIN, 1e35L, 1e36L, 9.9999999999999999e35L,
                                  0.05L, 99.999L, -2.5L,    0.125L,   1.5e16L};
  for (long double value : specials) {
    for (int places = -1; places <= 16; ++places) EXPECT_TRUE(DigitTextAsModel(value, places));
  }
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    int exponent = static_cast<int>(random() % 400) - 200;
    long double value = std::ldexp(static_cast<long double>(significand), exponent - 63);
    if (random() % 2) value = -value;
    int places = static_cast<int>(random() % 18) - 1;
    ASSERT_TRUE(DigitTextAsModel(value, places)) << "input " << i;
  }
}

}  // namespace
}  // namespace bmi
