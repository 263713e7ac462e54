/*
 * Converts number text to 80-bit extended values and back in integer arithmetic, so the results do
 * not depend on the host's floating point. Natural holds exact magnitudes; Sum, Product and
 * Quotient compute exactly and pass the result to Round, which rounds it once. ReadNumber and
 * DigitText string these operations together in a fixed order, and as each rounding can change the
 * last bit, that order is part of the result. A value beyond the range leaves Round as OutOfRange,
 * which ReadNumber reports as an overflow. Powers of ten and other constants are built on first
 * use and kept in static storage.
 */
#include "tests/support/number_text_model.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bmi::model {

namespace {

// ---------------------------------------------------------------------------
// The limbs of a natural number: held inline up to a size that every rounded
// step stays within, on the heap beyond (exact powers of ten, far-apart sums).

class Limbs {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t& operator[](std::size_t i) { return Data()[i]; }
  std::uint32_t operator[](std::size_t i) const { return Data()[i]; }
  // back and pop_back need at least one limb; BitLength and Trim test for that first.
  std::uint32_t back() const { return Data()[size_ - 1]; }
  void pop_back() { --size_; }
  void push_back(std::uint32_t limb) {
    Reserve(size_ + 1);
    Data()[size_++] = limb;
  }
  void assign(std::size_t count, std::uint32_t limb) {
    // With the size at 0, Reserve copies no old inline limbs, which are about to be overwritten
    // anyway.
    size_ = 0;
    Reserve(count);
    for (std::size_t i = 0; i < count; ++i) Data()[i] = limb;
    size_ = count;
  }
  const std::uint32_t* begin() const { return Data(); }
  const std::uint32_t* end() const { return Data() + size_; }
  std::uint32_t* begin() { return Data(); }
  std::uint32_t* end() { return Data() + size_; }

 private:
  static constexpr std::size_t kInline = 16;
  // An empty heap_ means that the limbs are inline. Once filled, heap_ stays in use even if the
  // number shrinks; its size is the capacity, while size_ counts the limbs that belong to the
  // number.
  std::uint32_t* Data() { return heap_.empty() ? inline_ : heap_.data(); }
  const std::uint32_t* Data() const { return heap_.empty() ? inline_ : heap_.data(); }
  void Reserve(std::size_t count) {
    if (count <= kInline && heap_.empty()) return;
    if (heap_.empty()) {
      // The limbs in use must move over, since Data() stops looking at inline_ as soon as heap_
      // has elements. The capacity then starts at 32 limbs or more.
      heap_.assign(inline_, inline_ + size_);
      heap_.resize(std::max<std::size_t>(count, 2 * kInline));
    } else if (heap_.size() < count) {
      heap_.resize(std::max(count, 2 * heap_.size()));
    }
  }

  std::uint32_t inline_[kInline] = {};
  std::vector<std::uint32_t> heap_;
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------
// Natural numbers of any size, little-endian 32-bit limbs, no leading zero
// limb (zero has none). 32-bit limbs keep the products in 64 bits on every
// target, the 32-bit ones included.

class Natural {
 public:
  Natural() = default;
  explicit Natural(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  bool IsZero() const { return limbs_.empty(); }

  std::int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    std::uint32_t top = limbs_.back();
    std::int64_t bits = 0;
    while (top != 0) {
      ++bits;
      top >>= 1;
    }
    // The limbs below the top one count in full: 2^32 is stored as {0, 1} and gives 32 + 1 = 33.
    return 32 * static_cast<std::int64_t>(limbs_.size() - 1) + bits;
  }

  bool Bit(std::int64_t index) const {
    std::size_t limb = static_cast<std::size_t>(index / 32);
    // Positions below 0 and beyond the top read as clear bits; Round relies on the latter when it
    // drops more bits than the quotient has. The sign needs its own test because -1 / 32 is 0.
    if (index < 0 || limb >= limbs_.size()) return false;
    return (limbs_[limb] >> (index % 32)) & 1;
  }

  // Whether any of the bits below `count` is set.
  bool AnyBitBelow(std::int64_t count) const {
    for (std::size_t i = 0; i < limbs_.size() && static_cast<std::int64_t>(i) * 32 < count; ++i) {
      std::int64_t inLimb = std::min<std::int64_t>(32, count - static_cast<std::int64_t>(i) * 32);
      // A full limb has its mask written out, because shifting a 32-bit value by 32 is undefined.
      // A count of 0 or less does not enter the loop and gives false.
      std::uint32_t mask = inLimb == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << inLimb) - 1;
      if (limbs_[i] & mask) return true;
    }
    return false;
  }

  // For nonzero numbers only: zero has no set bit to end the search.
  std::int64_t TrailingZeroBits() const {
    std::int64_t count = 0;
    while (!Bit(count)) ++count;
    return count;
  }

  // The value, which the caller knows to be below 2^64.
  std::uint64_t ToUint64() const {
    if (limbs_.size() > 2) throw std::logic_error("model: a natural number beyond 64 bits where a small one belongs");
    std::uint64_t value = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) value = value << 32 | limbs_[i];
    return value;
  }

