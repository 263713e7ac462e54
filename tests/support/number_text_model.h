// A second, independent account of the decimal number texts: every value is
// held exactly (big integers times a power of two) and every step that the
// rules round is rounded here in software, to 64 significant bits, ties to
// even, with the extended format's exponent range, denormals and overflow.
// Nothing here comes from the program's own number code or its processor
// arithmetic; the tests judge the program's conversions by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bmi::model {

// An extended-format number: (-1)^negative × significand × 2^exponent. A
// finite non-zero value is kept canonical: a normal one has bit 63 of the
// significand set, a denormal one has the exponent -16445. Zero has
// significand 0 and exponent 0.
struct Extended80 {
  enum class Kind { kFinite, kInfinite, kNaN };
  Kind kind = Kind::kFinite;
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent = 0;

  bool operator==(const Extended80&) const = default;
};

// The x87 memory layout, read byte by byte: eight bytes of significand, then
// the sign bit and the 15-bit biased exponent.
Extended80 FromX87Bytes(const unsigned char (&bytes)[10]);
// An IEEE 754 double from its 64 bits; every double is an extended value.
Extended80 FromDoubleBits(std::uint64_t bits);
std::string Describe(const Extended80& value);

struct Separators {
  std::string decimal;
  std::string thousands;
};

enum class Failure { kNone, kInvalidNumber, kOverflow, kInvalidOperation };

struct Reading {
  Failure failure = Failure::kNone;
  Extended80 value;
};

struct Writing {
  Failure failure = Failure::kNone;
  std::string text;
};

// Text to number.
Reading ReadNumber(std::string_view text, const Separators& separators);
// The general text of a double, given by its bits.
Writing GeneralText(std::uint64_t doubleBits, const std::string& separator);
// The digit texts: fixed with `places` digits after the point, or exponent.
std::string FixedDigits(const Extended80& value, int places);
std::string ExponentDigits(const Extended80& value);

// The extended number nearest to the decimal digits × 10^power (for a check
// of the model itself: short texts must land there).
Extended80 NearestToDecimal(std::string_view digits, int power);

}  // namespace bmi::model
