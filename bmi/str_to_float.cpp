// Reading decimal number texts: StrToFloat and the rules of
// str_to_float.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "failures.h"
#include "number_text.h"
#include "powers_of_ten.h"
#include "str_to_float.h"

namespace bmi {

TFormatSettings DefaultFormatSettings;

namespace {

using internal::kLargestPower;
using internal::kPowers;

// A text's exponent can have any number of digits; beyond this bound every
// value fails the same way (10^n leaves the extended range long before), so
// the exponent is held saturated instead of at its full size.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// The largest power of ten applied in one go; larger ones are applied in two
// steps, so 1e-4940 (a denormal) still converts.
constexpr std::int64_t kPowerSplit = 4930;

// A product v * 10^n with |v| below 10^300 and n up to this stays far inside
// the range (10^4932), so it needs no check.
constexpr std::int64_t kUncheckedPower = 4600;
const Extended kUncheckedMagnitude = 1e300L;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

[[noreturn, gnu::noinline, gnu::cold]] void FailInvalidFloat(std::string_view text) {
  throw EConvertError("\"" + std::string(text) + "\" is an invalid float");
}

using internal::Rejection;

// v × 10^n or v / 10^n in place; false, with v untouched, when the power or
// the product leaves the range. A power beyond the table overflows while it
// is made, before the value is touched. Dividing by a power (at least 1)
// cannot overflow. Every condition is masked, so an overflowing product of
// finite values is an infinity; it is looked for only where a product can
// overflow.
bool Scale(Extended& v, std::int64_t n, bool divide) {
  if (n > kLargestPower) return false;
  const Extended p = kPowers.value[n];
  if (divide) {
    v /= p;
    return true;
  }
  if (n <= kUncheckedPower && std::fabs(v) < kUncheckedMagnitude) {
    v *= p;
    return true;
  }
  const Extended product = v * p;
  if (std::isinf(product)) return false;
  v = product;
  return true;
}

// Rules 4 to 11 (str_to_float.h) on the text after rule 3;
// `value` is set only when nothing is rejected.
Rejection ParseNumber(std::string_view s, Extended& value) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end && IsBlankOrControl(*p)) ++p;
  while (end > p && IsBlankOrControl(end[-1])) --end;
  if (end - p > 255) return Rejection::kTooLong;
  if (p == end) return Rejection::kEmpty;

  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  // The mantissa v := v × 10 + d, each step rounded to 64 bits. While v fits
  // in 64 bits every step is exact, so the digits gather in an integer; from
  // the first digit that would leave it, the steps go on in extended.
  std::uint64_t whole = 0;
  Extended v = 0;
  bool inExtended = false;
  int digitCount = 0;
  std::int64_t fractionDigits = 0;
  bool inFraction = false;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (digit <= 9) {
      ++digitCount;
      fractionDigits += inFraction;
      if (!inExtended) {
        std::uint64_t next = 0;
        if (!__builtin_mul_overflow(whole, 10u, &next) && !__builtin_add_overflow(next, digit, &next)) {
          whole = next;
          continue;
        }
        inExtended = true;
        v = static_cast<Extended>(whole);
      }
      // At most 255 digits: far below the range, so no check.
      v = v * 10 + static_cast<Extended>(digit);
    } else if (*p == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) return Rejection::kNoDigit;
  if (!inExtended) v = static_cast<Extended>(whole);

  std::int64_t exponent = 0;
  bool negativeExponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    if (p == end || static_cast<unsigned>(*p - '0') > 9) return Rejection::kBadExponent;
    for (; p < end && static_cast<unsigned>(*p - '0') <= 9; ++p)
      exponent = std::min(exponent * 10 + (*p - '0'), kExponentCap);
  }
  if (p != end) return Rejection::kCharacterAfterNumber;

  std::int64_t n = 0;
  bool divide = false;
  if (negativeExponent) {
    n = exponent + fractionDigits;
    divide = true;
  } else {
    n = exponent - fractionDigits;
    if (n < 0) {
      divide = true;
      n = -n;
    }
  }

  // v × (−1): exact, and -0 for a zero.
  if (negative) v = -v;

  if (n > kPowerSplit) {
    if (!Scale(v, kPowerSplit, divide)) return Rejection::kOutOfRange;
    n -= kPowerSplit;
  }
  if (!Scale(v, n, divide)) return Rejection::kOutOfRange;
  value = v;
  return Rejection::kNone;
}

// Inlined into both of its callers, so that StrToFloat pays for no extra call.
[[gnu::always_inline]] inline Rejection ReadText(std::string_view text, const TFormatSettings& settings,
                                                 Extended& value) {
  const std::string& decimal = settings.DecimalSeparator;
  const std::string& thousands = settings.ThousandSeparator;

  // Rules 1 and 2: the separators are looked for in the text exactly as
  // given, before anything is removed from it.
  if (!thousands.empty() && thousands != decimal && text.find(thousands) != std::string_view::npos)
    return Rejection::kThousandSeparator;
  if (decimal == ".") return ParseNumber(text, value);
  if (text.find('.') != std::string_view::npos) return Rejection::kPointWithOtherSeparator;

  // Rule 3: only the first decimal separator becomes the point; a second one
  // stays and is rejected by rule 10.
  const std::size_t at = decimal.empty() ? std::string_view::npos : text.find(decimal);
  if (at == std::string_view::npos) return ParseNumber(text, value);
  const std::size_t size = text.size() - decimal.size() + 1;
  char buffer[320];
  if (size <= sizeof buffer) {
    std::memcpy(buffer, text.data(), at);
    buffer[at] = '.';
    std::memcpy(buffer + at + 1, text.data() + at + decimal.size(), text.size() - at - decimal.size());
    return ParseNumber({buffer, size}, value);
  }
  std::string s(text);
  s.replace(at, decimal.size(), ".");
  return ParseNumber(s, value);
}

}  // namespace

Extended StrToFloat(std::string_view text) { return StrToFloat(text, DefaultFormatSettings); }

namespace internal {

Rejection ReadNumberText(std::string_view text, const TFormatSettings& settings, Extended& value) {
  return ReadText(text, settings, value);
}

}  // namespace internal

Extended StrToFloat(std::string_view text, const TFormatSettings& settings) {
  Extended value = 0;
  const Rejection rejection = ReadText(text, settings, value);
  if (rejection == Rejection::kNone) [[likely]]
    return value;
  if (rejection == Rejection::kOutOfRange) FailOverflow();
  FailInvalidFloat(text);
}

}  // namespace bmi
