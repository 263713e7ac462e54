#include "base_window.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "accessible.h"
#include "errors.h"

namespace gui {

namespace {

// The classes registered with the shared procedure; a window of another
// class carries no object of ours in its user data.
std::vector<ATOM>& OwnClasses() {
  static std::vector<ATOM> classes;
  return classes;
}

// A system control's window procedure is replaced directly
// (SetWindowLongPtrW, GWLP_WNDPROC) rather than through comctl32's
// SetWindowSubclass, which Microsoft's "Subclassing Controls" recommends.
// Under Wine each message through a SetWindowSubclass subclass costs about 60
// microseconds, against under one directly (measured here); with the hundreds
// of messages that the controls get until the window first waits for input,
// that is milliseconds of start-up. The same page's objections to the direct
// way are met here: a control is subclassed once; its object is found in this
// table, not in a window property; the next procedure is called with
// CallWindowProcW; and a subclass that another component puts on top of ours
// later is never cut off: ours is then left in the chain, passing every
// message on (see Detach).
struct Subclassed {
  HWND window;
  BaseWindow* object;  // null once let go while ours was not on top
  WNDPROC next;        // the procedure ours replaced
};

std::vector<Subclassed>& SubclassedWindows() {
  static std::vector<Subclassed> windows;
  return windows;
}

std::vector<Subclassed>::iterator FindSubclassed(HWND window) {
  std::vector<Subclassed>& windows = SubclassedWindows();
  return std::find_if(windows.begin(), windows.end(), [&](const Subclassed& entry) { return entry.window == window; });
}

// The window is no longer subclassed by us, or is going.
void ForgetSubclassed(HWND window) {
  std::erase_if(SubclassedWindows(), [&](const Subclassed& entry) { return entry.window == window; });
}

}  // namespace

BaseWindow::~BaseWindow() { Detach(); }

BaseWindow* BaseWindow::FromHandle(HWND window) {
  if (!window) return nullptr;
  const auto atom = static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM));
  const std::vector<ATOM>& classes = OwnClasses();
  if (std::find(classes.begin(), classes.end(), atom) != classes.end()) {
    return reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  const auto subclassed = FindSubclassed(window);
  return subclassed == SubclassedWindows().end() ? nullptr : subclassed->object;
}

ATOM BaseWindow::RegisterWindowClass(WNDCLASSEXW windowClass) {
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  const ATOM atom = Check(acquire::RegisterClassExW(&windowClass), "RegisterClassExW");
  OwnClasses().push_back(atom);
  return atom;
}

void BaseWindow::operator delete(BaseWindow* window, std::destroying_delete_t) {
  // The whole object, wherever its BaseWindow part lies in it.
  void* storage = dynamic_cast<void*>(window);
  window->Detach();
  window->~BaseWindow();
  ::operator delete(storage);
}

void BaseWindow::CreateHandle(const CreateArgs& args) {
  assert(!Handle() && "the window exists already");
  assert((args.windowClass != 0) != (args.systemClass != nullptr) && "a window has one class");
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (args.windowClass) {
    // WM_NCCREATE stores the handle before CreateWindowExW returns.
    Check(acquire::CreateWindowExW(args.exStyle, MAKEINTATOM(args.windowClass), args.title.c_str(), args.style, args.x,
                                   args.y, args.width, args.height, args.parent, nullptr, instance, this),
          "CreateWindowExW");
    return;
  }
  handle.Reset(Check(acquire::CreateWindowExW(args.exStyle, args.systemClass, args.title.c_str(), args.style, args.x,
                                              args.y, args.width, args.height, args.parent, nullptr, instance, nullptr),
                     "CreateWindowExW"));
  SubclassedWindows().reserve(SubclassedWindows().size() + 1);
  systemProcedure = Check(acquire::SubclassWindow(Handle(), SubclassProcedure), "SetWindowLongPtrW");
  SubclassedWindows().push_back({Handle(), this, systemProcedure});
}

LRESULT BaseWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultHandling(message, wParam, lParam);
}

LRESULT BaseWindow::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
  return systemProcedure ? CallWindowProcW(systemProcedure, Handle(), message, wParam, lParam)
                         : DefWindowProcW(Handle(), message, wParam, lParam);
}

void BaseWindow::Detach() noexcept {
  if (!Handle()) return;
  // The window's WM_DESTROY will not reach this object.
  DisconnectAccessibleObjects(Handle());
  if (systemProcedure) {
    if (GetWindowLongPtrW(Handle(), GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(SubclassProcedure)) {
      SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProcedure));
      ForgetSubclassed(Handle());
    } else if (const auto subclassed = FindSubclassed(Handle()); subclassed != SubclassedWindows().end()) {
      // Another subclass lies on top of ours: putting the system's procedure
      // back would cut it off. Ours stays, passing every message on.
      subclassed->object = nullptr;
    }
    systemProcedure = nullptr;
  } else {
    SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  }
}

LRESULT BaseWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const HWND window = Handle();
  if (message == WM_NCDESTROY) {
    // Destroyed from outside (with its parent or owner, say): the object
    // stays, without a window.
    const WNDPROC next = systemProcedure;
    Detach();
    ForgetSubclassed(window);
    handle.Release();
    return next ? CallWindowProcW(next, window, message, wParam, lParam)
                : DefWindowProcW(window, message, wParam, lParam);
  }
  // What screen readers hold of the window lets go of it, as Windows asks
  // at WM_DESTROY.
  if (message == WM_DESTROY) DisconnectAccessibleObjects(window);
  LRESULT result = 0;
  try {
    result = HandleMessage(message, wParam, lParam);
  } catch (...) {
    DeliverCurrentFailure();
  }
  return result;
}

LRESULT CALLBACK BaseWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<BaseWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->handle.Reset(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->Dispatch(message, wParam, lParam);
}

LRESULT CALLBACK BaseWindow::SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto subclassed = FindSubclassed(window);
  if (subclassed == SubclassedWindows().end()) return DefWindowProcW(window, message, wParam, lParam);
  if (subclassed->object) return subclassed->object->Dispatch(message, wParam, lParam);
  // Let go of, and left in the chain under another subclass.
  const WNDPROC next = subclassed->next;
  if (message == WM_NCDESTROY) ForgetSubclassed(window);
  return CallWindowProcW(next, window, message, wParam, lParam);
}

}  // namespace gui
