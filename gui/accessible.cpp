#include "accessible.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "assistive_libraries.h"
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
  *out = assistive::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// What a method leaves in an out-parameter when it fails: nothing (a null
// pointer, VT_EMPTY, 0).
template <class Value>
void Empty(Value* out) noexcept {
  *out = Value{};
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

VARIANT ChildId(LONG id) {
  VARIANT result{};
  result.vt = VT_I4;
  result.lVal = id;
  return result;
}

// The client-area object of `window` (a control's, or the system's for a
// window without one of ours).
HRESULT WindowObject(HWND window, REFIID id, void** out) {
  return assistive::AccessibleObjectFromWindow(window, OBJID_CLIENT, id, out);
}

// -----------------------------------------------------------------------
// The objects handed to clients, each tied to its window until the window
// goes (DisconnectAccessibleObjects): from then on every method answers
// that the object is gone and touches nothing, as Microsoft's "Implementing
// a Microsoft Active Accessibility server" and UI Automation's provider
// guidelines ask of an object whose element no longer exists. A client may
// hold an object long after the window, and the program, are gone.

class Connected {
 public:
  Connected(const Connected&) = delete;
  Connected& operator=(const Connected&) = delete;

  // Null once the window has gone.
  HWND Window() const noexcept { return tie; }
  bool IsConnected() const noexcept { return tie != nullptr; }
  // The object may be gone when this returns (a reference let go of).
  void Disconnect() noexcept {
    if (const HWND gone = std::exchange(tie, nullptr)) LetGo(gone);
  }

 protected:
  explicit Connected(HWND owner);
  virtual ~Connected();
  // Lets go of what the object reached through its window, `gone`.
  virtual void LetGo(HWND /*gone*/) noexcept {}

 private:
  HWND tie;  // the window, not owned
};

std::vector<Connected*>& Connections() {
  static std::vector<Connected*> objects;
  return objects;
}

Connected::Connected(HWND owner) : tie(owner) { Connections().push_back(this); }

Connected::~Connected() {
  std::vector<Connected*>& objects = Connections();
  objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

// The frame of every method a client calls on an object of ours: a null
// out-parameter is E_POINTER; the out-parameters start empty and a failure
// leaves them empty; a disconnected object answers `gone`; the body runs
// guarded.
template <class Body, class... Out>
HRESULT Frame(const Connected& object, HRESULT gone, Body&& body, Out*... out) noexcept {
  if (((out == nullptr) || ...)) return E_POINTER;
  (Empty(out), ...);
  if (!object.IsConnected()) return gone;
  const HRESULT result = Guarded(std::forward<Body>(body));
  if (FAILED(result)) (Empty(out), ...);
  return result;
}

// IAccessible's type information (oleacc's type library), through which
// IDispatch calls reach the same answers as the direct ones; null where the
// library cannot be had. Loaded at each ask: only late-bound clients ask.
ComRef<ITypeInfo> AccessibleTypeInfo() {
  ComRef<ITypeLib> library;
  if (FAILED(assistive::LoadRegTypeLib(LIBID_Accessibility, 1, 1, LOCALE_NEUTRAL, library.Put())) &&
      FAILED(assistive::LoadTypeLibEx(L"oleacc.dll", REGKIND_NONE, library.Put()))) {
    return {};
  }
  ComRef<ITypeInfo> info;
  if (FAILED(library.Get()->GetTypeInfoOfGuid(IID_IAccessible, info.Put()))) return {};
  // IAccessible is a dual interface: calls go through its vtable part.
  HREFTYPE vtable = 0;
  ComRef<ITypeInfo> direct;
  if (SUCCEEDED(info.Get()->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable)) &&
      SUCCEEDED(info.Get()->GetRefTypeInfo(vtable, direct.Put()))) {
    return direct;
  }
  return info;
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
// The system's object for a window, with some of its answers replaced: a
// derived class overrides the answer (Name, Role, ...), and every answer
// not replaced is the system's. The methods the client calls are this
// class's alone, each in the frame above.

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
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) final {
    return Call(
        [&] {
          *count = AccessibleTypeInfo() ? 1 : 0;
          return S_OK;
        },
        count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) final {
    return Call(
        [&] {
          if (index != 0) return DISP_E_BADINDEX;
          ComRef<ITypeInfo> type = AccessibleTypeInfo();
          if (!type) return TYPE_E_ELEMENTNOTFOUND;
          *info = type.Release();
          return S_OK;
        },
        info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID, DISPID* ids) final {
    if (!names || !ids) return E_POINTER;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return Call([&] {
      const ComRef<ITypeInfo> type = AccessibleTypeInfo();
      if (!type) return E_NOTIMPL;
      return assistive::DispGetIDsOfNames(type.Get(), names, count, ids);
    });
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                   EXCEPINFO* exception, UINT* badArgument) final {
    if (result) Empty(result);
    if (id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const HRESULT answer = Call([&] {
      const ComRef<ITypeInfo> type = AccessibleTypeInfo();
      if (!type) return E_NOTIMPL;
      return assistive::DispInvoke(static_cast<IAccessible*>(this), type.Get(), member, flags, parameters, result,
                                   exception, badArgument);
    });
    if (FAILED(answer) && result) Empty(result);
    return answer;
  }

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
LRESULT Answer(IAccessible* object, WPARAM wParam) {
  return assistive::LresultFromObject(IID_IAccessible, wParam, object);
}

// The system's object for `window`; null when it cannot be made.
ComRef<IAccessible> StandardObject(HWND window) {
  ComRef<IAccessible> system;
  if (FAILED(CurrentAccessibilityCalls().StandardObject(window, system.Put()))) {
    return {};
  }
  return system;
}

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

// -----------------------------------------------------------------------
// A field named by its label, where the system's object cannot be
// annotated with the name.

class LabelledField final : public StandardWrapper {
 public:
  LabelledField(HWND window, IAccessible* standard, std::wstring label)
      : StandardWrapper(window, standard), name(std::move(label)) {}

 protected:
  HRESULT Name(VARIANT child, BSTR* out) override {
    if (!IsSelf(child)) return StandardWrapper::Name(child, out);
    return CopyString(name, out);
  }

 private:
  std::wstring name;
};

// The fields whose name the system's object carries by annotation, and
// those where annotation failed; each asked once.
struct Annotation {
  HWND window;
  bool annotated;
};

std::vector<Annotation>& Annotations() {
  static std::vector<Annotation> fields;
  return fields;
}

// Annotates `window`'s object with `name` at the first ask; whether the
// system's object carries it.
bool Annotated(HWND window, const std::wstring& name) {
  std::vector<Annotation>& fields = Annotations();
  for (const Annotation& field : fields) {
    if (field.window == window) return field.annotated;
  }
  fields.reserve(fields.size() + 1);
  const bool annotated =
      SUCCEEDED(CurrentAccessibilityCalls().SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, name));
  fields.push_back({window, annotated});
  return annotated;
}

// Clears the annotation of `window`, if it has one, as the window goes.
void ClearAnnotation(HWND window) noexcept {
  std::vector<Annotation>& fields = Annotations();
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const Annotation& field) { return field.window == window; });
  if (found == fields.end()) return;
  if (found->annotated) CurrentAccessibilityCalls().ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME);
  fields.erase(found);
}