  friend int Compare(const Natural& a, const Natural& b) {
    // The longer number is the larger one only while there are no leading zero limbs, which is why
    // the operations that can leave such limbs end with Trim.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  friend Natural operator+(const Natural& a, const Natural& b) {
    Natural sum;
    std::uint64_t carry = 0;
    // A carry left over after the longer operand gets a round of its own and becomes the new top
    // limb.
    for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry != 0; ++i) {
      carry += i < a.limbs_.size() ? a.limbs_[i] : 0;
      carry += i < b.limbs_.size() ? b.limbs_[i] : 0;
      sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    sum.Trim();
    return sum;
  }

  // a - b for a >= b.
  friend Natural operator-(const Natural& a, const Natural& b) {
    if (Compare(a, b) < 0) throw std::logic_error("model: a natural difference below zero");
    Natural difference;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::int64_t limb = static_cast<std::int64_t>(a.limbs_[i]) - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
      borrow = limb < 0 ? 1 : 0;
      // A negative limb borrows 2^32 from the next one. In 2^32 - 1 the low limb is 0 - 1 = -1 and
      // is stored as 0xFFFFFFFF; the top limb becomes 1 - 1 = 0 and Trim removes it.
      difference.limbs_.push_back(static_cast<std::uint32_t>(limb + borrow * (std::int64_t{1} << 32)));
    }
    difference.Trim();
    return difference;
  }

  friend Natural operator*(const Natural& a, const Natural& b) {
    Natural product;
    if (a.IsZero() || b.IsZero()) return product;
    product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        // This cannot overflow: (2^32 - 1)^2 plus two more terms of at most 2^32 - 1 is at most
        // 2^64 - 1.
        carry += static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + product.limbs_[i + j];
        product.limbs_[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      for (std::size_t k = i + b.limbs_.size(); carry != 0; ++k) {
        carry += product.limbs_[k];
        product.limbs_[k] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
    }
    product.Trim();
    return product;
  }

  Natural ShiftedLeft(std::int64_t bits) const {
    if (IsZero() || bits == 0) return *this;
    Natural shifted;
    shifted.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
    const int within = static_cast<int>(bits % 32);
    std::uint32_t carry = 0;
    for (std::uint32_t limb : limbs_) {
      shifted.limbs_.push_back(within == 0 ? limb : (limb << within) | carry);
      // A shift by whole limbs is a case of its own, because limb >> 32 is undefined.
      carry = within == 0 ? 0 : limb >> (32 - within);
    }
    // No Trim is needed: if the top limb shifts to zero, as 0x80000000 does by one bit, its bits
    // are in the carry pushed here.
    if (carry != 0) shifted.limbs_.push_back(carry);
    return shifted;
  }

  Natural ShiftedRight(std::int64_t bits) const {
    Natural shifted;
    const std::size_t skip = static_cast<std::size_t>(bits / 32);
    if (skip >= limbs_.size()) return shifted;
    const int within = static_cast<int>(bits % 32);
    for (std::size_t i = skip; i < limbs_.size(); ++i) {
      std::uint32_t limb = limbs_[i] >> within;
      if (within != 0 && i + 1 < limbs_.size()) limb |= limbs_[i + 1] << (32 - within);
      shifted.limbs_.push_back(limb);
    }
    shifted.Trim();
    return shifted;
  }

  // Schoolbook division, one bit at a time (one limb at a time for a
  // one-limb divisor, the common case of a division by ten).
  static void Divide(const Natural& numerator, const Natural& divisor, Natural& quotient, Natural& remainder) {
    if (divisor.IsZero()) throw std::logic_error("model: division of natural numbers by zero");
    // The results are cleared before the operands are read, so quotient and remainder must be
    // other objects than numerator and divisor.
    quotient = Natural();
    remainder = Natural();
    if (divisor.limbs_.size() == 1) {
      const std::uint64_t d = divisor.limbs_[0];
      std::uint64_t rest = 0;
      quotient.limbs_.assign(numerator.limbs_.size(), 0);
      for (std::size_t i = numerator.limbs_.size(); i-- > 0;) {
        // rest is below d here, so the widened value fits 64 bits and its quotient by d fits one
        // limb.
        rest = rest << 32 | numerator.limbs_[i];
        quotient.limbs_[i] = static_cast<std::uint32_t>(rest / d);
        rest %= d;
      }
      quotient.Trim();
      remainder = Natural(rest);
      return;
    }
    const std::int64_t bits = numerator.BitLength();
    quotient.limbs_.assign(static_cast<std::size_t>((bits + 31) / 32), 0);
    for (std::int64_t bit = bits; bit-- > 0;) {
      // The remainder is below the divisor before each step and at most 2 * divisor - 1 with the
      // next bit taken in, so one subtraction is enough.
      remainder.ShiftLeftByOne(numerator.Bit(bit));
      if (Compare(remainder, divisor) >= 0) {
        remainder.SubtractInPlace(divisor);
        quotient.limbs_[static_cast<std::size_t>(bit / 32)] |= std::uint32_t{1} << (bit % 32);
      }
    }
    quotient.Trim();
  }

 private:
  void ShiftLeftByOne(bool lowBit) {
    std::uint32_t carry = lowBit ? 1 : 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint32_t out = limb >> 31;
      limb = limb << 1 | carry;
      carry = out;
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  // this -= b for this >= b.
  void SubtractInPlace(const Natural& b) {
    // Divide has already compared the two, so the check of operator- is not repeated. The Trim at
    // the end matters to the next Compare, which goes by limb counts.
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t limb = static_cast<std::int64_t>(limbs_[i]) - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
      borrow = limb < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(limb + borrow * (std::int64_t{1} << 32));
    }
    Trim();
  }

  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  Limbs limbs_;
};

