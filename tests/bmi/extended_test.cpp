#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "bmi/extended.h"
#include "tests/support/float_testing.h"

namespace bmi {
namespace {

using test_helpers::Failure;
using test_helpers::OutcomeOf;

constexpr long double kTwo63 = 9223372036854775808.0L;
constexpr long double kMax = std::numeric_limits<long double>::max();
constexpr long double kDenormMin = std::numeric_limits<long double>::denorm_min();

// Bit 6 of the control word is reserved and reads back as 1 on some
// processors and emulators.
std::uint16_t Meaningful(std::uint16_t word) { return word & 0x1F3F; }

// The x87 control word of the whole run, field by field: bits 0 to 5 mask
// invalid operation, denormal operand, division by zero, overflow, underflow
// and inexact result; bits 8 and 9 are the precision (11: 64-bit
// significand); bits 10 and 11 the rounding (00: to nearest, ties to even);
// bit 12 the infinity control, set as in the start-up word 1332. The three
// failing conditions are masked as well: each checked operation reads the
// flags back and fails itself, so no trap fires in code that expects none.
constexpr std::uint16_t kStartUpWord = 0x1332;
constexpr std::uint16_t kAllMasked = 0x003F;
constexpr std::uint16_t kPrecisionRoundingInfinity = 0x1F00;
constexpr std::uint16_t kExpectedControlWord = (kStartUpWord & kPrecisionRoundingInfinity) | kAllMasked;
static_assert(kExpectedControlWord == 0x133F);

// The failure classes and their ancestry, as the report and the callers rely
// on them.
static_assert(std::is_base_of_v<base::Exception, EConvertError>);
static_assert(std::is_base_of_v<EInterror, EDivByZero>);
static_assert(std::is_base_of_v<EExternal, EInterror>);
static_assert(std::is_base_of_v<EMathError, EInvalidOp>);
static_assert(std::is_base_of_v<EMathError, EOverflow>);
static_assert(std::is_base_of_v<EExternal, EMathError>);
static_assert(std::is_base_of_v<base::Exception, EExternal>);
static_assert(!std::is_base_of_v<EMathError, EDivByZero>);
static_assert(!std::is_base_of_v<EExternal, EConvertError>);

TEST(FailureClasses, Messages) {
  EXPECT_EQ(EDivByZero().Message(), "Division by zero");
  EXPECT_EQ(EInvalidOp().Message(), "Invalid floating point operation");
  EXPECT_EQ(EOverflow().Message(), "Floating point overflow");
  EXPECT_EQ(EConvertError("\"x\" is an invalid float").Message(), "\"x\" is an invalid float");
  EXPECT_STREQ(EConvertError("x").what(), "x");
}

TEST(FloatingPointEnvironment, ControlWordIsExtendedRoundToNearest) {
  InitializeFloatingPoint();
  EXPECT_EQ(Meaningful(CurrentControlWord()), kExpectedControlWord);
  // 1/3 rounded to 64 bits, to nearest: the extended literal, not the double.
  EXPECT_TRUE(test_helpers::SameExtended(1.0L / 3.0L, Divide(1, 3)));
  EXPECT_NE(static_cast<long double>(1.0 / 3.0), Divide(1, 3));
}

struct ArithmeticCase {
  const char* why;
  long double (*operation)();
  Failure failure;
};

const ArithmeticCase kArithmeticCases[] = {
    {"non-zero over zero", [] { return Divide(1, 0); }, Failure::kDivByZero},
    {"negative over zero", [] { return Divide(-5, 0); }, Failure::kDivByZero},
    {"zero over zero", [] { return Divide(0, 0); }, Failure::kInvalidOp},
    {"infinity minus infinity",
     [] { return Add(std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity()); },
     Failure::kInvalidOp},
    {"product beyond the range", [] { return Multiply(kMax, 2); }, Failure::kOverflow},
    {"quotient beyond the range", [] { return Divide(kMax, 0.5L); }, Failure::kOverflow},
    {"sum beyond the range", [] { return Add(kMax, kMax); }, Failure::kOverflow},
    {"underflow passes", [] { return Divide(kDenormMin, 4); }, Failure::kNone},
    {"denormal operand passes", [] { return Multiply(kDenormMin, 2); }, Failure::kNone},
    {"inexact passes", [] { return Divide(2, 3); }, Failure::kNone},
    {"largest value passes", [] { return Multiply(kMax, 1); }, Failure::kNone},
};

TEST(CheckedArithmetic, FailsAtTheOperationThatCausesIt) {
  for (const auto& c : kArithmeticCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(OutcomeOf([&] { c.operation(); }).failure, c.failure);
  }
}

TEST(CheckedArithmetic, UnderflowGivesTheRoundedDenormalOrZero) {
  EXPECT_TRUE(test_helpers::SameExtended(0.0L, Divide(kDenormMin, 4)));
  EXPECT_TRUE(test_helpers::SameExtended(kDenormMin * 2, Multiply(kDenormMin, 2)));
}

TEST(CheckedArithmetic, FailureResetsTheEnvironment) {
  std::fesetround(FE_TOWARDZERO);
  ASSERT_NE(Meaningful(CurrentControlWord()), kExpectedControlWord);
  EXPECT_EQ(OutcomeOf([] { Divide(1, 0); }).failure, Failure::kDivByZero);
  EXPECT_EQ(Meaningful(CurrentControlWord()), kExpectedControlWord);
  // No flag is left pending: the next operations pass, and round to nearest.
  EXPECT_TRUE(test_helpers::SameExtended(2.0L / 3.0L, Divide(2, 3)));
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO), 0);
}

