// The result panel: the compute command's drawing operations carried out on
// the canvas of an image control.
#pragma once

#include <cstdint>
#include <string_view>

#include "bmi/panel.h"
#include "gui/controls.h"

namespace window {

// Asks the image for its canvas afresh at every operation, so the first
// operation makes the surface and every later one finds the same. A canvas
// that cannot be made or drawn on is an EInvalidOperation.
//
// The compute command draws in the panel's own coordinates, 96-DPI pixels
// (296 x 55 as laid out); each position is scaled here to the image's
// resolution, and a rectangle by its edges as the image's own rectangle is.
// The canvas's font is the message font, which the system hands out at its
// resolution.
class ImagePanel : public bmi::ResultPanel {
 public:
  explicit ImagePanel(gui::TImage& panelImage) : image(panelImage) {}

  void SetBrushColor(bmi::TGraphicsColor color) override;
  void SetPenColor(bmi::TGraphicsColor color) override;
  bmi::TRect ClientRect() override;
  void FillRect(const bmi::TRect& rect) override;
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;

 private:
  gui::TImage& image;  // not owned
};

}  // namespace window
