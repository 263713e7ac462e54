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

  // The length of the span from `start` over `length` pixels: the distance
  // between its two scaled ends, not the length scaled on its own, so that
  // spans that meet at 96 DPI still meet (the result panel ends on the
  // client area's bottom edge at every resolution) and edges that line up
  // still line up. It differs from the scaled length by one pixel at most.
  int Span(int start, int length) const noexcept { return (*this)(start + length) - (*this)(start); }
};

// The resolution the system reports to the program, for the screen. Throws
// Win32Error.
Scale ScreenScale();

}  // namespace gui
