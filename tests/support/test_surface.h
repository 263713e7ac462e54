// A 32-bit top-down DIB selected into a memory DC: pictures that tests draw
// with plain GDI calls (or let a control paint), read back pixel by pixel.
#pragma once

#include "gui/win32.h"

#include <cstdint>

namespace testing_support {

class TestSurface {
 public:
  TestSurface(int surfaceWidth, int surfaceHeight) : width(surfaceWidth), height(surfaceHeight) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* memory = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    bits = static_cast<std::uint32_t*>(memory);
    // Without a bitmap nothing is selected, so GetLastError still tells why.
    if (bitmap) previous = SelectObject(dc, bitmap);
  }
  ~TestSurface() {
    if (bitmap) {
      SelectObject(dc, previous);
      DeleteObject(bitmap);
    }
    DeleteDC(dc);
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  // Whether the DIB could be made.
  explicit operator bool() const { return bitmap != nullptr; }

  HDC Dc() const { return dc; }

  // Every pixel as the DIB holds it (00RRGGBB), rows top-down.
  const std::uint32_t* Bits() const {
    GdiFlush();
    return bits;
  }

  // As the DIB holds it: 00RRGGBB.
  std::uint32_t Raw(int x, int y) const {
    GdiFlush();
    return bits[y * width + x];
  }
  void SetRaw(int x, int y, std::uint32_t value) { bits[y * width + x] = value; }

  COLORREF Pixel(int x, int y) const {
    const std::uint32_t value = Raw(x, y);
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  }

 private:
  int width;
  int height;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* bits = nullptr;
};

}  // namespace testing_support
