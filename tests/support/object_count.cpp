#include "tests/support/object_count.h"

#include "gui/win32.h"

#include <cstdint>

#include "gui/errors.h"
#include "gui/handles.h"

namespace testing_support {

using gui::Check;

namespace {

// Wine keeps GDI objects and menus, icons and cursors in tables of 16-bit
// indices and takes an index alone (with no generation in the high word) as
// the handle of whatever lives there; Windows does not, so this counts
// nothing there and is used only where GetGuiResources answers 0.
constexpr std::uintptr_t kHandleIndices = 0x10000;

template <class Handle>
Handle HandleAt(std::uintptr_t index) {
  return reinterpret_cast<Handle>(index);
}

unsigned long GdiObjectsByIndex() {
  unsigned long count = 0;
  for (std::uintptr_t index = 1; index < kHandleIndices; ++index) {
    if (GetObjectType(HandleAt<HGDIOBJ>(index)) != 0) ++count;
  }
  return count;
}

// GetIconInfo gives copies of the icon's bitmaps, deleted here at once.
bool IsIconOrCursor(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return true;
}

unsigned long MenusIconsAndCursorsByIndex() {
  unsigned long count = 0;
  for (std::uintptr_t index = 1; index < kHandleIndices; ++index) {
    if (IsMenu(HandleAt<HMENU>(index)) || IsIconOrCursor(HandleAt<HICON>(index))) ++count;
  }
  return count;
}

struct WindowCount {
  DWORD processId;
  unsigned long count = 0;
};

BOOL CALLBACK CountChild(HWND, LPARAM data) {
  ++reinterpret_cast<WindowCount*>(data)->count;
  return TRUE;
}

// Enumeration callbacks are named functions: on i686 a lambda does not
// convert to the system's stdcall function pointer.
BOOL CALLBACK CountTopLevelOfProcess(HWND window, LPARAM data) {
  auto& windows = *reinterpret_cast<WindowCount*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == windows.processId) {
    ++windows.count;
    EnumChildWindows(window, CountChild, data);
  }
  return TRUE;
}

// Windows are enumerated rather than probed by index: asking the window
// system about every index of its shared table takes about a minute.
unsigned long WindowsOfProcess() {
  WindowCount windows{GetCurrentProcessId()};
  EnumWindows(CountTopLevelOfProcess, reinterpret_cast<LPARAM>(&windows));
  HWND messageOnly = nullptr;
  while ((messageOnly = FindWindowExW(HWND_MESSAGE, messageOnly, nullptr, nullptr)) != nullptr) {
    CountTopLevelOfProcess(messageOnly, reinterpret_cast<LPARAM>(&windows));
  }
  return windows.count;
}

}  // namespace

unsigned long GdiObjectCount() {
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return counted;
  return GdiObjectsByIndex();
}

unsigned long UserObjectCount() {
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)) return counted;
  return WindowsOfProcess() + MenusIconsAndCursorsByIndex();
}

void GrowWindowDcCache() {
  constexpr int kDcsAtOnce = 128;
  const gui::OwnedWindow window(Check(
      CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), "CreateWindowExW"));
  HDC held[kDcsAtOnce] = {};
  for (HDC& dc : held) dc = GetDC(window.Get());
  for (HDC dc : held) {
    if (dc) ReleaseDC(window.Get(), dc);
  }
}

unsigned long WindowDcsInUse() {
  if (GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0) return 0;
  unsigned long count = 0;
  for (std::uintptr_t index = 1; index < kHandleIndices; ++index) {
    const auto dc = HandleAt<HDC>(index);
    if (GetObjectType(dc) == OBJ_DC && WindowFromDC(dc) != nullptr) ++count;
  }
  return count;
}

unsigned long CountAsked(CountQuestion question) {
  switch (question) {
    case CountQuestion::kGdiObjects:
      return GdiObjectCount();
    case CountQuestion::kUserObjects:
      return UserObjectCount();
    case CountQuestion::kWindowDcsInUse:
      return WindowDcsInUse();
  }
  return 0;
}

}  // namespace testing_support
