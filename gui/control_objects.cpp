// The Active Accessibility objects of single controls, where the system's
// own object says too little: a field named by its label, a radio button
// of the layer's grouping, a live text. And what lets go of them all as a
// window goes.
#include "accessible.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "com_object.h"
#include "handles.h"
#include "standard_wrapper.h"

namespace gui {

namespace {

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

// The one request of WM_GETOBJECT a live text answers with its own object
// rather than through UI Automation (see AnswerLiveTextObject).
bool ClientObjectOfOurOwn(LPARAM lParam) { return AsksFor(lParam, OBJID_CLIENT); }

}  // namespace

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

LRESULT AnswerLiveTextObject(HWND window, WPARAM wParam, LPARAM lParam, LiveText& text) {
  // Microsoft's UiaReturnRawElementProvider asks for WM_GETOBJECT's
  // arguments unfiltered: UI Automation serves Active Accessibility's
  // clients from the provider too (the requests for the providers that
  // raised the events they heard included). One id is kept back, as the
  // WM_GETOBJECT page lets a window that implements IAccessible answer
  // OBJID_CLIENT itself with LresultFromObject: Wine 8 (Debian 12's 8.0) and
  // Wine 10 answer OBJID_CLIENT given to UiaReturnRawElementProvider with 0,
  // and the client then gets the system's own object of the window (role
  // client, no name). Measured with every id given through: 12 of the 18
  // tests of tests/e2e/accessibility_test.cpp failed so under each. Our
  // object says what the element says (the text shown, static text), so a
  // client of Active Accessibility loses nothing by it on Windows either.
  if (ClientObjectOfOurOwn(lParam)) return AnswerWrapped<LiveTextObject>(window, wParam, text);
  return AnswerWithElement(window, wParam, lParam, text.AutomationElement());
}

void DisconnectAccessibleObjects(HWND window) noexcept {
  ClearAnnotation(window);
  DisconnectObjectsOf(window);
}

}  // namespace gui
