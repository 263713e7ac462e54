// The one door to the Windows headers for the program: the definitions the
// project is built with, every system header it uses, and the system's
// macros that would rename the project's own names. No other file of the
// program includes a Windows header (the tests' own: tests/support/test_win32.h).
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <uiautomationcore.h>
#include <uxtheme.h>
#include <versionhelpers.h>
#include <wincodec.h>

// TextOut is the canvas's operation here; the system's macro of that name
// (for TextOutW) would rename it.
#undef TextOut

// C++ only: the desktop keeper of the tests is C.
#ifdef __cplusplus
#include <new>
#include <utility>

namespace gui {

// What a call into the system acquires or creates. A system out of one
// resource (10,000 GDI or USER objects per process, desktop heap, memory)
// fails every call of that kind.
enum class Acquisition {
  kWindow,        // CreateWindowExW
  kWindowClass,   // RegisterClassExW
  kDc,            // GetDC, BeginPaint, CreateCompatibleDC
  kGdiObject,     // CreateDIBSection, CreateFontIndirectW
  kSelection,     // SelectObject
  kIcon,          // LoadImageW, LoadIconW, LoadCursorW
  kImageDecoder,  // the imaging component's objects
  kDialog,        // DialogBoxIndirectParamW
  kTaskDialog,    // TaskDialogIndirect
  kSubclass,      // SetWindowLongPtrW(GWLP_WNDPROC): a system control's procedure taken over
  kMemory,        // the buffers of texts read from the controls, the objects handed to screen readers
  kAccessible,    // CreateStdAccessibleObject, AccessibleObjectFromWindow, LresultFromObject
  kLibrary,       // LoadLibraryW: the libraries that only screen readers need
};

// Every acquisition of the program asks this first: 0 lets the call go to
// the system; anything else is the error with which the call fails instead,
// as the system would fail it. The shipped program's answer is always 0; the
// fault-injection build of the tests links its own (tests/faults).
DWORD InjectedFailure(Acquisition kind, const char* function) noexcept;

// The program's acquisitions, each through the switch above: same
// signatures and results as the system's calls, the error in GetLastError
// (or the HRESULT) as a real failure gives it. Every call of the program
// that acquires something goes through here; tests/faults/check-calls.sh
// finds any that does not.
namespace acquire {

namespace detail {
inline bool Fails(Acquisition kind, const char* function) noexcept {
  const DWORD error = InjectedFailure(kind, function);
  if (error == 0) return false;
  SetLastError(error);
  return true;
}
inline HRESULT Result(Acquisition kind, const char* function) noexcept {
  const DWORD error = InjectedFailure(kind, function);
  return error == 0 ? S_OK : static_cast<HRESULT>(error);
}
}  // namespace detail

inline HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) noexcept {
  if (detail::Fails(Acquisition::kWindow, "CreateWindowExW")) return nullptr;
  return ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu, instance, param);
}

inline ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) noexcept {
  if (detail::Fails(Acquisition::kWindowClass, "RegisterClassExW")) return 0;
  return ::RegisterClassExW(windowClass);
}

inline HDC GetDC(HWND window) noexcept {
  if (detail::Fails(Acquisition::kDc, "GetDC")) return nullptr;
  return ::GetDC(window);
}

inline HDC BeginPaint(HWND window, PAINTSTRUCT* paint) noexcept {
  if (detail::Fails(Acquisition::kDc, "BeginPaint")) return nullptr;
  return ::BeginPaint(window, paint);
}

inline HDC CreateCompatibleDC(HDC dc) noexcept {
  if (detail::Fails(Acquisition::kDc, "CreateCompatibleDC")) return nullptr;
  return ::CreateCompatibleDC(dc);
}

inline HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) noexcept {
  if (detail::Fails(Acquisition::kGdiObject, "CreateDIBSection")) return nullptr;
  return ::CreateDIBSection(dc, info, usage, bits, section, offset);
}

inline HFONT CreateFontIndirectW(const LOGFONTW* font) noexcept {
  if (detail::Fails(Acquisition::kGdiObject, "CreateFontIndirectW")) return nullptr;
  return ::CreateFontIndirectW(font);
}

inline HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) noexcept {
  if (detail::Fails(Acquisition::kSelection, "SelectObject")) return nullptr;
  return ::SelectObject(dc, object);
}

inline HANDLE LoadImageW(HINSTANCE instance, const wchar_t* name, UINT type, int width, int height,
                         UINT flags) noexcept {
  if (detail::Fails(Acquisition::kIcon, "LoadImageW")) return nullptr;
  return ::LoadImageW(instance, name, type, width, height, flags);
}

inline HICON LoadIconW(HINSTANCE instance, const wchar_t* name) noexcept {
  if (detail::Fails(Acquisition::kIcon, "LoadIconW")) return nullptr;
  return ::LoadIconW(instance, name);
}

inline HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name) noexcept {
  if (detail::Fails(Acquisition::kIcon, "LoadCursorW")) return nullptr;
  return ::LoadCursorW(instance, name);
}

