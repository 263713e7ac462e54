// StrToFloat on any bytes, with separators taken from the input too: the
// first character is the decimal separator, the second the thousands
// separator, the rest is the text.
//
// Properties: the text fails with the invalid-number failure exactly when it
// breaks the rules of a number text (checked by a grammar of its own below),
// with the text as given in the message, and the reading names the first rule
// the grammar finds broken; a number fails only with the
// overflow failure, and only where the power of ten or the value leaves the
// extended range; otherwise the value is the decimal value within the
// rounding that the steps allow, exactly the nearest extended for up to 19
// digits and a power of ten up to 27, and negative zero for a "-" zero.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "bmi/extended.h"
#include "bmi/number_text.h"
#include "bmi/str_to_float.h"
#include "fuzz_support.h"

namespace {

using bmi::Extended;
using bmi::internal::Rejection;
using fuzz::Failure;
using fuzz::Require;

// The decimal number a valid text writes: its digits, the count F of them
// after the point, and the exponent N with its sign (held at kExponentLimit,
// beyond which every power of ten fails alike).
struct NumberText {
  bool valid = false;
  Rejection broken = Rejection::kNone;  // the first rule broken, when not valid
  bool negative = false;
  std::string digits;
  std::int64_t fractionDigits = 0;
  std::int64_t exponent = 0;  // signed
};

constexpr std::int64_t kExponentLimit = 1'000'000'000'000;

NumberText Parse(std::string_view text, const bmi::TFormatSettings& settings) {
  const std::string& decimal = settings.DecimalSeparator;
  const std::string& thousands = settings.ThousandSeparator;
  NumberText number;
  auto broken = [&](Rejection rejection) {
    number.broken = rejection;
    return number;
  };
  if (thousands != decimal && text.find(thousands) != std::string_view::npos)
    return broken(Rejection::kThousandSeparator);
  if (decimal != "." && text.find('.') != std::string_view::npos) return broken(Rejection::kPointWithOtherSeparator);
  std::string s(text);
  if (decimal != ".") {
    const std::size_t at = s.find(decimal);
    if (at != std::string::npos) s.replace(at, decimal.size(), ".");
  }
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t begin = 0;
  while (begin < s.size() && blank(s[begin])) ++begin;
  s.erase(0, begin);
  if (s.size() > 255) return broken(Rejection::kTooLong);
  if (s.empty()) return broken(Rejection::kEmpty);

  // The mantissa, then the exponent part, each as far as it goes.
  static const std::regex kMantissa(R"(([+-]?)([0-9]*)(?:\.([0-9]*))?)");
  static const std::regex kExponent(R"([eE]([+-]?)([0-9]+))");
  std::smatch parts;
  std::regex_search(s, parts, kMantissa, std::regex_constants::match_continuous);
  const std::string integer = parts[2].str();
  const std::string fraction = parts[3].str();
  if (integer.empty() && fraction.empty()) return broken(Rejection::kNoDigit);
  const std::string afterMantissa = parts.suffix().str();
  std::string exponentSign;
  std::string exponentDigits;
  std::string rest = afterMantissa;
  if (!afterMantissa.empty() && (afterMantissa[0] == 'e' || afterMantissa[0] == 'E')) {
    std::smatch exponent;
    if (!std::regex_search(afterMantissa, exponent, kExponent, std::regex_constants::match_continuous))
      return broken(Rejection::kBadExponent);
    exponentSign = exponent[1].str();
    exponentDigits = exponent[2].str();
    rest = exponent.suffix().str();
  }
  if (!rest.empty()) return broken(Rejection::kCharacterAfterNumber);

  number.valid = true;
  number.negative = parts[1].str() == "-";
  number.digits = integer + fraction;
  number.fractionDigits = static_cast<std::int64_t>(fraction.size());
  for (char d : exponentDigits) number.exponent = std::min(number.exponent * 10 + (d - '0'), kExponentLimit);
  if (exponentSign == "-") number.exponent = -number.exponent;
  return number;
}

std::string Hex(Extended value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", value);
  return buffer;
}

void Check(std::string_view text, const bmi::TFormatSettings& settings) {
  Extended value = 0;
  const fuzz::Outcome outcome = fuzz::OutcomeOf([&] { value = bmi::StrToFloat(text, settings); });
  fuzz::RequireEnvironmentKept("StrToFloat");

  const std::string subject = "StrToFloat(\"" + fuzz::Visible(text) + "\") with '" +
                              fuzz::Visible(settings.DecimalSeparator) + "' and '" +
                              fuzz::Visible(settings.ThousandSeparator) + "'";
  const NumberText number = Parse(text, settings);
  Extended read = 0;
  const Rejection rejection = bmi::internal::ReadNumberText(text, settings, read);
  if (!number.valid) {
    Require(rejection == number.broken, subject + ": rejected as " + std::to_string(static_cast<int>(rejection)) +
                                            ", the first rule broken is " +
                                            std::to_string(static_cast<int>(number.broken)));
    Require(outcome.failure == Failure::kConvert,
            subject + ": no number text, but " + fuzz::FailureName(outcome.failure));
    Require(outcome.message == fuzz::InvalidFloatMessage(text),
            subject + ": message '" + fuzz::Visible(outcome.message) + "'");
    return;
  }
  Require(outcome.failure == Failure::kNone || outcome.failure == Failure::kOverflow,
          subject + ": a number text, but " + fuzz::FailureName(outcome.failure));
  Require(rejection == (outcome.failure == Failure::kNone ? Rejection::kNone : Rejection::kOutOfRange),
          subject + ": a number text, rejected as " + std::to_string(static_cast<int>(rejection)));
  Require(rejection != Rejection::kNone || (read == value && std::signbit(read) == std::signbit(value)),
          subject + ": read as " + Hex(read) + ", converted to " + Hex(value));

  // The power of ten n and whether the steps divide by it; above 4930 it is
  // applied as 10^4930 and then the rest, and a rest of 4933 or more is itself
  // beyond the range.
  const std::int64_t n = number.exponent - number.fractionDigits;
  const std::int64_t magnitude = std::llabs(n);
  const bool powerOverflows = (magnitude > 4930 ? magnitude - 4930 : magnitude) >= 4933;
  const bool divides = n < 0;

  // The exact decimal value, rounded once (the C library rounds correctly).
  const std::string exact = number.digits + "e" + std::to_string(n);
  const Extended unsignedNearest = std::strtold(exact.c_str(), nullptr);
  const Extended nearest = number.negative ? -unsignedNearest : unsignedNearest;

  // Each step rounds by half an ulp: one per digit beyond the first 19 of
  // the mantissa, one per power beyond 10^27, and three for the sign and the
  // scaling; a denormal result adds at most one denormal step.
  const auto steps = static_cast<long double>(number.digits.size() + static_cast<std::size_t>(magnitude) + 4);
  const Extended relative = steps * LDBL_EPSILON;
  const Extended slack = relative * std::fabs(nearest) + 2 * LDBL_TRUE_MIN;

  if (powerOverflows) {
    Require(outcome.failure == Failure::kOverflow,
            subject + ": 10^" + std::to_string(magnitude) + " is beyond the range");
    return;
  }
  if (outcome.failure == Failure::kOverflow) {
    Require(!divides && (std::isinf(nearest) || std::fabs(nearest) >= LDBL_MAX * (1 - relative)),
            subject + ": overflow for a value of " + Hex(nearest));
    return;
  }
  Require(std::signbit(value) == number.negative, subject + ": sign of " + Hex(value));
  if (std::isinf(nearest)) {
    Require(std::fabs(value) >= LDBL_MAX * (1 - relative),
            subject + ": " + Hex(value) + " for a value beyond the range");
    return;
  }
  Require(std::fabs(value - nearest) <= slack, subject + ": " + Hex(value) + ", the value is " + Hex(nearest));
  if (number.digits.size() <= 19 && magnitude <= 27) {
    Require(value == nearest, subject + ": " + Hex(value) + ", not the nearest " + Hex(nearest));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bmi::InitializeFloatingPoint();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  bmi::TFormatSettings settings;
  if (std::string decimal = input.Character(); !decimal.empty()) settings.DecimalSeparator = decimal;
  if (std::string thousands = input.Character(); !thousands.empty()) settings.ThousandSeparator = thousands;
  Check(input.Rest(), settings);
  return 0;
}