// Exact at any length, unlike RoundedPowerOfTen; an n of 0 gives 1.
Natural PowerOfTenExactly(std::int64_t n) {
  Natural power(1);
  for (std::int64_t i = 0; i < n; ++i) power = power * Natural(10);
  return power;
}

// ---------------------------------------------------------------------------
// Rounding an exact value into the extended format.

// The extended format: 64 significant bits, the smallest normal binade
// 2^-16382 and the largest 2^16383; denormals are multiples of 2^-16445.
constexpr std::int64_t kSignificandBits = 64;
constexpr std::int64_t kSmallestNormalBinade = -16382;
constexpr std::int64_t kLargestBinade = 16383;
constexpr std::int64_t kDenormalQuantum = kSmallestNormalBinade - (kSignificandBits - 1);

// Thrown by a rounding whose result lies beyond the largest finite value.
struct OutOfRange {};

// (-1)^negative × numerator / denominator × 2^power, rounded to nearest, ties
// to even.
Extended80 Round(bool negative, const Natural& numerator, const Natural& denominator, std::int64_t power) {
  Extended80 result;
  result.negative = negative;
  // A zero keeps the sign passed in, which is how "-0" becomes a negative zero.
  if (numerator.IsZero()) return result;

  // A quotient of 66 or 67 bits: the 64 kept, the rounding bit and at least
  // one more; the remainder tells whether anything below is left.
  const std::int64_t shift = kSignificandBits + 2 - (numerator.BitLength() - denominator.BitLength());
  Natural quotient;
  bool remainderLeft = false;
  // With a denominator of 1 a shift does the division, and the bits that a right shift drops play
  // the part of the remainder.
  if (Compare(denominator, Natural(1)) == 0) {
    quotient = shift >= 0 ? numerator.ShiftedLeft(shift) : numerator.ShiftedRight(-shift);
    remainderLeft = shift < 0 && numerator.AnyBitBelow(-shift);
  } else {
    Natural remainder;
    // A negative shift scales the denominator up; shifting the numerator down would lose bits that
    // belong to the remainder.
    if (shift >= 0)
      Natural::Divide(numerator.ShiftedLeft(shift), denominator, quotient, remainder);
    else
      Natural::Divide(numerator, denominator.ShiftedLeft(-shift), quotient, remainder);
    remainderLeft = !remainder.IsZero();
  }
  const std::int64_t quotientPower = power - shift;
  const std::int64_t binade = quotient.BitLength() - 1 + quotientPower;

  // The weight of the last kept bit: 2^(binade - 63) for a normal value, the
  // denormal quantum below the normal range.
  std::int64_t quantum = std::max(binade - (kSignificandBits - 1), kDenormalQuantum);
  // Two or three bits are dropped in the normal range, more for denormals. For the value 1 the
  // shift is 66, the quotient 2^66, quotientPower -66 and the binade 0, so the quantum is -63,
  // three bits go and the significand is 2^63.
  const std::int64_t dropped = quantum - quotientPower;
  Natural kept = quotient.ShiftedRight(dropped);
  const bool half = quotient.Bit(dropped - 1);
  const bool belowHalf = quotient.AnyBitBelow(dropped - 1) || remainderLeft;
  // A tie goes to the even neighbour: with exactly half dropped, 5 becomes 6 and 4 stays 4.
  // Anything below the half bit, the division's remainder included, makes it more than a tie.
  if (half && (belowHalf || kept.Bit(0))) kept = kept + Natural(1);
  // Rounding 2^64 - 1 up gives 2^64, which is 65 bits long; the bit shifted out is zero, so
  // nothing is lost.
  if (kept.BitLength() > kSignificandBits) {
    kept = kept.ShiftedRight(1);
    ++quantum;
  }
  // Half the denormal quantum or less ends as a zero with the sign of the value, not as a failure.
  if (kept.IsZero()) return result;
  // The range is tested after rounding, since the carry above can lift a value out of the largest
  // binade.
  if (quantum + kSignificandBits - 1 > kLargestBinade) throw OutOfRange{};
  result.significand = kept.ToUint64();
  result.exponent = quantum;
  return result;
}

// ---------------------------------------------------------------------------
// Extended arithmetic: each operation exact, then rounded once.

struct Exact {
  bool negative = false;
  Natural magnitude;
  std::int64_t power = 0;
};

// The significand without its trailing zero bits, which keeps the products
// and sums of short numbers (ten, a digit) to a limb or two.
Exact ExactOf(const Extended80& x) {
  if (x.kind != Extended80::Kind::kFinite) throw std::logic_error("model: arithmetic on an infinity or a NaN");
  std::uint64_t significand = x.significand;
  std::int64_t power = x.exponent;
  // Zero bytes go first to save steps. Ten is held as 0xA000000000000000 * 2^-60; dropping seven
  // bytes and then five bits leaves 5 * 2^1. A zero significand would keep the loops running
  // without the first test.
  while (significand != 0 && (significand & 0xFF) == 0) {
    significand >>= 8;
    power += 8;
  }
  while (significand != 0 && (significand & 1) == 0) {
    significand >>= 1;
    ++power;
  }
  return {x.negative, Natural(significand), power};
}

