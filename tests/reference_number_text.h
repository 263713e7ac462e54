// The step-by-step conversions, kept as the reference that the fast ones in
// bmi/number_reading.cpp and bmi/number_writing.cpp must match bit for bit:
// every rounded step made one at a time, each checked for the failing
// conditions. Slow, and plainly the
// rules; the tests compare the two on tables and on random inputs.
#pragma once

#include <string>
#include <string_view>

#include "bmi/extended.h"
#include "bmi/number_text.h"

namespace bmi::reference {

Extended StrToFloat(std::string_view text, const TFormatSettings& settings);
std::string FloatToStr(double value, const TFormatSettings& settings);
std::string FixedDigitText(Extended value, int places);
std::string ExponentDigitText(Extended value);

}  // namespace bmi::reference
