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

// The subclassed windows and their objects (the system keeps the same in
// the subclass's data, but its look-up is not among comctl32's named
// exports everywhere).
std::vector<std::pair<HWND, BaseWindow*>>& Subclassed() {
  static std::vector<std::pair<HWND, BaseWindow*>> windows;
  return windows;
}

constexpr UINT_PTR kSubclassId = 1;

}  // namespace

BaseWindow::~BaseWindow() { Detach(); }

BaseWindow* BaseWindow::FromHandle(HWND window) {
  if (!window) return nullptr;
  const auto atom = static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM));
  const std::vector<ATOM>& classes = OwnClasses();
  if (std::find(classes.begin(), classes.end(), atom) != classes.end()) {
    return reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  for (const auto& [subclassed, object] : Subclassed()) {
    if (subclassed == window) return object;
  }
  return nullptr;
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
  Subclassed().reserve(Subclassed().size() + 1);
  Check(acquire::SetWindowSubclass(Handle(), SubclassProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this)),
        "SetWindowSubclass");
  Subclassed().emplace_back(Handle(), this);
  subclassed = true;
}

LRESULT BaseWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultHandling(message, wParam, lParam);
}

LRESULT BaseWindow::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
  return subclassed ? DefSubclassProc(Handle(), message, wParam, lParam)
                    : DefWindowProcW(Handle(), message, wParam, lParam);
}

void BaseWindow::Detach() noexcept {
  if (!Handle()) return;
  // The window's WM_DESTROY will not reach this object.
  DisconnectAccessibleObjects(Handle());
  if (subclassed) {
    RemoveWindowSubclass(Handle(), SubclassProcedure, kSubclassId);
    std::vector<std::pair<HWND, BaseWindow*>>& windows = Subclassed();
    windows.erase(std::remove(windows.begin(), windows.end(), std::make_pair(Handle(), this)), windows.end());
    subclassed = false;
  } else {
    SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  }
}

LRESULT BaseWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  const HWND window = Handle();
  if (message == WM_NCDESTROY) {
    // Destroyed from outside (with its parent or owner, say): the object
    // stays, without a window.
    const bool wasSubclassed = subclassed;
    Detach();
    handle.Release();
    return wasSubclassed ? DefSubclassProc(window, message, wParam, lParam)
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

LRESULT CALLBACK BaseWindow::SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR self) {
  if (!self) return DefSubclassProc(window, message, wParam, lParam);
  return reinterpret_cast<BaseWindow*>(self)->Dispatch(message, wParam, lParam);
}

}  // namespace gui
