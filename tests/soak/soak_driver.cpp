// The soak: starts the program and drives it through many rounds of what its
// user does (a computation with valid inputs, the request lines, "nové" and,
// every tenth round, a failure report answered with OK), then compares the
// process's handles, GDI and USER objects, window DCs in use and private bytes
// after a warm-up with the same at the end.
//
//   soak_driver CYCLES [--private-limit PERCENT]
//
// The last line is "soak: N cycles, handles +H, gdi +G, user +U, window DCs
// +D, private bytes +P%". Exit code 0 when every round did what it should, no count grew
// and the private bytes grew by at most the limit (1 % unless given).
#include "../e2e/harness.h"

#include "tests/support/test_win32.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "../e2e/panels.h"
#include "tests/support/object_count.h"

namespace {

constexpr int kWarmUpCycles = 20;
constexpr int kReportEvery = 10;
constexpr int kPanelCheckEvery = 100;
constexpr DWORD kDeadlineMs = 20000;
constexpr DWORD kPollMs = 5;
constexpr wchar_t kLiveObjectsMessage[] = L"bmi-kalkulacka soak: live objects";

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Valid inputs whose results are known: each row's score and advice line.
struct Round {
  const char* name;
  const char* weight;
  const char* height;
  bool male;
  const char* score;  // with "." as separator; the program's locale decides
  const char* advice;
};

const Round kRounds[] = {
    {"Peter", "70", "175", true, "22.85", "Máš normálnu váhu,Peter , drž sa..."},
    {"Jana", "64", "160", false, "24.99", "Máš normálnu váhu,Jana , drž sa..."},
    {"Ján", "120", "200", true, "30", "Máš nadváhu ,Ján , mal by si chudnúť."},
    {"Eva", "48", "160", false, "18.74", "Máš podváhu ,Eva , mala by si pribrať."},
    {"Ľubo", "160", "200", true, "40", "Máš veľkú obezitu ,Ľubo , musíš schudnúť."},
};

struct Counts {
  unsigned long handles = 0;
  unsigned long gdi = 0;
  unsigned long user = 0;
  unsigned long windowDcs = 0;
  unsigned long long privateBytes = 0;
};

// Committed memory private to the process. Wine answers 0 for PrivateUsage,
// so there it is summed from the process's address space.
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
  while (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

class Soak {
 public:
  Soak() : program(Options()) {
    liveObjects = RegisterWindowMessageW(kLiveObjectsMessage);
    if (!liveObjects) Fail("RegisterWindowMessageW failed");
    edit1 = program.Control("Edit1");
    edit2 = program.Control("Edit2");
    edit3 = program.Control("Edit3");
    button1 = program.Control("Button1");
    button3 = program.Control("Button3");
    radio1 = program.Control("RadioButton1");
    radio2 = program.Control("RadioButton2");
    process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, program.ProcessId());
    if (!process) Fail("OpenProcess failed (error " + std::to_string(GetLastError()) + ")");
  }
  ~Soak() { CloseHandle(process); }
  Soak(const Soak&) = delete;
  Soak& operator=(const Soak&) = delete;

  void Cycle(int index) {
    const Round& round = kRounds[index % std::size(kRounds)];
    Send(round.male ? radio1 : radio2, BM_CLICK);
    SetText(edit1, round.name);
    SetText(edit2, round.weight);
    SetText(edit3, round.height);
    Send(button1, BM_CLICK);
    if (index % kPanelCheckEvery == 0) {
      ExpectPanel(e2e::ResultPanel(e2e::Score(round.score), round.advice),
                  "the result of round " + std::to_string(index));
    }

    SetText(edit2, "");
    Send(button1, BM_CLICK);
    if (index % kPanelCheckEvery == 0) ExpectPanel(e2e::RequestPanel(), "the request lines");

    Send(button3, BM_CLICK);
    for (HWND edit : {edit1, edit2, edit3}) {
      if (!program.Text(edit).empty()) Fail("\"nové\" left a field filled: " + program.Describe(edit));
    }

    if (index % kReportEvery == 0) FailureAnsweredWithOk();
  }

  Counts Measure() {
    program.Settle();
    Counts counts;
    counts.handles = testing_support::KernelHandleCount(process);
    counts.gdi = Ask(0);
    counts.user = Ask(1);
    counts.windowDcs = Ask(2);
    counts.privateBytes = PrivateBytes(process);
    return counts;
  }

 private:
  static e2e::LaunchOptions Options() {
    e2e::LaunchOptions options;
    // The build names a Unix path when it runs on Linux; under Wine that
    // file is on drive Z:.
    std::wstring path = e2e::Widen(BMI_SOAK_PROGRAM);
    if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    options.program = path;
    return options;
  }

  void Alive() {
    if (!program.Running()) {
      const auto code = program.WaitForExit(0);
      Fail("the program ended (exit code " + (code ? std::to_string(*code) : std::string("?")) + ")");
    }
  }

  LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kDeadlineMs, &result)) {
      Alive();
      Fail("the program did not answer message " + std::to_string(message) + " to " + program.Describe(window) +
           " within " + std::to_string(kDeadlineMs / 1000) + " s");
    }
    return static_cast<LRESULT>(result);
  }

  void SetText(HWND edit, const std::string& text) {
    const std::wstring wide = e2e::Widen(text);
    Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }

  unsigned long Ask(WPARAM kind) { return static_cast<unsigned long>(Send(program.MainWindow(), liveObjects, kind)); }

  void ExpectPanel(const e2e::Picture& expected, const std::string& what) {
    const auto same = program.PanelShows(expected, "soak");
    if (!same) Fail(what + " is not on the panel: " + same.message());
  }

  // A height that is no number: the report opens; OK goes back to the window.
  void FailureAnsweredWithOk() {
    Send(radio1, BM_CLICK);
    SetText(edit1, "Peter");
    SetText(edit2, "70");
    SetText(edit3, "abc");
    // Posted: the handler does not return before the report is answered.
    if (!PostMessageW(button1, BM_CLICK, 0, 0)) Fail("PostMessageW(BM_CLICK) failed");
    const HWND report = program.WaitForReport(kDeadlineMs);
    const HWND ok = program.ChildButton(report, "OK");
    if (!ok) Fail("the report has no OK button; " + program.Seen());
    if (!PostMessageW(ok, BM_CLICK, 0, 0)) Fail("PostMessageW(BM_CLICK) to OK failed");
    const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
    // Gone, not only hidden: its dialog loop runs until just before then.
    while (IsWindow(report)) {
      Alive();
      if (GetTickCount64() > deadline) Fail("the report stayed after OK; " + program.Seen());
      Sleep(kPollMs);
    }
    Send(button3, BM_CLICK);
  }

  e2e::Program program;
  UINT liveObjects = 0;
  HANDLE process = nullptr;
  HWND edit1, edit2, edit3, button1, button3, radio1, radio2;
};

