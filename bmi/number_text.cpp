#include "number_text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "failures.h"
#include "number_reading.h"

namespace bmi {

TFormatSettings DefaultFormatSettings;

namespace {

// ---------------------------------------------------------------------------
// Powers of ten

// 10^n exactly as the rules make it: 1 multiplied n times by 10, each product
// rounded to 64 bits (from 10^28 on that is not the nearest value to 10^n).
// 10^4932 is the largest in range; one more product overflows.
constexpr int kLargestPower = 4932;

struct PowerTable {
  Extended value[kLargestPower + 1];
};

constexpr PowerTable MakePowers() {
  PowerTable table{};
  table.value[0] = 1;
  for (int n = 1; n <= kLargestPower; ++n) table.value[n] = table.value[n - 1] * 10;
  return table;
}

// Made by the compiler, whose extended arithmetic rounds each product the same
// way; the tests check every entry against the products made one at a time.
constexpr PowerTable kPowers = MakePowers();

// ---------------------------------------------------------------------------
// Text to number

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

// Steps 4 to 11 on the text after its first decimal separator became ".";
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

// ---------------------------------------------------------------------------
// Number to text

const Extended kTolerance = 2.2204460493e-16L;
const Extended kTenth = 0.1L;
const Extended kSmallValue = 0.00001L;
constexpr int kSignificantDigits = 15;
constexpr int kMaxPlaces = 15;
// Fixed notation switches to exponent notation above this decimal exponent.
constexpr int kMaxFixedExponent = 35;

// int(x): x truncated toward zero, +0 for every x in (-1, 1). Every extended
// value of 2^63 or more is a whole number already. Below it, adding 2^63 puts
// the value where the spacing is 1, so the sum is x rounded to a whole
// number, and taking 2^63 away again is exact; one step back corrects a
// rounding away from zero. (The x87 integer store would have to switch the
// rounding mode twice per call.)
inline Extended Int(Extended x) {
  constexpr Extended kTwo63 = 9223372036854775808.0L;
  if (!(std::fabs(x) < kTwo63)) return x;
  Extended r = 0;
  if (x >= 0) {
    r = (x + kTwo63) - kTwo63;
    if (r > x) r -= 1;
  } else {
    r = (x - kTwo63) + kTwo63;
    if (r < x) r += 1;
  }
  return r;
}
inline Extended Frac(Extended x) { return x - Int(x); }

// A whole number below 2^53 as an int, through double: exact, and without
// the x87 integer store.
inline int SmallWhole(Extended whole) { return static_cast<int>(static_cast<double>(whole)); }

enum class Notation { kFixed, kExponent };

// The digits of a digit text and its decimal exponent. digits[0] is the spare
// digit, which only a carry out of the first real digit can change.
class DigitRun {
 public:
  // Runs the digit steps on the magnitude m.
  DigitRun(Extended m, Notation notation, int places);

  int Exponent() const { return e; }
  // The allowance left after the integer digits, before the places cap it.
  int IntegerAllowance() const { return integerAllowance; }
  std::string_view Digits() const { return {digits + first, static_cast<std::size_t>(count - first)}; }

 private:
  // A digit above 9 (the rounded quotients can produce one) keeps its last
  // decimal and carries one into the digit before it.
  void Append(int digit) {
    assert(digit >= 0 && "digits come from non-negative truncated values");
    if (digit > 9) {
      digit -= 10;
      AddOneToLast();
    }
    assert(count < kCapacity && "at most the spare and fifteen digits");
    digits[count++] = static_cast<char>('0' + digit);
  }

  // Adds one to the last digit; carries run leftwards through nines.
  void AddOneToLast() {
    for (int i = count; i-- > 0;) {
      if (digits[i] != '9') {
        ++digits[i];
        return;
      }
      digits[i] = '0';
    }
    assert(!"the spare digit takes every carry");
  }

