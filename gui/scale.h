// Layout pixels are 96-DPI pixels. A Scale turns them into pixels of the
// resolution the system reports to the program; at 96 every value stays as
// it is.
#pragma once

namespace gui {

struct Scale {
  int dpi = 96;

  // `pixels` * dpi / 96, rounded to the nearest, halves away from zero (as
  // the system's MulDiv rounds).
  int operator()(int pixels) const noexcept {
    const long long product = static_cast<long long>(pixels) * dpi;
    const long long rounded = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
    return static_cast<int>(rounded);
  }
};

}  // namespace gui
