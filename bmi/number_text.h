// Decimal number texts: reading a weight or height as an extended number and
// writing the BMI as text, with the user's decimal and thousands separators.
#pragma once

#include <string>
#include <string_view>

#include "extended.h"

namespace bmi {

// The separators, each one character as UTF-8 (the locale gives one byte in
// the ANSI code page; the caller turns it into the character it stands for).
struct TFormatSettings {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
};

// The process-wide settings: "." and "," until start-up reads the locale,
// replaced whenever the system announces a change of settings. Every
// conversion reads them at the moment of the call.
extern TFormatSettings DefaultFormatSettings;

// The number written in a decimal text; EConvertError for a text that is no
// number (message: the text as given, in double quotation marks, then
// " is an invalid float"), EOverflow when the value leaves the extended range.
Extended StrToFloat(std::string_view text);
Extended StrToFloat(std::string_view text, const TFormatSettings& settings);

// The general text of a double: at most 15 significant digits, fixed notation
// unless the value is below 0.00001 or needs more than 15 integer digits.
// EInvalidOp for a NaN.
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);

// The digit texts the general text is built from, exposed for tests: fixed
// notation with `places` digits after the point (0 to 15), and exponent
// notation with 15 significant digits ("1.50000000000000E+016"). Always "."
// as the point.
std::string FixedDigitText(Extended value, int places);
std::string ExponentDigitText(Extended value);

}  // namespace bmi