bool IsZero(const Extended80& x) { return x.kind == Extended80::Kind::kFinite && x.significand == 0; }

Extended80 RoundExact(const Exact& x) { return Round(x.negative, x.magnitude, Natural(1), x.power); }

Extended80 Integer(std::uint64_t n) { return RoundExact({false, Natural(n), 0}); }

Extended80 Negated(Extended80 x) {
  x.negative = !x.negative;
  return x;
}

Extended80 Sum(const Extended80& a, const Extended80& b) {
  // A zero has no leading bit to compare places by, so zeros are dealt with first. Two of them
  // give -0 only if both are negative; a single one returns the other addend as it is, being
  // rounded already.
  if (IsZero(a) && IsZero(b)) {
    Extended80 zero;
    zero.negative = a.negative && b.negative;
    return zero;
  }
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  Exact x = ExactOf(a);
  Exact y = ExactOf(b);
  // An addend whose top bit lies far below the other's last bit only tells
  // the rounding that something is there, and on which side: any value of
  // its sign as far below rounds the same, and a short one is cheaper.
  constexpr std::int64_t kFarBelow = 200;
  // The references stand for x and y themselves, so the replacement below changes the operand in
  // place and each sign stays with its magnitude.
  Exact& larger = x.power + x.magnitude.BitLength() >= y.power + y.magnitude.BitLength() ? x : y;
  Exact& smaller = &larger == &x ? y : x;
  // 1 + 2^-300 is computed as 1 + 2^-200, and both round to 1.
  if (larger.power - (smaller.power + smaller.magnitude.BitLength()) > kFarBelow) {
    smaller.magnitude = Natural(1);
    smaller.power = larger.power - kFarBelow;
  }
  // The smaller power is common to both, so neither shift is negative and no bit is lost.
  const std::int64_t power = std::min(x.power, y.power);
  Natural mx = x.magnitude.ShiftedLeft(x.power - power);
  Natural my = y.magnitude.ShiftedLeft(y.power - power);
  if (x.negative == y.negative) return RoundExact({x.negative, mx + my, power});
  const int order = Compare(mx, my);
  if (order == 0) return Extended80{};  // an exact zero sum is +0 when rounding to nearest
  // The smaller magnitude is subtracted from the larger, as operator- requires, and the larger one
  // gives the sign.
  return order > 0 ? RoundExact({x.negative, mx - my, power}) : RoundExact({y.negative, my - mx, power});
}

Extended80 Difference(const Extended80& a, const Extended80& b) { return Sum(a, Negated(b)); }

// The sign comes from both factors even if one is zero; ReadNumber relies on this when it
// multiplies by -1.
Extended80 Product(const Extended80& a, const Extended80& b) {
  Exact x = ExactOf(a);
  Exact y = ExactOf(b);
  return RoundExact({x.negative != y.negative, x.magnitude * y.magnitude, x.power + y.power});
}

// Round divides the exact fraction once. ExactOf reduces a power of two to the magnitude 1, so
// such a divisor takes Round's shift path.
Extended80 Quotient(const Extended80& a, const Extended80& b) {
  if (IsZero(b)) throw std::logic_error("model: the rules never divide by zero");
  Exact x = ExactOf(a);
  Exact y = ExactOf(b);
  const std::int64_t zeros = y.magnitude.TrailingZeroBits();
  return Round(x.negative != y.negative, x.magnitude, y.magnitude.ShiftedRight(zeros), x.power - y.power - zeros);
}

// -1, 0 or 1 as a is below, equal to or above b (signed zeros equal),
// exactly: by sign, then by the place of the leading bit, then bit by bit.
int Order(const Extended80& a, const Extended80& b) {
  Exact x = ExactOf(a);
  Exact y = ExactOf(b);
  const int signA = x.magnitude.IsZero() ? 0 : x.negative ? -1 : 1;
  const int signB = y.magnitude.IsZero() ? 0 : y.negative ? -1 : 1;
  if (signA != signB || signA == 0) return signA < signB ? -1 : signA > signB ? 1 : 0;
  const std::int64_t topA = x.power + x.magnitude.BitLength();
  const std::int64_t topB = y.power + y.magnitude.BitLength();
  int magnitudeOrder = 0;
  // Different places of the leading bit settle the order without aligning the magnitudes, which
  // could take shifts of thousands of bits.
  if (topA != topB) {
    magnitudeOrder = topA < topB ? -1 : 1;
  } else {
    const std::int64_t power = std::min(x.power, y.power);
    magnitudeOrder = Compare(x.magnitude.ShiftedLeft(x.power - power), y.magnitude.ShiftedLeft(y.power - power));
  }
  // Of two negative values the one with the larger magnitude is lower: -3 against -2 gives -1 * 1
  // = -1.
  return signA * magnitudeOrder;
}
bool Less(const Extended80& a, const Extended80& b) { return Order(a, b) < 0; }
bool Greater(const Extended80& a, const Extended80& b) { return Order(a, b) > 0; }

