// The fault walk: runs one session of the program's use with no failure to
// count the acquisitions it passes, then the same session once per point
// N = 1 … K with the N-th acquisition failing, then once per kind of
// acquisition with every call of that kind failing, and checks that the
// program survives each: it neither crashes nor hangs; a start-up failure
// ends it with exit code 217 (after the report once the application is
// initialised); a failure during a command reaches the report with a message
// that names what failed, the fields keep their texts, the handles, GDI and
// USER objects return to their counts before the command, and the next
// computation draws the right result.
//
//   fault_driver [--points FIRST-LAST] [--no-points] [--no-kinds] [--planted]
//
// One line per point, then "faults: K points, S survived". --points limits
// the walk to those points, --no-points leaves it out (the plain report's
// points and the kinds still run), --no-kinds leaves out the kinds.
// --planted runs the program with a planted leak on every failure path (the
// points of the commands unless --points says otherwise) and exits 0 only
// when the walk catches it at every point that failed during a command.
#include "../e2e/harness.h"

#include "gui/win32.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../e2e/panels.h"

namespace {

const DWORD kStepDeadlineMs = e2e::Deadline(30000);
constexpr DWORD kPollMs = 5;
constexpr DWORD kAskMs = 500;
constexpr DWORD kMeasureMs = 180000;
constexpr wchar_t kFaultsMessage[] = L"bmi-kalkulacka faults";
constexpr DWORD kStartUpFailureExitCode = 217;

enum Question : WPARAM { kGdi = 0, kUser = 1, kWindowDcs = 2, kPassed = 3, kFirstFailed = 4, kMark = 5, kMarker = 6 };

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::wstring ToWindowsPath(const char* buildPath) {
  std::wstring path = e2e::Widen(buildPath);
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// The steps of the session, in order. The report comes first among the
// commands, so that what a program keeps after its first report (the
// system's caches) is not taken for a leak of a later failure's report.
enum class Step { kStartUp, kReport, kCompute, kRequest, kNew, kMinimizeRestore, kClose };

const char* NameOf(Step step) {
  switch (step) {
    case Step::kStartUp:
      return "start-up";
    case Step::kReport:
      return "failure report answered OK";
    case Step::kCompute:
      return "compute";
    case Step::kRequest:
      return "request lines";
    case Step::kNew:
      return "nové";
    case Step::kMinimizeRestore:
      return "minimise and restore";
    case Step::kClose:
      return "closing";
  }
  return "?";
}

constexpr Step kCommands[] = {Step::kReport, Step::kCompute, Step::kRequest, Step::kNew, Step::kMinimizeRestore};

struct Counts {
  long handles = 0;
  long gdi = 0;
  long user = 0;
  long windowDcs = 0;
  bool operator==(const Counts&) const = default;
};

std::string Describe(const Counts& counts) {
  return "handles " + std::to_string(counts.handles) + ", gdi " + std::to_string(counts.gdi) + ", user " +
         std::to_string(counts.user) + ", window DCs " + std::to_string(counts.windowDcs);
}

// The process's handles. Wine's GetProcessHandleCount answers 0, so there
// every handle value is tried by duplicating it into this process.
long HandleCount(HANDLE process) {
  DWORD counted = 0;
  if (GetProcessHandleCount(process, &counted) && counted != 0) return static_cast<long>(counted);
  long count = 0;
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      ++count;
      CloseHandle(copy);
    } else if (GetLastError() != ERROR_INVALID_HANDLE) {
      ++count;
    }
  }
  return count;
}

struct TopLevelSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<TopLevelSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.processId) search.found.push_back(window);
  return TRUE;
}

constexpr char kNoRoom[] = "[without room] ";

BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// One acquisition of the log: its number, kind and function.
struct Point {
  unsigned long number = 0;
  std::string kind;
  std::string function;
  bool failed = false;
};

// Where the last log read marked the application initialised: a start-up
// failure after this point is reported before the program ends.
unsigned long& initializedAt() {
  static unsigned long number = 0;
  return number;
}

std::vector<Point> ReadLog(const std::wstring& path) {
  std::vector<Point> points;
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    Point point;
    std::string failed;
    if (fields >> point.number >> point.kind >> point.function) {
      if (point.kind == "mark") {
        if (point.function == "initialized") initializedAt() = point.number;
        continue;
      }
      fields >> failed;
      point.failed = failed == "failed";
      points.push_back(point);
    }
  }
  return points;
}

