// The base of every window of the program with a procedure of its own (the
// forms, the application's window). One procedure serves them all: it finds
// the object through the creation parameter stored at WM_NCCREATE and hands
// each message to the object's HandleMessage. A failure that escapes
// HandleMessage goes to the failure handler (gui::DeliverCurrentFailure),
// the same path as a failure of a handler bound from a layout.
#pragma once

#include "win32.h"

#include <string>

#include "handles.h"

namespace gui {

class Window {
 public:
  virtual ~Window();

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Null before the window is made and after it is destroyed.
  HWND Handle() const noexcept { return handle.Get(); }

  // The object of `window` when it was made through this class; else null.
  static Window* FromHandle(HWND window);

 protected:
  Window() = default;

  // Registers `windowClass` with the shared procedure filled in. Call once
  // per class and process; throws Win32Error.
  static ATOM RegisterWindowClass(WNDCLASSEXW windowClass);

  // Makes the window (CreateWindowExW with this object as its creation
  // parameter); throws Win32Error.
  void CreateHandle(ATOM windowClass, DWORD exStyle, const std::wstring& title, DWORD style, int x, int y, int width,
                    int height, HWND parent);

  // Each message after WM_NCCREATE, up to WM_NCDESTROY, which the base
  // handles: the object stays, without a window.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // From here on the window's messages no longer reach this object. The first
  // step of a derived destructor: the window outlives the derived members.
  void Detach() noexcept;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  OwnedWindow handle;
};

}  // namespace gui
