// A screen reader's client in another process: the window's accessible
// objects as Active Accessibility hands them out (names, values, roles,
// states, places, children) and the UI Automation properties of a window's
// element. A failure is an answer here, not an exception: each call gives
// what the system said, for the driver to judge (a test fails on it, the
// fault walk names it).
#pragma once

#include "gui/win32.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/handles.h"

namespace outside {

// The values the system's interface fixes; the headers here lack them.
inline constexpr int kUiaControlTypePropertyId = 30003;
inline constexpr int kUiaNamePropertyId = 30005;
inline constexpr int kUiaLiveSettingPropertyId = 30135;
inline constexpr int kUiaTextControlTypeId = 50020;
inline constexpr int kLiveSettingPolite = 1;

// "0x80004005", for messages.
std::string HresultText(HRESULT result);

// The string as UTF-8; the string is freed.
std::string TakeText(BSTR text);

// A child id as the accessible objects' methods take it.
VARIANT ChildId(LONG id);

// One VARIANT, cleared when it goes.
class Variant {
 public:
  Variant() { VariantInit(&value); }
  ~Variant() { VariantClear(&value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  Variant(Variant&& other) noexcept : value(other.value) { VariantInit(&other.value); }

  const VARIANT& Get() const { return value; }
  // For a call that writes one: what is held is cleared first.
  VARIANT* Put() {
    VariantClear(&value);
    return &value;
  }
  // The string it holds, UTF-8; nothing when it holds none.
  std::optional<std::string> Text() const;
  // The integer it holds; nothing when it holds none.
  std::optional<LONG> Integer() const;

 private:
  VARIANT value;
};

// One element as a screen reader reaches it: an object, and a child id in it
// (CHILDID_SELF for the object itself). Empty when the object could not be
// had; an empty element answers every question with a failure.
class AccessibleElement {
 public:
  AccessibleElement() = default;
  AccessibleElement(std::shared_ptr<gui::ComRef<IAccessible>> object, LONG id);

  explicit operator bool() const { return object && *object; }
  IAccessible* Object() const { return object ? object->Get() : nullptr; }
  LONG Id() const { return id; }
  // The child `childId` of this element's object.
  AccessibleElement Child(LONG childId) const { return {object, childId}; }

  // Its name, or "(get_accName failed: 0x…)" when it cannot be read; the
  // call's result in `result`, where given.
  std::string Name(HRESULT* result = nullptr) const;
  // Its value, or "(get_accValue failed: 0x…)".
  std::string Value(HRESULT* result = nullptr) const;
  // Its role and state; -1 when they cannot be read.
  LONG Role() const;
  LONG State() const;
  // Its place on the screen; empty when it cannot be read.
  RECT Location() const;
  // The window of its object (WindowFromAccessibleObject); nullptr when the
  // system names none.
  HWND Window() const;

 private:
  std::shared_ptr<gui::ComRef<IAccessible>> object;
  LONG id = CHILDID_SELF;
};

// The object of `window`'s client area; empty on a failure, with the call's
// result in `result` where given.
AccessibleElement ClientObject(HWND window, HRESULT* result = nullptr);

// The element's children as AccessibleChildren hands them out, each as an
// element: one of its own, or a child id of the parent's object (an empty
// one for anything else). `result`
// gets the first failing call's result (S_OK when none failed); the children
// read before a failure are given.
std::vector<AccessibleElement> Children(const AccessibleElement& parent, HRESULT* result = nullptr);

// The element at a place on the screen; nothing when the system finds none.
std::optional<AccessibleElement> ObjectAtPoint(POINT screen);

// A property of the UI Automation element of `window`, through UI
// Automation's flat client functions (looked up at run time: there is no
// import library for them here). Empty on a failure, with `failure` (where
// given) naming the call and its result.
Variant UiaProperty(HWND window, int property, std::string* failure = nullptr);

}  // namespace outside