// Acquisitions whose failure the program survives by design without a
// report, each with what stands in for the thing it could not have.
const std::map<std::string, const char*> kDegradesByDesign = {
    {"LoadImageW", "the window keeps the system's default icon"},
    {"LoadIconW", "the window keeps the system's default icon; the plain report has no symbol"},
    {"LoadCursorW", "the window class has no cursor of its own: the parent's shows"},
    {"TaskDialogIndirect", "the plain report dialog stands in"},
};

// What a run of the session came to, as far as the checks go.
struct Run {
  std::vector<std::string> shortfalls;
  std::optional<DWORD> exitCode;
  std::vector<std::string> reports;  // the texts of every report seen
  std::optional<Step> failedIn;      // the step during which the failure came
  unsigned long passed = 0;          // acquisitions passed by the end
  std::map<Step, Counts> growth;     // per command: counts after minus before
  std::vector<Point> log;
  // The program ended while one of its reports was open: a failure within
  // the handling of another ends it at once.
  bool endedDuringReport = false;
  unsigned long startUpPoints = 0;            // acquisitions passed once the window is up
  std::optional<Step> endedIn;                // the step in which the program ended, before "koniec"
  std::map<Step, unsigned long> passedAfter;  // acquisitions passed by the end of each command
};

struct Expectation {
  bool countRun = false;
  // The point that fails and the count run's steps: the counts are taken
  // only around the steps where the point may fall (probing them is slow
  // under emulation).
  unsigned long point = 0;
  const struct Run* reference = nullptr;
  // Growth that the count run showed per command, allowed in the others.
  const std::map<Step, Counts>* allowed = nullptr;
  bool singlePoint = false;
};

