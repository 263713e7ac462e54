#include "extended.h"

#include <cmath>

#include "failures.h"

namespace bmi {
namespace {

// x87 status word exception bits.
constexpr std::uint16_t kInvalid = 0x01;
constexpr std::uint16_t kZeroDivide = 0x04;
constexpr std::uint16_t kOverflow = 0x08;

// MXCSR: all six conditions masked, round to nearest, no flag pending. The
// program's own arithmetic is all x87; SSE serves the compiler's double
// comparisons, whose one failing case (a NaN) is tested explicitly.
constexpr std::uint32_t kSseControl = 0x1F80;

void LoadControlWord() {
  std::uint16_t word = kControlWord;
  asm volatile("fldcw %0" : : "m"(word));
}

void LoadSseControl() {
  std::uint32_t csr = kSseControl;
  asm volatile("ldmxcsr %0" : : "m"(csr));
}

// Clears the x87 registers and flags and loads the start-up control word, so
// that a failed operation leaves nothing behind. Called between operations,
// where the ABI leaves the x87 stack empty.
[[gnu::noinline]] void ResetFloatingPoint() {
  asm volatile("fninit" : : : "memory");
  LoadControlWord();
  LoadSseControl();
}

[[noreturn, gnu::noinline]] void Fail(std::uint16_t status) {
  ResetFloatingPoint();
  // An invalid operation is reported first: 0 / 0 raises only it, but a
  // truncation out of range may raise it together with others.
  if (status & kInvalid) throw EInvalidOp();
  if (status & kZeroDivide) throw EDivByZero();
  throw EOverflow();
}

// The operands pass through memory behind these barriers, so the compiler
// can neither fold an operation at compile time nor move it across the flag
// clearing and testing.
inline void BeginOperation(Extended& a, Extended& b) { asm volatile("fnclex" : "+m"(a), "+m"(b)); }

template <typename T>
inline void EndOperation(T& result) {
  std::uint16_t status = 0;
  asm volatile("fnstsw %0" : "=m"(status), "+m"(result));
  if (status & (kInvalid | kZeroDivide | kOverflow)) Fail(status);
}

}  // namespace

void InitializeFloatingPoint() { ResetFloatingPoint(); }

std::uint16_t CurrentControlWord() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

Extended Add(Extended a, Extended b) {
  BeginOperation(a, b);
  Extended result = a + b;
  EndOperation(result);
  return result;
}

Extended Multiply(Extended a, Extended b) {
  BeginOperation(a, b);
  Extended result = a * b;
  EndOperation(result);
  return result;
}

Extended Divide(Extended a, Extended b) {
  BeginOperation(a, b);
  Extended result = a / b;
  EndOperation(result);
  return result;
}

void FailOverflow() { Fail(kOverflow); }

std::int64_t TruncateToInt64(Extended value) {
  Extended unused = 0;
  BeginOperation(value, unused);
  // The x87 store to a 64-bit integer under a truncating control word, put
  // back at once. It raises invalid operation for anything outside the signed
  // 64-bit range (and for a NaN) instead of storing it; a C++ conversion of
  // such a value would be undefined behaviour.
  const std::uint16_t saved = CurrentControlWord();
  const std::uint16_t truncating = saved | 0x0C00;
  std::int64_t result = 0;
  asm volatile(
      "fldcw %2\n\t"
      "fldt %1\n\t"
      "fistpll %0\n\t"
      "fldcw %3"
      : "=m"(result)
      : "m"(value), "m"(truncating), "m"(saved));
  EndOperation(result);
  return result;
}

double RoundToDouble(Extended value) {
  Extended unused = 0;
  BeginOperation(value, unused);
  auto result = static_cast<double>(value);
  EndOperation(result);
  return result;
}

bool Greater(double a, double b) {
  // An ordered comparison with a NaN is an invalid operation.
  if (std::isnan(a) || std::isnan(b)) Fail(kInvalid);
  return a > b;
}

}  // namespace bmi
