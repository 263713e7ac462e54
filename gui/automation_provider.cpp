// The UI Automation element of a live text (a Text, live setting Polite,
// its name the text shown) and the announcement of a change to it.
#include "accessible.h"

#include <utility>

#include "assistive_libraries.h"
#include "com_object.h"

namespace gui {

namespace {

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

}  // namespace

IRawElementProviderSimple* NewLiveTextProvider(HWND window, const LiveText& text) {
  return acquire::New<LiveTextProvider>("new:LiveTextProvider", window, text);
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

}  // namespace gui