class Session {
 public:
  Session(const std::string& faults, const std::wstring& logPath, bool plantLeak) : log(logPath) {
    SetEnvironmentVariableW(L"BMI_FAULTS", e2e::Widen(faults).c_str());
    SetEnvironmentVariableW(L"BMI_FAULTS_LOG", log.c_str());
    SetEnvironmentVariableW(L"BMI_FAULTS_PLANT", plantLeak ? L"leak" : nullptr);
    DeleteFileW(log.c_str());
    e2e::LaunchOptions options;
    options.program = ToWindowsPath(BMI_FAULTS_PROGRAM);
    options.waitForMainWindow = false;
    program = std::make_unique<e2e::Program>(options);
    faultsMessage = RegisterWindowMessageW(kFaultsMessage);
    process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, program->ProcessId());
  }
  ~Session() {
    program.reset();
    if (process) CloseHandle(process);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Run Walk(const Expectation& expect);

 private:
  std::vector<HWND> TopLevelWindows() const {
    TopLevelSearch search{program->ProcessId(), {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  HWND VisibleReport() const {
    for (HWND window : TopLevelWindows()) {
      if (IsWindowVisible(window) && ClassOf(window) == L"#32770") return window;
    }
    return nullptr;
  }
  // A report made but not yet shown: a dialog shows itself only once its
  // loop first finds the queue empty, and that loop repaints the program's
  // windows before.
  HWND AnyReport() const {
    for (HWND window : TopLevelWindows()) {
      if (ClassOf(window) == L"#32770") return window;
    }
    return nullptr;
  }
  HWND VisibleMainWindow() const {
    for (HWND window : TopLevelWindows()) {
      if (IsWindowVisible(window) && ClassOf(window) == L"gui.TForm") return window;
    }
    return nullptr;
  }

  // Nothing when the program did not answer within the step's time or
  // ended meanwhile; asked in short waits, so an ending program is seen.
  std::optional<LRESULT> Ask(WPARAM question, LPARAM value = 0, DWORD timeoutMs = kStepDeadlineMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (main && IsWindow(main) && program->Running() && GetTickCount64() < deadline) {
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(main, faultsMessage, question, value, SMTO_NORMAL, kAskMs, &result)) {
        return static_cast<LRESULT>(result);
      }
    }
    return std::nullopt;
  }
  unsigned long FirstFailed() { return static_cast<unsigned long>(Ask(kFirstFailed).value_or(0)); }

  Counts Measure() {
    Counts counts;
    counts.handles = HandleCount(process);
    // Counting by probing Wine's tables takes long under emulation.
    counts.gdi = static_cast<long>(Ask(kGdi, 0, kMeasureMs).value_or(-1));
    counts.user = static_cast<long>(Ask(kUser, 0, kMeasureMs).value_or(-1));
    counts.windowDcs = static_cast<long>(Ask(kWindowDcs, 0, kMeasureMs).value_or(-1));
    if (counts.gdi < 0 || counts.user < 0 || counts.windowDcs < 0) Fail("the program did not tell its object counts");
    return counts;
  }

  // Answers a report with OK and waits until it is gone; its text is kept.
  // A program that ends meanwhile ended while a report was open.
  void AnswerReport(HWND report, Run& run) {
    std::string text;
    HWND ok = nullptr;
    try {
      for (HWND child : Children(report)) {
        const std::string childText = program->Text(child);
        if (childText.find("Press OK") == std::string::npos) continue;
        RECT area{};
        GetWindowRect(child, &area);
        // A text without room on the screen is not shown.
        text = (IsWindowVisible(child) && area.bottom > area.top && area.right > area.left ? "" : kNoRoom) + childText;
      }
      ok = program->ChildButton(report, "OK");
    } catch (const std::exception&) {
      // A program on its way out answers no more; one that stays has hung.
      if (!program->WaitForExit(kStepDeadlineMs)) throw;
    }
    if (text.empty()) text = "(a report without its text)";
    run.reports.push_back(text);
    if (!program->Running()) {
      run.endedDuringReport = true;
      return;
    }
    if (!ok || !PostMessageW(ok, BM_CLICK, 0, 0)) {
      if (!program->Running()) {
        run.endedDuringReport = true;
        return;
      }
      Fail("the report has no OK button to press");
    }
    const ULONGLONG deadline = GetTickCount64() + kStepDeadlineMs;
    while (IsWindow(report)) {
      if (!program->Running()) {
        run.endedDuringReport = true;
        return;
      }
      if (GetTickCount64() > deadline) Fail("the report stayed after OK");
      Sleep(kPollMs);
    }
  }

  // Runs one step's input (posted), then waits until the program is back in
  // its loop, answering every report with OK on the way. False when the
  // program ended.
  bool Drive(const std::function<void()>& input, Run& run) {
    input();
    const LPARAM marker = ++markers;
    if (!PostMessageW(main, faultsMessage, kMark, marker)) Fail("PostMessageW(marker) failed");
    const ULONGLONG deadline = GetTickCount64() + kStepDeadlineMs;
    for (;;) {
      if (!program->Running()) return false;
      if (GetTickCount64() > deadline) Fail("the program did not get back to its loop within the step's time");
      if (HWND report = VisibleReport()) {
        AnswerReport(report, run);
        continue;
      }
      const auto seen = Ask(kMarker);
      if (!seen) {
        if (!program->Running()) return false;
        if (!IsWindow(main)) {
          // Its window is gone: the program is on its way out.
          if (program->WaitForExit(kStepDeadlineMs)) return false;
          Fail("the program destroyed its window but did not end within " + std::to_string(kStepDeadlineMs / 1000) +
               " s");
        }
        Fail("the program did not answer within " + std::to_string(kStepDeadlineMs / 1000) + " s");
      }
      if (*seen != marker) {
        Sleep(kPollMs);
        continue;
      }
      // The handler has returned or a report's loop runs; a repaint still
      // to come may fail too.
      program->Settle();
      if (!program->Running()) return false;
      if (HWND report = AnyReport()) {
        const ULONGLONG shown = GetTickCount64() + kStepDeadlineMs;
        while (IsWindow(report) && !IsWindowVisible(report) && program->Running()) {
          if (GetTickCount64() > shown) Fail("a report was made but never shown");
          Sleep(kPollMs);
        }
        continue;
      }
      return true;
    }
  }

  void Click(HWND button) {
    if (!PostMessageW(button, BM_CLICK, 0, 0)) Fail("PostMessageW(BM_CLICK) failed");
  }
  void SetText(HWND edit, const std::string& text) {
    const std::wstring wide = e2e::Widen(text);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL, kStepDeadlineMs,
                             &result)) {
      Fail("the program did not take a field's text");
    }
  }
  void Fill(bool male, const std::string& name, const std::string& weight, const std::string& height) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(male ? radio1 : radio2, BM_CLICK, 0, 0, SMTO_NORMAL, kStepDeadlineMs, &result);
    SetText(edit1, name);
    SetText(edit2, weight);
    SetText(edit3, height);
  }
  std::vector<std::string> Fields() { return {program->Text(edit1), program->Text(edit2), program->Text(edit3)}; }

  void FindControls() {
    edit1 = program->Control("Edit1");
    edit2 = program->Control("Edit2");
    edit3 = program->Control("Edit3");
    button1 = program->Control("Button1");
    button3 = program->Control("Button3");
    radio1 = program->Control("RadioButton1");
    radio2 = program->Control("RadioButton2");
  }

  bool RunCommand(Step step, Run& run);

  // Still usable after a failure: the next computation draws the right
  // result. False when the program ended.
  bool Recover(Step step, Run& run) {
    if (!Drive(
            [&] {
              Fill(true, "Peter", "70", "175");
              Click(button1);
            },
            run)) {
      return false;
    }
    const auto same = program->PanelShows(e2e::ResultPanel(e2e::Score("22.85"), "Máš normálnu váhu,Peter , drž sa..."),
                                          "after-fault");
    if (!same) {
      run.shortfalls.push_back(std::string("the computation after the failure in ") + NameOf(step) + ": " +
                               same.message());
    }
    return true;
  }
  bool StartUp(Run& run);

  std::wstring log;
  std::unique_ptr<e2e::Program> program;
  UINT faultsMessage = 0;
  HANDLE process = nullptr;
  HWND main = nullptr;
  LPARAM markers = 0;
  HWND edit1 = nullptr, edit2 = nullptr, edit3 = nullptr, button1 = nullptr, button3 = nullptr, radio1 = nullptr,
       radio2 = nullptr;
};

