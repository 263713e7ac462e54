// The owners of the program's GDI, USER and COM resources: one template, Owner,
// with one surface (Get, Reset, Release, explicit operator bool, move only),
// and a small policy per kind that says what is stored, which handle Get
// gives and how the resource goes back. An owner that needs a second handle
// to give its resource back (the window of a DC, the DC of a selection)
// stores it beside the first, in its policy's Stored.
//
// A policy has:
//   using Stored = ...;                  value-initialised means empty
//   static Handle Get(const Stored&);    the handle the owner is used for
//   static void Close(const Stored&);    called once for a non-empty one
//
// The acquiring functions below check the system's answer (see gui::Check)
// and go through the acquisition switch (gui::acquire); an owner made from a
// handle takes one that the caller has already checked.
#pragma once

#include "win32.h"

#include <utility>

#include "errors.h"

namespace gui {

template <class Policy>
class Owner {
 public:
  using Stored = typename Policy::Stored;
  using Handle = decltype(Policy::Get(std::declval<const Stored&>()));

  Owner() noexcept = default;
  explicit Owner(const Stored& owned) noexcept : stored(owned) {}
  ~Owner() { Reset(); }

  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&& other) noexcept : stored(std::exchange(other.stored, Stored{})) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.stored, Stored{}));
    return *this;
  }

  Handle Get() const noexcept { return Policy::Get(stored); }
  // Everything stored, the second handle included (a paint's area, say).
  const Stored& Details() const noexcept { return stored; }
  explicit operator bool() const noexcept { return Policy::Get(stored) != nullptr; }

  // Gives back what is owned and takes `owned` instead (nothing by default).
  void Reset(const Stored& owned = Stored{}) noexcept {
    const Stored previous = std::exchange(stored, owned);
    if (Policy::Get(previous) != nullptr) Policy::Close(previous);
  }
  // Lets go without giving back: the resource went another way.
  Stored Release() noexcept { return std::exchange(stored, Stored{}); }
  // For a call that hands out a resource through a pointer: gives back what
  // is owned and lets the call write the new one in its place.
  Stored* Put() noexcept {
    Reset();
    return &stored;
  }

 private:
  Stored stored{};
};

namespace policy {

// Fonts, bitmaps and brushes: DeleteObject.
template <class Handle>
struct GdiObject {
  using Stored = Handle;
  static Handle Get(Handle stored) noexcept { return stored; }
  static void Close(Handle stored) noexcept { DeleteObject(stored); }
};

// A window: DestroyWindow.
struct Window {
  using Stored = HWND;
  static HWND Get(HWND stored) noexcept { return stored; }
  static void Close(HWND stored) noexcept { DestroyWindow(stored); }
};

// A memory DC: DeleteDC.
struct MemoryDc {
  using Stored = HDC;
  static HDC Get(HDC stored) noexcept { return stored; }
  static void Close(HDC stored) noexcept { DeleteDC(stored); }
};

// The DC of a window's client area (or of the screen for a null window),
// from GetDC: ReleaseDC with that window.
struct ClientDc {
  struct Stored {
    HWND window;  // not owned
    HDC dc;
  };
  static HDC Get(const Stored& stored) noexcept { return stored.dc; }
  static void Close(const Stored& stored) noexcept { ReleaseDC(stored.window, stored.dc); }
};

// One WM_PAINT's DC: EndPaint with the window and the paint's details.
struct PaintDc {
  struct Stored {
    HWND window;  // not owned
    PAINTSTRUCT paint;
  };
  static HDC Get(const Stored& stored) noexcept { return stored.paint.hdc; }
  static void Close(const Stored& stored) noexcept { EndPaint(stored.window, &stored.paint); }
};

// An object selected into a DC: the DC's previous object is selected back.
// Get gives that previous object.
struct Selection {
  struct Stored {
    HDC dc;            // not owned
    HGDIOBJ previous;  // not owned: belonged to the DC before
  };
  static HGDIOBJ Get(const Stored& stored) noexcept { return stored.previous; }
  static void Close(const Stored& stored) noexcept {
    const auto& [dc, previous] = stored;
    SelectObject(dc, previous);
  }
};

// A reference to a COM object: Release.
template <class Interface>
struct ComReference {
  using Stored = Interface*;
  static Interface* Get(Interface* stored) noexcept { return stored; }
  static void Close(Interface* stored) noexcept { stored->Release(); }
};

}  // namespace policy

using OwnedFont = Owner<policy::GdiObject<HFONT>>;
using OwnedBitmap = Owner<policy::GdiObject<HBITMAP>>;
using OwnedWindow = Owner<policy::Window>;
using MemoryDc = Owner<policy::MemoryDc>;
using ClientDc = Owner<policy::ClientDc>;
using PaintDc = Owner<policy::PaintDc>;
// The object must outlive the selection.
using SelectedObject = Owner<policy::Selection>;
// One reference to a COM object; `Get()->` calls it.
template <class Interface>
using ComRef = Owner<policy::ComReference<Interface>>;

// A memory DC compatible with the screen.
inline MemoryDc CreateMemoryDc() { return MemoryDc(Check(acquire::CreateCompatibleDC(nullptr), "CreateCompatibleDC")); }

// The DC of `window`'s client area, or of the screen for null.
inline ClientDc GetClientDc(HWND window) { return ClientDc({window, Check(acquire::GetDC(window), "GetDC")}); }

// BeginPaint for one WM_PAINT of `window`; the area to paint is
// Details().paint.rcPaint.
inline PaintDc BeginPaintDc(HWND window) {
  policy::PaintDc::Stored stored{window, {}};
  Check(acquire::BeginPaint(window, &stored.paint), "BeginPaint");
  return PaintDc(stored);
}

// Selects `object` into `dc` until the owner goes.
inline SelectedObject Select(HDC dc, HGDIOBJ object) {
  return SelectedObject({dc, Check(acquire::SelectObject(dc, object), "SelectObject")});
}

}  // namespace gui