// -----------------------------------------------------------------------
// A radio button drawn by the layer's own grouping (not an automatic one),
// where the system's object does not give it its role: its role and
// checked state said outright.

class RadioButtonObject final : public StandardWrapper {
 public:
  using StandardWrapper::StandardWrapper;

 protected:
  HRESULT Role(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child)) return StandardWrapper::Role(child, role);
    *role = ChildId(ROLE_SYSTEM_RADIOBUTTON);
    return S_OK;
  }
  HRESULT State(VARIANT child, VARIANT* state) override {
    const HRESULT result = StandardWrapper::State(child, state);
    if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
      const bool checked = SendMessageW(Window(), BM_GETCHECK, 0, 0) == BST_CHECKED;
      state->lVal = checked ? state->lVal | STATE_SYSTEM_CHECKED : state->lVal & ~STATE_SYSTEM_CHECKED;
    }
    return result;
  }
};

// Whether the system's object gives a radio button its role (Windows'
// does, from the button's style; so does its checked state).
bool GivesRadioButtonRole(IAccessible& system) {
  VARIANT self = ChildId(CHILDID_SELF);
  VARIANT role{};
  if (FAILED(system.get_accRole(self, &role))) return false;
  return role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_RADIOBUTTON;
}

// -----------------------------------------------------------------------
// A live text: static text whose name is what it shows.

