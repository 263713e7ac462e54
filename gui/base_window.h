// The base of every window of the program: the forms, the application's
// window, the drawing surfaces and the controls. One guarded entry serves
// them all: each message reaches the object's HandleMessage, and a failure
// that escapes it goes to the failure handler (gui::DeliverCurrentFailure),
// the same path as a failure of a handler bound from a layout.
//
// A window of one of the layer's own classes is made with this object as its
// creation parameter and found again through its user data. A window of a
// system class (an edit, a button) is made as usual and then subclassed (its
// window procedure replaced): its messages come through the same entry, and
// its default handling is the system class's own.
//
// A window object is let go of its window before its own destructor runs:
// `delete` (and so std::unique_ptr) goes through BaseWindow's destroying
// operator delete, which detaches first. No derived destructor has to
// remember it. An object that is not deleted through BaseWindow (one on the
// stack, or a control held as a TControl) is detached by the base's
// destructor, after the derived ones.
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

  // What CreateHandle makes: the window's class (one of the layer's, or a
  // system class by name), text, styles, place and size, and its parent or
  // owner.
  struct CreateArgs {
    ATOM windowClass = 0;
    const wchar_t* systemClass = nullptr;  // used when windowClass is 0
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    HWND parent = nullptr;  // not owned
  };

  // Makes the window (CreateWindowExW, with this object as the creation
  // parameter of a class of the layer's, or subclassed when it is of a
  // system class); throws Win32Error.
  void CreateHandle(const CreateArgs& args);

  // Each message after WM_NCCREATE (a system class's: after CreateHandle),
  // up to WM_NCDESTROY, which the base handles: the object stays, without a
  // window. Messages not handled go to DefaultHandling.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // The window's own default handling: DefWindowProcW, or the system
  // class's procedure for a subclassed window. Only from HandleMessage.
  LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // From here on the window's messages no longer reach this object; the
  // window itself stays until the base's members go.
  void Detach() noexcept;

  // The one entry: every message of every window of ours, guarded.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // What the system calls: the procedure of the layer's classes and the
  // subclass procedure of the system's; both hand over to Dispatch.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  OwnedWindow handle;
  // The procedure that a subclassed window had before: its default
  // handling. Null for a window of the layer's own classes.
  WNDPROC systemProcedure = nullptr;
};

}  // namespace gui
