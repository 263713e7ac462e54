#include "tests/support/object_count.h"

#include "gui/win32.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

// One entry of the system's handle table as NtQuerySystemInformation gives
// it for SystemExtendedHandleInformation: the owning process and the value.
struct HandleTableEntry {
  void* object;
  ULONG_PTR processId;
  ULONG_PTR value;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG attributes;
  ULONG reserved;
};
struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleTableEntry entries[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The handles of process `processId` in the system's table of handles;
// nothing where the system does not give that table.
std::optional<unsigned long> HandlesInSystemTable(DWORD processId) {
  using QueryFunction = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto query =
      ntdll
          ? reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
          : nullptr;
  if (!query || processId == 0) return std::nullopt;
  std::vector<std::uint64_t> buffer(1 << 14);  // aligned for the table's pointers
  LONG status = 0;
  for (int tries = 0; tries < 8; ++tries) {
    ULONG needed = 0;
    status = query(kSystemExtendedHandleInformation, buffer.data(),
                   static_cast<ULONG>(buffer.size() * sizeof buffer[0]), &needed);
    if (status != kInfoLengthMismatch) break;
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return std::nullopt;
  const auto& table = *reinterpret_cast<const HandleTable*>(buffer.data());
  const std::size_t room =
      (buffer.size() * sizeof buffer[0] - offsetof(HandleTable, entries)) / sizeof(HandleTableEntry);
  if (table.count > room) return std::nullopt;
  unsigned long count = 0;
  for (ULONG_PTR index = 0; index < table.count; ++index) {
    if (table.entries[index].processId == processId) ++count;
  }
  return count;
}

// Every handle value tried by duplicating it into this process: exact, but
// a call to the system for each of 16383 values.
unsigned long HandlesByProbing(HANDLE process) {
  unsigned long count = 0;
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      ++count;
      CloseHandle(copy);
    } else if (GetLastError() != ERROR_INVALID_HANDLE) {
      ++count;  // a handle that exists but cannot be copied
    }
  }
  return count;
}

}  // namespace

unsigned long KernelHandleCount(HANDLE process) {
  DWORD counted = 0;
  if (GetProcessHandleCount(process, &counted) && counted != 0) return counted;
  if (const auto inTable = HandlesInSystemTable(GetProcessId(process))) return *inTable;
  return HandlesByProbing(process);
}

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

}  // namespace testing_support
