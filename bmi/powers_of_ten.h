// Powers of ten as the number rules make them, for reading and writing
// number texts alike. Internal to the core.
#pragma once

#include "extended.h"

namespace bmi::internal {

// 10^n exactly as the rules make it: 1 multiplied n times by 10, each product
// rounded to 64 bits (from 10^28 on that is not the nearest value to 10^n).
// 10^4932 is the largest in range; one more product overflows.
inline constexpr int kLargestPower = 4932;

struct PowerTable {
  Extended value[kLargestPower + 1];
};

constexpr PowerTable MakePowers() {
  PowerTable table{};
  table.value[0] = 1;
  for (int n = 1; n <= kLargestPower; ++n) table.value[n] = table.value[n - 1] * 10;
  return table;
}

// Made by the compiler, whose extended arithmetic rounds each product the same
// way; the tests check every entry against the products made one at a time.
inline constexpr PowerTable kPowers = MakePowers();

}  // namespace bmi::internal
