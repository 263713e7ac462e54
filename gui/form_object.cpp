// The Active Accessibility object of a form: its controls in reading order,
// the painted ones as elements of its own.
#include "accessible.h"

#include <algorithm>
#include <vector>

#include "assistive_libraries.h"
#include "handles.h"
#include "standard_wrapper.h"
#include "text.h"

namespace gui {

namespace {

// The client-area object of `window` (a control's, or the system's for a
// window without one of ours).
HRESULT WindowObject(HWND window, REFIID id, void** out) {
  return assistive::AccessibleObjectFromWindow(window, OBJID_CLIENT, id, out);
}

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

}  // namespace

LRESULT AnswerFormObject(HWND form, WPARAM wParam, const AccessibleContainer& controls) {
  return AnswerWrapped<FormObject>(form, wParam, controls);
}

}  // namespace gui
