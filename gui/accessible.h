// What screen readers and other assistive technology learn of a form: the
// objects that answer WM_GETOBJECT (Active Accessibility for the form, its
// fields and its live texts, UI Automation for the live texts) and the calls
// that tell of a change.
//
// A form's accessible object lists its controls in reading order, the
// painted ones (labels as static text, pictures as graphics) as child
// elements of its own and the windowed ones by their windows' objects. A
// field labelled in the layout (FocusControl) takes its label's caption as
// its name. A live text is a drawing surface whose name is the text it shows
// and whose changes are announced.
//
// Where each part is made: the form's object in form_object.cpp; the
// objects of single controls (a labelled field, a radio button, a live
// text) and DisconnectAccessibleObjects in control_objects.cpp; a
// live text's UI Automation element and its announcement in
// automation_provider.cpp; the system's calls in accessibility_calls.cpp.
// What they are built on: standard_wrapper.* (the system's object with
// answers replaced) and com_object.* (reference count, guard, frame, the tie
// to the window). When a command's drawing is announced: command.h.
#pragma once

#include "win32.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gui {

// A control as screen readers meet it.
class AccessibleElement {
 public:
  // The control's own window, whose object speaks for it; null for a
  // control its container paints, for which the container's object answers
  // with the role, name and place below.
  virtual HWND AccessibleWindow() const = 0;
  virtual LONG AccessibleRole() const = 0;
  // UTF-8.
  virtual std::string AccessibleName() const = 0;
  // In the container's client area.
  virtual RECT AccessibleBounds() const = 0;

 protected:
  ~AccessibleElement() = default;
};

// A window whose controls screen readers go through: a form.
class AccessibleContainer {
 public:
  // In layout order.
  virtual std::vector<const AccessibleElement*> AccessibleElements() const = 0;

 protected:
  ~AccessibleContainer() = default;
};

// The system's calls that tell of a change, one member each, so that tests
// can put a stand-in in their place and see what is raised.
class AccessibilityCalls {
 public:
  virtual ~AccessibilityCalls() = default;

  // NotifyWinEvent.
  virtual void WinEvent(DWORD event, HWND window, LONG object, LONG child) = 0;
  // Whether the system has live regions (Windows 8 and later).
  virtual bool HasLiveRegions() = 0;
  // UiaClientsAreListening: whether a client of UI Automation listens for
  // its events; false where the system has no UI Automation.
  virtual bool UiaClientsAreListening() = 0;
  // UiaRaiseAutomationEvent.
  virtual void UiaEvent(IRawElementProviderSimple* provider, int event) = 0;
  // UiaReturnRawElementProvider; 0 where the system has no UI Automation.
  virtual LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                              IRawElementProviderSimple* provider) = 0;
  // UiaDisconnectProvider; E_NOTIMPL where the system lacks it (before
  // Windows 8).
  virtual HRESULT UiaDisconnectProvider(IRawElementProviderSimple* provider) = 0;
  // IAccPropServices::SetHwndPropStr (Direct Annotation); the error where
  // the system cannot annotate.
  virtual HRESULT SetHwndPropStr(HWND window, DWORD object, DWORD child, const GUID& property,
                                 const std::wstring& text) = 0;
  // IAccPropServices::ClearHwndProps of one property.
  virtual void ClearHwndProps(HWND window, DWORD object, DWORD child, const GUID& property) = 0;
  // CreateStdAccessibleObject for OBJID_CLIENT of `window`: the system's own
  // object, which the layer's objects answer through.
  virtual HRESULT StandardObject(HWND window, IAccessible** object) = 0;
};

// The calls in force: the system's unless a test has set a stand-in.
AccessibilityCalls& CurrentAccessibilityCalls();
// Puts `calls` (not owned) in place of the system's; null puts them back.
void SetAccessibilityCalls(AccessibilityCalls* calls);

// Values of the UI Automation and event constants that the headers here
// lack; they are fixed by the system's interface.
inline constexpr int kUiaRootObjectId = -25;
inline constexpr int kUiaLiveRegionChangedEventId = 20024;
inline constexpr int kUiaNamePropertyId = 30005;
inline constexpr int kUiaControlTypePropertyId = 30003;
inline constexpr int kUiaLiveSettingPropertyId = 30135;
inline constexpr int kUiaTextControlTypeId = 50020;
inline constexpr int kLiveSettingPolite = 1;
inline constexpr DWORD kEventObjectLiveRegionChanged = 0x8019;

// Whether WM_GETOBJECT's lParam asks for `object`.
inline bool AsksFor(LPARAM lParam, LONG object) { return static_cast<DWORD>(lParam) == static_cast<DWORD>(object); }

