// A stand-in for the system's calls that tell screen readers of changes
// (gui::AccessibilityCalls): records each call, and says what the system it
// stands for has. Its system objects are the system's own, or, where a test
// gives them a role, the system's own answering with that role, as
// Windows' objects for some controls do where Wine's do not.
#pragma once

#include "gui/win32.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/accessible.h"
#include "gui/assistive_libraries.h"

namespace testing_support {

// The system's object for a window, answering `role` for itself; every
// other answer is the system object's. It is released through its
// interface, never deleted through it, so the interface needs no virtual
// destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ObjectWithRole final : public IAccessible {
 public:
  // Takes the reference to `systemObject`.
  ObjectWithRole(IAccessible* systemObject, LONG ownRole) : system(systemObject), role(ownRole) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(id, IID_IUnknown) && !IsEqualIID(id, IID_IDispatch) && !IsEqualIID(id, IID_IAccessible)) {
      return E_NOINTERFACE;
    }
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references;
    if (left == 0) {
      system->Release();
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return system->get_accRole(child, out);
    *out = VARIANT{};
    out->vt = VT_I4;
    out->lVal = role;
    return S_OK;
  }

  // The rest as the system's object answers.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return system->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return system->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return system->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* wrong) override {
    return system->Invoke(member, id, locale, flags, parameters, result, exception, wrong);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override { return system->get_accParent(out); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* out) override { return system->get_accChildCount(out); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return system->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override { return system->get_accName(child, out); }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override { return system->get_accValue(child, out); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return system->get_accDescription(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    return system->get_accState(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return system->get_accHelp(child, out); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return system->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return system->get_accKeyboardShortcut(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return system->get_accFocus(out); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return system->get_accSelection(out); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return system->get_accDefaultAction(child, out);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return system->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return system->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override {
    return system->accNavigate(direction, start, out);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override { return system->accHitTest(x, y, out); }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return system->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return system->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return system->put_accValue(child, value);
  }

 private:
  IAccessible* system;
  LONG role;
  ULONG references = 1;
};
#pragma GCC diagnostic pop

class RecordingCalls : public gui::AccessibilityCalls {
 public:
  explicit RecordingCalls(bool liveRegions) : hasLiveRegions(liveRegions) {}

  struct Call {
    std::string what;
    DWORD event = 0;
    HWND window = nullptr;
    LONG object = 0;
    LONG child = 0;
    IRawElementProviderSimple* provider = nullptr;
    bool windowThere = false;  // the window still existed at the call
    std::wstring text;
    GUID property{};
    // UiaReturnRawElementProvider's arguments as they came.
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Inside a message another thread sent (InSendMessageEx), where
    // Windows refuses UiaDisconnectProvider.
    bool inSentMessage = false;
  };

  void WinEvent(DWORD event, HWND window, LONG object, LONG child) override {
    Call call = At("WinEvent", window);
    call.event = event;
    call.object = object;
    call.child = child;
    Add(std::move(call));
  }
  bool HasLiveRegions() override { return hasLiveRegions; }
  // Asked, not recorded as a call: it tells nothing to a client.
  bool UiaClientsAreListening() override {
    ++listeningAsked;
    return clientsListening;
  }
  void UiaEvent(IRawElementProviderSimple* provider, int event) override {
    Call call = At("UiaEvent", nullptr);
    call.event = static_cast<DWORD>(event);
    call.provider = provider;
    Add(std::move(call));
  }
  LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                      IRawElementProviderSimple* provider) override {
    if (provider && !heldProvider) {
      heldProvider = provider;
      provider->AddRef();
    }
    Call call = At("UiaReturnRawElementProvider", window);
    call.event = static_cast<DWORD>(wParam);
    call.object = static_cast<LONG>(lParam);
    call.provider = provider;
    call.wParam = wParam;
    call.lParam = lParam;
    Add(std::move(call));
    // The call that lets go of a window's providers answers 0.
    return provider ? elementAnswer : 0;
  }
  // As Windows answers: RPC_E_CANTCALLOUT_ININPUTSYNCCALL inside a message
  // another thread sent; else the next of `disconnectAnswers`, S_OK once
  // they are used up. `duringDisconnect` runs inside the call.
  HRESULT UiaDisconnectProvider(IRawElementProviderSimple* provider) override {
    Call call = At("UiaDisconnectProvider", nullptr);
    call.provider = provider;
    call.inSentMessage = (InSendMessageEx(nullptr) & ISMEX_SEND) != 0;
    const bool refused = call.inSentMessage;
    Add(std::move(call));
    if (duringDisconnect) duringDisconnect();
    if (refused) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    if (disconnectAnswers.empty()) return S_OK;
    const HRESULT answer = disconnectAnswers.front();
    disconnectAnswers.erase(disconnectAnswers.begin());
    return answer;
  }
  HRESULT SetHwndPropStr(HWND window, DWORD object, DWORD child, const GUID& property,
                         const std::wstring& text) override {
    Call call = At("SetHwndPropStr", window);
    call.object = static_cast<LONG>(object);
    call.child = static_cast<LONG>(child);
    call.text = text;
    call.property = property;
    Add(std::move(call));
    return annotation;
  }
  void ClearHwndProps(HWND window, DWORD object, DWORD child, const GUID& property) override {
    Call call = At("ClearHwndProps", window);
    call.object = static_cast<LONG>(object);
    call.child = static_cast<LONG>(child);
    call.property = property;
    Add(std::move(call));
  }

  HRESULT StandardObject(HWND window, IAccessible** object) override {
    const HRESULT made = gui::assistive::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                                                   reinterpret_cast<void**>(object));
    if (FAILED(made) || !*object || !standardRole) return made;
    *object = new ObjectWithRole(*object, standardRole);
    return made;
  }

  ~RecordingCalls() override {
    if (heldProvider) heldProvider->Release();
  }

  std::vector<Call> calls;
  // What annotation answers: the system's success, or Wine's E_NOTIMPL.
  HRESULT annotation = E_NOTIMPL;
  // The role the system's objects give themselves; 0: the system's own.
  LONG standardRole = 0;
  // The panel's UI Automation element as UI Automation would hold it.
  IRawElementProviderSimple* heldProvider = nullptr;
  // What UiaClientsAreListening answers (Wine 8's: false), and how often
  // it was asked.
  bool clientsListening = true;
  int listeningAsked = 0;
  // What UiaReturnRawElementProvider answers when handed an element.
  LRESULT elementAnswer = 0;
  std::vector<HRESULT> disconnectAnswers;
  std::function<void()> duringDisconnect;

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
  static Call At(const char* what, HWND window) {
    Call call;
    call.what = what;
    call.window = window;
    call.windowThere = window && IsWindow(window) != FALSE;
    return call;
  }
  void Add(Call call) { calls.push_back(std::move(call)); }

  bool hasLiveRegions;
};

}  // namespace testing_support
