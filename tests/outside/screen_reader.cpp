/*
 * Questions a window through two client interfaces. ClientObject, ObjectAtPoint and Children turn
 * Active Accessibility's answers into AccessibleElements, each a shared COM reference with a child
 * id that most of its readers pass along with their question. UiaProperty instead goes through UI
 * Automation's flat functions: it gets a node for the window, reads one property and releases the
 * node. Failures come back as values, such as a text in parentheses, -1, an empty rectangle or an
 * HRESULT written through an optional pointer.
 */
#include "tests/outside/screen_reader.h"

#include <cstdio>

#include "tests/outside/texts.h"

namespace outside {

namespace {

// The interface's id by __uuidof, not IID_IAccessible: liboleacc.a exports
// that name too, as an import thunk, and a link that finds it there before
// libuuid.a (CMake orders a target's libraries as it sees fit) passes the
// thunk's bytes as the id, which every object refuses (E_NOINTERFACE).
const IID& kIAccessible = __uuidof(IAccessible);

void Tell(HRESULT* result, HRESULT value) {
  if (result) *result = value;
}

std::string Failed(const char* call, HRESULT result) {
  return std::string("(") + call + " failed: " + HresultText(result) + ")";
}

// UI Automation's client functions, looked up once.
struct UiaFunctions {
  HRESULT(WINAPI* nodeFromHandle)(HWND, void**) = nullptr;
  HRESULT(WINAPI* getPropertyValue)(void*, int, VARIANT*) = nullptr;
  BOOL(WINAPI* nodeRelease)(void*) = nullptr;
};

// The module is never freed, because the pointers are kept until the process ends. A missing
// module or export leaves its pointer null, which UiaProperty checks before any call.
const UiaFunctions& Uia() {
  static const UiaFunctions functions = [] {
    UiaFunctions found;
    if (HMODULE module = LoadLibraryW(L"uiautomationcore.dll")) {
      found.nodeFromHandle = reinterpret_cast<decltype(found.nodeFromHandle)>(
          reinterpret_cast<void*>(GetProcAddress(module, "UiaNodeFromHandle")));
      found.getPropertyValue = reinterpret_cast<decltype(found.getPropertyValue)>(
          reinterpret_cast<void*>(GetProcAddress(module, "UiaGetPropertyValue")));
      found.nodeRelease = reinterpret_cast<decltype(found.nodeRelease)>(
          reinterpret_cast<void*>(GetProcAddress(module, "UiaNodeRelease")));
    }
    return found;
  }();
  return functions;
}

}  // namespace

std::string HresultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

// The length comes from SysStringLen, so embedded zero characters are kept. A null BSTR is a valid
// empty string: it gives "" and may be passed to SysFreeString.
std::string TakeText(BSTR text) {
  std::string result = text ? Narrow(std::wstring_view(text, SysStringLen(text))) : std::string();
  SysFreeString(text);
  return result;
}

// A VT_I4 owns no memory, so the copies handed to the calls need no VariantClear.
VARIANT ChildId(LONG id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

std::optional<std::string> Variant::Text() const {
  // The string stays with the Variant, which frees it later; TakeText would free it a second time.
  if (value.vt != VT_BSTR) return std::nullopt;
  return Narrow(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)));
}

std::optional<LONG> Variant::Integer() const {
  // Nothing is converted: a number of another type, or a role given as text, counts as no integer,
  // and Role and State then answer -1.
  if (value.vt != VT_I4) return std::nullopt;
  return value.lVal;
}

AccessibleElement::AccessibleElement(std::shared_ptr<gui::ComRef<IAccessible>> reference, LONG childId)
    : object(std::move(reference)), id(childId) {}

std::string AccessibleElement::Name(HRESULT* result) const {
  BSTR name = nullptr;
  // An empty element makes no call and reports E_NOINTERFACE. An object without a name may answer
  // S_FALSE with a null string; that counts as success and gives "", so only `result` tells it
  // from an empty name.
  const HRESULT read = *this ? Object()->get_accName(ChildId(id), &name) : E_NOINTERFACE;
  Tell(result, read);
  return SUCCEEDED(read) ? TakeText(name) : Failed("get_accName", read);
}

std::string AccessibleElement::Value(HRESULT* result) const {
  BSTR value = nullptr;
  const HRESULT read = *this ? Object()->get_accValue(ChildId(id), &value) : E_NOINTERFACE;
  Tell(result, read);
  return SUCCEEDED(read) ? TakeText(value) : Failed("get_accValue", read);
}

LONG AccessibleElement::Role() const {
  Variant role;
  if (!*this || FAILED(Object()->get_accRole(ChildId(id), role.Put()))) return -1;
  return role.Integer().value_or(-1);
}

