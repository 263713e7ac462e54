// FloatToStr on any 64-bit pattern, under each pair of separators a locale
// gives: the first eight bytes are the double, the ninth chooses the pair.
//
// Properties: a NaN fails with the invalid-operation failure and nothing else
// fails; infinities are "+Inf" and "-Inf"; a finite value is written in the
// general form (at most 15 significant digits, no trailing zero after the
// separator, no bare separator, the exponent without "+" or leading zeros,
// exponent notation exactly below the small-value bound and from 10^15 up);
// the separator is the only thing the settings change; and the text reads
// back through StrToFloat under the same settings, within half a unit of its
// last digit.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "bmi/extended.h"
#include "bmi/number_text.h"
#include "fuzz_support.h"

namespace {

using bmi::Extended;
using fuzz::Failure;
using fuzz::Require;

std::string Hex(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", value);
  return buffer;
}

// The text with the decimal separator turned back into ".", for the shape
// checks; a text with any other point fails them.
std::string WithPoint(std::string text, const std::string& separator) {
  if (separator == ".") return text;
  const std::size_t at = text.find(separator);
  if (at != std::string::npos) text.replace(at, separator.size(), ".");
  return text;
}

void Check(double x, const bmi::TFormatSettings& settings) {
  const std::string subject = "FloatToStr(" + Hex(x) + ") with '" + fuzz::Visible(settings.DecimalSeparator) + "'";
  std::string text;
  const fuzz::Outcome outcome = fuzz::OutcomeOf([&] { text = bmi::FloatToStr(x, settings); });
  fuzz::RequireEnvironmentKept("FloatToStr");

  if (std::isnan(x)) {
    Require(outcome.failure == Failure::kInvalidOp, subject + ": a NaN gives " + fuzz::FailureName(outcome.failure));
    return;
  }
  Require(outcome.failure == Failure::kNone, subject + ": " + fuzz::FailureName(outcome.failure));
  if (std::isinf(x)) {
    Require(text == (x > 0 ? "+Inf" : "-Inf"), subject + ": '" + text + "'");
    return;
  }

  std::string pointText;
  const fuzz::Outcome plain = fuzz::OutcomeOf([&] { pointText = bmi::FloatToStr(x, {".", ","}); });
  Require(plain.failure == Failure::kNone && WithPoint(text, settings.DecimalSeparator) == pointText,
          subject + ": '" + fuzz::Visible(text) + "', but '" + pointText + "' with a point");

  // -?digits[.digits]  or  -?d[.digits]E-?digits, no zero ending a fraction.
  static const std::regex kFixed(R"(-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?)");
  static const std::regex kExponent(R"(-?[1-9](\.[0-9]*[1-9])?E-?[1-9][0-9]*)");
  const bool fixed = std::regex_match(pointText, kFixed);
  const bool exponent = std::regex_match(pointText, kExponent);
  Require(fixed || exponent, subject + ": '" + pointText + "' is not in the general form");

  std::size_t significant = 0;
  bool leading = true;
  for (char c : pointText) {
    if (c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++significant;
  }
  Require(significant <= 15, subject + ": '" + pointText + "' has more than 15 significant digits");

  const Extended magnitude = std::fabs(static_cast<Extended>(x));
  const Extended smallValue = 0.00001L;
  if (x != 0 && magnitude < smallValue) {
    Require(exponent, subject + ": '" + pointText + "' below the small-value bound");
  } else if (magnitude >= 1e15L) {
    Require(exponent, subject + ": '" + pointText + "' from 10^15 up");
  } else if (magnitude < 1e15L * (1 - 1e-14L)) {
    Require(fixed, subject + ": '" + pointText + "' where fixed notation fits");
  }

  // Half a unit of the last place written (the 15th significant digit, or
  // the 14th place after the separator below 1 in fixed notation), plus the
  // tolerance t that the rounding adds to the value first, plus a rounding
  // for each of the up to 330 steps that scale a small value by 10.
  Extended back = 0;
  const fuzz::Outcome read = fuzz::OutcomeOf([&] { back = bmi::StrToFloat(text, settings); });
  Require(read.failure == Failure::kNone,
          subject + ": '" + fuzz::Visible(text) + "' reads back with " + fuzz::FailureName(read.failure));
  Extended allowed = 0;
  if (fixed && magnitude < 1) {
    allowed = 0.5e-14L;
  } else {
    allowed = 0.5e-14L * std::pow(10.0L, std::floor(std::log10(magnitude)));
  }
  // A value within t of the power of ten above it counts that power's digit
  // (a leading 0) among its fifteen and comes out as the power itself.
  const Extended tolerance = 2.2204460493e-16L;
  const std::string mantissa = pointText.substr(0, pointText.find('E'));
  const bool powerOfTen =
      mantissa.find_first_of("23456789") == std::string::npos && mantissa.find('1') == mantissa.rfind('1');
  allowed = allowed * (1 + 1e-6L) + (tolerance * (powerOfTen ? 10 : 1) + 512 * LDBL_EPSILON) * magnitude + DBL_TRUE_MIN;
  char backHex[64];
  std::snprintf(backHex, sizeof backHex, "%La", back);
  Require(std::fabs(back - static_cast<Extended>(x)) <= allowed,
          subject + ": '" + fuzz::Visible(text) + "' reads back as " + backHex);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bmi::InitializeFloatingPoint();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return -1;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  Check(x, fuzz::LocaleSeparators(size > 8 ? data[8] : 0));
  return 0;
}
