// The libraries that only assistive technology needs: Active Accessibility
// (oleacc.dll), the automation strings and type information (oleaut32.dll)
// and UI Automation (uiautomationcore.dll). The program does not import
// them. The first two are loaded when a screen reader first asks for an
// object of ours (WM_GETOBJECT) or an announcement first needs a string, so
// a start without a screen reader loads neither; UI Automation when one of
// its functions is first called (a screen reader asks for a live text's
// element; from Windows 8 on, an announcement asks whether a client of UI
// Automation listens, which only that library can tell). Each by its full
// path in the system folder, through the acquisition switch, and kept to the
// end of the process. A load that failed is tried again at the next need.
#pragma once

#include "win32.h"

namespace gui::assistive {

// Loads Active Accessibility and the automation strings where they are not
// loaded yet; false when one could not be (the error in GetLastError).
bool Load() noexcept;

// Active Accessibility: the system's functions of these names, each through
// the acquisition switch. Every object of ours needs both libraries: where
// one cannot be loaded, the call fails with the load's error as an HRESULT
// (an LRESULT below 0 from LresultFromObject) and its out-parameter empty,
// so the screen reader gets no object of ours and the system answers.
HRESULT CreateStdAccessibleObject(HWND window, LONG object, REFIID id, void** out) noexcept;
HRESULT AccessibleObjectFromWindow(HWND window, DWORD object, REFIID id, void** out) noexcept;
LRESULT LresultFromObject(REFIID id, WPARAM wParam, IUnknown* object) noexcept;

// Automation strings: the system's function of this name. Where
// oleaut32.dll cannot be loaded, it gives null, as when memory is out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) noexcept;

// Type information, for the late-bound (IDispatch) calls: the system's
// functions of these names; where oleaut32.dll cannot be loaded, the load's
// error and the out-parameter empty.
HRESULT LoadRegTypeLib(REFGUID library, WORD major, WORD minor, LCID locale, ITypeLib** out) noexcept;
HRESULT LoadTypeLibEx(const wchar_t* file, REGKIND kind, ITypeLib** out) noexcept;
HRESULT DispGetIDsOfNames(ITypeInfo* info, OLECHAR** names, UINT count, DISPID* ids) noexcept;
HRESULT DispInvoke(void* object, ITypeInfo* info, DISPID member, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument) noexcept;

// UI Automation: the system's functions of these names (there is no import
// library for them here). Each is looked up on its own, as
// UiaDisconnectProvider is missing before Windows 8; where the library
// cannot be loaded or lacks the function, the call does nothing and gives 0
// (UiaReturnRawElementProvider), false (UiaClientsAreListening: no client
// can listen) or E_NOTIMPL, its out-parameter empty.
LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                    IRawElementProviderSimple* provider) noexcept;
HRESULT UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** out) noexcept;
bool UiaClientsAreListening() noexcept;
HRESULT UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, int event) noexcept;
HRESULT UiaDisconnectProvider(IRawElementProviderSimple* provider) noexcept;

}  // namespace gui::assistive
