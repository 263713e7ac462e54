// The system's object for a window with some of its answers replaced: the
// base of the layer's Active Accessibility objects, and how one is handed to
// the client that asked for it (WM_GETOBJECT). Only the layer's
// accessibility sources include it.
#pragma once

#include "win32.h"

#include <utility>

#include "com_object.h"
#include "handles.h"

namespace gui {

// Whether `child` is the object itself, not one of its children.
inline bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's object for a window, with some of its answers replaced: a
// derived class overrides the answer (Name, Role, ...), and every answer
// not replaced is the system's. The methods the client calls are this
// class's alone, each in the frame of every method (Frame).
class StandardWrapper : public ComObject<IAccessible, IOleWindow>, public Connected {
 public:
  // Takes the reference to `standard`.
  StandardWrapper(HWND window, IAccessible* standard) : Connected(window), system(standard) {}

  // IOleWindow: how a client finds the window of an object.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) final {
    return Call(
        [&] {
          *window = Window();
          return S_OK;
        },
        window);
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) final {
    return Call([] { return E_NOTIMPL; });
  }

  // IDispatch: by IAccessible's type information, onto the methods below.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) final;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) final;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID, DISPID* ids) final;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                   EXCEPINFO* exception, UINT* badArgument) final;

  // IAccessible.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) final {
    return Call([&] { return Parent(parent); }, parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) final {
    return Call([&] { return ChildCount(count); }, count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) final {
    return Call([&] { return Child(child, object); }, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) final {
    return Call([&] { return Name(child, name); }, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) final {
    return Call([&] { return Value(child, value); }, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) final {
    return Call([&] { return Description(child, description); }, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) final {
    return Call([&] { return Role(child, role); }, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) final {
    return Call([&] { return State(child, state); }, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) final {
    return Call([&] { return Help(child, help); }, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) final {
    return Call([&] { return System().get_accHelpTopic(file, child, topic); }, file, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) final {
    return Call([&] { return KeyboardShortcut(child, shortcut); }, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) final {
    return Call([&] { return System().get_accFocus(child); }, child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) final {
    return Call([&] { return System().get_accSelection(children); }, children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) final {
    return Call([&] { return DefaultAction(child, action); }, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) final {
    return Call([&] { return Select(flags, child); });
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) final {
    return Call([&] { return Location(left, top, width, height, child); }, left, top, width, height);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) final {
    return Call([&] { return Navigate(direction, start, end); }, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) final {
    return Call([&] { return HitTest(left, top, child); }, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) final {
    return Call([&] { return DoDefaultAction(child); });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) final {
    return Call([&] { return System().put_accName(child, name); });
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) final {
    return Call([&] { return System().put_accValue(child, value); });
  }

 protected:
  // The answers, each called with its out-parameters present and empty.
  virtual HRESULT Parent(IDispatch** parent) { return System().get_accParent(parent); }
  virtual HRESULT ChildCount(LONG* count) { return System().get_accChildCount(count); }
  virtual HRESULT Child(VARIANT child, IDispatch** object) { return System().get_accChild(child, object); }
  virtual HRESULT Name(VARIANT child, BSTR* name) { return System().get_accName(child, name); }
  virtual HRESULT Value(VARIANT child, BSTR* value) { return System().get_accValue(child, value); }
  virtual HRESULT Description(VARIANT child, BSTR* description) {
    return System().get_accDescription(child, description);
  }
  virtual HRESULT Role(VARIANT child, VARIANT* role) { return System().get_accRole(child, role); }
  virtual HRESULT State(VARIANT child, VARIANT* state) { return System().get_accState(child, state); }
  virtual HRESULT Help(VARIANT child, BSTR* help) { return System().get_accHelp(child, help); }
  virtual HRESULT KeyboardShortcut(VARIANT child, BSTR* shortcut) {
    return System().get_accKeyboardShortcut(child, shortcut);
  }
  virtual HRESULT DefaultAction(VARIANT child, BSTR* action) { return System().get_accDefaultAction(child, action); }
  virtual HRESULT Select(LONG flags, VARIANT child) { return System().accSelect(flags, child); }
  virtual HRESULT Location(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
    return System().accLocation(left, top, width, height, child);
  }
  virtual HRESULT Navigate(LONG direction, VARIANT start, VARIANT* end) {
    return System().accNavigate(direction, start, end);
  }
  virtual HRESULT HitTest(LONG left, LONG top, VARIANT* child) { return System().accHitTest(left, top, child); }
  virtual HRESULT DoDefaultAction(VARIANT child) { return System().accDoDefaultAction(child); }

  IAccessible& System() const noexcept { return *system.Get(); }

  void LetGo(HWND) noexcept override { system.Reset(); }

  void* Find(REFIID id) override {
    if (id == IID_IDispatch || id == IID_IAccessible) return static_cast<IAccessible*>(this);
    if (id == IID_IOleWindow) return static_cast<IOleWindow*>(this);
    return nullptr;
  }

 private:
  template <class Body, class... Out>
  HRESULT Call(Body&& body, Out*... out) noexcept {
    return Frame(*this, RPC_E_DISCONNECTED, std::forward<Body>(body), out...);
  }

  ComRef<IAccessible> system;
};

// Hands `object` (whose reference the caller keeps) to the client that sent
// WM_GETOBJECT.
LRESULT Answer(IAccessible* object, WPARAM wParam);

// The system's object for `window`; null when it cannot be made.
ComRef<IAccessible> StandardObject(HWND window);

// `system` wrapped in a Wrapper made with `arguments`, handed to the client
// that sent WM_GETOBJECT; 0 when `system` is null.
template <class Wrapper, class... Arguments>
LRESULT AnswerWith(HWND window, WPARAM wParam, ComRef<IAccessible> system, Arguments&&... arguments) {
  if (!system) return 0;
  // The wrapper takes the system's reference only once it exists.
  ComRef<IAccessible> wrapper(
      acquire::New<Wrapper>("new:AccessibleObject", window, system.Get(), std::forward<Arguments>(arguments)...));
  system.Release();
  return Answer(wrapper.Get(), wParam);
}

// The system's object for `window` wrapped in a Wrapper; 0 when it cannot
// be made, and the system answers instead.
//
// A failure here (no memory for the wrapper) answers nothing: the system's
// own object answers the screen reader, and the user is shown no report
// while a screen reader waits for its answer.
template <class Wrapper, class... Arguments>
LRESULT AnswerWrapped(HWND window, WPARAM wParam, Arguments&&... arguments) noexcept {
  try {
    return AnswerWith<Wrapper>(window, wParam, StandardObject(window), std::forward<Arguments>(arguments)...);
  } catch (...) {
    return 0;
  }
}

}  // namespace gui