std::string Signed(long long value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

void PrintCounts(const char* when, const Counts& counts) {
  std::printf("soak: %s: handles %lu, gdi %lu, user %lu, window DCs %lu, private bytes %llu\n", when, counts.handles,
              counts.gdi, counts.user, counts.windowDcs, counts.privateBytes);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak_driver CYCLES [--private-limit PERCENT]\n");
    return 2;
  }
  const int cycles = std::wcstol(argv[1], nullptr, 10);
  double privateLimit = 1.0;
  if (argc >= 4 && std::wcscmp(argv[2], L"--private-limit") == 0) privateLimit = std::wcstod(argv[3], nullptr);
  if (cycles <= 0) {
    std::fprintf(stderr, "CYCLES must be a positive number\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  try {
    Soak soak;
    for (int i = 0; i < kWarmUpCycles; ++i) soak.Cycle(i);
    const Counts before = soak.Measure();
    PrintCounts("after the warm-up", before);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= cycles; ++i) {
      soak.Cycle(kWarmUpCycles + i);
      if (i % 1000 == 0) std::printf("soak: %d cycles done\n", i);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Counts after = soak.Measure();
    PrintCounts("at the end", after);
    std::printf("soak: %d cycles in %.0f s, %.1f ms per cycle\n", cycles, seconds, seconds * 1000 / cycles);

    const long long handles = static_cast<long long>(after.handles) - static_cast<long long>(before.handles);
    const long long gdi = static_cast<long long>(after.gdi) - static_cast<long long>(before.gdi);
    const long long user = static_cast<long long>(after.user) - static_cast<long long>(before.user);
    const long long windowDcs = static_cast<long long>(after.windowDcs) - static_cast<long long>(before.windowDcs);
    const double privatePercent = 100.0 *
                                  (static_cast<double>(after.privateBytes) - static_cast<double>(before.privateBytes)) /
                                  static_cast<double>(before.privateBytes);
    std::printf("soak: %d cycles, handles %s, gdi %s, user %s, window DCs %s, private bytes %s%.2f%%\n", cycles,
                Signed(handles).c_str(), Signed(gdi).c_str(), Signed(user).c_str(), Signed(windowDcs).c_str(),
                privatePercent >= 0 ? "+" : "", privatePercent);
    const bool grew = handles > 0 || gdi > 0 || user > 0 || windowDcs > 0 || privatePercent > privateLimit;
    return grew ? 1 : 0;
  } catch (const std::exception& failure) {
    std::printf("soak: failed: %s\n", failure.what());
    return 1;
  }
}
