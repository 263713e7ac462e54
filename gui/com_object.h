// The COM base of every object the layer hands to screen readers: its one
// reference count (ComObject), the guard that keeps exceptions on this side
// of the system's frames (Guarded), its tie to its window (Connected) and
// the frame every method a client calls runs in (Frame). Only the layer's
// accessibility sources include it.
#pragma once

#include "win32.h"

#include <new>
#include <string>
#include <utility>

namespace gui {

// Every method the system calls on an object of ours runs its body here: no
// C++ exception crosses the system's frames. Out of memory is the
// documented E_OUTOFMEMORY; anything else the layer's code throws is
// E_FAIL. Owners release what the body had taken on the way out.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// `text` as a new automation string in `out`; E_OUTOFMEMORY (and null) when
// none can be had.
HRESULT CopyString(const std::wstring& text, BSTR* out);

// What a method leaves in an out-parameter when it fails: nothing (a null
// pointer, VT_EMPTY, 0).
template <class Value>
void Empty(Value* out) noexcept {
  *out = Value{};
}

// A VT_I4 variant holding `id` (a child id, a role, a state, a property's
// number).
inline VARIANT ChildId(LONG id) {
  VARIANT result{};
  result.vt = VT_I4;
  result.lVal = id;
  return result;
}

// -----------------------------------------------------------------------
// The objects handed to clients, each tied to its window until the window
// goes (DisconnectAccessibleObjects): from then on every method answers
// that the object is gone and touches nothing, as Microsoft's "Implementing
// a Microsoft Active Accessibility server" and UI Automation's provider
// guidelines ask of an object whose element no longer exists. A client may
// hold an object long after the window, and the program, are gone.

class Connected {
 public:
  Connected(const Connected&) = delete;
  Connected& operator=(const Connected&) = delete;

  // Null once the window has gone.
  HWND Window() const noexcept { return tie; }
  bool IsConnected() const noexcept { return tie != nullptr; }
  // The object may be gone when this returns (a reference let go of).
  void Disconnect() noexcept {
    if (const HWND gone = std::exchange(tie, nullptr)) LetGo(gone);
  }

 protected:
  explicit Connected(HWND owner);
  virtual ~Connected();
  // Lets go of what the object reached through its window, `gone`.
  virtual void LetGo(HWND /*gone*/) noexcept {}

 private:
  HWND tie;  // the window, not owned
};

// Disconnects every object still tied to `window`.
void DisconnectObjectsOf(HWND window) noexcept;

// UIA_E_ELEMENTNOTAVAILABLE: the element's window has gone. What a
// disconnected UI Automation element answers (an Active Accessibility
// object answers RPC_E_DISCONNECTED).
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

// The frame of every method a client calls on an object of ours: a null
// out-parameter is E_POINTER; the out-parameters start empty and a failure
// leaves them empty; a disconnected object answers `gone`; the body runs
// guarded.
template <class Body, class... Out>
HRESULT Frame(const Connected& object, HRESULT gone, Body&& body, Out*... out) noexcept {
  if (((out == nullptr) || ...)) return E_POINTER;
  (Empty(out), ...);
  if (!object.IsConnected()) return gone;
  const HRESULT result = Guarded(std::forward<Body>(body));
  if (FAILED(result)) (Empty(out), ...);
  return result;
}

// -----------------------------------------------------------------------
// The one reference count of the objects the system holds. A derived class
// says which interfaces it answers for (Find); IUnknown is the first.

// The system's interfaces have no virtual destructor: their objects go by
// Release, which deletes through the most derived class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <class First, class... Others>
class ComObject : public First, public Others... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = id == IID_IUnknown ? static_cast<First*>(this) : Find(id);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  virtual ~ComObject() = default;
  // The interface `id` of this object, or null.
  virtual void* Find(REFIID id) = 0;

 private:
  LONG references = 1;
};

#pragma GCC diagnostic pop

}  // namespace gui