// Start-up: the main window comes, or the program ends, answering reports.
bool Session::StartUp(Run& run) {
  const ULONGLONG deadline = GetTickCount64() + kStepDeadlineMs;
  for (;;) {
    if (!program->Running()) return false;
    if (GetTickCount64() > deadline) Fail("start-up neither showed the window nor ended within the step's time");
    if (HWND report = VisibleReport()) {
      AnswerReport(report, run);
      continue;
    }
    if (HWND window = VisibleMainWindow()) {
      if (!program->WaitForMainWindow() || program->MainWindow() != window) Fail("the main window was lost");
      main = window;
      FindControls();
      // The window is up; a failure in its first repaint is reported too.
      return Drive([] {}, run);
    }
    Sleep(kPollMs);
  }
}

bool Session::RunCommand(Step step, Run& run) {
  switch (step) {
    case Step::kReport:
      // A height that is no number: the session's own report.
      return Drive(
          [&] {
            Fill(true, "Peter", "70", "abc");
            Click(button1);
          },
          run);
    case Step::kCompute:
      return Drive(
          [&] {
            Fill(false, "Jana", "64", "160");
            Click(button1);
          },
          run);
    case Step::kRequest:
      return Drive(
          [&] {
            SetText(edit2, "");
            Click(button1);
          },
          run);
    case Step::kNew:
      return Drive([&] { Click(button3); }, run);
    case Step::kMinimizeRestore: {
      const bool on = Drive(
          [&] {
            if (!PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0)) Fail("PostMessageW(SC_MINIMIZE) failed");
          },
          run);
      if (!on) return false;
      const HWND button = GetWindow(main, GW_OWNER);
      if (!button) Fail("the main window has no owner with the task-bar button");
      return Drive(
          [&] {
            if (!PostMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0)) Fail("PostMessageW(SC_RESTORE) failed");
          },
          run);
    }
    default:
      return true;
  }
}

// Whether the counts are taken around `step`: always without a point, else
// when the count run passed the point in that step or within a few points
// of it (the repaints' acquisitions are not all at the same place in every
// run).
bool Near(const Expectation& expect, Step step) {
  if (expect.countRun || expect.point == 0 || !expect.reference) return true;
  constexpr unsigned long kSlack = 4;
  const Run& reference = *expect.reference;
  unsigned long start = reference.startUpPoints;
  for (Step command : kCommands) {
    const unsigned long end = reference.passedAfter.count(command) ? reference.passedAfter.at(command) : start;
    if (command == step) return expect.point + kSlack > start && expect.point <= end + kSlack;
    start = end;
  }
  return true;
}

// What each command leaves in the fields when it succeeds.
std::vector<std::string> FieldsAfter(Step step, const std::vector<std::string>& before) {
  switch (step) {
    case Step::kReport:
      return {"Peter", "70", "abc"};
    case Step::kCompute:
      return {"Jana", "64", "160"};
    case Step::kRequest:
      return {before[0], "", before[2]};
    case Step::kNew:
      return {"", "", ""};
    default:
      return before;
  }
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& text : texts) all += (all.empty() ? "\"" : ", \"") + text + "\"";
  return all;
}

