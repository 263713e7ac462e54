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
#include "tests/e2e/harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>

#include "tests/e2e/panels.h"
#include "tests/outside/failure.h"
#include "tests/outside/found_windows.h"
#include "tests/outside/process_objects.h"
#include "tests/outside/texts.h"
#include "tests/outside/waiting.h"

namespace {

constexpr int kWarmUpCycles = 20;
constexpr int kReportEvery = 10;
constexpr int kPanelCheckEvery = 100;
constexpr DWORD kDeadlineMs = 20000;
constexpr DWORD kPollMs = 5;
constexpr wchar_t kLiveObjectsMessage[] = L"bmi-kalkulacka soak: live objects";

using outside::Fail;
using outside::ObjectCounts;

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

// What the soak watches: the objects, and the private bytes.
struct Counts {
  ObjectCounts objects;
  unsigned long long privateBytes = 0;
};

class Soak {
 public:
  Soak() : program(Options()), process(outside::OpenForCounting(program.ProcessId())) {
    liveObjects = RegisterWindowMessageW(kLiveObjectsMessage);
    if (!liveObjects) Fail("RegisterWindowMessageW failed");
    edit1 = program.Control("Edit1");
    edit2 = program.Control("Edit2");
    edit3 = program.Control("Edit3");
    button1 = program.Control("Button1");
    button3 = program.Control("Button3");
    radio1 = program.Control("RadioButton1");
    radio2 = program.Control("RadioButton2");
  }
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
    counts.objects = outside::CountObjects(process.Get(), [this](testing_support::CountQuestion question) {
      return std::optional<LRESULT>(Send(program.MainWindow(), liveObjects, static_cast<WPARAM>(question)));
    });
    counts.privateBytes = outside::PrivateBytes(process.Get());
    return counts;
  }

 private:
  static e2e::LaunchOptions Options() {
    e2e::LaunchOptions options;
    options.program = outside::WindowsPath(BMI_SOAK_PROGRAM);
    return options;
  }

  void Alive() {
    if (!program.Running()) {
      const auto code = program.WaitForExit(0);
      Fail("the program ended (exit code " + (code ? std::to_string(*code) : std::string("?")) + ")");
    }
  }

  LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    const std::optional<LRESULT> answer = outside::SendWithin(window, message, wParam, lParam, kDeadlineMs);
    if (!answer) NoAnswer(window, message);
    return *answer;
  }

  void SetText(HWND edit, const std::string& text) {
    if (!outside::SetTextWithin(edit, text, kDeadlineMs)) NoAnswer(edit, WM_SETTEXT);
  }

  [[noreturn]] void NoAnswer(HWND window, UINT message) {
    Alive();
    Fail("the program did not answer message " + std::to_string(message) + " to " + program.Describe(window) +
         " within " + std::to_string(kDeadlineMs / 1000) + " s");
  }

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
    // Gone, not only hidden: its dialog loop runs until just before then.
    const bool gone = outside::WaitUntil(
        [&] {
          Alive();
          return !IsWindow(report);
        },
        kDeadlineMs, kPollMs);
    if (!gone) Fail("the report stayed after OK; " + program.Seen());
    Send(button3, BM_CLICK);
  }

  e2e::Program program;
  outside::OwnedHandle process;
  UINT liveObjects = 0;
  HWND edit1, edit2, edit3, button1, button3, radio1, radio2;
};

void PrintCounts(const char* when, const Counts& counts) {
  std::printf("soak: %s: %s, private bytes %llu\n", when, outside::Describe(counts.objects).c_str(),
              counts.privateBytes);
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

    const ObjectCounts change = after.objects - before.objects;
    const double privatePercent = 100.0 *
                                  (static_cast<double>(after.privateBytes) - static_cast<double>(before.privateBytes)) /
                                  static_cast<double>(before.privateBytes);
    std::printf("soak: %d cycles, %s, private bytes %s%.2f%%\n", cycles, outside::DescribeChange(change).c_str(),
                privatePercent >= 0 ? "+" : "", privatePercent);
    bool grew = privatePercent > privateLimit;
    for (const outside::CountKind& kind : outside::kCountKinds) grew = grew || change.*kind.member > 0;
    return grew ? 1 : 0;
  } catch (const std::exception& failure) {
    std::printf("soak: failed: %s\n", failure.what());
    return 1;
  }
}
