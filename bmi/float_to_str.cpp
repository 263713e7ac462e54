// Writing decimal number texts: FloatToStr and the digit texts, by the steps
// of float_to_str.h.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>

#include "failures.h"
#include "float_to_str.h"
#include "number_text.h"
#include "powers_of_ten.h"

namespace bmi {

namespace {

using internal::kPowers;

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

// The digits of a digit text and its decimal exponent, by the digit steps 1
// to 4 of float_to_str.h (Layout below is step 5). digits[0] is the spare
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
