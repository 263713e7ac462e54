// The window through which a TImage on a form shows its drawing surface: it
// paints the surface and is the surface's place for screen readers, a live
// text whose name is what the surface shows. What a command draws is
// announced once the command has completed and control is back in a message
// loop, so the steps of one drawing are told as their result, once.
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
  // A child of `parent` at `bounds` of its client area. Throws Win32Error.
  SurfaceWindow(SurfaceSource& shown, HWND parent, const RECT& bounds);
  ~SurfaceWindow() override;

  // The surface has changed: repaint it. Drawn by a command, its text is
  // announced when the command has completed; drawn outside one, when the
  // message loop gets here, if the text has changed by then.
  void SurfaceChanged();

  std::wstring ShownText() const override;
  void CommandCompleted() noexcept override;
  IRawElementProviderSimple* AutomationElement() override;

 private:
  static ATOM WindowClass();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  LRESULT OnGetObject(WPARAM wParam, LPARAM lParam) noexcept;
  void PostAnnouncement() noexcept;
  void Announce();

  SurfaceSource& source;  // not owned: it owns this window
  bool announcementPending = false;
  bool commandCompleted = false;  // announce even an unchanged text
  std::wstring announced;
  ComRef<IRawElementProviderSimple> provider;
};

}  // namespace gui