// int(x): toward zero. A value of 2^64 or more has no fraction bits at all.
Extended80 Truncated(const Extended80& x) {
  if (x.exponent >= 0) return x;
  // The significand is below 2^64, so with an exponent of -64 or less the value is below 1.
  // Returning here also keeps the shift below to 63 bits at most.
  if (x.exponent <= -kSignificandBits) {
    Extended80 zero;
    zero.negative = x.negative;
    return zero;
  }
  // 2.5 is 0xA000000000000000 * 2^-62, and the shift by 62 leaves 2.
  return RoundExact({x.negative, Natural(x.significand >> -x.exponent), 0});
}

// This subtraction loses nothing, since the fraction consists of bits that x already holds.
Extended80 FractionOf(const Extended80& x) { return Difference(x, Truncated(x)); }

// A whole number small enough for a digit: int(x) as an integer.
std::int64_t SmallWhole(const Extended80& x) {
  const Extended80 whole = Truncated(x);
  if (IsZero(whole)) return 0;
  if (whole.exponent >= 0) throw std::logic_error("model: a digit beyond any digit's size");
  const std::uint64_t magnitude = whole.significand >> -whole.exponent;
  // A coarse bound on a calculation gone astray; Append holds its digits to the narrower 0 to 19
  // and also stops negative ones.
  if (magnitude > 1000) throw std::logic_error("model: a digit beyond any digit's size");
  return whole.negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

// Rounds once from the exact fraction, so a constant such as 1/10 is the nearest extended value.
Extended80 NearestTo(std::uint64_t numerator, const Natural& denominator) {
  return Round(false, Natural(numerator), denominator, 0);
}

const Extended80& Ten() {
  static const Extended80 ten = Integer(10);
  return ten;
}
const Extended80& One() {
  static const Extended80 one = Integer(1);
  return one;
}

// ---------------------------------------------------------------------------
// Text to number

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^n as the rules make it: 1 multiplied n times by 10, each product
// rounded. Every such power is kept once made; the first that leaves the
// range ends the list, and asking for it or any beyond fails.
const Extended80& RoundedPowerOfTen(std::int64_t n) {
  // The list is shared and grows without a lock, so calls must not overlap. The reference returned
  // holds only until a later call adds to the list; Scaled uses it at once. n must not be
  // negative.
  static std::vector<Extended80> powers{Integer(1)};
  static bool complete = false;
  while (!complete && static_cast<std::int64_t>(powers.size()) <= n) {
    try {
      powers.push_back(Product(powers.back(), Ten()));
    } catch (const OutOfRange&) {
      complete = true;
    }
  }
  // 10^4932 is the last power that fits, so this throws from 4933 on.
  if (n >= static_cast<std::int64_t>(powers.size())) throw OutOfRange{};
  return powers[static_cast<std::size_t>(n)];
}

// An exponent's digits at their full size would not fit any integer; once
// past this bound every text fails the same way (its power of ten alone
// leaves the range twice over), so the count stops growing there.
constexpr std::int64_t kExponentBeyondAnyRange = 1'000'000'000'000;

Extended80 Scaled(const Extended80& v, std::int64_t n, bool divide) {
  const Extended80& p = RoundedPowerOfTen(n);
  return divide ? Quotient(v, p) : Product(v, p);
}

}  // namespace

