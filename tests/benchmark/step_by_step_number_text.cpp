#include "step_by_step_number_text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bmi/failures.h"

namespace bmi::step_by_step {

namespace {

// ---------------------------------------------------------------------------
// Text to number

// A text's exponent can have any number of digits; beyond this bound every
// value fails the same way (10^n leaves the extended range long before), so
// the exponent is held saturated instead of at its full size.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// The largest power of ten built in one go; larger ones are applied in two
// steps, so 1e-4940 (a denormal) still converts.
constexpr std::int64_t kPowerSplit = 4930;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void FailInvalidFloat(std::string_view text) {
  throw EConvertError("\"" + std::string(text) + "\" is an invalid float");
}

// 10^n, each product rounded; EOverflow once it leaves the range.
Extended PowerOfTen(std::int64_t n) {
  Extended p = 1;
  for (std::int64_t i = 0; i < n; ++i) p = Multiply(p, 10);
  return p;
}

Extended Scale(Extended v, std::int64_t n, bool divide) {
  Extended p = PowerOfTen(n);
  return divide ? Divide(v, p) : Multiply(v, p);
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

// Every extended value of 2^63 or more is a whole number already; below it
// the x87 integer store truncates (the C library's truncl is much slower).
Extended Int(Extended x) {
  constexpr Extended kTwo63 = 9223372036854775808.0L;
  if (!(std::fabs(x) < kTwo63)) return x;
  return static_cast<Extended>(static_cast<std::int64_t>(x));
}
Extended Frac(Extended x) { return x - Int(x); }

// The digit list of a digit text: digits[0] is the spare digit, which only a
// carry out of the first real digit can change.
class DigitList {
 public:
  // A digit above 9 (the rounded quotients can produce one) keeps its last
  // decimal and carries one into the digit before it.
  void Append(int digit) {
    assert(digit >= 0 && "digits come from non-negative truncated values");
    if (digit > 9) {
      digit -= 10;
      AddOneToLast();
    }
    digits.push_back(static_cast<char>('0' + digit));
  }

  // Adds one to the last digit; carries run leftwards through nines.
  void AddOneToLast() {
    for (std::size_t i = digits.size(); i-- > 0;) {
      if (digits[i] != '9') {
        ++digits[i];
        return;
      }
      digits[i] = '0';
    }
    assert(!"the spare digit takes every carry");
  }

  // Drops the spare digit if no carry reached it; true if one did.
  bool TakeSpare() {
    bool carried = digits[0] != '0';
    if (!carried) digits.erase(0, 1);
    return carried;
  }

  const std::string& Text() const { return digits; }

 private:
  std::string digits = "0";
};

enum class Notation { kFixed, kExponent };

std::string DigitText(Extended value, Notation notation, int places) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  places = std::clamp(places, 0, kMaxPlaces);
  const bool fixed = notation == Notation::kFixed;

  Extended m = std::fabs(value);
  DigitList digits;
  int e = 0;
  int allowance = kSignificantDigits;
  bool hasIntegerDigits = false;

  // 1. Integer digits, from the quotients m, m / 10, m / 100, ... that stay
  //    above 1 - t, worked back from the smallest.
  if (m > 1 - kTolerance) {
    hasIntegerDigits = true;
    std::vector<Extended> quotients{m};
    for (;;) {
      Extended next = quotients.back() / 10;
      if (!(next > 1 - kTolerance)) break;
      quotients.push_back(next);
    }
    e = static_cast<int>(quotients.size()) - 1;
    Extended w = 0;
    std::size_t left = quotients.size();
    while (left > 0 && allowance > 0) {
      Extended q = quotients[--left];
      digits.Append(static_cast<int>(Int(q - w)));
      w = Int(q) * 10;
      --allowance;
    }
    if (left > 0) {
      // Out of digits with integer places left: no fraction digits at all,
      // and the next quotient rounds the last digit.
      allowance = -1;
      if (Int(quotients[left - 1] - w) >= 5) digits.AddOneToLast();
    }
  }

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
    Extended power = 1;
    for (int i = 0; i < allowance; ++i) power = power * 10;
    Extended half = 0.5L / power;
    m = m + m * kTolerance;
    if (m >= half) m = m + half;
    if (Int(m) == 1) {
      digits.AddOneToLast();
      m = Frac(m);
    }
    for (int i = 0; i < allowance; ++i) {
      m = m > 1 ? Frac(m) * 10 : m * 10;
      digits.Append(static_cast<int>(Int(m)));
    }
  }

  // 4. A carry into the spare digit adds a decimal place in front.
  if (digits.TakeSpare()) ++e;
  const std::string& d = digits.Text();

