// Reading a decimal number text without throwing: the value, or the rule the
// text breaks. StrToFloat turns a rejection into its failure; the tests check
// each rejected text against the rule that rejects it, so that a rule cannot
// go missing while another one happens to reject the same text.
#pragma once

#include <string_view>

#include "extended.h"
#include "number_text.h"

namespace bmi::internal {

// In the order the rules are applied: a text that breaks several gets the
// first.
enum class Rejection {
  kNone,
  // The thousands separator, where it differs from the decimal separator,
  // occurs anywhere in the text as given.
  kThousandSeparator,
  // A "." anywhere in the text as given, where the decimal separator is
  // something else.
  kPointWithOtherSeparator,
  // More than 255 bytes left once the blanks and control characters around
  // the text are removed.
  kTooLong,
  // Nothing left once the blanks and control characters around the text are
  // removed.
  kEmpty,
  // No digit before the exponent part (a lone sign or point, a second sign,
  // letters).
  kNoDigit,
  // An "E" or "e" without a digit after it and its optional sign.
  kBadExponent,
  // A character after the number: a blank inside, a second point or decimal
  // separator, a unit, anything after the exponent's digits.
  kCharacterAfterNumber,
  // The value or a power of ten leaves the extended range; nothing after the
  // operation that left it runs. StrToFloat resets the floating-point
  // environment as it raises the failure.
  kOutOfRange,
};

// The number the text writes goes to `value`, which is left as it was when
// the text is rejected.
Rejection ReadNumberText(std::string_view text, const TFormatSettings& settings, Extended& value);

}  // namespace bmi::internal