Reading ReadNumber(std::string_view text, const Separators& separators) {
  const Reading invalid{Failure::kInvalidNumber, {}};
  const std::string& decimal = separators.decimal;
  const std::string& thousands = separators.thousands;

  // An empty separator stands for none: it occurs nowhere and replaces
  // nothing.
  if (!thousands.empty() && thousands != decimal && text.find(thousands) != std::string_view::npos) return invalid;
  // With another separator a point is foreign to the text. Refusing it here keeps it from passing
  // for the point that the replacement below puts in.
  if (decimal != "." && text.find('.') != std::string_view::npos) return invalid;
  // The separator tests ran on the untrimmed text, so with a blank as the thousands separator
  // alone even a leading blank makes the text invalid.
  std::string s(text);
  if (!decimal.empty() && decimal != ".") {
    // Only the first separator becomes a point: "1,5,2" turns into "1.5,2", and the scan stops at
    // the second comma, which makes the text invalid.
    const std::size_t at = s.find(decimal);
    if (at != std::string::npos) s = s.substr(0, at) + "." + s.substr(at + decimal.size());
  }
  // Blanks and control characters, codes 0 to 32, around the number.
  auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!s.empty() && blankOrControl(s.back())) s.pop_back();
  std::size_t first = 0;
  while (first < s.size() && blankOrControl(s[first])) ++first;
  s.erase(0, first);
  // The limit counts what is left after trimming, with the separator already turned into a point.
  if (s.size() > 255) return invalid;

  // [sign] digits [. digits] [(E|e) [sign] digits], one digit at least before
  // the exponent part.
  std::size_t at = 0;
  bool minus = false;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) minus = s[at++] == '-';
  std::string mantissa;
  // The mantissa takes the digits from both sides of the point, and this count corrects the
  // exponent: "12.5e3" gives 125 and n = 3 - 1 = 2, so 125 * 100 = 12500.
  std::int64_t fractionDigits = 0;
  while (at < s.size() && IsDigit(s[at])) mantissa += s[at++];
  if (at < s.size() && s[at] == '.') {
    ++at;
    while (at < s.size() && IsDigit(s[at])) {
      mantissa += s[at++];
      ++fractionDigits;
    }
  }
  // "5." and ".5" pass, but a lone "." or an exponent with no digit before it does not.
  if (mantissa.empty()) return invalid;
  std::int64_t written = 0;
  bool exponentMinus = false;
  if (at < s.size() && (s[at] == 'E' || s[at] == 'e')) {
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) exponentMinus = s[at++] == '-';
    if (at == s.size() || !IsDigit(s[at])) return invalid;
    while (at < s.size() && IsDigit(s[at])) written = std::min(written * 10 + (s[at++] - '0'), kExponentBeyondAnyRange);
  }
  if (at != s.size()) return invalid;

  try {
    Extended80 v;
    static const Extended80 digits[] = {Integer(0), Integer(1), Integer(2), Integer(3), Integer(4),
                                        Integer(5), Integer(6), Integer(7), Integer(8), Integer(9)};
    // Each digit takes a rounded product and a rounded sum, so a long mantissa can end beside the
    // nearest value. Gathering the digits in an exact Natural first could give other last bits.
    for (char digit : mantissa) v = Sum(Product(v, Ten()), digits[digit - '0']);
    // "1.5e-2" gives 15 and n = 2 + 1 = 3, a division by 1000; "1.5" gives n = 0 - 1 = -1, a
    // division by 10.
    std::int64_t n = exponentMinus ? written + fractionDigits : written - fractionDigits;
    const bool divide = exponentMinus || n < 0;
    n = n < 0 ? -n : n;
    if (minus) v = Product(v, Negated(One()));
    // 10^4940 does not fit, yet "1e-4940" has a denormal result, so it is divided by 10^4930 and
    // then by 10^10. If more than 4932 is left for the second step, the lookup throws; "1e-9999"
    // and "0e9999" therefore report an overflow too.
    if (n > 4930) {
      v = Scaled(v, 4930, divide);
      n -= 4930;
    }
    return {Failure::kNone, Scaled(v, n, divide)};
  } catch (const OutOfRange&) {
    return {Failure::kOverflow, {}};
  }
}

namespace {

// ---------------------------------------------------------------------------
// Number to text

const Extended80& Tolerance() {
  // 22204460493 / 10^26, about 2.22e-16, rounded once from the exact fraction.
  static const Extended80 t = NearestTo(22204460493, PowerOfTenExactly(26));
  return t;
}
const Extended80& OneLessTolerance() {
  static const Extended80 bound = Difference(One(), Tolerance());
  return bound;
}
const Extended80& TenthLessTolerance() {
  static const Extended80 bound = Difference(NearestTo(1, Natural(10)), Tolerance());
  return bound;
}
const Extended80& SmallValueBound() {
  static const Extended80 bound = NearestTo(1, Natural(100000));
  return bound;
}

// Digits with the spare one in front; a carry runs leftwards through nines.
class Digits {
 public:
  void AddOneToLast() {
    std::size_t i = digits_.size();
    while (i-- > 0) {
      // 999 with its spare, 0 9 9 9, becomes 1 0 0 0.
      if (++digits_[i] <= 9) return;
      digits_[i] = 0;
    }
    throw std::logic_error("model: a carry beyond the spare digit");
  }
  void Append(std::int64_t digit) {
    if (digit < 0 || digit > 19) throw std::logic_error("model: a digit outside 0..19");
    if (digit > 9) {
      // The carry must go in before the new digit is appended, so that it reaches the one before:
      // 12 after a 4 gives 5 2.
      AddOneToLast();
      digit -= 10;
    }
    digits_.push_back(static_cast<int>(digit));
  }
  bool SpareTaken() const { return digits_[0] != 0; }
  std::string Text(bool withSpare) const {
    std::string text;
    for (std::size_t i = withSpare ? 0 : 1; i < digits_.size(); ++i) text += static_cast<char>('0' + digits_[i]);
    return text;
  }

