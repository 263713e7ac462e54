// The acquisition switch of the fault-injection build: it stands in for the
// shipped program's answer (gui/acquisition.cpp), which then is not linked.
// Set through the environment when the program starts:
//
//   BMI_FAULTS=count          every acquisition goes on (also when unset)
//   BMI_FAULTS=point=N        the N-th acquisition fails, once
//   BMI_FAULTS=kinds=A,B      every acquisition of these kinds fails
//   BMI_FAULTS=kinds=A;point=N  both
//   BMI_FAULTS=...;warm-up=A,B  these kinds fail during the warm-up too
//   BMI_FAULTS_LOG=FILE       each acquisition adds "N kind function" to FILE,
//                             with " failed" when it was made to fail
//   BMI_FAULTS_PLANT=WHAT     a fault planted in the program, for proving that
//                             the walk catches it (one of):
//     gdi, user, handle       each failure also loses a GDI object (a brush),
//                             a USER object (a menu) or a kernel handle (an
//                             event): an error path that skips a release
//     gdi-later               every acquisition after the failure loses a GDI
//                             object: a program that leaks once it has failed
//     skip                    the point is passed without failing, as if the
//                             session never reached it
//     no-room                 every report's text is left without room on the
//                             screen (faults_main.cpp)
//     mute                    once a failure has been injected, the window
//                             gives screen readers no tree (faults_main.cpp)
//
// While the walk warms the program up (Pause), acquisitions are logged as
// "0 kind function warm-up", neither counted nor failed as points; the kinds
// still fail, as the same system would fail them, and so do the warm-up's.
//
// Kinds: window, window-class, dc, gdi-object, selection, icon,
// image-decoder, dialog, task-dialog, subclass, memory.
#include "tests/faults/fault_switch.h"

#include "gui/win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace faults {

namespace {

struct KindInfo {
  gui::Acquisition kind;
  const char* name;
  // What the system answers when it is out of this resource.
  DWORD error;
};

constexpr DWORD kOutOfMemoryResult = 0x8007000EUL;  // E_OUTOFMEMORY

const KindInfo kKinds[] = {
    {gui::Acquisition::kWindow, "window", ERROR_NO_MORE_USER_HANDLES},
    {gui::Acquisition::kWindowClass, "window-class", ERROR_NOT_ENOUGH_MEMORY},
    {gui::Acquisition::kDc, "dc", ERROR_NOT_ENOUGH_MEMORY},
    {gui::Acquisition::kGdiObject, "gdi-object", ERROR_NOT_ENOUGH_MEMORY},
    {gui::Acquisition::kSelection, "selection", ERROR_NOT_ENOUGH_MEMORY},
    {gui::Acquisition::kIcon, "icon", ERROR_NO_MORE_USER_HANDLES},
    {gui::Acquisition::kImageDecoder, "image-decoder", kOutOfMemoryResult},
    {gui::Acquisition::kDialog, "dialog", ERROR_NO_MORE_USER_HANDLES},
    {gui::Acquisition::kTaskDialog, "task-dialog", kOutOfMemoryResult},
    {gui::Acquisition::kSubclass, "subclass", ERROR_NOT_ENOUGH_MEMORY},
    {gui::Acquisition::kMemory, "memory", ERROR_NOT_ENOUGH_MEMORY},
    {gui::Acquisition::kAccessible, "accessible", kOutOfMemoryResult},
    {gui::Acquisition::kLibrary, "library", ERROR_NOT_ENOUGH_MEMORY},
};

const KindInfo& InfoOf(gui::Acquisition kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  std::abort();  // a kind without its row in kKinds
}

struct Settings {
  unsigned long point = 0;   // 0: no single point
  unsigned kinds = 0;        // bit per Acquisition value
  unsigned warmUpKinds = 0;  // the same, failing during the warm-up only
  std::string plant;
  HANDLE log = INVALID_HANDLE_VALUE;
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Settings Read() {
  Settings settings;
  const std::string faults = Environment("BMI_FAULTS") + ";";
  for (std::size_t at = 0, end; (end = faults.find(';', at)) != std::string::npos; at = end + 1) {
    const std::string part = faults.substr(at, end - at);
    if (part.rfind("point=", 0) == 0) {
      settings.point = std::strtoul(part.c_str() + 6, nullptr, 10);
    } else if (part.rfind("kinds=", 0) == 0 || part.rfind("warm-up=", 0) == 0) {
      unsigned& bits = part[0] == 'k' ? settings.kinds : settings.warmUpKinds;
      const std::string list = part.substr(part.find('=') + 1) + ",";
      for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string name = list.substr(start, comma - start);
        for (const KindInfo& info : kKinds) {
          if (name == info.name) bits |= 1u << static_cast<unsigned>(info.kind);
        }
      }
    }
  }
  settings.plant = Environment("BMI_FAULTS_PLANT");
  const std::string log = Environment("BMI_FAULTS_LOG");
  if (!log.empty()) {
    settings.log = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return settings;
}

Settings& Current() {
  static Settings settings = Read();
  return settings;
}

unsigned long passed = 0;
unsigned long firstFailed = 0;
bool paused = false;

void Log(unsigned long number, const char* kind, const char* function, bool failed) {
  const Settings& settings = Current();
  if (settings.log == INVALID_HANDLE_VALUE) return;
  char line[256];
  const int length = std::snprintf(line, sizeof line, "%lu %s %s%s%s\n", number, kind, function,
                                   failed ? " failed" : "", paused ? " warm-up" : "");
  if (length <= 0) return;
  DWORD written = 0;
  WriteFile(settings.log, line, static_cast<DWORD>(std::min<int>(length, sizeof line - 1)), &written, nullptr);
}

}  // namespace

unsigned long Passed() noexcept { return passed; }
unsigned long FirstFailed() noexcept { return firstFailed; }
void Mark(const char* what) noexcept { Log(passed, "mark", what, false); }
void Pause(bool on) noexcept { paused = on; }
bool Planted(const char* what) noexcept { return Current().plant == what; }

}  // namespace faults

namespace gui {

DWORD InjectedFailure(Acquisition kind, const char* function) noexcept {
  using namespace faults;
  const Settings& settings = Current();
  const unsigned long number = paused ? 0 : ++passed;
  const bool atPoint = number != 0 && number == settings.point && settings.plant != "skip";
  const unsigned bit = 1u << static_cast<unsigned>(kind);
  const bool fail = atPoint || (settings.kinds & bit) != 0 || (paused && (settings.warmUpKinds & bit) != 0);
  const KindInfo& info = InfoOf(kind);
  // Written before the call goes on, so a run that ends in it still says
  // where it was.
  Log(number, info.name, function, fail);
  if (!fail) {
    if (settings.plant == "gdi-later" && firstFailed != 0 && !paused) CreateSolidBrush(RGB(3, 2, 1));
    return 0;
  }
  if (paused) return info.error;
  // With a point, the point's failure is the one asked about; the kinds'
  // failures are the ground it runs on.
  if (firstFailed == 0 && (settings.point == 0 || number == settings.point)) firstFailed = number;
  // The planted leaks: what an error path that skips a release loses.
  if (settings.plant == "gdi") CreateSolidBrush(RGB(1, 2, 3));
  if (settings.plant == "user") CreateMenu();
  if (settings.plant == "handle") CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return info.error;
}

}  // namespace gui
