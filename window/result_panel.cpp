/*
 * Draws on an image control for the compute command and the form's clearing. Every drawing or
 * colour call goes through one helper, which fetches the canvas and translates window-system
 * errors. Colours persist on the canvas, so they are set before the fill that uses them.
 */
#include "window/result_panel.h"

#include "base/base.h"
#include "gui/errors.h"

namespace window {

namespace {

// Runs one canvas operation; a canvas that the window system cannot make or
// draw on becomes the program's failure.
template <class Operation>
auto OnCanvas(gui::TImage& image, Operation&& operation) {
  try {
    // Canvas() is called inside the try, so failing to make the surface is translated just like
    // failing to draw.
    return operation(image.Canvas());
  } catch (const gui::Win32Error&) {
    throw base::EInvalidOperation("Canvas does not allow drawing");
  }
}

}  // namespace

void ImagePanel::SetBrushColor(bmi::TGraphicsColor color) {
  OnCanvas(image, [&](gui::TCanvas& canvas) { canvas.Brush.Color = color; });
}

void ImagePanel::SetPenColor(bmi::TGraphicsColor color) {
  OnCanvas(image, [&](gui::TCanvas& canvas) { canvas.Pen.Color = color; });
}

// Stays unscaled because FillRect scales what it is given; device pixels here would be scaled
// twice.
bmi::TRect ImagePanel::ClientRect() { return image.LayoutClientRect(); }

void ImagePanel::FillRect(const bmi::TRect& rect) {
  const gui::Scale& scale = image.LayoutScale();
  const bmi::TRect scaled{scale(rect.Left), scale(rect.Top), scale(rect.Right), scale(rect.Bottom)};
  OnCanvas(image, [&](gui::TCanvas& canvas) { canvas.FillRect(scaled); });
}

void ImagePanel::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
  const gui::Scale& scale = image.LayoutScale();
  OnCanvas(image, [&](gui::TCanvas& canvas) { canvas.TextOut(scale(x), scale(y), text); });
}

}  // namespace window