 private:
  std::vector<int> digits_{0};
};

std::string ThreeDigitsAtLeast(std::int64_t n) {
  std::string text = std::to_string(n);
  while (text.size() < 3) text = "0" + text;
  return text;
}

std::string DigitText(const Extended80& value, bool exponentMode, int places) {
  if (value.kind == Extended80::Kind::kNaN) return "Nan";
  if (value.kind == Extended80::Kind::kInfinite) return value.negative ? "-Inf" : "+Inf";
  const std::int64_t f = std::clamp(places, 0, 15);
  Extended80 m = value;
  m.negative = false;
  Digits digits;
  std::int64_t e = 0;
  // The digits still to be made, 15 in all; a negative count switches the fraction step off.
  std::int64_t a = 15;

  // 1. Integer digits.
  const bool integerDigits = Greater(m, OneLessTolerance());
  if (integerDigits) {
    // For 123 the list is 123, 12.3, 1.23 and e becomes 2. Read from the back, each digit is the
    // entry less ten times the whole part of the one before: 1, then 12.3 - 10, then 123 - 120.
    std::vector<Extended80> q{m};
    for (Extended80 next = Quotient(m, Ten()); Greater(next, OneLessTolerance()); next = Quotient(next, Ten()))
      q.push_back(next);
    e = static_cast<std::int64_t>(q.size()) - 1;
    Extended80 w;
    std::size_t left = q.size();
    for (; left > 0 && a > 0; --a) {
      const Extended80& current = q[--left];
      digits.Append(SmallWhole(Difference(current, w)));
      w = Product(Truncated(current), Ten());
    }
    // With more than 15 integer digits the sixteenth only decides the rounding, and the fraction
    // plays no part.
    if (left > 0) {
      a = -1;
      if (SmallWhole(Difference(q[left - 1], w)) >= 5) digits.AddOneToLast();
    }
  }

  // 2. Start of the fraction.
  if (integerDigits) m = FractionOf(m);
  if (!exponentMode) a = std::min(a, f);
  if (!integerDigits && !IsZero(m)) {
    // 0.05 with three fixed places takes one step to 0.5, with e = -1 and a = 2, since the zero
    // after the point uses up a place; the last --e makes e = -2. In exponent mode leading zeros
    // cost no digits.
    while (Less(m, TenthLessTolerance())) {
      m = Product(m, Ten());
      --e;
      if (!exponentMode) --a;
    }
    --e;
  }

  // 3. Fraction digits.
  if (a >= 0) {
    Extended80 power = One();
    for (std::int64_t i = 0; i < a; ++i) power = Product(power, Ten());
    // Half a unit of the last wanted digit: 0.005 for two digits.
    const Extended80 h = Quotient(RoundExact({false, Natural(1), -1}), power);
    // This slight stretch lets a value that earlier roundings left just under a half still round
    // up.
    m = Sum(m, Product(m, Tolerance()));
    if (!Less(m, h)) m = Sum(m, h);
    // The carry goes to the last integer digit, or to the spare if there is none. 0.005 with two
    // places has been scaled to 0.5 with a = 0, and adding h = 0.5 brings it to 1, which ends as
    // "0.01".
    if (Order(Truncated(m), One()) == 0) {
      digits.AddOneToLast();
      m = FractionOf(m);
    }
    for (std::int64_t i = 0; i < a; ++i) {
      m = Greater(m, One()) ? Product(FractionOf(m), Ten()) : Product(m, Ten());
      digits.Append(SmallWhole(m));
    }
  }

  // 4. The spare digit.
  const bool spareTaken = digits.SpareTaken();
  // The number has gained a digit in front: 9.96 with one place has become 1 0 0, so e goes from 0
  // to 1 and the text is "10.0".
  if (spareTaken) ++e;
  const std::string d = digits.Text(spareTaken);

  // 5. Layout.
  std::string text;
  // Fixed texts change to this layout too once e passes 35; GeneralText looks for the "E".
  if (exponentMode || e > 35) {
    if (d.empty()) throw std::logic_error("model: an exponent text without digits");
    text = d.substr(0, 1) + "." + d.substr(1) + "E" + (e >= 0 ? "+" : "-") + ThreeDigitsAtLeast(e < 0 ? -e : e);
  } else if (e >= 0) {
    // Places beyond the digits made are filled with zeros, so a whole number of 20 digits shows 15
    // and five zeros.
    std::string all = d;
    while (static_cast<std::int64_t>(all.size()) < e + 1 + f) all += '0';
    text = all.substr(0, static_cast<std::size_t>(e + 1));
    if (f > 0) text += "." + all.substr(static_cast<std::size_t>(e + 1), static_cast<std::size_t>(f));
  } else {
    std::string fraction = std::string(static_cast<std::size_t>(-e - 1), '0') + d;
    // resize cuts as well as pads: 0.0001 with two places has no digits and three zeros, of which
    // two stay.
    fraction.resize(static_cast<std::size_t>(f), '0');
    text = f > 0 ? "0." + fraction : "0";
  }
  // The sign follows the value, not the digits shown: -0.0001 with two places gives "-0.00", while
  // a negative zero gets no sign.
  if (value.negative && !IsZero(value)) text = "-" + text;
  return text;
}

std::string ExponentBranch(const Extended80& x, const std::string& s) {
  // For 1e-7 and a comma as s, "1.00000000000000E-007" is split into "1,00000000000000" and
  // "-007"; without the padding zeros and the bare comma the result is "1E-7". A plus sign is left
  // out.
  const std::string d = DigitText(x, true, 0);
  const std::size_t ePosition = d.find('E');
  std::string mantissa = d.substr(0, ePosition);
  std::string exponent = d.substr(ePosition + 1);
  mantissa.replace(mantissa.find('.'), 1, s);
  std::string sign = exponent.substr(0, 1) == "+" ? "" : exponent.substr(0, 1);
  std::string exponentDigits = exponent.substr(1);
  exponentDigits.erase(0, exponentDigits.find_first_not_of('0'));
  // Zeros before "E", never the first digit (which stands before s), then a
  // bare s.
  const std::size_t firstAfter = mantissa.find(s) == std::string::npos ? 1 : mantissa.find(s) + s.size();
  while (mantissa.size() > firstAfter && mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.size() >= s.size() && !s.empty() && mantissa.compare(mantissa.size() - s.size(), s.size(), s) == 0)
    mantissa.resize(mantissa.size() - s.size());
  return mantissa + "E" + sign + exponentDigits;
}

std::size_t PlacesBeforePoint(const std::string& text) {
  const std::size_t point = std::min(text.find('.'), text.size());
  // A minus takes no digit place. An exponent text counts only the digit before its point, so
  // GeneralText has to test for the "E" as well.
  return text[0] == '-' ? point - 1 : point;
}

}  // namespace