struct TruncationCase {
  const char* why;
  long double value;
  Failure failure;
  std::int64_t expected;
};

const TruncationCase kTruncationCases[] = {
    {"toward zero from above", 2285.7142857L, Failure::kNone, 2285},
    {"toward zero from below", -2285.7142857L, Failure::kNone, -2285},
    {"just below one", 0.9999999999L, Failure::kNone, 0},
    {"largest in range", kTwo63 - 1, Failure::kNone, std::numeric_limits<std::int64_t>::max()},
    {"2^63 is out of range", kTwo63, Failure::kInvalidOp, 0},
    {"smallest in range", -kTwo63, Failure::kNone, std::numeric_limits<std::int64_t>::min()},
    {"-2^63 - 1 is out of range", -kTwo63 - 1, Failure::kInvalidOp, 0},
    {"far beyond", 1e30L, Failure::kInvalidOp, 0},
    {"NaN", std::numeric_limits<long double>::quiet_NaN(), Failure::kInvalidOp, 0},
};

TEST(CheckedArithmetic, TruncationToInt64) {
  for (const auto& c : kTruncationCases) {
    SCOPED_TRACE(c.why);
    std::int64_t result = 0;
    EXPECT_EQ(OutcomeOf([&] { result = TruncateToInt64(c.value); }).failure, c.failure) << test_helpers::Hex(c.value);
    if (c.failure == Failure::kNone) {
      EXPECT_EQ(result, c.expected);
    }
  }
}

TEST(CheckedArithmetic, TruncationLeavesRoundingToNearest) {
  TruncateToInt64(2.5L);
  EXPECT_TRUE(test_helpers::SameExtended(2.0L / 3.0L, Divide(2, 3)));
}

TEST(CheckedArithmetic, RoundingToDouble) {
  EXPECT_EQ(RoundToDouble(0.1L), 0.1);
  EXPECT_EQ(RoundToDouble(1e-320L), 1e-320);
  EXPECT_EQ(OutcomeOf([] { RoundToDouble(kMax); }).failure, Failure::kOverflow);
  EXPECT_EQ(OutcomeOf([] { RoundToDouble(1e309L); }).failure, Failure::kOverflow);
}

TEST(CheckedArithmetic, OrderedComparisonWithNaNIsInvalid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(OutcomeOf([&] { Greater(nan, 1); }).failure, Failure::kInvalidOp);
  EXPECT_EQ(OutcomeOf([&] { Greater(1, nan); }).failure, Failure::kInvalidOp);
  EXPECT_TRUE(Greater(25.01, 25));
  EXPECT_FALSE(Greater(25, 25));
}

}  // namespace
}  // namespace bmi
