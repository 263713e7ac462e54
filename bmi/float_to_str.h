// The steps of writing a number as text (bmi/float_to_str.cpp). Internal to
// the core; the public functions are in number_text.h.
//
// FloatToStr, the general text of a double x:
//  1. A NaN fails (EInvalidOp); the infinities are "+Inf" and "-Inf".
//  2. A value other than 0 below 0.00001 in magnitude gets the short
//     exponent text (below).
//  3. The fixed digit text of x with 15 places gives the count j of integer
//     places; where its exponent is above 35 or j is above 15, x gets the
//     short exponent text.
//  4. Otherwise x is the fixed digit text with 15 - j places, without the
//     zeros after its last significant digit and without a bare point; the
//     point becomes the decimal separator.
// The short exponent text is the exponent digit text with the decimal
// separator for the point, without the zeros after the last significant
// digit (and the point with them), without "+" and leading zeros in the
// exponent: 1E-7, 1,5E20.
//
// The digit texts (FixedDigitText, ExponentDigitText), from the magnitude m
// with the tolerance t = 2.2204460493e-16, 15 significant digits at most:
//  1. The integer digits, from the quotients m, m / 10, m / 100, ... that
//     stay above 1 - t, worked from the smallest up: each digit is
//     int(q - 10 * int(q')), q' being the next smaller quotient; when the
//     allowance of 15 runs out first, the next quotient rounds the last
//     digit, and there are no fraction digits.
//  2. The fraction: m's fraction part; without integer digits m is scaled by
//     10 into [0.1 - t, 1), each step lowering the exponent (and, for the
//     fixed text, the places).
//  3. The fraction digits, as many as the allowance (capped by the places
//     for the fixed text), rounded half up: m grows by m * t, and half a unit
//     of the last place kept is added when m reaches it.
//  4. A carry out of the first digit adds a digit in front and raises the
//     exponent.
//  5. The layout: exponent notation as d.ddddddddddddddE+ddd (at least three
//     exponent digits); fixed notation as the integer digits (0 without) and
//     the places after a point. Fixed notation turns to exponent notation for
//     an exponent above 35.
#pragma once