// Puts `procedure` in place of the window's; returns the procedure it
// replaced, or null.
inline WNDPROC SubclassWindow(HWND window, WNDPROC procedure) noexcept {
  if (detail::Fails(Acquisition::kSubclass, "SetWindowLongPtrW")) return nullptr;
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

inline INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner, DLGPROC procedure,
                                       LPARAM param) noexcept {
  if (detail::Fails(Acquisition::kDialog, "DialogBoxIndirectParamW")) return -1;
  return ::DialogBoxIndirectParamW(instance, dialog, owner, procedure, param);
}

// The task dialog is looked up at run time; `function` is what was found.
template <class Function>
HRESULT TaskDialogIndirect(Function function, const TASKDIALOGCONFIG* config, int* button, int* radioButton,
                           BOOL* verification) noexcept {
  if (const HRESULT injected = detail::Result(Acquisition::kTaskDialog, "TaskDialogIndirect"); FAILED(injected)) {
    return injected;
  }
  return function(config, button, radioButton, verification);
}

// A COM call of the imaging component that makes an object or fills one
// in: `call` runs only when the switch lets it.
template <class Call>
HRESULT ImagingCall(const char* function, Call&& call) noexcept {
  if (const HRESULT injected = detail::Result(Acquisition::kImageDecoder, function); FAILED(injected)) {
    return injected;
  }
  return call();
}

// Memory for a text read from a control: throws std::bad_alloc when the
// switch says so, as the allocation itself would.
inline void TextBuffer(const char* function) {
  if (InjectedFailure(Acquisition::kMemory, function) != 0) throw std::bad_alloc();
}

// A new object of the program's own that the system will hold (a COM
// object for a screen reader): throws std::bad_alloc when the switch says
// so, as `new` itself would. `function` is one word (the fault walk's log
// reads it so).
template <class Object, class... Arguments>
Object* New(const char* function, Arguments&&... arguments) {
  if (InjectedFailure(Acquisition::kMemory, function) != 0) throw std::bad_alloc();
  return new Object(std::forward<Arguments>(arguments)...);
}

// Active Accessibility's functions are looked up at run time, when a
// screen reader first asks (gui/assistive_libraries.*); `function` is what
// was found.
template <class Function>
HRESULT CreateStdAccessibleObject(Function function, HWND window, LONG object, REFIID id, void** out) noexcept {
  if (const HRESULT injected = detail::Result(Acquisition::kAccessible, "CreateStdAccessibleObject");
      FAILED(injected)) {
    *out = nullptr;
    return injected;
  }
  return function(window, object, id, out);
}

template <class Function>
HRESULT AccessibleObjectFromWindow(Function function, HWND window, DWORD object, REFIID id, void** out) noexcept {
  if (const HRESULT injected = detail::Result(Acquisition::kAccessible, "AccessibleObjectFromWindow");
      FAILED(injected)) {
    *out = nullptr;
    return injected;
  }
  return function(window, object, id, out);
}

// The COM objects screen readers' answers need: the annotation service, and
// IAccessible's type library.
inline HRESULT CreateAccPropServices(IAccPropServices** out) noexcept {
  *out = nullptr;
  if (const HRESULT injected = detail::Result(Acquisition::kAccessible, "CoCreateInstance:AccPropServices");
      FAILED(injected)) {
    return injected;
  }
  return ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                            reinterpret_cast<void**>(out));
}

// oleaut32's, looked up at run time; `function` is what was found.
template <class Function>
HRESULT LoadRegTypeLib(Function function, REFGUID library, WORD major, WORD minor, LCID locale,
                       ITypeLib** out) noexcept {
  *out = nullptr;
  if (const HRESULT injected = detail::Result(Acquisition::kAccessible, "LoadRegTypeLib"); FAILED(injected)) {
    return injected;
  }
  return function(library, major, minor, locale, out);
}

template <class Function>
HRESULT LoadTypeLibEx(Function function, const wchar_t* file, REGKIND kind, ITypeLib** out) noexcept {
  *out = nullptr;
  if (const HRESULT injected = detail::Result(Acquisition::kAccessible, "LoadTypeLibEx"); FAILED(injected)) {
    return injected;
  }
  return function(file, kind, out);
}

// A failure is the error as an LRESULT below 0, as the system answers then.
template <class Function>
LRESULT LresultFromObject(Function function, REFIID id, WPARAM wParam, IUnknown* object) noexcept {
  if (const HRESULT injected = detail::Result(Acquisition::kAccessible, "LresultFromObject"); FAILED(injected)) {
    return static_cast<LRESULT>(injected);
  }
  return function(id, wParam, object);
}

// `function` names the load in the switch's log, one word: which library
// (the fault walk tells what stands in for each).
inline HMODULE LoadLibraryW(const wchar_t* path, const char* function = "LoadLibraryW") noexcept {
  if (detail::Fails(Acquisition::kLibrary, function)) return nullptr;
  return ::LoadLibraryW(path);
}

}  // namespace acquire

}  // namespace gui
#endif