// The answer to WM_GETOBJECT for OBJID_CLIENT of a form's window, whose
// controls are `controls`. A graphic without a name is decoration and is
// not read.
LRESULT AnswerFormObject(HWND form, WPARAM wParam, const AccessibleContainer& controls);

// The answer to WM_GETOBJECT of a field's window, named `name`: at the
// first ask of any kind the system's object for it is annotated with the
// name, and then answers itself (0); where the system cannot annotate,
// OBJID_CLIENT is answered by the system's object with `name` as its name.
LRESULT AnswerLabelledObject(HWND field, WPARAM wParam, LPARAM lParam, const std::wstring& name) noexcept;

// The answer to WM_GETOBJECT for OBJID_CLIENT of a radio button's window:
// the system's object (0) where it gives the radio button's role; else
// that object with the radio button's role and its checked state.
LRESULT AnswerRadioButtonObject(HWND button, WPARAM wParam) noexcept;

// Every object handed out for `window` (and its annotation) lets go of it:
// from now on each method of each answers RPC_E_DISCONNECTED (UI
// Automation's: UIA_E_ELEMENTNOTAVAILABLE) and touches nothing, and UI
// Automation is told (inside a message another thread sent, once that
// message has been answered: automation_provider.cpp). Called as the window
// is destroyed, while its handle is still valid.
void DisconnectAccessibleObjects(HWND window) noexcept;

// The controls in the order a reader goes through them: rows from the top,
// each from the left. A control starts a new row when its top lies at or
// below the bottom of the first control of the row before.
template <class Element>
std::vector<Element*> ReadingOrder(const std::vector<Element*>& elements) {
  std::vector<Element*> byTop = elements;
  std::stable_sort(byTop.begin(), byTop.end(), [](const Element* a, const Element* b) {
    const RECT first = a->AccessibleBounds();
    const RECT second = b->AccessibleBounds();
    return first.top != second.top ? first.top < second.top : first.left < second.left;
  });
  std::vector<Element*> ordered;
  std::size_t rowStart = 0;
  for (std::size_t i = 0; i <= byTop.size(); ++i) {
    const bool rowEnds =
        i == byTop.size() || byTop[i]->AccessibleBounds().top >= byTop[rowStart]->AccessibleBounds().bottom;
    if (!rowEnds) continue;
    std::vector<Element*> row(byTop.begin() + static_cast<std::ptrdiff_t>(rowStart),
                              byTop.begin() + static_cast<std::ptrdiff_t>(i));
    std::stable_sort(row.begin(), row.end(), [](const Element* a, const Element* b) {
      return a->AccessibleBounds().left < b->AccessibleBounds().left;
    });
    ordered.insert(ordered.end(), row.begin(), row.end());
    rowStart = i;
  }
  return ordered;
}

// A window that shows a text for reading (the surface of a TImage): its
// accessible object has the text as name and the role of static text; its
// UI Automation element is a Text with live setting Polite.
class LiveText {
 public:
  virtual ~LiveText() = default;
  // The text now shown.
  virtual std::wstring ShownText() const = 0;
  // The command that drew on it has completed: announce the text shown, also
  // when it is the text announced last.
  virtual void CommandCompleted() noexcept = 0;
  // Its UI Automation element (NewLiveTextProvider), made at the first call
  // and kept by the live text: called when a client asks (WM_GETOBJECT) or
  // when one listens to an announcement, never before. Throws
  // std::bad_alloc.
  virtual IRawElementProviderSimple* AutomationElement() = 0;
};

// The answer to WM_GETOBJECT of a live text's window: Active Accessibility's
// OBJID_CLIENT with our own object (see AnswerLiveTextObject in
// control_objects.cpp for why that one id), every other request given to
// UI Automation as it came, with the live text's element (AnswerWithElement).
LRESULT AnswerLiveTextObject(HWND window, WPARAM wParam, LPARAM lParam, LiveText& text);

// The UI Automation element of the live text `text` shown in `window`; the
// caller owns the reference. It reads `text` until the window goes
// (DisconnectAccessibleObjects).
IRawElementProviderSimple* NewLiveTextProvider(HWND window, const LiveText& text);

// UiaReturnRawElementProvider(window, wParam, lParam, provider), WM_GETOBJECT's
// arguments unfiltered; 0 (the system answers) once `provider`, made by
// NewLiveTextProvider, has let go of its window, also while UI Automation
// is being told so.
LRESULT AnswerWithElement(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider);

// Tells assistive technology that the live text `text` of `window` has
// changed (the text is read from it): its name changed, and its live region
// where the system has live regions, through UI Automation where a client
// of it listens.
void AnnounceLiveText(HWND window, LiveText& text);

}  // namespace gui
