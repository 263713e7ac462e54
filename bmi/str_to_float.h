// Reading a decimal number text without throwing: the value, or the rule the
// text breaks. StrToFloat turns a rejection into its failure; the tests check
// each rejected text against the rule that rejects it, so that a rule cannot
// go missing while another one happens to reject the same text.
//
// The rules of reading, applied in this order (bmi/str_to_float.cpp):
//  1. Where the thousands separator is not empty and differs from the
//     decimal separator, a text that holds it anywhere is rejected.
//  2. Where the decimal separator is not ".", a text that holds a "."
//     anywhere is rejected.
//  3. The first decimal separator of the text becomes "."; a second one
//     stays as it is (and rule 10 rejects it).
//  4. Blanks and control characters (the bytes up to 32) before and after
//     the text are removed.
//  5. A text of more than 255 bytes is rejected.
//  6. An empty text is rejected.
//  7. One sign, "+" or "-", may come first.
//  8. The mantissa: digits, with at most one "." among or around them, at
//     least one digit. Each digit d makes v := v * 10 + d, rounded to 64
//     bits; the digits after the point are counted.
//  9. An exponent may follow: "E" or "e", one optional sign, at least one
//     digit.
// 10. Anything after that is rejected.
// 11. The value is v, negated after a "-", times 10^n, where n is the
//     exponent less the count of fraction digits (divided by 10^-n for a
//     negative n). 10^n is 1 multiplied n times by 10, each product rounded
//     to 64 bits; a power above 10^4930 is applied in two steps. A power or a
//     product that leaves the extended range rejects the text.
#pragma once

#include <string_view>

#include "extended.h"
#include "number_text.h"

namespace bmi::internal {

// In the order the rules are applied: a text that breaks several gets the
// first. The number after each is its rule.
enum class Rejection {
  kNone,
  // The thousands separator, where it differs from the decimal separator,
  // occurs anywhere in the text as given.
  kThousandSeparator,  // 1
  // A "." anywhere in the text as given, where the decimal separator is
  // something else.
  kPointWithOtherSeparator,  // 2
  // More than 255 bytes left once the blanks and control characters around
  // the text are removed.
  kTooLong,  // 5
  // Nothing left once the blanks and control characters around the text are
  // removed.
  kEmpty,  // 6
  // No digit before the exponent part (a lone sign or point, a second sign,
  // letters).
  kNoDigit,  // 8
  // An "E" or "e" without a digit after it and its optional sign.
  kBadExponent,  // 9
  // A character after the number: a blank inside, a second point or decimal
  // separator, a unit, anything after the exponent's digits.
  kCharacterAfterNumber,  // 10
  // The value or a power of ten leaves the extended range; nothing after the
  // operation that left it runs. StrToFloat resets the floating-point
  // environment as it raises the failure.
  kOutOfRange,  // 11
};

// The number the text writes goes to `value`, which is left as it was when
// the text is rejected.
Rejection ReadNumberText(std::string_view text, const TFormatSettings& settings, Extended& value);

}  // namespace bmi::internal
