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
  // UiaRaiseAutomationEvent.
  virtual void UiaEvent(IRawElementProviderSimple* provider, int event) = 0;
  // Whether the system has UiaRaiseNotificationEvent (Windows 10 version
  // 1709 and later); it is looked up at run time.
  virtual bool HasNotifications() = 0;
  // UiaRaiseNotificationEvent.
  virtual void UiaNotification(IRawElementProviderSimple* provider, int kind, int processing, const std::wstring& text,
                               const std::wstring& activityId) = 0;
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
inline constexpr int kNotificationKindActionCompleted = 2;
inline constexpr int kNotificationProcessingMostRecent = 3;
inline constexpr DWORD kEventObjectLiveRegionChanged = 0x8019;

// Whether WM_GETOBJECT's lParam asks for `object`.
inline bool AsksFor(LPARAM lParam, LONG object) { return static_cast<DWORD>(lParam) == static_cast<DWORD>(object); }

// The answer to WM_GETOBJECT for OBJID_CLIENT of a form's window.
LRESULT AnswerFormObject(HWND form, WPARAM wParam);
// The answer to WM_GETOBJECT for OBJID_CLIENT of a field's window: the
// system's object for it with `name` as its name.
LRESULT AnswerLabelledObject(HWND field, WPARAM wParam, const std::wstring& name);

// The answer to WM_GETOBJECT for OBJID_CLIENT of a radio button's window:
// the system's object with the radio button's role and its checked state.
LRESULT AnswerRadioButtonObject(HWND button, WPARAM wParam);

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
};

// The answers to WM_GETOBJECT of a live text's window: OBJID_CLIENT and
// UI Automation's root object; 0 for any other.
LRESULT AnswerLiveTextObject(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider);

// The live text a window of the program shows; null for any other window.
LiveText* LiveTextOf(HWND window);

// The UI Automation element of a live text's window; the caller owns the
// reference. Its properties are read through LiveTextOf(window) at each ask,
// so it outlives the window harmlessly.
IRawElementProviderSimple* NewLiveTextProvider(HWND window);

// Lets UI Automation release what it holds of the window, as it goes.
void DisconnectLiveText(HWND window);

// Tells assistive technology that the live text of `window` now reads
// `text`: its name changed, its live region changed, and a notification with
// the new text, each where the system has it. `activityId` names what is
// announced.
void AnnounceLiveText(HWND window, IRawElementProviderSimple* provider, const std::wstring& text,
                      const std::wstring& activityId);

}  // namespace gui
