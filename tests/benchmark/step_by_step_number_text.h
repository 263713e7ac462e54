// The step-by-step conversions on the processor's extended arithmetic: every
// rounded step made one at a time, each checked for the failing conditions.
// The first version of the conversions, kept as the benchmark's baseline for
// the figures before the fast ones (the tests judge by number_text_model.h).
#pragma once

#include <string>
#include <string_view>

#include "bmi/extended.h"
#include "bmi/number_text.h"

namespace bmi::step_by_step {

Extended StrToFloat(std::string_view text, const TFormatSettings& settings);
std::string FloatToStr(double value, const TFormatSettings& settings);
std::string FixedDigitText(Extended value, int places);
std::string ExponentDigitText(Extended value);

}  // namespace bmi::step_by_step
