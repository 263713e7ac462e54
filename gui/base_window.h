// The base of every window of the program with a procedure of its own (the
// forms, the application's window). One procedure serves them all: it finds
// the object through the creation parameter stored at WM_NCCREATE and hands
// each message to the object's HandleMessage. A failure that escapes
// HandleMessage goes to the failure handler (gui::DeliverCurrentFailure),
// the same path as a failure of a handler bound from a layout.
//
// A window object is let go of its window before its own destructor runs:
// `delete` (and so std::unique_ptr) goes through BaseWindow's destroying
// operator delete, which detaches first. No derived destructor has to
// remember it. An object that is not deleted (one on the stack, say) is
// detached by the base's destructor, after the derived ones.
#pragma once

#include "win32.h"

#include <new>
#include <string>

#include "handles.h"

namespace gui {

class BaseWindow {
 public:
  virtual ~BaseWindow();

  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;

  // Null before the window is made and after it is destroyed.
  HWND Handle() const noexcept { return handle.Get(); }

  // The object of `window` when it was made through this class; else null.
  static BaseWindow* FromHandle(HWND window);

  // Detaches, then runs the most derived destructor, then frees the object.
  void operator delete(BaseWindow* window, std::destroying_delete_t);

 protected:
  BaseWindow() = default;

  // Registers `windowClass` with the shared procedure filled in. Call once
  // per class and process; throws Win32Error.
  static ATOM RegisterWindowClass(WNDCLASSEXW windowClass);

  // What CreateHandle makes: the window's class, text, styles, place and
  // size, and its parent or owner.
  struct CreateArgs {
    ATOM windowClass = 0;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    HWND parent = nullptr;  // not owned
  };

  // Makes the window (CreateWindowExW with this object as its creation
  // parameter); throws Win32Error.
  void CreateHandle(const CreateArgs& args);

  // Each message after WM_NCCREATE, up to WM_NCDESTROY, which the base
  // handles: the object stays, without a window.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // From here on the window's messages no longer reach this object; the
  // window itself stays until the base's members go.
  void Detach() noexcept;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  OwnedWindow handle;
};

}  // namespace gui
