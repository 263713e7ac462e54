/*
 * Tracks each handed-out object from construction until it is destroyed or its window goes,
 * whichever comes first, so that a closing window can disconnect its own.
 */
#include "com_object.h"

#include <algorithm>
#include <vector>

#include "assistive_libraries.h"

namespace gui {

namespace {

// Every object handed out that is still tied to its window.
std::vector<Connected*>& Connections() {
  static std::vector<Connected*> objects;
  return objects;
}

}  // namespace

HRESULT CopyString(const std::wstring& text, BSTR* out) {
  *out = assistive::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

Connected::Connected(HWND owner) : tie(owner) { Connections().push_back(this); }

Connected::~Connected() {
  std::vector<Connected*>& objects = Connections();
  // Removes nothing when DisconnectObjectsOf has already taken the object out.
  objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

void DisconnectObjectsOf(HWND window) noexcept {
  std::vector<Connected*>& objects = Connections();
  for (;;) {
    const auto found = std::find_if(objects.begin(), objects.end(),
                                    [&](const Connected* object) { return object->Window() == window; });
    if (found == objects.end()) break;
    Connected* object = *found;
    // Out of the list before Disconnect, which may delete the object and so run the destructor on
    // this same list.
    objects.erase(found);
    object->Disconnect();
  }
}

}  // namespace gui
