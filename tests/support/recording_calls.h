// A stand-in for the system's calls that tell screen readers of changes
// (gui::AccessibilityCalls): records each call, and says what the system it
// stands for has.
#pragma once

#include "gui/win32.h"

#include <string>
#include <utility>
#include <vector>

#include "gui/accessible.h"

namespace testing_support {

class RecordingCalls : public gui::AccessibilityCalls {
 public:
  explicit RecordingCalls(bool liveRegions) : hasLiveRegions(liveRegions) {}

  struct Call {
    std::string what;
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
    IRawElementProviderSimple* provider;
    bool windowThere;  // the window still existed at the call
    std::wstring text;
    GUID property;
  };

  void WinEvent(DWORD event, HWND window, LONG object, LONG child) override {
    Add({"WinEvent", event, window, object, child, nullptr, IsWindow(window) != FALSE, L"", {}});
  }
  bool HasLiveRegions() override { return hasLiveRegions; }
  void UiaEvent(IRawElementProviderSimple* provider, int event) override {
    Add({"UiaEvent", static_cast<DWORD>(event), nullptr, 0, 0, provider, false, L"", {}});
  }
  LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                      IRawElementProviderSimple* provider) override {
    if (provider && !heldProvider) {
      heldProvider = provider;
      provider->AddRef();
    }
    Add({"UiaReturnRawElementProvider",
         static_cast<DWORD>(wParam),
         window,
         static_cast<LONG>(lParam),
         0,
         provider,
         IsWindow(window) != FALSE,
         L"",
         {}});
    return 0;
  }
  void UiaDisconnectProvider(IRawElementProviderSimple* provider) override {
    Add({"UiaDisconnectProvider", 0, nullptr, 0, 0, provider, false, L"", {}});
  }
  HRESULT SetHwndPropStr(HWND window, DWORD object, DWORD child, const GUID& property,
                         const std::wstring& text) override {
    Add({"SetHwndPropStr", 0, window, static_cast<LONG>(object), static_cast<LONG>(child), nullptr,
         IsWindow(window) != FALSE, text, property});
    return annotation;
  }
  void ClearHwndProps(HWND window, DWORD object, DWORD child, const GUID& property) override {
    Add({"ClearHwndProps", 0, window, static_cast<LONG>(object), static_cast<LONG>(child), nullptr,
         IsWindow(window) != FALSE, L"", property});
  }

  ~RecordingCalls() override {
    if (heldProvider) heldProvider->Release();
  }

  std::vector<Call> calls;
  // What annotation answers: the system's success, or Wine's E_NOTIMPL.
  HRESULT annotation = E_NOTIMPL;
  // The panel's UI Automation element as UI Automation would hold it.
  IRawElementProviderSimple* heldProvider = nullptr;

  std::vector<Call> Named(const std::string& what) const {
    std::vector<Call> named;
    for (const Call& call : calls) {
      if (call.what == what) named.push_back(call);
    }
    return named;
  }

  std::vector<std::string> Made() const {
    std::vector<std::string> made;
    for (const Call& call : calls) made.push_back(call.what);
    return made;
  }

 private:
  void Add(Call call) { calls.push_back(std::move(call)); }

  bool hasLiveRegions;
};

}  // namespace testing_support
