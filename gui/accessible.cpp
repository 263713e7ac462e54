#include "accessible.h"

#include <new>
#include <string>
#include <utility>

#include "assistive_libraries.h"
#include "base_window.h"
#include "handles.h"
#include "text.h"

namespace gui {

namespace {

// Every method the system calls on an object of ours runs its body here: no
// C++ exception crosses the system's frames. Out of memory is the
// documented E_OUTOFMEMORY; anything else the layer's code throws is
// E_FAIL. Owners release what the body had taken on the way out.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CopyString(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = assistive::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

VARIANT ChildId(LONG id) {
  VARIANT result;
  assistive::VariantInit(&result);
  result.vt = VT_I4;
  result.lVal = id;
  return result;
}

// The client-area object of `window` (a control's, or the system's for a
// window without one of ours).
HRESULT WindowObject(HWND window, REFIID id, void** out) {
  return assistive::AccessibleObjectFromWindow(window, OBJID_CLIENT, id, out);
}

// The system's interfaces have no virtual destructor: their objects go by
// Release, which deletes through the most derived class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// -----------------------------------------------------------------------
// The one reference count of the objects the system holds. A derived class
// says which interfaces it answers for (Find); IUnknown is the first.

template <class First, class... Others>
class ComObject : public First, public Others... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = id == IID_IUnknown ? static_cast<First*>(this) : Find(id);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  virtual ~ComObject() = default;
  // The interface `id` of this object, or null.
  virtual void* Find(REFIID id) = 0;

 private:
  LONG references = 1;
};

// -----------------------------------------------------------------------
// The system's object for a window, with some of its answers replaced. Every
// answer not replaced is the system's.

class StandardWrapper : public ComObject<IAccessible, IOleWindow> {
 public:
  // Takes the reference to `standard`.
  StandardWrapper(HWND window, IAccessible* standard) : owner(window), system(standard) {}

  // IOleWindow: how a client finds the window of an object.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = owner;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch: the system's.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return System().GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return System().GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return System().GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override {
    return System().Invoke(member, id, locale, flags, parameters, result, exception, badArgument);
  }

  // IAccessible: the system's unless a derived class answers.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return System().get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return System().get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return System().get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return System().get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return System().get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return System().get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return System().get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return System().get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return System().get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return System().get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return System().get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return System().get_accFocus(child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override { return System().get_accSelection(children); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return System().get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return System().accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return System().accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return System().accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return System().accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return System().accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return System().put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return System().put_accValue(child, value);
  }

 protected:
  HWND Window() const noexcept { return owner; }
  IAccessible& System() const noexcept { return *system.Get(); }

  void* Find(REFIID id) override {
    if (id == IID_IDispatch || id == IID_IAccessible) return static_cast<IAccessible*>(this);
    if (id == IID_IOleWindow) return static_cast<IOleWindow*>(this);
    return nullptr;
  }

 private:
  HWND owner;  // not owned
  ComRef<IAccessible> system;
};

// Hands `object` (whose reference the caller keeps) to the client that sent
// WM_GETOBJECT.
LRESULT Answer(IAccessible* object, WPARAM wParam) {
  return assistive::LresultFromObject(IID_IAccessible, wParam, object);
}

template <class Wrapper, class... Arguments>
LRESULT AnswerWith(HWND window, WPARAM wParam, Arguments&&... arguments) {
  ComRef<IAccessible> system;
  if (FAILED(assistive::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                                  reinterpret_cast<void**>(system.Put())))) {
    return 0;
  }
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
    return AnswerWith<Wrapper>(window, wParam, std::forward<Arguments>(arguments)...);
  } catch (...) {
    return 0;
  }
}

// -----------------------------------------------------------------------
// A field named by its label.

class LabelledField final : public StandardWrapper {
 public:
  LabelledField(HWND window, IAccessible* standard, std::wstring label)
      : StandardWrapper(window, standard), name(std::move(label)) {}

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    if (!IsSelf(child)) return StandardWrapper::get_accName(child, out);
    return Guarded([&] { return CopyString(name, out); });
  }

 private:
  std::wstring name;
};

