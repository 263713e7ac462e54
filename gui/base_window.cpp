#include "base_window.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "errors.h"

namespace gui {

namespace {

// The classes registered with the shared procedure; a window of another
// class carries no object of ours in its user data.
std::vector<ATOM>& OwnClasses() {
  static std::vector<ATOM> classes;
  return classes;
}

}  // namespace

BaseWindow::~BaseWindow() { Detach(); }

BaseWindow* BaseWindow::FromHandle(HWND window) {
  if (!window) return nullptr;
  const auto atom = static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM));
  const std::vector<ATOM>& classes = OwnClasses();
  if (std::find(classes.begin(), classes.end(), atom) == classes.end()) return nullptr;
  return reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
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
  // WM_NCCREATE stores the handle before CreateWindowExW returns.
  Check(
      acquire::CreateWindowExW(args.exStyle, MAKEINTATOM(args.windowClass), args.title.c_str(), args.style, args.x,
                               args.y, args.width, args.height, args.parent, nullptr, GetModuleHandleW(nullptr), this),
      "CreateWindowExW");
}

LRESULT BaseWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

void BaseWindow::Detach() noexcept {
  if (Handle()) SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK BaseWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<BaseWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->handle.Reset(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<BaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Destroyed from outside (with an owner window, say).
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle.Release();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  try {
    result = self->HandleMessage(message, wParam, lParam);
  } catch (...) {
    DeliverCurrentFailure();
  }
  return result;
}

}  // namespace gui
