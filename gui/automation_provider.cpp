// The UI Automation element of a live text (a Text, live setting Polite,
// its name the text shown), the answer that hands it to UI Automation, the
// announcement of a change to it, and UI Automation told when its window
// goes.
#include "accessible.h"

#include <utility>
#include <vector>

#include "assistive_libraries.h"
#include "com_object.h"
#include "handles.h"

namespace gui {

namespace {

// -----------------------------------------------------------------------
// UI Automation told that an element has gone (UiaDisconnectProvider).
//
// Microsoft's UiaDisconnectProvider cannot be called while a message that
// another thread sent with SendMessage is handled (it is an outbound COM
// call; it answers RPC_E_CANTCALLOUT_ININPUTSYNCCALL), and InSendMessageEx
// tells when that is so: a window destroyed then (another program closes
// it with SendMessage, say) has its element told once the message has been
// answered. The element waits here, with a reference of its own, for a
// timer of the thread's: a timer without a window, as the element's window
// has gone, and every message loop, a dialog's too, runs its procedure. The
// element itself let go of its window at once: it answers every client
// UIA_E_ELEMENTNOTAVAILABLE, as UI Automation does once told.

bool InSentMessage() noexcept { return (InSendMessageEx(nullptr) & ISMEX_SEND) != 0; }

struct Waiting {
  std::vector<ComRef<IRawElementProviderSimple>> elements;
  UINT_PTR timer = 0;  // 0: none set
};

Waiting& WaitingElements() {
  static Waiting waiting;
  return waiting;
}

void TellGone(IRawElementProviderSimple* element, bool mayWait) noexcept;

// Tells UI Automation of every waiting element.
void TellWaiting() noexcept {
  Waiting& waiting = WaitingElements();
  if (waiting.timer) KillTimer(nullptr, std::exchange(waiting.timer, 0));
  // Told from a copy: a call may run messages that destroy another window.
  std::vector<ComRef<IRawElementProviderSimple>> elements = std::move(waiting.elements);
  waiting.elements.clear();
  for (const ComRef<IRawElementProviderSimple>& element : elements) TellGone(element.Get(), false);
}

void CALLBACK TellWaitingAtTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
  if (!InSentMessage()) TellWaiting();  // else at the timer's next turn
}

// `element` waits to be told. Without memory to keep it, or a timer (the
// system out of them), it is told with the next element told outside a
// sent message, or never: it has let go of its window either way.
void Wait(IRawElementProviderSimple* element) noexcept {
  Waiting& waiting = WaitingElements();
  try {
    waiting.elements.reserve(waiting.elements.size() + 1);
  } catch (...) {
    return;
  }
  element->AddRef();
  waiting.elements.emplace_back(element);
  if (!waiting.timer) waiting.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, TellWaitingAtTimer);
}

// Tells UI Automation that `element` has gone, now or, inside a message
// another thread sent, once out of it. What UiaDisconnectProvider answers:
// RPC_E_CANTCALLOUT_ININPUTSYNCCALL (inside an input-synchronous call after
// all, which InSendMessageEx does not tell of) is tried once more at the
// timer (`mayWait`); E_NOTIMPL (before Windows 8) leaves nothing to tell;
// any other failure is not tried again, as it would meet its cause again:
// the element answers as disconnected of itself, and what UI Automation
// still holds of it keeps that object alive, never the window or the text.
void TellGone(IRawElementProviderSimple* element, bool mayWait) noexcept {
  if (InSentMessage()) {
    Wait(element);
    return;
  }
  if (!WaitingElements().elements.empty()) TellWaiting();
  const HRESULT told = CurrentAccessibilityCalls().UiaDisconnectProvider(element);
  if (told == RPC_E_CANTCALLOUT_ININPUTSYNCCALL && mayWait) Wait(element);
}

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
    CurrentAccessibilityCalls().UiaReturnRawElementProvider(gone, 0, 0, nullptr);
    TellGone(this, true);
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

}  // namespace

IRawElementProviderSimple* NewLiveTextProvider(HWND window, const LiveText& text) {
  return acquire::New<LiveTextProvider>("new:LiveTextProvider", window, text);
}

LRESULT AnswerWithElement(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider) {
  // Microsoft's UiaDisconnectProvider: an element that is being disconnected
  // is not handed out again, or it may stay connected. A request that comes
  // meanwhile (one the call lets in) gets nothing, and so does one after it,
  // while the window goes.
  if (!static_cast<LiveTextProvider*>(provider)->IsConnected()) return 0;
  if (!assistive::Load()) return 0;
  return CurrentAccessibilityCalls().UiaReturnRawElementProvider(window, wParam, lParam, provider);
}

void AnnounceLiveText(HWND window, LiveText& text) {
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
  //
  // UI Automation's event only where one of its clients listens
  // (UiaClientsAreListening), as Microsoft's IRawElementProviderAdviseEvents::
  // AdviseEventAdded and "Raise Events from a UI Automation Provider" let a
  // provider do: the element is made for it then, so a session that no
  // client of UI Automation reads never has one. A client that asks for it
  // (WM_GETOBJECT) gets it whatever this says.
  if (calls.HasLiveRegions()) {
    calls.WinEvent(kEventObjectLiveRegionChanged, window, OBJID_CLIENT, CHILDID_SELF);
    if (calls.UiaClientsAreListening()) calls.UiaEvent(text.AutomationElement(), kUiaLiveRegionChangedEventId);
  }
}

}  // namespace gui