// -----------------------------------------------------------------------
// A radio button drawn by the layer's own grouping (not an automatic one):
// its role and checked state said outright, as not every system's object
// reads them from such a button.

class RadioButtonObject final : public StandardWrapper {
 public:
  using StandardWrapper::StandardWrapper;

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child)) return StandardWrapper::get_accRole(child, role);
    if (!role) return E_POINTER;
    *role = ChildId(ROLE_SYSTEM_RADIOBUTTON);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = StandardWrapper::get_accState(child, state);
    if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
      const bool checked = SendMessageW(Window(), BM_GETCHECK, 0, 0) == BST_CHECKED;
      state->lVal = checked ? state->lVal | STATE_SYSTEM_CHECKED : state->lVal & ~STATE_SYSTEM_CHECKED;
    }
    return result;
  }
};

// -----------------------------------------------------------------------
// A live text: static text whose name is what it shows.

class LiveTextObject final : public StandardWrapper {
 public:
  using StandardWrapper::StandardWrapper;

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    if (!IsSelf(child)) return StandardWrapper::get_accName(child, out);
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      const LiveText* text = LiveTextOf(Window());
      if (!text) return E_FAIL;
      return CopyString(text->ShownText(), out);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child)) return StandardWrapper::get_accRole(child, role);
    if (!role) return E_POINTER;
    *role = ChildId(ROLE_SYSTEM_STATICTEXT);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = StandardWrapper::get_accState(child, state);
    if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
      state->lVal = (state->lVal & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_READONLY;
    }
    return result;
  }
};

// -----------------------------------------------------------------------
// A form: its controls in reading order as its children. A windowed control
// is its window's object; a painted one is a child element of the form's
// object (child id = its place + 1), which answers for itself below.

// What a painted control tells: its role and name, read-only, at its place.
class PaintedElement {
 public:
  PaintedElement(HWND form, const AccessibleElement& shown) : container(form), element(shown) {}

  HRESULT Name(BSTR* out) const { return CopyString(Widen(element.AccessibleName()), out); }
  HRESULT Role(VARIANT* out) const { return Set(out, element.AccessibleRole()); }
  HRESULT State(VARIANT* out) const { return Set(out, STATE_SYSTEM_READONLY); }
  HRESULT Location(LONG* left, LONG* top, LONG* width, LONG* height) const {
    if (!left || !top || !width || !height) return E_POINTER;
    const RECT bounds = element.AccessibleBounds();
    POINT corner{bounds.left, bounds.top};
    if (!ClientToScreen(container, &corner)) return E_FAIL;
    *left = corner.x;
    *top = corner.y;
    *width = bounds.right - bounds.left;
    *height = bounds.bottom - bounds.top;
    return S_OK;
  }
  // A property it does not have: no text, as the system's static text.
  static HRESULT Nothing(BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;
  }

 private:
  static HRESULT Set(VARIANT* out, LONG value) {
    if (!out) return E_POINTER;
    *out = ChildId(value);
    return S_OK;
  }

  HWND container;  // not owned
  const AccessibleElement& element;
};