Run Session::Walk(const Expectation& expect) {
  Run run;
  const auto shortfall = [&](const std::string& what) { run.shortfalls.push_back(what); };
  bool commandsLeft = true;
  const auto ended = [&](Step step) {
    run.endedIn = step;
    run.exitCode = program->WaitForExit(kStepDeadlineMs);
    if (!run.failedIn) run.failedIn = step;
  };
  try {
    // Start-up.
    const bool up = StartUp(run);
    if (up) run.startUpPoints = static_cast<unsigned long>(Ask(kPassed).value_or(0));
    if (!up || (main && FirstFailed() != 0)) run.failedIn = Step::kStartUp;
    if (!up) {
      ended(Step::kStartUp);
      run.log = ReadLog(log);
      return run;
    }

    // A failure in start-up that the program went on from (the creation
    // handler's): the window must work all the same.
    if (run.failedIn == Step::kStartUp && expect.singlePoint) {
      if (!Recover(Step::kStartUp, run)) ended(Step::kStartUp);
      commandsLeft = false;
    }

    for (Step step : kCommands) {
      if (!commandsLeft) break;
      const std::size_t reportsBefore = run.reports.size();
      const std::vector<std::string> fieldsBefore = Fields();
      const bool failedBefore = FirstFailed() != 0;
      const bool measure = Near(expect, step);
      const Counts before = measure ? Measure() : Counts{};
      if (!RunCommand(step, run)) {
        ended(step);
        break;
      }
      const Counts after = measure ? Measure() : Counts{};
      run.passedAfter[step] = static_cast<unsigned long>(Ask(kPassed).value_or(0));
      run.growth[step] = Counts{after.handles - before.handles, after.gdi - before.gdi, after.user - before.user,
                                after.windowDcs - before.windowDcs};
      if (!failedBefore && FirstFailed() != 0 && !run.failedIn) run.failedIn = step;
      if (expect.countRun) continue;

      // Leaks: the counts return to their values before the command, but
      // for what the same command kept in the run without failures.
      if (expect.allowed && run.failedIn == step && !measure) {
        shortfall(std::string("failed in ") + NameOf(step) + ", where the count run did not pass it: not measured");
      }
      if (expect.allowed && run.failedIn == step && measure) {
        const Counts allowed = expect.allowed->count(step) ? expect.allowed->at(step) : Counts{};
        const Counts& grown = run.growth[step];
        if (grown.handles > allowed.handles || grown.gdi > allowed.gdi || grown.user > allowed.user ||
            grown.windowDcs > allowed.windowDcs) {
          shortfall(std::string("leak in ") + NameOf(step) + ": before " + Describe(before) + ", after " +
                    Describe(after));
        }
      }
      // The fields keep what the user typed.
      if (run.failedIn == step) {
        const auto expected = FieldsAfter(step, fieldsBefore);
        const auto seen = Fields();
        if (seen != expected) {
          shortfall(std::string("fields after ") + NameOf(step) + ": " + Joined(seen) + ", typed " + Joined(expected));
        }
      }
      const std::size_t expectedReports = step == Step::kReport ? 1 : 0;
      if (run.reports.size() - reportsBefore < expectedReports) {
        shortfall(std::string("no report in ") + NameOf(step));
      }
      if (run.failedIn == step && expect.singlePoint) {
        if (!Recover(step, run)) ended(step);
        break;  // the rest of the session is the same program, shown working
      }
    }

    if (program->Running()) {
      // Closing: "koniec".
      const HWND button2 = program->Control("Button2");
      if (!PostMessageW(button2, BM_CLICK, 0, 0)) shortfall("PostMessageW(BM_CLICK) to \"koniec\" failed");
      run.exitCode = program->WaitForExit(kStepDeadlineMs);
      if (!run.exitCode) shortfall("the program did not end after \"koniec\"");
    }
    run.passed = static_cast<unsigned long>(ReadLog(log).size());
  } catch (const std::exception& failure) {
    std::string seen;
    try {
      seen = program->Seen();
    } catch (const std::exception& again) {
      seen = again.what();
    }
    if (!program->WaitForExit(kStepDeadlineMs)) {
      shortfall(std::string("hang: ") + failure.what() + "; " + seen);
    } else {
      run.exitCode = program->WaitForExit(0);
      shortfall(std::string("lost the program: ") + failure.what() + "; " + seen);
    }
  }
  run.log = ReadLog(log);
  run.passed = static_cast<unsigned long>(run.log.size());
  return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The checks that look at the run as a whole, for a single failed point.
// `plainReport`: the task dialog fails throughout and the point is one of
// the plain report's own: the report may go on without what failed (its
// symbol, its measured layout) as long as it shows its text, and one that
// cannot be made at all ends the program with 0, as any answer but OK does.
void JudgePoint(unsigned long number, unsigned long initialized, Run& run, bool plainReport = false) {
  const auto shortfall = [&](const std::string& what) { run.shortfalls.push_back(what); };
  const Point* failed = nullptr;
  for (const Point& point : run.log) {
    if (point.failed && point.number == number) failed = &point;
  }
  if (!failed) {
    if (run.exitCode && *run.exitCode != 0) {
      shortfall("ended with exit code " + std::to_string(*run.exitCode) + " without a failure");
    }
    return;  // not reached in this run: the session passed fewer points
  }
  const std::string& function = failed->function;
  const Step step = run.failedIn.value_or(Step::kClose);
  // A report that names what failed: the call, or the canvas's own failure
  // for a surface that could not be made, or the allocation.
  const auto names = [&](const std::string& text) {
    return Contains(text, function + " failed (error ") || Contains(text, "Canvas does not allow drawing") ||
           (failed->kind == "memory" && Contains(text, "Out of memory"));
  };
  bool named = false;
  for (const auto& text : run.reports) named = named || names(text);
  bool byDesign = kDegradesByDesign.count(function) != 0;
  // A report was open when the point failed: a dialog was made in the same
  // step before it. A program that ends then with 0 ended as a failure
  // within the handling of another ends it, also when it ended before the
  // walk saw the report.
  unsigned long stepStart = run.startUpPoints;
  for (Step command : kCommands) {
    if (command == step) break;
    if (run.passedAfter.count(command)) stepStart = run.passedAfter.at(command);
  }
  const bool reportOpen = std::any_of(run.log.begin(), run.log.end(), [&](const Point& point) {
    return point.number > stepStart && point.number < failed->number && !point.failed &&
           (point.function == "DialogBoxIndirectParamW" || point.function == "TaskDialogIndirect");
  });
  if (run.exitCode == 0u && reportOpen && run.endedIn == step && step != Step::kStartUp) run.endedDuringReport = true;
  if (plainReport && step == Step::kReport) {
    const bool shown =
        !run.reports.empty() && Contains(run.reports.front(), "Press OK") && !Contains(run.reports.front(), kNoRoom);
    if (function == "DialogBoxIndirectParamW") {
      if (run.exitCode != 0u || !run.reports.empty())
        shortfall("a report that could not be made did not end the program with 0");
      return;
    }
    if (!shown && !run.endedDuringReport) shortfall("the report did not show its text");
    byDesign = byDesign || shown;
  }

  if (!run.exitCode) {
    shortfall("did not end");
  } else if (step == Step::kStartUp) {
    // Ends with 217 (the report first once the application is initialised),
    // or the window comes up after the creation handler's report and the
    // program ends normally.
    if (*run.exitCode == kStartUpFailureExitCode) {
      if (number > initialized && !named) {
        shortfall(run.reports.empty() ? "ended with 217 without a report"
                                      : "the start-up report does not name " + function);
      }
      if (number <= initialized && !run.reports.empty()) {
        shortfall("a report before the application was initialised");
      }
    } else if (*run.exitCode == 0) {
      if (!byDesign && !named) shortfall("start-up went on without a report naming " + function);
    } else {
      shortfall("crashed: exit code " + std::to_string(*run.exitCode));
    }
  } else if (*run.exitCode == 0 && run.endedDuringReport) {
    // A failure while another's report is open: no second report, the
    // program ends at once with 0, as the failure handling is designed.
  } else {
    if (*run.exitCode != 0) shortfall("crashed or ended badly: exit code " + std::to_string(*run.exitCode));
    if (!byDesign && !named) {
      std::string seen;
      for (const auto& text : run.reports) seen += "\n      report: " + text.substr(0, text.find('\r'));
      shortfall(std::string("no report naming ") + function + " in " + NameOf(step) + seen);
    }
  }
}

std::string Signed(long value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

void PrintGrowth(const Run& run, const char* name) {
  for (const auto& [step, grown] : run.growth) {
    std::printf("faults: %s, %s: handles %s, gdi %s, user %s, window DCs %s\n", name, NameOf(step),
                Signed(grown.handles).c_str(), Signed(grown.gdi).c_str(), Signed(grown.user).c_str(),
                Signed(grown.windowDcs).c_str());
  }
}

const char* const kKinds[] = {"window",   "window-class",  "dc",     "gdi-object",  "selection",
                              "icon",     "image-decoder", "dialog", "task-dialog", "task-dialog,dialog",
                              "subclass", "memory"};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  unsigned long first = 1;
  unsigned long last = 0;
  bool kinds = true;
  bool walkPoints = true;
  bool planted = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--points" && i + 1 < argc) {
      const std::wstring range = argv[++i];
      first = std::wcstoul(range.c_str(), nullptr, 10);
      const auto dash = range.find(L'-');
      last = dash == std::wstring::npos ? first : std::wcstoul(range.c_str() + dash + 1, nullptr, 10);
    } else if (argument == L"--no-kinds") {
      kinds = false;
    } else if (argument == L"--no-points") {
      walkPoints = false;
    } else if (argument == L"--planted") {
      planted = true;
    } else {
      std::fprintf(stderr, "usage: fault_driver [--points FIRST-LAST] [--no-points] [--no-kinds] [--planted]\n");
      return 2;
    }
  }
  const std::wstring folder = ToWindowsPath(BMI_FAULTS_OUTPUT_DIR);
  const std::wstring logPath = folder + L"\\faults.log";
  const auto start = std::chrono::steady_clock::now();

  // The count run; its acquisitions stay in faults-count.log.
  Run counted;
  {
    Session session("count", folder + L"\\faults-count.log", false);
    Expectation expect;
    expect.countRun = true;
    counted = session.Walk(expect);
  }
  const unsigned long initialized = initializedAt();
  // The same with the plain report dialog in place of the task dialog, for
  // what a first plain dialog keeps (the system's caches).
  Run plainReport;
  {
    Session session("kinds=task-dialog", logPath, false);
    Expectation expect;
    expect.countRun = true;
    plainReport = session.Walk(expect);
  }
  if (!counted.shortfalls.empty() || counted.exitCode != 0u) {
    std::printf("faults: the session without failures fell short:\n");
    for (const auto& what : counted.shortfalls) std::printf("  %s\n", what.c_str());
    std::printf("  exit code %s\n", counted.exitCode ? std::to_string(*counted.exitCode).c_str() : "none");
    return 1;
  }
  const unsigned long points = counted.passed;
  PrintGrowth(counted, "count run");
  PrintGrowth(plainReport, "plain report");
  std::printf("faults: the session passes %lu injection points, %lu of them before the application is initialised\n",
              points, initialized);
  if (last == 0 || last > points) last = points;
  // The planted leak shows only where the program goes on: the commands.
  if (planted && first == 1) first = counted.startUpPoints + 1;

  unsigned long walked = 0;
  unsigned long survived = 0;
  unsigned long notReached = 0;
  unsigned long catchable = 0;  // failed during a command: a planted leak shows
  unsigned long caught = 0;
  for (unsigned long number = first; walkPoints && number <= last; ++number) {
    const Point* point = number <= counted.log.size() ? &counted.log[number - 1] : nullptr;
    Expectation expect;
    const bool plain = point && point->function == "TaskDialogIndirect";
    expect.allowed = plain ? &plainReport.growth : &counted.growth;
    expect.singlePoint = true;
    expect.point = number;
    expect.reference = &counted;
    Run run;
    try {
      Session session("point=" + std::to_string(number), logPath, planted);
      run = session.Walk(expect);
      JudgePoint(number, initialized, run);
    } catch (const std::exception& failure) {
      run.shortfalls.push_back(std::string("the run could not be made: ") + failure.what());
    }
    ++walked;
    const bool reached = std::any_of(run.log.begin(), run.log.end(), [](const Point& p) { return p.failed; });
    if (!reached) ++notReached;
    const std::string where = (point ? point->function + " (" + point->kind + ")" : std::string("?")) + ", " +
                              (run.failedIn ? NameOf(*run.failedIn) : "not reached");
    // A program that ended with its failure (one within a report's
    // handling) takes the leak with it.
    if (reached && run.failedIn && *run.failedIn != Step::kStartUp && !run.endedIn) {
      ++catchable;
      if (!run.shortfalls.empty()) ++caught;
    }
    if (run.shortfalls.empty()) {
      ++survived;
      std::printf("faults: point %lu %s: survived\n", number, where.c_str());
    } else {
      for (const auto& what : run.shortfalls)
        std::printf("faults: point %lu %s: %s\n", number, where.c_str(), what.c_str());
    }
  }

  // The plain report's own points: the same session with the task dialog
  // failing throughout, each acquisition of the report's step failing in
  // turn.
  unsigned long plainWalked = 0;
  unsigned long plainSurvived = 0;
  if (!planted && first == 1) {
    const unsigned long plainFirst = plainReport.startUpPoints + 1;
    const unsigned long plainLast =
        plainReport.passedAfter.count(Step::kReport) ? plainReport.passedAfter[Step::kReport] : 0;
    for (unsigned long number = plainFirst; number <= plainLast; ++number) {
      const Point* point = number <= plainReport.log.size() ? &plainReport.log[number - 1] : nullptr;
      if (point && point->function == "TaskDialogIndirect") continue;  // fails throughout already
      Expectation expect;
      expect.allowed = &plainReport.growth;
      expect.singlePoint = true;
      expect.point = number;
      expect.reference = &plainReport;
      Run run;
      try {
        Session session("kinds=task-dialog;point=" + std::to_string(number), logPath, false);
        run = session.Walk(expect);
        JudgePoint(number, initialized, run, true);
      } catch (const std::exception& failure) {
        run.shortfalls.push_back(std::string("the run could not be made: ") + failure.what());
      }
      ++plainWalked;
      const std::string where = (point ? point->function + " (" + point->kind + ")" : std::string("?")) + ", " +
                                (run.failedIn ? NameOf(*run.failedIn) : "not reached");
      if (run.shortfalls.empty()) {
        ++plainSurvived;
        std::printf("faults: plain report, point %lu %s: survived\n", number, where.c_str());
      } else {
        for (const auto& what : run.shortfalls) {
          std::printf("faults: plain report, point %lu %s: %s\n", number, where.c_str(), what.c_str());
        }
      }
    }
    std::printf("faults: plain report: %lu points, %lu survived\n", plainWalked, plainSurvived);
  }

  unsigned long kindsFailed = 0;
  if (kinds && !planted) {
    for (const char* kind : kKinds) {
      Run run;
      try {
        Session session(std::string("kinds=") + kind, logPath, false);
        run = session.Walk(Expectation{});
      } catch (const std::exception& failure) {
        run.shortfalls.push_back(std::string("the run could not be made: ") + failure.what());
      }
      // A system out of one resource: no crash and no hang; start-up ends
      // with 217, or the program runs and ends with 0 (also at once, when a
      // report's own handling failed).
      if (!run.exitCode) run.shortfalls.push_back("did not end");
      if (run.exitCode && *run.exitCode != 0 && *run.exitCode != kStartUpFailureExitCode) {
        run.shortfalls.push_back("crashed: exit code " + std::to_string(*run.exitCode));
      }
      const auto failedCalls = std::count_if(run.log.begin(), run.log.end(), [](const Point& p) { return p.failed; });
      std::printf(
          "faults: every %s fails: %lld calls failed, %zu reports, %s, exit code %s%s\n", kind,
          static_cast<long long>(failedCalls), run.reports.size(), run.failedIn ? NameOf(*run.failedIn) : "no failure",
          run.exitCode ? std::to_string(*run.exitCode).c_str() : "none", run.shortfalls.empty() ? "" : ": FELL SHORT");
      for (const auto& what : run.shortfalls) std::printf("faults:   %s\n", what.c_str());
      if (!run.shortfalls.empty()) ++kindsFailed;
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("faults: %.0f s\n", seconds);
  if (planted) {
    // Every point that failed during a command the program went on from
    // must be caught.
    std::printf("faults: planted leak: %lu points, %lu failed during a command that went on, %lu of them caught\n",
                walked, catchable, caught);
    return catchable > 0 && caught == catchable ? 0 : 1;
  }
  std::printf("faults: kinds: %zu, %lu fell short\n", kinds ? std::size(kKinds) : std::size_t{0}, kindsFailed);
  // Every point of the session, and the plain report's own.
  std::printf("faults: %lu points, %lu survived\n", walked + plainWalked, survived + plainSurvived);
  return survived == walked && plainSurvived == plainWalked && kindsFailed == 0 ? 0 : 1;
}
