// The window through which a TImage on a form shows its drawing surface: it
// paints the surface and is the surface's place for screen readers, a live
// text whose name is what the surface shows. A change of that text is
// announced once control is back in a message loop, so the steps of one
// drawing are told as their result, once.
#pragma once

#include "win32.h"

#include <string>

#include "accessible.h"
#include "base_window.h"
#include "handles.h"

namespace gui {

// What a surface window shows: the pixels of a drawing surface and the text
// drawn on it.
class SurfaceSource {
 public:
  // The surface 1:1 with its top-left at (x, y) of `dc`.
  virtual void PaintSurface(HDC dc, int x, int y) = 0;
  // The text the surface shows, UTF-8.
  virtual std::string SurfaceText() const = 0;

 protected:
  ~SurfaceSource() = default;
};

class SurfaceWindow final : public BaseWindow, public LiveText {
 public:
  // A child of `parent` at `bounds` of its client area; `name` names what
  // is announced. Throws Win32Error.
  SurfaceWindow(SurfaceSource& shown, HWND parent, const RECT& bounds, std::wstring name);
  ~SurfaceWindow() override;

  // The surface has changed: repaint it, and announce its text if that has
  // changed by the time the message loop gets here.
  void SurfaceChanged();

  std::wstring ShownText() const override;

 private:
  static ATOM WindowClass();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  LRESULT OnGetObject(WPARAM wParam, LPARAM lParam) noexcept;
  void Announce();
  IRawElementProviderSimple* Provider();

  SurfaceSource& source;  // not owned: it owns this window
  std::wstring activityId;
  bool announcementPending = false;
  std::wstring announced;
  ComRef<IRawElementProviderSimple> provider;
};

}  // namespace gui