class LiveTextObject final : public StandardWrapper {
 public:
  LiveTextObject(HWND window, IAccessible* standard, const LiveText& shown)
      : StandardWrapper(window, standard), text(&shown) {}

 protected:
  HRESULT Name(VARIANT child, BSTR* out) override {
    if (!IsSelf(child)) return StandardWrapper::Name(child, out);
    return CopyString(text->ShownText(), out);
  }
  HRESULT Role(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child)) return StandardWrapper::Role(child, role);
    *role = ChildId(ROLE_SYSTEM_STATICTEXT);
    return S_OK;
  }
  HRESULT State(VARIANT child, VARIANT* state) override {
    const HRESULT result = StandardWrapper::State(child, state);
    if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) {
      state->lVal = (state->lVal & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_READONLY;
    }
    return result;
  }
  void LetGo(HWND gone) noexcept override {
    text = nullptr;
    StandardWrapper::LetGo(gone);
  }

 private:
  const LiveText* text;  // not owned; null once the window has gone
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
    const RECT bounds = element.AccessibleBounds();
    POINT corner{bounds.left, bounds.top};
    if (!ClientToScreen(container, &corner)) return E_FAIL;
    *left = corner.x;
    *top = corner.y;
    *width = bounds.right - bounds.left;
    *height = bounds.bottom - bounds.top;
    return S_OK;
  }
  // A property or method it does not have (value, description, help,
  // shortcut, default action, selection): the documented answer for one
  // not supported.
  static HRESULT NotSupported() { return DISP_E_MEMBERNOTFOUND; }

 private:
  static HRESULT Set(VARIANT* out, LONG value) {
    *out = ChildId(value);
    return S_OK;
  }

  HWND container;  // not owned
  const AccessibleElement& element;
};

class FormObject final : public StandardWrapper {
 public:
  FormObject(HWND window, IAccessible* standard, const AccessibleContainer& controls)
      : StandardWrapper(window, standard), container(&controls) {}

 protected:
  HRESULT ChildCount(LONG* count) override {
    *count = static_cast<LONG>(Children().size());
    return S_OK;
  }

  HRESULT Child(VARIANT child, IDispatch** object) override {
    const AccessibleElement* element = ChildAt(child);
    if (!element) return E_INVALIDARG;
    const HWND window = element->AccessibleWindow();
    if (!window) return S_FALSE;  // an element of this object
    return WindowObject(window, IID_IDispatch, reinterpret_cast<void**>(object));
  }

