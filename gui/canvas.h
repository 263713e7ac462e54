// TCanvas: a retained off-screen drawing surface. Drawing changes its pixels
// at once; whoever shows it learns of each change through OnChange.
#pragma once

#include "win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "font.h"
#include "handles.h"

namespace gui {

using base::TRect;

struct TBrush {
  TGraphicsColor Color = clWhite;
};

struct TPen {
  TGraphicsColor Color = clBlack;
};

class TCanvas {
 public:
  // A 32-bit top-down surface of width x height, all black, with a white
  // brush, a black pen and the message font. Throws Win32Error, also for a
  // size the system cannot make (such as a width of 0).
  TCanvas(int surfaceWidth, int surfaceHeight);

  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  TCanvas(TCanvas&&) = delete;
  TCanvas& operator=(TCanvas&&) = delete;

  // Plain values: setting them draws nothing and calls no OnChange.
  TBrush Brush;
  TPen Pen;

  // Called after every FillRect and TextOut.
  std::function<void()> OnChange;

  // Paints Left <= x < Right, Top <= y < Bottom (cut to the surface) in the
  // brush colour.
  void FillRect(const TRect& rect);

  // One line of UTF-8 text, black on an opaque background of the brush
  // colour, the top-left of its first character cell at (x, y); no
  // character has a special meaning. The pen position moves to the end of
  // the text.
  void TextOut(int x, int y, std::string_view text);

  int Width() const noexcept { return width; }
  int Height() const noexcept { return height; }

  // The text that the surface shows, for those who cannot see it: the texts
  // still visible, in the order they were drawn, each cut where the surface
  // cuts it; a text that starts on a new line is set off by a line break,
  // texts on one line follow each other as drawn. A fill or a text whose
  // background covers an earlier text wholly takes it away; one that covers
  // it in part leaves it.
  std::string Text() const;

  // The surface's DC, for copying it to the screen.
  HDC Dc() const noexcept { return dc.Get(); }

 private:
  // One text as it stands on the surface: its background cell, cut to the
  // surface, and the characters of it that show.
  struct DrawnText {
    RECT cell;
    std::wstring shown;
  };

  void Changed();
  void Record(int x, int y, const std::wstring& wide, SIZE extent);
  void Uncover(const RECT& area);

  int width;
  int height;
  MemoryDc dc;
  OwnedBitmap bitmap;
  OwnedFont font;
  SelectedObject selectedBitmap;
  SelectedObject selectedFont;
  std::vector<DrawnText> texts;
};

}  // namespace gui