  static constexpr int kCapacity = 20;
  char digits[kCapacity] = {'0'};
  int count = 1;
  int first = 0;
  int e = 0;
  int integerAllowance = kSignificantDigits;
};

DigitRun::DigitRun(Extended m, Notation notation, int places) {
  const bool fixed = notation == Notation::kFixed;
  int allowance = kSignificantDigits;
  bool hasIntegerDigits = false;

  // 1. Integer digits, from the quotients m, m / 10, m / 100, ... that stay
  //    above 1 - t, worked back from the smallest. Only the last sixteen are
  //    ever used (fifteen digits and the one that rounds), so they are kept
  //    in a ring.
  if (m > 1 - kTolerance) {
    hasIntegerDigits = true;
    constexpr int kRing = 16;
    Extended quotients[kRing];
    quotients[0] = m;
    int k = 1;
    for (Extended q = m;;) {
      Extended next = q / 10;
      if (!(next > 1 - kTolerance)) break;
      q = next;
      quotients[k++ % kRing] = q;
    }
    e = k - 1;
    Extended w = 0;
    int left = k;
    while (left > 0 && allowance > 0) {
      Extended q = quotients[--left % kRing];
      Extended intQ = Int(q);
      Append(SmallWhole(Int(q - w)));
      w = intQ * 10;
      --allowance;
    }
    if (left > 0) {
      // Out of digits with integer places left: no fraction digits at all,
      // and the next quotient rounds the last digit.
      allowance = -1;
      if (Int(quotients[(left - 1) % kRing] - w) >= 5) AddOneToLast();
    }
  }
  integerAllowance = allowance;

  // 2. The fraction, scaled into [0.1, 1) when there is no integer digit.
  if (m > 1 - kTolerance) m = Frac(m);
  if (fixed) allowance = std::min(allowance, places);
  if (!hasIntegerDigits && m != 0) {
    while (m < kTenth - kTolerance) {
      m = m * 10;
      --e;
      if (fixed) --allowance;
    }
    --e;
  }

  // 3. Fraction digits, rounded half up at the last place kept.
  if (allowance >= 0) {
    Extended half = 0.5L / kPowers.value[allowance];
    m = m + m * kTolerance;
    if (m >= half) m = m + half;
    if (Int(m) == 1) {
      AddOneToLast();
      m = Frac(m);
    }
    for (int i = 0; i < allowance; ++i) {
      m = m > 1 ? Frac(m) * 10 : m * 10;
      Append(SmallWhole(Int(m)));
    }
  }

  // 4. A carry into the spare digit adds a decimal place in front.
  if (digits[0] != '0')
    ++e;
  else
    first = 1;
}

// A text of at most a few dozen characters, built without the heap.
class ShortText {
 public:
  void Add(char c) {
    assert(size < kCapacity && "digit texts are short");
    text[size++] = c;
  }
  void Add(char c, std::size_t times) {
    for (; times > 0; --times) Add(c);
  }
  void Add(std::string_view s) {
    for (char c : s) Add(c);
  }
  void Exponent(int e) {
    char reversed[8];
    int n = 0;
    unsigned magnitude = static_cast<unsigned>(e < 0 ? -e : e);
    do {
      reversed[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (n-- > 0) Add(reversed[n]);
  }
  std::string_view View() const { return {text, size}; }
  std::string String() const { return {text, size}; }

 private:
  static constexpr std::size_t kCapacity = 96;
  char text[kCapacity];
  std::size_t size = 0;
};

// 5. Layout of a digit run; NaN and infinities are handled by the callers.
void Layout(const DigitRun& run, Notation notation, int places, bool negative, ShortText& text) {
  const std::string_view d = run.Digits();
  const int e = run.Exponent();
  if (negative) text.Add('-');
  if (notation == Notation::kExponent || e > kMaxFixedExponent) {
    text.Add(d.empty() ? '0' : d[0]);
    text.Add('.');
    if (d.size() > 1) text.Add(d.substr(1));
    text.Add('E');
    text.Add(e >= 0 ? '+' : '-');
    int magnitude = e < 0 ? -e : e;
    if (magnitude < 100) text.Add('0', magnitude < 10 ? 2 : 1);
    text.Exponent(e);
  } else if (e >= 0) {
    auto digitAt = [&](std::size_t i) { return i < d.size() ? d[i] : '0'; };
    const std::size_t integers = static_cast<std::size_t>(e + 1);
    for (std::size_t i = 0; i < integers; ++i) text.Add(digitAt(i));
    if (places > 0) {
      text.Add('.');
      for (std::size_t i = 0; i < static_cast<std::size_t>(places); ++i) text.Add(digitAt(integers + i));
    }
  } else {
    text.Add('0');
    if (places > 0) {
      text.Add('.');
      const std::size_t zeros = static_cast<std::size_t>(-e - 1);
      for (std::size_t i = 0; i < static_cast<std::size_t>(places); ++i)
        text.Add(i < zeros || i - zeros >= d.size() ? '0' : d[i - zeros]);
    }
  }
}

std::string DigitText(Extended value, Notation notation, int places) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  places = std::clamp(places, 0, kMaxPlaces);
  DigitRun run(std::fabs(value), notation, places);
  ShortText text;
  Layout(run, notation, places, value < 0, text);
  return text.String();
}

// The exponent text made short: separator for the point, no zeros after the
// last significant digit, no "+" and no leading zeros in the exponent.
std::string ShortExponentText(Extended value, const std::string& separator) {
  DigitRun run(std::fabs(value), Notation::kExponent, 0);
  ShortText full;
  Layout(run, Notation::kExponent, 0, value < 0, full);
  const std::string_view d = full.View();
  const std::size_t ePos = d.find('E');
  const std::size_t point = d.find('.');
  assert(ePos != std::string_view::npos && point != std::string_view::npos);

  std::string_view fraction = d.substr(point + 1, ePos - point - 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::string_view exponent = d.substr(ePos + 2);
  const std::size_t firstNonZero = exponent.find_first_not_of('0');
  exponent = firstNonZero == std::string_view::npos ? "0" : exponent.substr(firstNonZero);

  std::string text;
  text.reserve(point + separator.size() + fraction.size() + exponent.size() + 2);
  text.append(d.substr(0, point));
  if (!fraction.empty()) text.append(separator).append(fraction);
  text += 'E';
  if (d[ePos + 1] == '-') text += '-';
  text.append(exponent);
  return text;
}

}  // namespace

Extended StrToFloat(std::string_view text) { return StrToFloat(text, DefaultFormatSettings); }

namespace {

// Inlined into both of its callers, so that StrToFloat pays for no extra call.
[[gnu::always_inline]] inline Rejection ReadText(std::string_view text, const TFormatSettings& settings,
                                                 Extended& value) {
  const std::string& decimal = settings.DecimalSeparator;
  const std::string& thousands = settings.ThousandSeparator;

  // 1, 2. The separators are looked for in the text exactly as given, before
  // anything is removed from it.
  if (!thousands.empty() && thousands != decimal && text.find(thousands) != std::string_view::npos)
    return Rejection::kThousandSeparator;
  if (decimal == ".") return ParseNumber(text, value);
  if (text.find('.') != std::string_view::npos) return Rejection::kPointWithOtherSeparator;

  // 3. Only the first decimal separator becomes the point; a second one stays
  // and is rejected as a character after the number.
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

std::string FixedDigitText(Extended value, int places) { return DigitText(value, Notation::kFixed, places); }

std::string ExponentDigitText(Extended value) { return DigitText(value, Notation::kExponent, 0); }

std::string FloatToStr(double value) { return FloatToStr(value, DefaultFormatSettings); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
  const Extended x = value;
  if (std::isnan(x)) throw EInvalidOp();
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";

  if (x != 0 && std::fabs(x) < kSmallValue) return ShortExponentText(x, settings.DecimalSeparator);

  // The integer places j of the fixed text with 15 places (A). Without an
  // integer digit its exponent is at most 0 (a carry can only lift -1 to 0),
  // so j is 1, and A need not be made at all.
  const Extended m = std::fabs(x);
  int integerPlaces = 1;
  std::optional<DigitRun> a;
  if (m > 1 - kTolerance) {
    a.emplace(m, Notation::kFixed, kMaxPlaces);
    if (a->Exponent() > kMaxFixedExponent) return ShortExponentText(x, settings.DecimalSeparator);
    integerPlaces = a->Exponent() + 1;
    if (integerPlaces > kMaxPlaces) return ShortExponentText(x, settings.DecimalSeparator);
  }

  // Fifteen significant digits at most: as many places as the integer part
  // leaves (B), then no trailing zeros and no bare separator. The places only
  // cap the allowance left after the integer digits; where both caps give the
  // same allowance, B's digits are A's.
  const int places = kMaxPlaces - integerPlaces;
  const bool sameDigits = a && std::min(a->IntegerAllowance(), kMaxPlaces) == std::min(a->IntegerAllowance(), places);
  const DigitRun b = sameDigits ? *a : DigitRun(m, Notation::kFixed, places);
  ShortText text;
  Layout(b, Notation::kFixed, places, x < 0, text);
  std::string_view digits = text.View();
  const std::size_t point = digits.find('.');
  if (point == std::string_view::npos) return std::string(digits);
  while (digits.back() == '0') digits.remove_suffix(1);
  if (digits.back() == '.') return std::string(digits.substr(0, point));
  std::string result;
  result.reserve(digits.size() + settings.DecimalSeparator.size());
  result.append(digits.substr(0, point)).append(settings.DecimalSeparator).append(digits.substr(point + 1));
  return result;
}

}  // namespace bmi
