// What the compute command needs of the result panel: brush and pen colour,
// filling a rectangle and writing one line of text.
#pragma once

#include <cstdint>
#include <string_view>

namespace bmi {

// 00BBGGRR: red in the low byte.
using TGraphicsColor = std::int32_t;

inline constexpr TGraphicsColor clWhite = 0xFFFFFF;
inline constexpr TGraphicsColor clRed = 0x0000FF;

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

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