  HRESULT Name(VARIANT child, BSTR* out) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accName(id, out); },
        [&](const PaintedElement& painted) { return painted.Name(out); });
  }
  HRESULT Role(VARIANT child, VARIANT* role) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accRole(id, role); },
        [&](const PaintedElement& painted) { return painted.Role(role); });
  }
  HRESULT State(VARIANT child, VARIANT* state) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accState(id, state); },
        [&](const PaintedElement& painted) { return painted.State(state); });
  }
  HRESULT Location(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.accLocation(left, top, width, height, id); },
        [&](const PaintedElement& painted) { return painted.Location(left, top, width, height); });
  }

  // What a painted control does not have.
  HRESULT Value(VARIANT child, BSTR* value) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accValue(id, value); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }
  HRESULT Description(VARIANT child, BSTR* description) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accDescription(id, description); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }
  HRESULT Help(VARIANT child, BSTR* help) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accHelp(id, help); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }
  HRESULT KeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accKeyboardShortcut(id, shortcut); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }
  HRESULT DefaultAction(VARIANT child, BSTR* action) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.get_accDefaultAction(id, action); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }
  HRESULT DoDefaultAction(VARIANT child) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.accDoDefaultAction(id); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }
  HRESULT Select(LONG flags, VARIANT child) override {
    return ForChild(
        child, [&](IAccessible& object, VARIANT id) { return object.accSelect(flags, id); },
        [&](const PaintedElement&) { return PaintedElement::NotSupported(); });
  }

  HRESULT HitTest(LONG left, LONG top, VARIANT* child) override {
    POINT point{left, top};
    RECT client{};
    if (!ScreenToClient(Window(), &point) || !GetClientRect(Window(), &client) || !PtInRect(&client, point)) {
      return S_FALSE;
    }
    // The windows lie over what the form paints.
    const HWND window = ChildWindowFromPointEx(Window(), point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (window && window != Window()) return DispatchOf(window, child);
    // Of the painted controls, the one painted last lies on top.
    const std::vector<const AccessibleElement*> children = Children();
    const AccessibleElement* hit = nullptr;
    for (const AccessibleElement* element : container->AccessibleElements()) {
      const RECT bounds = element->AccessibleBounds();
      if (!element->AccessibleWindow() && PtInRect(&bounds, point)) hit = element;
    }
    const auto found = std::find(children.begin(), children.end(), hit);
    *child = ChildId(found == children.end() ? CHILDID_SELF : static_cast<LONG>(found - children.begin()) + 1);
    return S_OK;
  }

  HRESULT Navigate(LONG direction, VARIANT start, VARIANT* end) override {
    const std::vector<const AccessibleElement*> children = Children();
    LONG target = 0;
    if (IsSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD) {
        target = 1;
      } else if (direction == NAVDIR_LASTCHILD) {
        target = static_cast<LONG>(children.size());
      } else {
        return StandardWrapper::Navigate(direction, start, end);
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
    return DispatchOf(window, end);
  }

  void LetGo(HWND gone) noexcept override {
    container = nullptr;
    StandardWrapper::LetGo(gone);
  }

 private:
  // The controls a reader goes through, in reading order. A graphic
  // without a name is decoration, and is left out: a nameless "graphic" is
  // noise to the listener (Microsoft's accessibility guidance on decorative
  // images: hide them from assistive technology).
  std::vector<const AccessibleElement*> Children() const {
    std::vector<const AccessibleElement*> read;
    for (const AccessibleElement* element : container->AccessibleElements()) {
      const bool decoration = element->AccessibleRole() == ROLE_SYSTEM_GRAPHIC && element->AccessibleName().empty();
      if (!decoration) read.push_back(element);
    }
    return ReadingOrder(read);
  }

  // The control of child id `child`; null for the form itself or an id it
  // does not have.
  const AccessibleElement* ChildAt(const VARIANT& child) const {
    if (child.vt != VT_I4 || child.lVal == CHILDID_SELF) return nullptr;
    const std::vector<const AccessibleElement*> children = Children();
    if (child.lVal < 1 || child.lVal > static_cast<LONG>(children.size())) return nullptr;
    return children[static_cast<std::size_t>(child.lVal - 1)];
  }

  // `out` as the object of `window`, VT_DISPATCH once it is there.
  static HRESULT DispatchOf(HWND window, VARIANT* out) {
    IDispatch* object = nullptr;
    const HRESULT found = WindowObject(window, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(found)) return found;
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    return found;
  }

  // Answers for the form itself (the system's), for a windowed child (its
  // window's object) or for a painted one.
  template <class ForObject, class ForPainted>
  HRESULT ForChild(const VARIANT& child, ForObject&& forObject, ForPainted&& forPainted) {
    if (IsSelf(child)) return forObject(System(), child);
    const AccessibleElement* element = ChildAt(child);
    if (!element) return E_INVALIDARG;
    const HWND window = element->AccessibleWindow();
    if (!window) return forPainted(PaintedElement(Window(), *element));
    ComRef<IAccessible> object;
    const HRESULT found = WindowObject(window, IID_IAccessible, reinterpret_cast<void**>(object.Put()));
    if (FAILED(found)) return found;
    return forObject(*object.Get(), ChildId(CHILDID_SELF));
  }

  const AccessibleContainer* container;  // not owned; null once the window has gone
};

// -----------------------------------------------------------------------
// UI Automation: the live text's element.

// UIA_E_ELEMENTNOTAVAILABLE: the element's window has gone.
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

class LiveTextProvider final : public ComObject<IRawElementProviderSimple>, public Connected {
 public:
  LiveTextProvider(HWND window, const LiveText& shown) : Connected(window), text(&shown) {}

  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    return Call(
        [&] {
          *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
          return S_OK;
        },
        options);
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
    return Call([] { return S_OK; }, pattern);  // none
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override {
    return Call([&] { return PropertyValue(property, *value); }, value);
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
    return Call([&] { return assistive::UiaHostProviderFromHwnd(Window(), host); }, host);
  }

 protected:
  void* Find(REFIID id) override {
    return id == IID_IRawElementProviderSimple ? static_cast<IRawElementProviderSimple*>(this) : nullptr;
  }

  // As Microsoft's UiaReturnRawElementProvider and UiaDisconnectProvider
  // ask when the window of a provider is destroyed: UI Automation lets go
  // of the window's providers, and of this one.
  void LetGo(HWND gone) noexcept override {
    text = nullptr;
    AccessibilityCalls& calls = CurrentAccessibilityCalls();
    calls.UiaReturnRawElementProvider(gone, 0, 0, nullptr);
    calls.UiaDisconnectProvider(this);
  }

 private:
  template <class Body, class... Out>
  HRESULT Call(Body&& body, Out*... out) noexcept {
    return Frame(*this, kElementNotAvailable, std::forward<Body>(body), out...);
  }

  HRESULT PropertyValue(PROPERTYID property, VARIANT& value) const {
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

  const LiveText* text;  // not owned; null once the window has gone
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
    assistive::UiaRaiseAutomationEvent(provider, event);
  }
  LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                      IRawElementProviderSimple* provider) override {
    return assistive::UiaReturnRawElementProvider(window, wParam, lParam, provider);
  }
  void UiaDisconnectProvider(IRawElementProviderSimple* provider) override {
    assistive::UiaDisconnectProvider(provider);
  }
  HRESULT SetHwndPropStr(HWND window, DWORD object, DWORD child, const GUID& property,
                         const std::wstring& text) override {
    ComRef<IAccPropServices> services;
    const HRESULT made = acquire::CreateAccPropServices(services.Put());
    if (FAILED(made)) return made;
    return services.Get()->SetHwndPropStr(window, object, child, property, text.c_str());
  }
  void ClearHwndProps(HWND window, DWORD object, DWORD child, const GUID& property) override {
    ComRef<IAccPropServices> services;
    if (SUCCEEDED(acquire::CreateAccPropServices(services.Put()))) {
      services.Get()->ClearHwndProps(window, object, child, &property, 1);
    }
  }
  HRESULT StandardObject(HWND window, IAccessible** object) override {
    return assistive::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                                reinterpret_cast<void**>(object));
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

LRESULT AnswerFormObject(HWND form, WPARAM wParam, const AccessibleContainer& controls) {
  return AnswerWrapped<FormObject>(form, wParam, controls);
}

LRESULT AnswerLabelledObject(HWND field, WPARAM wParam, LPARAM lParam, const std::wstring& name) noexcept {
  try {
    // Direct Annotation (Microsoft's "Dynamic Annotation API"): the system's
    // own object, named; it keeps what the system gives an edit, such as
    // the text pattern through which Narrator reads by caret and by word.
    if (Annotated(field, name) || !AsksFor(lParam, OBJID_CLIENT)) return 0;
    return AnswerWith<LabelledField>(field, wParam, StandardObject(field), name);
  } catch (...) {
    return 0;
  }
}

LRESULT AnswerRadioButtonObject(HWND button, WPARAM wParam) noexcept {
  try {
    ComRef<IAccessible> system = StandardObject(button);
    if (!system || GivesRadioButtonRole(*system.Get())) return 0;
    return AnswerWith<RadioButtonObject>(button, wParam, std::move(system));
  } catch (...) {
    return 0;
  }
}

LRESULT AnswerLiveTextObject(HWND window, WPARAM wParam, LPARAM lParam, const LiveText& text,
                             IRawElementProviderSimple* provider) {
  if (AsksFor(lParam, OBJID_CLIENT)) return AnswerWrapped<LiveTextObject>(window, wParam, text);
  if (AsksFor(lParam, kUiaRootObjectId) && provider && assistive::Load()) {
    return CurrentAccessibilityCalls().UiaReturnRawElementProvider(window, wParam, lParam, provider);
  }
  return 0;
}

IRawElementProviderSimple* NewLiveTextProvider(HWND window, const LiveText& text) {
  return acquire::New<LiveTextProvider>("new:LiveTextProvider", window, text);
}

void DisconnectAccessibleObjects(HWND window) noexcept {
  ClearAnnotation(window);
  std::vector<Connected*>& objects = Connections();
  for (;;) {
    const auto found = std::find_if(objects.begin(), objects.end(),
                                    [&](const Connected* object) { return object->Window() == window; });
    if (found == objects.end()) break;
    Connected* object = *found;
    objects.erase(found);
    object->Disconnect();
  }
}

void AnnounceLiveText(HWND window, IRawElementProviderSimple* provider) {
  AccessibilityCalls& calls = CurrentAccessibilityCalls();
  // The name has changed, for every client that holds it.
  calls.WinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
  // The live region has changed (Windows 8 and later), once through each
  // interface, as Microsoft's "Live regions" (UI Automation) asks of an
  // element whose LiveSetting is set: a client reads the window through one
  // of them. Active Accessibility's clients (NVDA and JAWS where a window
  // gives them its IAccessible) hear EVENT_OBJECT_LIVEREGIONCHANGED; UI
  // Automation's (Narrator, and NVDA and JAWS where a window has a provider
  // of its own, as this one has) hear UIA_LiveRegionChangedEventId from the
  // provider. UI Automation makes no event of its own from the WinEvent of
  // a window that has a provider of its own.
  //
  // No UiaRaiseNotificationEvent (Windows 10 version 1709 and later): a
  // notification is for what the user should hear where no element has
  // changed; here one has, and a notification beside its live-region event
  // makes Narrator (and NVDA) say the result twice. Before Windows 8 the
  // system has no live regions, and the name change is all it offers.
  if (calls.HasLiveRegions()) {
    calls.WinEvent(kEventObjectLiveRegionChanged, window, OBJID_CLIENT, CHILDID_SELF);
    calls.UiaEvent(provider, kUiaLiveRegionChangedEventId);
  }
}

// -----------------------------------------------------------------------
// Commands

namespace {

// The running command's nesting, and the live texts it drew on.
struct CommandState {
  int depth = 0;
  std::vector<LiveText*> drawn;
};

CommandState& RunningCommand() {
  static CommandState state;
  return state;
}

}  // namespace

Command::Command() noexcept : failuresAtStart(std::uncaught_exceptions()) { ++RunningCommand().depth; }

Command::~Command() {
  CommandState& state = RunningCommand();
  if (--state.depth > 0) return;
  std::vector<LiveText*> drawn;
  drawn.swap(state.drawn);
  // Leaving by a failure: the report is what the user hears.
  if (std::uncaught_exceptions() > failuresAtStart) return;
  for (LiveText* text : drawn) text->CommandCompleted();
}

bool Command::Running() noexcept { return RunningCommand().depth > 0; }

void Command::Drew(LiveText& text) {
  std::vector<LiveText*>& drawn = RunningCommand().drawn;
  if (std::find(drawn.begin(), drawn.end(), &text) == drawn.end()) drawn.push_back(&text);
}

void Command::Forget(LiveText& text) noexcept {
  std::vector<LiveText*>& drawn = RunningCommand().drawn;
  drawn.erase(std::remove(drawn.begin(), drawn.end(), &text), drawn.end());
}

}  // namespace gui