Writing GeneralText(std::uint64_t doubleBits, const std::string& separator) {
  const Extended80 x = FromDoubleBits(doubleBits);
  if (x.kind == Extended80::Kind::kNaN) return {Failure::kInvalidOperation, ""};
  if (x.kind == Extended80::Kind::kInfinite) return {Failure::kNone, x.negative ? "-Inf" : "+Inf"};
  Extended80 magnitude = x;
  magnitude.negative = false;
  if (!IsZero(x) && Less(magnitude, SmallValueBound())) return {Failure::kNone, ExponentBranch(x, separator)};
  // The first pass only counts the places before the point after rounding; the second spends the
  // rest of 15 digits on the fraction. 1234.5 has 4 places and is written again with 11, while
  // 10^15 has 16 and goes to the exponent branch.
  const std::string a = DigitText(x, false, 15);
  const std::size_t j = PlacesBeforePoint(a);
  if (j > 15 || a.find('E') != std::string::npos) return {Failure::kNone, ExponentBranch(x, separator)};
  std::string b = DigitText(x, false, 15 - static_cast<int>(j));
  const std::size_t point = b.find('.');
  if (point != std::string::npos) b.replace(point, 1, separator);
  // Zeros are dropped only if there is a separator: 10^14 fills all 15 places without a fraction,
  // and its zeros belong to the number.
  if (!separator.empty() && b.find(separator) != std::string::npos) {
    while (!b.empty() && b.back() == '0') b.pop_back();
    if (b.size() >= separator.size() && b.compare(b.size() - separator.size(), separator.size(), separator) == 0)
      b.resize(b.size() - separator.size());
  }
  return {Failure::kNone, b};
}

std::string FixedDigits(const Extended80& value, int places) { return DigitText(value, false, places); }

std::string ExponentDigits(const Extended80& value) { return DigitText(value, true, 0); }

Extended80 FromX87Bytes(const unsigned char (&bytes)[10]) {
  std::uint64_t significand = 0;
  // Byte 7 is the highest of the significand; bytes 8 and 9 hold the exponent and the sign.
  for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes[i];
  const unsigned signAndExponent = static_cast<unsigned>(bytes[9]) << 8 | bytes[8];
  const bool negative = (signAndExponent & 0x8000) != 0;
  const std::int64_t biased = signAndExponent & 0x7FFF;
  Extended80 x;
  x.negative = negative;
  if (biased == 0x7FFF) {
    // The shift drops the explicit integer bit, so the fraction alone tells an infinity from a
    // NaN.
    x.kind = (significand << 1) == 0 ? Extended80::Kind::kInfinite : Extended80::Kind::kNaN;
    return x;
  }
  // Biased exponent 0 holds denormals at the same scale as biased 1.
  const std::int64_t power = std::max<std::int64_t>(biased, 1) - 16383 - 63;
  // No bits are lost here; Round only brings the value to the form that the arithmetic also
  // returns. For 1 the biased exponent 16383 gives 2^63 * 2^-63.
  return Round(negative, Natural(significand), Natural(1), power);
}

Extended80 FromDoubleBits(std::uint64_t bits) {
  const bool negative = (bits >> 63) != 0;
  const std::int64_t biased = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  Extended80 x;
  x.negative = negative;
  if (biased == 0x7FF) {
    x.kind = fraction == 0 ? Extended80::Kind::kInfinite : Extended80::Kind::kNaN;
    return x;
  }
  // The leading bit of a normal double is implied and added here; a denormal has none. The 53 bits
  // fit exactly, and even 2^-1074, the smallest double, is normal in the extended format.
  const std::uint64_t significand = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
  return Round(negative, Natural(significand), Natural(1), std::max<std::int64_t>(biased, 1) - 1023 - 52);
}

std::string Describe(const Extended80& value) {
  if (value.kind == Extended80::Kind::kNaN) return "NaN";
  if (value.kind == Extended80::Kind::kInfinite) return value.negative ? "-Inf" : "+Inf";
  char text[64];
  std::snprintf(text, sizeof text, "%s0x%016llX * 2^%lld", value.negative ? "-" : "+",
                static_cast<unsigned long long>(value.significand), static_cast<long long>(value.exponent));
  return text;
}

Extended80 NearestToDecimal(std::string_view digits, int power) {
  Natural n;
  // Expects nothing but the characters 0 to 9. The digits are gathered exactly and rounded once at
  // the end, unlike in ReadNumber: "125" with power -2 is 125 / 100 in a single rounding.
  for (char digit : digits) n = n * Natural(10) + Natural(static_cast<std::uint64_t>(digit - '0'));
  if (power >= 0) return Round(false, n * PowerOfTenExactly(power), Natural(1), 0);
  return Round(false, n, PowerOfTenExactly(-power), 0);
}

}  // namespace bmi::model
