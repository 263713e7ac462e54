/*
 * Implements the late-bound half of StandardWrapper and the functions that fetch the system's
 * object and hand a wrapper to its client. Names and calls arriving through IDispatch are resolved
 * with IAccessible's type information and then run on the wrapper's own methods, so replaced
 * answers hold for these clients too.
 */
#include "standard_wrapper.h"

#include "accessible.h"
#include "assistive_libraries.h"

namespace gui {

namespace {

// IAccessible's type information (oleacc's type library), through which
// IDispatch calls reach the same answers as the direct ones; null where the
// library cannot be had. Loaded at each ask: only late-bound clients ask.
ComRef<ITypeInfo> AccessibleTypeInfo() {
  ComRef<ITypeLib> library;
  // The registered library, version 1.1, is tried first; failing that, the one inside oleacc.dll
  // is read without registering it.
  if (FAILED(assistive::LoadRegTypeLib(LIBID_Accessibility, 1, 1, LOCALE_NEUTRAL, library.Put())) &&
      FAILED(assistive::LoadTypeLibEx(L"oleacc.dll", REGKIND_NONE, library.Put()))) {
    return {};
  }
  ComRef<ITypeInfo> info;
  if (FAILED(library.Get()->GetTypeInfoOfGuid(IID_IAccessible, info.Put()))) return {};
  // IAccessible is a dual interface: calls go through its vtable part.
  HREFTYPE vtable = 0;
  ComRef<ITypeInfo> direct;
  // Index -1 asks a dual interface for its vtable counterpart. If either step fails, the dispatch
  // description is returned instead.
  if (SUCCEEDED(info.Get()->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable)) &&
      SUCCEEDED(info.Get()->GetRefTypeInfo(vtable, direct.Put()))) {
    return direct;
  }
  return info;
}

}  // namespace

// IDispatch.
HRESULT STDMETHODCALLTYPE StandardWrapper::GetTypeInfoCount(UINT* count) {
  return Call(
      [&] {
        *count = AccessibleTypeInfo() ? 1 : 0;
        return S_OK;
      },
      count);
}

HRESULT STDMETHODCALLTYPE StandardWrapper::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  return Call(
      [&] {
        // There is one description at most, so 0 is the only valid index.
        if (index != 0) return DISP_E_BADINDEX;
        ComRef<ITypeInfo> type = AccessibleTypeInfo();
        if (!type) return TYPE_E_ELEMENTNOTFOUND;
        *info = type.Release();
        return S_OK;
      },
      info);
}

HRESULT STDMETHODCALLTYPE StandardWrapper::GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  // Set before the other checks, so that a failure leaves no stale id behind.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  return Call([&] {
    const ComRef<ITypeInfo> type = AccessibleTypeInfo();
    if (!type) return E_NOTIMPL;
    return assistive::DispGetIDsOfNames(type.Get(), names, count, ids);
  });
}

HRESULT STDMETHODCALLTYPE StandardWrapper::Invoke(DISPID member, REFIID id, LCID, WORD flags, DISPPARAMS* parameters,
                                                  VARIANT* result, EXCEPINFO* exception, UINT* badArgument) {
  // The caller may pass no result. Where there is one, it is emptied here for the early return and
  // again below after a failed call.
  if (result) Empty(result);
  if (id != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT answer = Call([&] {
    const ComRef<ITypeInfo> type = AccessibleTypeInfo();
    if (!type) return E_NOTIMPL;
    // The cast matters: the class has several bases, and DispInvoke calls through the vtable at
    // exactly the address it is given. The method it reaches opens a Frame of its own inside this
    // one.
    return assistive::DispInvoke(static_cast<IAccessible*>(this), type.Get(), member, flags, parameters, result,
                                 exception, badArgument);
  });
  if (FAILED(answer) && result) Empty(result);
  return answer;
}

LRESULT Answer(IAccessible* object, WPARAM wParam) {
  return assistive::LresultFromObject(IID_IAccessible, wParam, object);
}

ComRef<IAccessible> StandardObject(HWND window) {
  ComRef<IAccessible> system;
  if (FAILED(CurrentAccessibilityCalls().StandardObject(window, system.Put()))) {
    return {};
  }
  return system;
}

}  // namespace gui
