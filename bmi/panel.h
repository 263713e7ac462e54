// What the compute command needs of the result panel: brush and pen colour,
// filling a rectangle and writing one line of text.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/base.h"

namespace bmi {

using base::clRed;
using base::clWhite;
using base::TGraphicsColor;
using base::TRect;

class ResultPanel {
 public:
  virtual ~ResultPanel() = default;

  virtual void SetBrushColor(TGraphicsColor color) = 0;
  virtual void SetPenColor(TGraphicsColor color) = 0;
  // The whole panel: Left 0, Top 0, Right = width, Bottom = height.
  virtual TRect ClientRect() = 0;
  // Paints Left <= x < Right, Top <= y < Bottom in the brush colour.
  virtual void FillRect(const TRect& rect) = 0;
  // One line of UTF-8 text, its first character cell's top-left at (x, y),
  // black on the brush colour.
  virtual void TextOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;
};

}  // namespace bmi
