// One small owner per GDI/USER resource. Each constructor takes a handle that
// the caller has already checked (see gui::Check) and stores everything the
// destructor needs; copying is deleted, moving is explicit.
#pragma once

#include "win32.h"

#include <utility>

#include "errors.h"

namespace gui {

// A GDI object released with DeleteObject: font, bitmap, brush.
template <class Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle owned) : handle(owned) {}
  ~GdiObject() { Reset(); }

  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      Reset();
      handle = std::exchange(other.handle, nullptr);
    }
    return *this;
  }

  Handle Get() const noexcept { return handle; }

 private:
  void Reset() noexcept {
    if (handle) DeleteObject(handle);
    handle = nullptr;
  }

  Handle handle = nullptr;
};

using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;

// A window, destroyed with DestroyWindow. A window that went another way
// (its owner was destroyed, say) is let go with Release.
class OwnedWindow {
 public:
  OwnedWindow() = default;
  explicit OwnedWindow(HWND owned) : handle(owned) {}
  ~OwnedWindow() { Reset(); }

  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  OwnedWindow(OwnedWindow&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  OwnedWindow& operator=(OwnedWindow&& other) noexcept {
    if (this != &other) {
      Reset();
      handle = std::exchange(other.handle, nullptr);
    }
    return *this;
  }

  HWND Get() const noexcept { return handle; }
  void Release() noexcept { handle = nullptr; }
  void Reset() noexcept {
    if (HWND window = std::exchange(handle, nullptr)) DestroyWindow(window);
  }

 private:
  HWND handle = nullptr;
};

// A memory DC compatible with the screen, released with DeleteDC.
class MemoryDc {
 public:
  MemoryDc() : dc(Check(acquire::CreateCompatibleDC(nullptr), "CreateCompatibleDC")) {}
  ~MemoryDc() {
    if (dc) DeleteDC(dc);
  }

  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  MemoryDc(MemoryDc&& other) noexcept : dc(std::exchange(other.dc, nullptr)) {}
  MemoryDc& operator=(MemoryDc&&) = delete;

  HDC Get() const noexcept { return dc; }

 private:
  HDC dc;
};

// The DC of a window (or of the screen for a null window), GetDC/ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND target) : window(target), dc(Check(acquire::GetDC(target), "GetDC")) {}
  ~WindowDc() { ReleaseDC(window, dc); }

  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  WindowDc(WindowDc&&) = delete;
  WindowDc& operator=(WindowDc&&) = delete;

  HDC Get() const noexcept { return dc; }

 private:
  HWND window;  // not owned
  HDC dc;
};

// BeginPaint/EndPaint for one WM_PAINT.
class PaintDc {
 public:
  explicit PaintDc(HWND target) : window(target), paint{} {
    dc = Check(acquire::BeginPaint(target, &paint), "BeginPaint");
  }
  ~PaintDc() { EndPaint(window, &paint); }

  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  PaintDc(PaintDc&&) = delete;
  PaintDc& operator=(PaintDc&&) = delete;

  HDC Get() const noexcept { return dc; }
  const RECT& Area() const noexcept { return paint.rcPaint; }

 private:
  HWND window;  // not owned
  PAINTSTRUCT paint;
  HDC dc = nullptr;
};

// An object selected into a DC for the owner's lifetime; the previous one is
// selected back on destruction. The object must outlive this owner.
class SelectedObject {
 public:
  SelectedObject(HDC target, HGDIOBJ object)
      : dc(target), previous(Check(acquire::SelectObject(target, object), "SelectObject")) {}
  ~SelectedObject() {
    if (dc) SelectObject(dc, previous);
  }

  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  SelectedObject(SelectedObject&& other) noexcept : dc(std::exchange(other.dc, nullptr)), previous(other.previous) {}
  SelectedObject& operator=(SelectedObject&&) = delete;

 private:
  HDC dc;            // not owned
  HGDIOBJ previous;  // not owned: belonged to the DC before
};

}  // namespace gui
