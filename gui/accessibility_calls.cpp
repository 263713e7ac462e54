// The system's calls that tell assistive technology of a change, and the
// stand-in a test may put in their place.
#include "accessible.h"

#include <string>

#include "assistive_libraries.h"
#include "handles.h"

namespace gui {

namespace {

// Passes accessibility requests on to the system, holding no state of its own. Callers get it from
// CurrentAccessibilityCalls, which prefers the object last given to SetAccessibilityCalls and
// falls back to the one shared instance of this class.
class SystemCalls final : public AccessibilityCalls {
 public:
  void WinEvent(DWORD event, HWND window, LONG object, LONG child) override {
    NotifyWinEvent(event, window, object, child);
  }
  bool HasLiveRegions() override { return IsWindows8OrGreater(); }
  bool UiaClientsAreListening() override { return assistive::UiaClientsAreListening(); }
  void UiaEvent(IRawElementProviderSimple* provider, int event) override {
    assistive::UiaRaiseAutomationEvent(provider, event);
  }
  LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                      IRawElementProviderSimple* provider) override {
    return assistive::UiaReturnRawElementProvider(window, wParam, lParam, provider);
  }
  HRESULT UiaDisconnectProvider(IRawElementProviderSimple* provider) override {
    return assistive::UiaDisconnectProvider(provider);
  }
  HRESULT SetHwndPropStr(HWND window, DWORD object, DWORD child, const GUID& property,
                         const std::wstring& text) override {
    ComRef<IAccPropServices> services;
    const HRESULT made = acquire::CreateAccPropServices(services.Put());
    // A failed creation leaves no services object to call, so its HRESULT becomes the answer and
    // nothing is annotated.
    if (FAILED(made)) return made;
    return services.Get()->SetHwndPropStr(window, object, child, property, text.c_str());
  }
  void ClearHwndProps(HWND window, DWORD object, DWORD child, const GUID& property) override {
    ComRef<IAccPropServices> services;
    if (SUCCEEDED(acquire::CreateAccPropServices(services.Put()))) {
      // The property is passed as an array of one, hence its address and the count 1. With no
      // result to return, a failure leaves the annotation in place silently.
      services.Get()->ClearHwndProps(window, object, child, &property, 1);
    }
  }
  HRESULT StandardObject(HWND window, IAccessible** object) override {
    return assistive::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                                reinterpret_cast<void**>(object));
  }
};

// Returns the pointer by reference so that the setter can assign through it; null means the
// system's calls.
AccessibilityCalls*& CallsInForce() {
  static AccessibilityCalls* calls = nullptr;
  return calls;
}

}  // namespace

AccessibilityCalls& CurrentAccessibilityCalls() {
  static SystemCalls system;
  // Read afresh at each call, so a reference kept across SetAccessibilityCalls still reaches the
  // earlier object.
  AccessibilityCalls* calls = CallsInForce();
  return calls ? *calls : system;
}

// Only the pointer is stored: the object must outlive its use here, and null brings the system's
// calls back.
void SetAccessibilityCalls(AccessibilityCalls* calls) { CallsInForce() = calls; }

}  // namespace gui
