// What a test reads back from a TCanvas that the program itself never does:
// a pixel of the surface and the pen position. Read through the canvas's DC,
// so the shipped layer carries no reading of its own.
#pragma once

#include "gui/win32.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "gui/canvas.h"

namespace testing_support {

// The pixel at (x, y) as 00BBGGRR; x and y must lie on the surface.
inline COLORREF Pixel(const gui::TCanvas& canvas, int x, int y) {
  assert(x >= 0 && x < canvas.Width() && y >= 0 && y < canvas.Height() && "Pixel outside the canvas");
  DIBSECTION section{};
  const int size = GetObjectW(GetCurrentObject(canvas.Dc(), OBJ_BITMAP), sizeof section, &section);
  assert(size == sizeof section && "the canvas's DC holds its DIB section");
  (void)size;
  GdiFlush();
  const auto* row = static_cast<const std::uint8_t*>(section.dsBm.bmBits) +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(section.dsBm.bmWidthBytes);
  const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
  // The DIB holds 00RRGGBB; a COLORREF is 00BBGGRR.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Where the last TextOut left the pen.
inline POINT PenPos(const gui::TCanvas& canvas) {
  POINT position{};
  GetCurrentPositionEx(canvas.Dc(), &position);
  return position;
}

}  // namespace testing_support
