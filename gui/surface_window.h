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

namespace gui {

class TImage;

class SurfaceWindow final : public BaseWindow, public LiveText {
 public:
  // A child of `parent` over the image's rectangle. Throws Win32Error.
  SurfaceWindow(TImage& shown, HWND parent);
  ~SurfaceWindow() override;

  // The surface has changed: repaint it, and announce its text if that has
  // changed by the time the message loop gets here.
  void SurfaceChanged();

  std::wstring ShownText() const override;

 private:
  static ATOM WindowClass();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
  void Announce();
  IRawElementProviderSimple* Provider();

  TImage& image;  // not owned: the image owns this window
  bool announcementPending = false;
  std::wstring announced;
  IRawElementProviderSimple* provider = nullptr;  // owned: one reference
};

}  // namespace gui