LONG AccessibleElement::State() const {
  Variant state;
  if (!*this || FAILED(Object()->get_accState(ChildId(id), state.Put()))) return -1;
  return state.Integer().value_or(-1);
}

RECT AccessibleElement::Location() const {
  LONG left = 0, top = 0, width = 0, height = 0;
  if (!*this || FAILED(Object()->accLocation(&left, &top, &width, &height, ChildId(id)))) return {};
  // The system gives a width and height, RECT wants edges: left 10 and width 30 make right 40.
  return {left, top, left + width, top + height};
}

HWND AccessibleElement::Window() const {
  HWND window = nullptr;
  // The child id plays no part, so an element made by Child names the same window as its parent.
  if (!*this || FAILED(WindowFromAccessibleObject(Object(), &window))) return nullptr;
  return window;
}

AccessibleElement ClientObject(HWND window, HRESULT* result) {
  auto object = std::make_shared<gui::ComRef<IAccessible>>();
  const HRESULT found =
      AccessibleObjectFromWindow(window, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(object->Put()));
  // A success that brings no object is told as E_NOINTERFACE, so that an empty element never comes
  // with a success code.
  Tell(result, SUCCEEDED(found) && !*object ? E_NOINTERFACE : found);
  if (FAILED(found) || !*object) return {};
  return {object, CHILDID_SELF};
}

std::vector<AccessibleElement> Children(const AccessibleElement& parent, HRESULT* result) {
  Tell(result, S_OK);
  // Only a whole object can be asked for children; an element that is a mere child id is refused
  // before any call.
  if (!parent || parent.Id() != CHILDID_SELF) {
    Tell(result, E_INVALIDARG);
    return {};
  }
  LONG count = 0;
  HRESULT read = parent.Object()->get_accChildCount(&count);
  // A count of 0 is no failure: the list is empty and `result` keeps the call's success code.
  if (FAILED(read) || count <= 0) {
    Tell(result, read);
    return {};
  }
  // The entries start zeroed, which is VT_EMPTY, so each can be examined and cleared whatever the
  // call wrote.
  std::vector<VARIANT> found(static_cast<std::size_t>(count));
  LONG obtained = 0;
  read = AccessibleChildren(parent.Object(), 0, count, found.data(), &obtained);
  Tell(result, read);
  std::vector<AccessibleElement> children;
  // Goes by `obtained`, not `count`, as the call may hand out fewer children than the object
  // announced.
  for (LONG i = 0; i < obtained; ++i) {
    VARIANT& child = found[static_cast<std::size_t>(i)];
    if (child.vt == VT_DISPATCH && child.pdispVal) {
      auto object = std::make_shared<gui::ComRef<IAccessible>>();
      child.pdispVal->QueryInterface(kIAccessible, reinterpret_cast<void**>(object->Put()));
      children.emplace_back(object, CHILDID_SELF);
    } else if (child.vt == VT_I4) {
      children.push_back(parent.Child(child.lVal));
    } else {
      children.emplace_back();  // neither: an element that answers nothing
    }
    // Releases the reference the array held. The element lives on through the one QueryInterface
    // added.
    VariantClear(&child);
  }
  return children;
}

std::optional<AccessibleElement> ObjectAtPoint(POINT screen) {
  auto object = std::make_shared<gui::ComRef<IAccessible>>();
  Variant child;
  if (FAILED(AccessibleObjectFromPoint(screen, object->Put(), child.Put())) || !*object) return std::nullopt;
  // A child id other than an integer is taken to mean the object itself.
  return AccessibleElement(object, child.Integer().value_or(CHILDID_SELF));
}

Variant UiaProperty(HWND window, int property, std::string* failure) {
  const auto tell = [failure](const std::string& what) {
    if (failure) *failure = what;
  };
  // Cleared first, so that a text left from an earlier call is not read as this one's failure.
  tell("");
  Variant value;
  const UiaFunctions& uia = Uia();
  // The release function is required as well, since without it a node could be had but not given
  // back.
  if (!uia.nodeFromHandle || !uia.getPropertyValue || !uia.nodeRelease) {
    tell("uiautomationcore.dll lacks the client functions");
    return value;
  }
  void* node = nullptr;
  const HRESULT found = uia.nodeFromHandle(window, &node);
  if (FAILED(found) || !node) {
    tell("UiaNodeFromHandle: " + HresultText(found));
    return value;
  }
  const HRESULT read = uia.getPropertyValue(node, property, value.Put());
  if (FAILED(read)) tell("UiaGetPropertyValue(" + std::to_string(property) + "): " + HresultText(read));
  // Reached whether or not the property was read; after a failed read the node still has to be
  // released.
  uia.nodeRelease(node);
  return value;
}

}  // namespace outside
