// One reference to a COM object, released when its owner goes.
#pragma once

namespace gui {

template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes the reference `owned`.
  explicit ComRef(Interface* owned) : pointer(owned) {}
  ~ComRef() {
    if (pointer) pointer->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&&) = delete;
  ComRef& operator=(ComRef&&) = delete;

  Interface* operator->() const noexcept { return pointer; }
  Interface* Get() const noexcept { return pointer; }
  // For a function that hands out a reference; lets go of the one held.
  Interface** Out() noexcept {
    if (pointer) pointer->Release();
    pointer = nullptr;
    return &pointer;
  }

 private:
  Interface* pointer = nullptr;
};

}  // namespace gui
