// A running program's objects, counted from outside: its kernel handles and
// private bytes as the system tells another process, and its GDI and USER
// objects and window DCs in use as the program's test builds answer for
// themselves (tests/support/object_count.h), as Wine tells another process 0
// for those.
#pragma once

#include "gui/win32.h"

#include <functional>
#include <optional>
#include <string>

#include "gui/handles.h"
#include "tests/support/object_count.h"

namespace outside {

struct ObjectCounts {
  long handles = 0;
  long gdi = 0;
  long user = 0;
  long windowDcs = 0;
  bool operator==(const ObjectCounts&) const = default;
};

// Kind by kind: what `after` holds beyond `before`.
ObjectCounts operator-(const ObjectCounts& after, const ObjectCounts& before);

// The kinds, as findings name them.
struct CountKind {
  const char* name;
  long ObjectCounts::*member;
};
inline constexpr CountKind kCountKinds[] = {{"kernel handles", &ObjectCounts::handles},
                                            {"GDI objects", &ObjectCounts::gdi},
                                            {"USER objects", &ObjectCounts::user},
                                            {"window DCs in use", &ObjectCounts::windowDcs}};

// "handles 52, gdi 31, user 20, window DCs 0".
std::string Describe(const ObjectCounts& counts);
// The same for a change, each with its sign: "handles +1, gdi +0, …".
std::string DescribeChange(const ObjectCounts& change);
// "+3", "+0", "-2".
std::string Signed(long long value);

// A kernel handle of the driver's own: CloseHandle.
struct KernelHandle {
  using Stored = HANDLE;
  static HANDLE Get(HANDLE stored) noexcept { return stored; }
  static void Close(HANDLE stored) noexcept { CloseHandle(stored); }
};
using OwnedHandle = gui::Owner<KernelHandle>;

// The process, opened for counting its objects; fails (throws) when it
// cannot be opened.
OwnedHandle OpenForCounting(DWORD processId);

// Asks the running program one of the questions of its test build: nothing
// when it did not answer.
using CountAsker = std::function<std::optional<LRESULT>(testing_support::CountQuestion)>;

// The counts of `process`: its kernel handles counted here, the rest its own
// answers through `ask`. Fails (throws) when it does not answer one.
ObjectCounts CountObjects(HANDLE process, const CountAsker& ask);

// Kernel handles held by `process` (its files, events, threads, keys...).
// Windows counts them itself (GetProcessHandleCount); Wine answers 0 there,
// so they are counted from the system's table of every process's handles.
unsigned long KernelHandleCount(HANDLE process);

// Committed memory private to the process. Wine answers 0 for PrivateUsage,
// so there it is summed from the process's address space.
unsigned long long PrivateBytes(HANDLE process);

}  // namespace outside
