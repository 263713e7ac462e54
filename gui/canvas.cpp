#include "canvas.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "text.h"

namespace gui {

namespace {

OwnedBitmap CreateSurface(HDC dc, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  OwnedBitmap bitmap(
      Check(acquire::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0), "CreateDIBSection"));
  std::memset(memory, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return bitmap;
}

}  // namespace

TCanvas::TCanvas(int surfaceWidth, int surfaceHeight)
    : width(surfaceWidth),
      height(surfaceHeight),
      dc(CreateMemoryDc()),
      bitmap(CreateSurface(dc.Get(), surfaceWidth, surfaceHeight)),
      font(CreateMessageFont()),
      selectedBitmap(Select(dc.Get(), bitmap.Get())),
      selectedFont(Select(dc.Get(), font.Get())) {
  Check(SetTextColor(dc.Get(), RGB(0, 0, 0)) != CLR_INVALID, "SetTextColor");
  Check(SetBkMode(dc.Get(), OPAQUE), "SetBkMode");
  Check(SetTextAlign(dc.Get(), TA_LEFT | TA_TOP | TA_NOUPDATECP) != GDI_ERROR, "SetTextAlign");
}

void TCanvas::FillRect(const TRect& rect) {
  RECT area{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width), std::min(rect.Bottom, height)};
  // A fill or a text that the system refuses is left out of the picture, not
  // reported: only a canvas without a drawing context is a failure.
  if (area.left < area.right && area.top < area.bottom) {
    if (SetDCBrushColor(dc.Get(), ToColorRef(Brush.Color)) != CLR_INVALID &&
        ::FillRect(dc.Get(), &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)))) {
      Uncover(area);
    }
  }
  Changed();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  const std::wstring wide = Widen(text);
  const UINT length = static_cast<UINT>(wide.size());
  // Opaque mode paints each character cell in the background colour; no
  // ETO_ flag, so the text is drawn as it is, cut only by the bitmap's edge.
  SetBkColor(dc.Get(), ToColorRef(Brush.Color));
  const bool drawn = ExtTextOutW(dc.Get(), x, y, 0, nullptr, wide.c_str(), length, nullptr);
  SIZE extent{};
  GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(length), &extent);
  MoveToEx(dc.Get(), x + extent.cx, y, nullptr);
  if (drawn) Record(x, y, wide, extent);
  Changed();
}

void TCanvas::Record(int x, int y, const std::wstring& wide, SIZE extent) {
  const RECT cell{std::max(x, 0), std::max(y, 0), std::min(x + static_cast<int>(extent.cx), width),
                  std::min(y + static_cast<int>(extent.cy), height)};
  if (cell.left >= cell.right || cell.top >= cell.bottom) return;
  Uncover(cell);
  // The characters whose cell lies at least in part on the surface show;
  // those past either edge are cut away with it.
  std::vector<int> ends(wide.size());
  SIZE whole{};
  std::size_t first = 0;
  std::size_t last = wide.size();
  if (GetTextExtentExPointW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), 0, nullptr, ends.data(), &whole)) {
    while (first < last && x + ends[first] <= 0) ++first;
    while (last > first && x + (last == 1 ? 0 : ends[last - 2]) >= width) --last;
  }
  texts.push_back({cell, wide.substr(first, last - first)});
}

void TCanvas::Uncover(const RECT& area) {
  std::erase_if(texts, [&](const DrawnText& text) {
    return area.left <= text.cell.left && text.cell.right <= area.right && area.top <= text.cell.top &&
           text.cell.bottom <= area.bottom;
  });
}

std::string TCanvas::Text() const {
  std::wstring whole;
  const DrawnText* previous = nullptr;
  for (const DrawnText& text : texts) {
    if (previous && text.cell.top != previous->cell.top) whole += L'\n';
    whole += text.shown;
    previous = &text;
  }
  return Narrow(whole);
}

void TCanvas::Changed() {
  if (OnChange) OnChange();
}

}  // namespace gui