  // 5. Layout.
  std::string text;
  if (!fixed || e > kMaxFixedExponent) {
    text += d.empty() ? '0' : d[0];
    text += '.';
    if (d.size() > 1) text += d.substr(1);
    text += 'E';
    text += e >= 0 ? '+' : '-';
    std::string exponent = std::to_string(std::abs(e));
    if (exponent.size() < 3) exponent = std::string(3 - exponent.size(), '0') + exponent;
    text += exponent;
  } else if (e >= 0) {
    std::string all = d;
    std::size_t wanted = static_cast<std::size_t>(e + 1 + places);
    if (all.size() < wanted) all.append(wanted - all.size(), '0');
    text = all.substr(0, static_cast<std::size_t>(e + 1));
    if (places > 0) text += "." + all.substr(static_cast<std::size_t>(e + 1), static_cast<std::size_t>(places));
  } else {
    std::string fraction = std::string(static_cast<std::size_t>(-e - 1), '0') + d;
    fraction.resize(static_cast<std::size_t>(places), '0');
    text = "0";
    if (places > 0) text += "." + fraction;
  }
  if (value < 0) text = "-" + text;
  return text;
}

// The exponent text made short: separator for the point, no zeros after the
// last significant digit, no "+" and no leading zeros in the exponent.
std::string ShortExponentText(Extended value, const std::string& separator) {
  std::string d = DigitText(value, Notation::kExponent, 0);
  std::size_t ePos = d.find('E');
  std::size_t point = d.find('.');
  assert(ePos != std::string::npos && point != std::string::npos);

  std::string mantissa = d.substr(0, point);
  std::string fraction = d.substr(point + 1, ePos - point - 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) mantissa += separator + fraction;

  std::string exponent = d.substr(ePos + 1);
  std::string sign;
  if (exponent[0] == '-') sign = "-";
  exponent.erase(0, 1);
  std::size_t firstNonZero = exponent.find_first_not_of('0');
  exponent = firstNonZero == std::string::npos ? "0" : exponent.substr(firstNonZero);
  return mantissa + "E" + sign + exponent;
}

std::size_t CharactersBeforePoint(const std::string& text) {
  std::size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  return text[0] == '-' ? point - 1 : point;
}

}  // namespace

Extended StrToFloat(std::string_view text, const TFormatSettings& settings) {
  const std::string& decimal = settings.DecimalSeparator;
  const std::string& thousands = settings.ThousandSeparator;

  // 1, 2. The separators are looked for in the text exactly as given, before
  // anything is removed from it.
  if (!thousands.empty() && thousands != decimal && text.find(thousands) != std::string_view::npos)
    FailInvalidFloat(text);
  if (decimal != "." && text.find('.') != std::string_view::npos) FailInvalidFloat(text);

  // 3. Only the first decimal separator becomes the point; a second one stays
  // and fails below.
  std::string s(text);
  if (!decimal.empty() && decimal != ".") {
    std::size_t at = s.find(decimal);
    if (at != std::string::npos) s.replace(at, decimal.size(), ".");
  }

  // 4. Blanks and control characters around the number go.
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlankOrControl(s[begin])) ++begin;
  while (end > begin && IsBlankOrControl(s[end - 1])) --end;

  // 5.
  if (end - begin > 255) FailInvalidFloat(text);

  // 6, 7. Sign, digits with at most one point, optional exponent; the
  // mantissa is accumulated digit by digit in extended.
  std::size_t i = begin;
  bool negative = false;
  if (i < end && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  Extended v = 0;
  int digitCount = 0;
  std::int64_t fractionDigits = 0;
  bool inFraction = false;
  for (; i < end; ++i) {
    if (IsDigit(s[i])) {
      v = Add(Multiply(v, 10), s[i] - '0');
      ++digitCount;
      if (inFraction) ++fractionDigits;
    } else if (s[i] == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) FailInvalidFloat(text);

  std::int64_t exponent = 0;
  bool negativeExponent = false;
  if (i < end && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < end && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    if (i == end || !IsDigit(s[i])) FailInvalidFloat(text);
    for (; i < end && IsDigit(s[i]); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), kExponentCap);
  }
  if (i != end) FailInvalidFloat(text);

  // 8. The power of ten and whether it multiplies or divides.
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

  // 9. The sign comes before the scaling, so "-0" is negative zero.
  if (negative) v = Multiply(v, -1);

  // 10, 11.
  if (n > kPowerSplit) {
    v = Scale(v, kPowerSplit, divide);
    n -= kPowerSplit;
  }
  return Scale(v, n, divide);
}

std::string FixedDigitText(Extended value, int places) { return DigitText(value, Notation::kFixed, places); }

std::string ExponentDigitText(Extended value) { return DigitText(value, Notation::kExponent, 0); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
  const Extended x = value;
  if (std::isnan(x)) throw EInvalidOp();
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";

  if (x != 0 && std::fabs(x) < kSmallValue) return ShortExponentText(x, settings.DecimalSeparator);

  std::string a = DigitText(x, Notation::kFixed, kMaxPlaces);
  std::size_t integerPlaces = CharactersBeforePoint(a);
  if (integerPlaces > kMaxPlaces || a.find('E') != std::string::npos)
    return ShortExponentText(x, settings.DecimalSeparator);

  // Fifteen significant digits at most: as many places as the integer part
  // leaves, then no trailing zeros and no bare separator.
  std::string b = DigitText(x, Notation::kFixed, kMaxPlaces - static_cast<int>(integerPlaces));
  std::size_t point = b.find('.');
  if (point == std::string::npos) return b;
  while (b.back() == '0') b.pop_back();
  if (b.back() == '.')
    b.pop_back();
  else
    b.replace(point, 1, settings.DecimalSeparator);
  return b;
}

}  // namespace bmi::step_by_step