class FormObject final : public StandardWrapper {
 public:
  using StandardWrapper::StandardWrapper;

  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    return Guarded([&] {
      *count = static_cast<LONG>(Children().size());
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    return Guarded([&] {
      const AccessibleElement* element = ChildAt(child);
      if (!element) return E_INVALIDARG;
      const HWND window = element->AccessibleWindow();
      if (!window) return S_FALSE;  // an element of this object
      return WindowObject(window, IID_IDispatch, reinterpret_cast<void**>(object));
    });
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accName(id, out); },
        [&](const PaintedElement& painted) { return painted.Name(out); });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accRole(id, role); },
        [&](const PaintedElement& painted) { return painted.Role(role); });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accState(id, state); },
        [&](const PaintedElement& painted) { return painted.State(state); });
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.accLocation(left, top, width, height, id); },
        [&](const PaintedElement& painted) { return painted.Location(left, top, width, height); });
  }

  // What a painted control does not have.
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accValue(id, value); },
        [&](const PaintedElement&) { return PaintedElement::Nothing(value); });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accDescription(id, description); },
        [&](const PaintedElement&) { return PaintedElement::Nothing(description); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accHelp(id, help); },
        [&](const PaintedElement&) { return PaintedElement::Nothing(help); });
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accKeyboardShortcut(id, shortcut); },
        [&](const PaintedElement&) { return PaintedElement::Nothing(shortcut); });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accDefaultAction(id, action); },
        [&](const PaintedElement&) { return PaintedElement::Nothing(action); });
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.accDoDefaultAction(id); },
        [&](const PaintedElement&) { return DISP_E_MEMBERNOTFOUND; });
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.accSelect(flags, id); },
        [&](const PaintedElement&) { return S_FALSE; });
  }

  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    if (!child) return E_POINTER;
    assistive::VariantInit(child);
    return Guarded([&] {
      POINT point{left, top};
      RECT client{};
      if (!ScreenToClient(Window(), &point) || !GetClientRect(Window(), &client) || !PtInRect(&client, point)) {
        return S_FALSE;
      }
      // The windows lie over what the form paints.
      const HWND window = ChildWindowFromPointEx(Window(), point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
      if (window && window != Window()) {
        child->vt = VT_DISPATCH;
        return WindowObject(window, IID_IDispatch, reinterpret_cast<void**>(&child->pdispVal));
      }
      // Of the painted controls, the one painted last lies on top.
      const AccessibleElement* hit = nullptr;
      for (const AccessibleElement* element : Elements()) {
        const RECT bounds = element->AccessibleBounds();
        if (!element->AccessibleWindow() && PtInRect(&bounds, point)) hit = element;
      }
      const std::vector<const AccessibleElement*> children = Children();
      const auto found = std::find(children.begin(), children.end(), hit);
      *child = ChildId(found == children.end() ? CHILDID_SELF : static_cast<LONG>(found - children.begin()) + 1);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    assistive::VariantInit(end);
    return Guarded([&] {
      const std::vector<const AccessibleElement*> children = Children();
      LONG target = 0;
      if (IsSelf(start)) {
        if (direction == NAVDIR_FIRSTCHILD) {
          target = 1;
        } else if (direction == NAVDIR_LASTCHILD) {
          target = static_cast<LONG>(children.size());
        } else {
          return StandardWrapper::accNavigate(direction, start, end);
        }
      } else {
        if (!ChildAt(start)) return E_INVALIDARG;
        if (direction == NAVDIR_NEXT) {
          target = start.lVal + 1;
        } else if (direction == NAVDIR_PREVIOUS) {
          target = start.lVal - 1;
        } else {
          return S_FALSE;
        }
      }
      if (target < 1 || target > static_cast<LONG>(children.size())) return S_FALSE;
      const HWND window = children[static_cast<std::size_t>(target - 1)]->AccessibleWindow();
      if (!window) {
        *end = ChildId(target);
        return S_OK;
      }
      end->vt = VT_DISPATCH;
      return WindowObject(window, IID_IDispatch, reinterpret_cast<void**>(&end->pdispVal));
    });
  }

 private:
  // The form's controls in layout order; none once the form has gone.
  std::vector<const AccessibleElement*> Elements() const {
    const auto* form = dynamic_cast<const AccessibleContainer*>(BaseWindow::FromHandle(Window()));
    return form ? form->AccessibleElements() : std::vector<const AccessibleElement*>{};
  }
  std::vector<const AccessibleElement*> Children() const { return ReadingOrder(Elements()); }

  // The control of child id `child`; null for the form itself or an id it
  // does not have.
  const AccessibleElement* ChildAt(const VARIANT& child) const {
    if (child.vt != VT_I4 || child.lVal == CHILDID_SELF) return nullptr;
    const std::vector<const AccessibleElement*> children = Children();
    if (child.lVal < 1 || child.lVal > static_cast<LONG>(children.size())) return nullptr;
    return children[static_cast<std::size_t>(child.lVal - 1)];
  }

  // Answers for the form itself (the system's), for a windowed child (its
  // window's object) or for a painted one.
  template <class ForObject, class ForPainted>
  HRESULT ForChild(const VARIANT& child, ForObject&& forObject, ForPainted&& forPainted) {
    return Guarded([&] {
      if (IsSelf(child)) return forObject(System(), child);
      const AccessibleElement* element = ChildAt(child);
      if (!element) return E_INVALIDARG;
      const HWND window = element->AccessibleWindow();
      if (!window) return forPainted(PaintedElement(Window(), *element));
      ComRef<IAccessible> object;
      const HRESULT found = WindowObject(window, IID_IAccessible, reinterpret_cast<void**>(object.Put()));
      if (FAILED(found)) return found;
      return forObject(*object.Get(), ChildId(CHILDID_SELF));
    });
  }
};

// -----------------------------------------------------------------------
// UI Automation: the functions of uiautomationcore.dll, looked up at run
// time (no import library here, and UiaRaiseNotificationEvent is missing
// before Windows 10 version 1709).

struct UiaFunctions {
  LRESULT(WINAPI* ReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
  HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
  HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, int) = nullptr;
  HRESULT(WINAPI* RaiseNotificationEvent)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
};

template <class Function>
void LookUp(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded at the first need; a load that failed is tried again at the next.
const UiaFunctions& Uia() {
  static UiaFunctions functions;
  static bool loaded = false;
  if (loaded) return functions;
  // By its full path in the system folder: never a file of that name lying
  // elsewhere.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return functions;
  const std::wstring path = std::wstring(folder, length) + L"\\uiautomationcore.dll";
  const HMODULE module = acquire::LoadLibraryW(path.c_str());
  if (!module) return functions;
  LookUp(module, "UiaReturnRawElementProvider", functions.ReturnRawElementProvider);
  LookUp(module, "UiaHostProviderFromHwnd", functions.HostProviderFromHwnd);
  LookUp(module, "UiaRaiseAutomationEvent", functions.RaiseAutomationEvent);
  LookUp(module, "UiaRaiseNotificationEvent", functions.RaiseNotificationEvent);
  loaded = true;
  return functions;
}

class LiveTextProvider final : public ComObject<IRawElementProviderSimple> {
 public:
  explicit LiveTextProvider(HWND window) : owner(window) {}

  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
    if (!pattern) return E_POINTER;
    *pattern = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override {
    if (!value) return E_POINTER;
    assistive::VariantInit(value);
    return Guarded([&] { return PropertyValue(property, *value); });
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
    if (!host) return E_POINTER;
    *host = nullptr;
    if (!IsWindow(owner)) return kElementNotAvailable;
    if (!Uia().HostProviderFromHwnd) return E_NOTIMPL;
    return Uia().HostProviderFromHwnd(owner, host);
  }

 protected:
  void* Find(REFIID id) override {
    return id == IID_IRawElementProviderSimple ? static_cast<IRawElementProviderSimple*>(this) : nullptr;
  }

 private:
  // UIA_E_ELEMENTNOTAVAILABLE: the element's window has gone.
  static constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

  HRESULT PropertyValue(PROPERTYID property, VARIANT& value) const {
    const LiveText* text = LiveTextOf(owner);
    if (!text) return kElementNotAvailable;
    switch (property) {
      case kUiaNamePropertyId: {
        BSTR name = nullptr;
        const HRESULT copied = CopyString(text->ShownText(), &name);
        if (SUCCEEDED(copied)) {
          value.vt = VT_BSTR;
          value.bstrVal = name;
        }
        return copied;
      }
      case kUiaControlTypePropertyId:
        value = ChildId(kUiaTextControlTypeId);
        return S_OK;
      case kUiaLiveSettingPropertyId:
        value = ChildId(kLiveSettingPolite);
        return S_OK;
      default:
        return S_OK;  // VT_EMPTY: the host window's answer holds
    }
  }

  HWND owner;  // not owned
};

#pragma GCC diagnostic pop

// -----------------------------------------------------------------------

class SystemCalls final : public AccessibilityCalls {
 public:
  void WinEvent(DWORD event, HWND window, LONG object, LONG child) override {
    NotifyWinEvent(event, window, object, child);
  }
  bool HasLiveRegions() override { return IsWindows8OrGreater(); }
  void UiaEvent(IRawElementProviderSimple* provider, int event) override {
    if (Uia().RaiseAutomationEvent) Uia().RaiseAutomationEvent(provider, event);
  }
  bool HasNotifications() override { return Uia().RaiseNotificationEvent != nullptr; }
  void UiaNotification(IRawElementProviderSimple* provider, int kind, int processing, const std::wstring& text,
                       const std::wstring& activityId) override {
    BSTR shown = nullptr;
    BSTR activity = nullptr;
    if (SUCCEEDED(CopyString(text, &shown)) && SUCCEEDED(CopyString(activityId, &activity)) &&
        Uia().RaiseNotificationEvent) {
      Uia().RaiseNotificationEvent(provider, kind, processing, shown, activity);
    }
    assistive::SysFreeString(shown);
    assistive::SysFreeString(activity);
  }
};

AccessibilityCalls*& CallsInForce() {
  static AccessibilityCalls* calls = nullptr;
  return calls;
}

}  // namespace

AccessibilityCalls& CurrentAccessibilityCalls() {
  static SystemCalls system;
  AccessibilityCalls* calls = CallsInForce();
  return calls ? *calls : system;
}

void SetAccessibilityCalls(AccessibilityCalls* calls) { CallsInForce() = calls; }

LRESULT AnswerFormObject(HWND form, WPARAM wParam) { return AnswerWrapped<FormObject>(form, wParam); }

LRESULT AnswerLabelledObject(HWND field, WPARAM wParam, const std::wstring& name) {
  return AnswerWrapped<LabelledField>(field, wParam, name);
}

LRESULT AnswerRadioButtonObject(HWND button, WPARAM wParam) { return AnswerWrapped<RadioButtonObject>(button, wParam); }

LiveText* LiveTextOf(HWND window) { return dynamic_cast<LiveText*>(BaseWindow::FromHandle(window)); }

LRESULT AnswerLiveTextObject(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider) {
  if (AsksFor(lParam, OBJID_CLIENT)) return AnswerWrapped<LiveTextObject>(window, wParam);
  if (AsksFor(lParam, kUiaRootObjectId) && provider && Uia().ReturnRawElementProvider && assistive::Load()) {
    return Uia().ReturnRawElementProvider(window, wParam, lParam, provider);
  }
  return 0;
}

IRawElementProviderSimple* NewLiveTextProvider(HWND window) {
  return acquire::New<LiveTextProvider>("new:LiveTextProvider", window);
}

void DisconnectLiveText(HWND window) {
  if (Uia().ReturnRawElementProvider) Uia().ReturnRawElementProvider(window, 0, 0, nullptr);
}

void AnnounceLiveText(HWND window, IRawElementProviderSimple* provider, const std::wstring& text,
                      const std::wstring& activityId) {
  AccessibilityCalls& calls = CurrentAccessibilityCalls();
  calls.WinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
  if (calls.HasLiveRegions()) {
    calls.WinEvent(kEventObjectLiveRegionChanged, window, OBJID_CLIENT, CHILDID_SELF);
    calls.UiaEvent(provider, kUiaLiveRegionChangedEventId);
  }
  if (calls.HasNotifications()) {
    calls.UiaNotification(provider, kNotificationKindActionCompleted, kNotificationProcessingMostRecent, text,
                          activityId);
  }
}

}  // namespace gui
