// The floating-point environment and the checked extended arithmetic that all
// of the program's own calculations use.
//
// The environment is x87 extended precision (64-bit significand) with
// rounding to nearest, ties to even. Invalid operation, division by zero and
// overflow stop a calculation with a failure (EInvalidOp, EDivByZero,
// EOverflow); underflow, denormal operands and inexact results pass silently.
// The three failing conditions stay masked in the processor: each checked
// operation clears the x87 exception flags, computes, reads the flags back and
// throws at once, so the failure happens at the operation that causes it and
// its result is never stored. Before the failure travels on, the environment
// is reset (registers and flags cleared, control word loaded again), so no
// changed rounding or pending flag outlives it.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format (GCC on x86)");
static_assert(std::numeric_limits<double>::digits == 53 && std::numeric_limits<double>::is_iec559,
              "double must be IEEE 754 double precision");

namespace bmi {

using Extended = long double;

// The control word loaded at start-up: 64-bit significand, round to nearest,
// all six conditions masked (the three failing ones are tested after each
// operation instead of trapping).
inline constexpr std::uint16_t kControlWord = 0x133F;

// Clears the x87 unit, loads kControlWord and resets the SSE unit to masked
// round-to-nearest with no flag pending. Run once
// at start-up, before any calculation.
void InitializeFloatingPoint();

// The x87 control word in force now (for tests and start-up checks).
std::uint16_t CurrentControlWord();

// Extended arithmetic, each step rounded to 64 bits; throws EInvalidOp,
// EDivByZero or EOverflow as the processor reports the condition.
Extended Add(Extended a, Extended b);
Extended Multiply(Extended a, Extended b);
Extended Divide(Extended a, Extended b);

// Resets the environment and throws EOverflow, as a checked operation whose
// result leaves the range does; for code that finds the overflow itself.
[[noreturn]] void FailOverflow();

// Truncation toward zero; EInvalidOp outside the signed 64-bit range.
std::int64_t TruncateToInt64(Extended value);

// Rounding to nearest double; EOverflow beyond the double range.
double RoundToDouble(Extended value);

// The ordered comparison a > b; EInvalidOp when either is a NaN.
bool Greater(double a, double b);

}  // namespace bmi
