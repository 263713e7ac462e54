/*
 * Counts what another process holds from two kinds of source: kernel handles and private bytes
 * come from system calls on the process handle, while the GDI, USER and window DC counts come from
 * the answers `ask` brings back. Both system readings take a zero as no answer and fall back to
 * slower ways: handles go on to the system's table and then to probing, bytes to a walk of the
 * address space. Two ObjectCounts can be subtracted kind by kind, and the change is printed with
 * the same wording as a count.
 */
#include "tests/outside/process_objects.h"

#include "tests/support/test_win32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/outside/failure.h"

namespace outside {

namespace {

// One entry of the system's handle table as NtQuerySystemInformation gives
// it for SystemExtendedHandleInformation: the owning process and the value.
struct HandleTableEntry {
  // Only processId is read, but the other fields must stay: they put it at its offset and give the
  // entry the size that is the stride through the table.
  void* object;
  ULONG_PTR processId;
  ULONG_PTR value;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG attributes;
  ULONG reserved;
};
// `entries` stands for as many entries as `count` says, so an index above 0 is only valid once
// `count` has been checked against the buffer.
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
  // The table can grow between two calls, so the buffer is doubled until the answer fits rather
  // than sized from `needed`. It starts at 16384 * 8 = 131072 bytes, and the eighth and last try
  // has 128 times that, 16 MiB.
  for (int tries = 0; tries < 8; ++tries) {
    ULONG needed = 0;
    status = query(kSystemExtendedHandleInformation, buffer.data(),
                   static_cast<ULONG>(buffer.size() * sizeof buffer[0]), &needed);
    if (status != kInfoLengthMismatch) break;
    buffer.resize(buffer.size() * 2);
  }
  // A length mismatch left over from the eighth try ends here too, and the caller then probes.
  if (status != 0) return std::nullopt;
  const auto& table = *reinterpret_cast<const HandleTable*>(buffer.data());
  // Whole entries that fit behind the header, so that the loop below cannot read past the buffer.
  // In a 64-bit build the header takes 16 bytes and an entry 40, so the first buffer has room for
  // (131072 - 16) / 40 = 3276.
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
  // Handle values are multiples of four, so the steps between are skipped; the last value tried is
  // 0xFFFC.
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      ++count;
      // Closed at once, so that probing does not pile up handles in this process.
      CloseHandle(copy);
    } else if (GetLastError() != ERROR_INVALID_HANDLE) {
      ++count;  // a handle that exists but cannot be copied
    }
  }
  return count;
}

std::string Listed(const ObjectCounts& counts, std::string (*number)(long)) {
  return "handles " + number(counts.handles) + ", gdi " + number(counts.gdi) + ", user " + number(counts.user) +
         ", window DCs " + number(counts.windowDcs);
}

}  // namespace

ObjectCounts operator-(const ObjectCounts& after, const ObjectCounts& before) {
  ObjectCounts change;
  // Goes by kCountKinds: a count added to ObjectCounts but not to that table would stay 0 in every
  // difference.
  for (const CountKind& kind : kCountKinds) change.*kind.member = after.*kind.member - before.*kind.member;
  return change;
}

std::string Describe(const ObjectCounts& counts) {
  return Listed(counts, [](long value) { return std::to_string(value); });
}

std::string DescribeChange(const ObjectCounts& change) {
  // Signed takes a long long, so the lambda is needed to give Listed the function of a long it
  // expects.
  return Listed(change, [](long value) { return Signed(value); });
}

// std::to_string writes the minus itself; only the plus is added, and zero counts as positive:
// "+0".
std::string Signed(long long value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

OwnedHandle OpenForCounting(DWORD processId) {
  OwnedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
  if (!process) FailWin32("OpenProcess(" + std::to_string(processId) + ")");
  return process;
}

ObjectCounts CountObjects(HANDLE process, const CountAsker& ask) {
  using testing_support::CountQuestion;
  ObjectCounts counts;
  counts.handles = static_cast<long>(KernelHandleCount(process));
  const std::optional<LRESULT> gdi = ask(CountQuestion::kGdiObjects);
  const std::optional<LRESULT> user = ask(CountQuestion::kUserObjects);
  const std::optional<LRESULT> windowDcs = ask(CountQuestion::kWindowDcsInUse);
  // One missing answer fails the whole count, since a 0 left in its place would look like a real
  // count.
  if (!gdi || !user || !windowDcs) Fail("the program did not tell its object counts");
  counts.gdi = static_cast<long>(*gdi);
  counts.user = static_cast<long>(*user);
  counts.windowDcs = static_cast<long>(*windowDcs);
  return counts;
}

unsigned long KernelHandleCount(HANDLE process) {
  DWORD counted = 0;
  if (GetProcessHandleCount(process, &counted) && counted != 0) return counted;
  // The optional is tested, not the number in it, so a table that lists no handle of the process
  // still answers 0. When GetProcessId fails it gives 0, which the table search refuses, and
  // probing follows.
  if (const auto inTable = HandlesInSystemTable(GetProcessId(process))) return *inTable;
  return HandlesByProbing(process);
}

unsigned long long PrivateBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters) &&
      counters.PrivateUsage != 0) {
    return counters.PrivateUsage;
  }
  unsigned long long total = 0;
  MEMORY_BASIC_INFORMATION region{};
  const char* address = nullptr;
  // Steps from region to region, from address 0 until the query fails beyond the last one. A
  // region at 0x10000 of 0x2000 bytes leads to 0x12000.
  while (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region) {
    // Reserved memory, mapped files and program images are left out, as they are not private
    // committed bytes.
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    // Ends the walk if the address does not advance, as when the sum wraps around; otherwise it
    // could loop forever.
    if (next <= address) break;
    address = next;
  }
  return total;
}

}  // namespace outside
