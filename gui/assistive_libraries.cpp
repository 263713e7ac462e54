/*
 * Forwards accessibility and automation calls to system libraries that are loaded at the first
 * call needing them, through function pointers looked up by name. Each wrapper first makes sure
 * its table is filled, then calls through it or gives a failure value of its own. Two tables are
 * filled completely or left null, while the third may have gaps, so its pointers are tested one by
 * one. Load errors travel in the thread's last error, which has to be read before another system
 * call replaces it. A failed load is tried again at the next call.
 */
#include "assistive_libraries.h"

#include <cwchar>

namespace gui::assistive {

namespace {

// `name` from the system folder, by its full path (never a file of that
// name lying elsewhere), through the acquisition switch, where `function`
// names the load; null when it cannot be loaded (the error in
// GetLastError).
HMODULE LoadSystemLibrary(const wchar_t* name, const char* function) noexcept {
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  const std::size_t nameLength = wcslen(name);
  // The sum leaves out the terminator, hence `>=`: a folder of 19 characters and a name of 10 give
  // 30, with the terminator at index 30. GetSystemDirectoryW returns the size it needs when the
  // buffer is too short, and that value fails this test too.
  if (length == 0 || length + 1 + nameLength >= MAX_PATH) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  path[length] = L'\\';
  wcscpy(path + length + 1, name);
  return acquire::LoadLibraryW(path, function);
}

// The function `name` of `module` into `function`; false (and null) where
// the module has none.
template <class Function>
bool LookUp(HMODULE module, const char* name, Function& function) noexcept {
  // GetProcAddress returns null for a missing name, so `function` is overwritten on failure as
  // well.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

// decltype takes each signature from the system's header without calling or importing the
// function. The leading `::` picks the system's declaration over the wrapper of the same name in
// this namespace.
struct ActiveAccessibility {
  decltype(&::CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
  decltype(&::AccessibleObjectFromWindow) accessibleObjectFromWindow = nullptr;
  decltype(&::LresultFromObject) lresultFromObject = nullptr;
};

struct Automation {
  decltype(&::SysAllocStringLen) sysAllocStringLen = nullptr;
  decltype(&::LoadRegTypeLib) loadRegTypeLib = nullptr;
  decltype(&::LoadTypeLibEx) loadTypeLibEx = nullptr;
  decltype(&::DispGetIDsOfNames) dispGetIDsOfNames = nullptr;
  decltype(&::DispInvoke) dispInvoke = nullptr;
};

// These signatures are written out by hand, so the compiler cannot check them against the
// library's. Null means the function is not available, and each wrapper tests for it.
struct UiAutomation {
  LRESULT(WINAPI* returnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
  HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
  BOOL(WINAPI* clientsAreListening)() = nullptr;
  HRESULT(WINAPI* raiseAutomationEvent)(IRawElementProviderSimple*, int) = nullptr;
  HRESULT(WINAPI* disconnectProvider)(IRawElementProviderSimple*) = nullptr;
};

// The first pointer of each of these two tables doubles as its "loaded" mark, which holds because
// a table is assigned only once every lookup has succeeded.
ActiveAccessibility oleacc;
Automation oleaut32;

// A library's functions are taken all or none. The module, once loaded,
// stays.
bool LoadActiveAccessibility() noexcept {
  // Kept apart from the table: if the library loads but lacks a function, the next call repeats
  // the lookups without loading it again.
  static HMODULE module = nullptr;
  if (oleacc.createStdAccessibleObject) return true;
  if (!module) module = LoadSystemLibrary(L"oleacc.dll", "LoadLibraryW(oleacc)");
  if (!module) return false;
  // Filled on the side, so a lookup that fails halfway leaves the shared table null.
  ActiveAccessibility found;
  if (!LookUp(module, "CreateStdAccessibleObject", found.createStdAccessibleObject) ||
      !LookUp(module, "AccessibleObjectFromWindow", found.accessibleObjectFromWindow) ||
      !LookUp(module, "LresultFromObject", found.lresultFromObject)) {
    return false;
  }
  oleacc = found;
  return true;
}

bool LoadAutomation() noexcept {
  static HMODULE module = nullptr;
  if (oleaut32.sysAllocStringLen) return true;
  if (!module) module = LoadSystemLibrary(L"oleaut32.dll", "LoadLibraryW(oleaut32)");
  if (!module) return false;
  Automation found;
  if (!LookUp(module, "SysAllocStringLen", found.sysAllocStringLen) ||
      !LookUp(module, "LoadRegTypeLib", found.loadRegTypeLib) ||
      !LookUp(module, "LoadTypeLibEx", found.loadTypeLibEx) ||
      !LookUp(module, "DispGetIDsOfNames", found.dispGetIDsOfNames) ||
      !LookUp(module, "DispInvoke", found.dispInvoke)) {
    return false;
  }
  oleaut32 = found;
  return true;
}

// UI Automation's functions are taken each on its own: a function this
// system lacks stays null.
const UiAutomation& Uia() noexcept {
  static UiAutomation functions;
  static bool loaded = false;
  // Set only after the library has loaded. Until then callers get a table of nulls and the load is
  // retried; afterwards a missing function is not looked up again.
  if (loaded) return functions;
  const HMODULE module = LoadSystemLibrary(L"uiautomationcore.dll", "LoadLibraryW");
  if (!module) return functions;
  LookUp(module, "UiaReturnRawElementProvider", functions.returnRawElementProvider);
  LookUp(module, "UiaHostProviderFromHwnd", functions.hostProviderFromHwnd);
  LookUp(module, "UiaClientsAreListening", functions.clientsAreListening);
  LookUp(module, "UiaRaiseAutomationEvent", functions.raiseAutomationEvent);
  LookUp(module, "UiaDisconnectProvider", functions.disconnectProvider);
  loaded = true;
  return functions;
}

// A last error of 0 becomes E_FAIL, since HRESULT_FROM_WIN32(0) is S_OK and would pass for
// success. Error 126, module not found, becomes 0x8007007E.
HRESULT LoadFailure() noexcept {
  const DWORD error = GetLastError();
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

bool Load() noexcept {
  // Both, also when the first fails: what can be loaded now is not asked
  // for again at the next need.
  const bool accessibility = LoadActiveAccessibility();
  // LoadAutomation may overwrite the last error. When both fail, the caller sees the first one's
  // error; when only the second fails, its own stands.
  const DWORD error = GetLastError();
  const bool automation = LoadAutomation();
  if (!accessibility) SetLastError(error);
  return accessibility && automation;
}

// Needs both libraries, although the function comes from one: no object is obtained unless the
// automation functions are there too.
HRESULT CreateStdAccessibleObject(HWND window, LONG object, REFIID id, void** out) noexcept {
  if (!Load()) {
    *out = nullptr;
    return LoadFailure();
  }
  return acquire::CreateStdAccessibleObject(oleacc.createStdAccessibleObject, window, object, id, out);
}

HRESULT AccessibleObjectFromWindow(HWND window, DWORD object, REFIID id, void** out) noexcept {
  if (!Load()) {
    *out = nullptr;
    return LoadFailure();
  }
  return acquire::AccessibleObjectFromWindow(oleacc.accessibleObjectFromWindow, window, object, id, out);
}

LRESULT LresultFromObject(REFIID id, WPARAM wParam, IUnknown* object) noexcept {
  // The failure code is widened with its sign, so it stays negative in a 64-bit LRESULT.
  if (!Load()) return static_cast<LRESULT>(LoadFailure());
  return acquire::LresultFromObject(oleacc.lresultFromObject, id, wParam, object);
}

// Null stands for a failed load as well as for lack of memory.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) noexcept {
  if (!LoadAutomation()) return nullptr;
  return oleaut32.sysAllocStringLen(text, length);
}

HRESULT LoadRegTypeLib(REFGUID library, WORD major, WORD minor, LCID locale, ITypeLib** out) noexcept {
  if (!LoadAutomation()) {
    *out = nullptr;
    return LoadFailure();
  }
  return acquire::LoadRegTypeLib(oleaut32.loadRegTypeLib, library, major, minor, locale, out);
}

HRESULT LoadTypeLibEx(const wchar_t* file, REGKIND kind, ITypeLib** out) noexcept {
  if (!LoadAutomation()) {
    *out = nullptr;
    return LoadFailure();
  }
  return acquire::LoadTypeLibEx(oleaut32.loadTypeLibEx, file, kind, out);
}

HRESULT DispGetIDsOfNames(ITypeInfo* info, OLECHAR** names, UINT count, DISPID* ids) noexcept {
  if (!LoadAutomation()) return LoadFailure();
  return oleaut32.dispGetIDsOfNames(info, names, count, ids);
}

// When the load fails, `result`, `exception` and `badArgument` are left as the caller set them.
HRESULT DispInvoke(void* object, ITypeInfo* info, DISPID member, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument) noexcept {
  if (!LoadAutomation()) return LoadFailure();
  return oleaut32.dispInvoke(object, info, member, flags, parameters, result, exception, badArgument);
}

LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                    IRawElementProviderSimple* provider) noexcept {
  const UiAutomation& uia = Uia();
  return uia.returnRawElementProvider ? uia.returnRawElementProvider(window, wParam, lParam, provider) : 0;
}

HRESULT UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** out) noexcept {
  const UiAutomation& uia = Uia();
  if (!uia.hostProviderFromHwnd) {
    *out = nullptr;
    return E_NOTIMPL;
  }
  return uia.hostProviderFromHwnd(window, out);
}

// False also while the library cannot be loaded; a later call may answer differently, as the load
// is retried.
bool UiaClientsAreListening() noexcept {
  const UiAutomation& uia = Uia();
  return uia.clientsAreListening && uia.clientsAreListening() != FALSE;
}

HRESULT UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, int event) noexcept {
  const UiAutomation& uia = Uia();
  return uia.raiseAutomationEvent ? uia.raiseAutomationEvent(provider, event) : E_NOTIMPL;
}

HRESULT UiaDisconnectProvider(IRawElementProviderSimple* provider) noexcept {
  const UiAutomation& uia = Uia();
  return uia.disconnectProvider ? uia.disconnectProvider(provider) : E_NOTIMPL;
}

}  // namespace gui::assistive
