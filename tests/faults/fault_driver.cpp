// The fault walk: runs one session of the program's use with no failure to
// count the acquisitions it passes, then the same session once per point
// N = 1 … K with the N-th acquisition failing, then once per kind of
// acquisition with every call of that kind failing, and checks that the
// program survives each: it neither crashes nor hangs; a start-up failure
// ends it with exit code 217 (after the report once the application is
// initialised); a failure during a command reaches the report with a message
// that names what failed, the fields keep their texts, the handles, GDI and
// USER objects return to their counts before the command, and the next
// computation draws the right result. A screen reader's client reads the
// window's accessible tree and the result panel once the window is up and
// after the computation that follows a failure, in every run alike, so what
// the program acquires to answer it is walked too (reading after every step
// as well tripled the walk's time for no acquisition of another kind).
//
// The counts are taken once the program has answered one report (the
// warm-up, with the switch paused), so a command leaves them as they were
// with no allowance: the session without failures must not grow them, and
// neither may a command that failed, the computation after it, or a start-up
// that went on after a failure.
//
//   fault_driver [--points FIRST-LAST] [--no-points] [--no-kinds] [--planted]
//
// One line per point, then "faults: K points, S survived". --points limits
// the walk to those points, --no-points leaves it out (the plain report's
// points and the kinds still run), --no-kinds leaves out the kinds.
// --planted runs the program with a planted fault at each point (the points
// of the commands unless --points says otherwise), the faults in turn: a
// lost GDI object, USER object or kernel handle at the failure, a GDI object
// lost at every acquisition after it, a report without room for its text, a
// window that gives screen readers no tree once it has failed, a point
// passed without failing. It exits 0 only when the walk finds each
// fault, by its own finding, at every point where the fault shows.
#include "../e2e/harness.h"

#include "gui/win32.h"

#include <algorithm>
#include <atomic>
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
#include <thread>
#include <vector>

#include "../e2e/panels.h"
#include "tests/outside/process_objects.h"

namespace {

const DWORD kStepDeadlineMs = e2e::Deadline(30000);
// The same, unscaled, for the harness's waits, which scale their own.
constexpr DWORD kStepMs = 30000;
constexpr DWORD kPollMs = 5;
constexpr DWORD kAskMs = 500;
constexpr DWORD kMeasureMs = 180000;
constexpr DWORD kReadMs = 30000;  // a screen reader's reading of the window
constexpr wchar_t kFaultsMessage[] = L"bmi-kalkulacka faults";
constexpr DWORD kStartUpFailureExitCode = 217;

enum Question : WPARAM {
  kGdi = 0,
  kUser = 1,
  kWindowDcs = 2,
  kPassed = 3,
  kFirstFailed = 4,
  kMark = 5,
  kMarker = 6,
  kWarmUp = 7
};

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

// The kinds the walk measures, as its findings name them.
struct CountKind {
  const char* name;
  long Counts::*member;
};
constexpr CountKind kCountKinds[] = {{"kernel handles", &Counts::handles},
                                     {"GDI objects", &Counts::gdi},
                                     {"USER objects", &Counts::user},
                                     {"window DCs in use", &Counts::windowDcs}};

// One finding per kind that `after` holds more of than `before`, with no
// allowance: "leak of GDI objects in compute: +1 (before …, after …)".
std::vector<std::string> Leaks(const Counts& before, const Counts& after, const std::string& where) {
  std::vector<std::string> found;
  for (const CountKind& kind : kCountKinds) {
    const long grown = after.*kind.member - before.*kind.member;
    if (grown > 0) {
      found.push_back(std::string("leak of ") + kind.name + " in " + where + ": +" + std::to_string(grown) +
                      " (before " + Describe(before) + "; after " + Describe(after) + ")");
    }
  }
  return found;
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

// ---------------------------------------------------------------------------
// A screen reader's session: what a client of Active Accessibility and UI
// Automation reads of the window while the walk drives it.

// The names of the window's accessible children, top to bottom, as its
// layout gives them; the last, the result panel's, depends on what it shows.
// The window's children a screen reader reads before the panel (the
// photograph is decoration, not read).
const char* const kTreeNames[] = {"BMI kalkulačka", "Tvoje meno:", "Tvoje meno:", "Váha v kg", "Váha v kg", "muž",
                                  "Výška v cm",     "Výška v cm",  "žena",        "vypočítaj", "nové",      "koniec"};
constexpr int kUiaNamePropertyId = 30005;  // UIA_NamePropertyId

struct Reading {
  std::string problem;             // empty when everything was read
  std::vector<std::string> names;  // the tree's children
  std::string panelUia;            // the panel's name through UI Automation
  bool panelWindow = false;        // the panel has a window of its own
};

std::string Hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

std::string TakeText(BSTR text) {
  std::string result = text ? e2e::Narrow(std::wstring_view(text, SysStringLen(text))) : std::string();
  SysFreeString(text);
  return result;
}

// UI Automation's flat client functions, looked up at run time (there is no
// import library for them here).
struct UiaFunctions {
  HRESULT(WINAPI* nodeFromHandle)(HWND, void**) = nullptr;
  HRESULT(WINAPI* getPropertyValue)(void*, int, VARIANT*) = nullptr;
  BOOL(WINAPI* nodeRelease)(void*) = nullptr;
};

const UiaFunctions& Uia() {
  static const UiaFunctions functions = [] {
    UiaFunctions found;
    if (HMODULE module = LoadLibraryW(L"uiautomationcore.dll")) {
      found.nodeFromHandle = reinterpret_cast<decltype(found.nodeFromHandle)>(
          reinterpret_cast<void*>(GetProcAddress(module, "UiaNodeFromHandle")));
      found.getPropertyValue = reinterpret_cast<decltype(found.getPropertyValue)>(
          reinterpret_cast<void*>(GetProcAddress(module, "UiaGetPropertyValue")));
      found.nodeRelease = reinterpret_cast<decltype(found.nodeRelease)>(
          reinterpret_cast<void*>(GetProcAddress(module, "UiaNodeRelease")));
    }
    return found;
  }();
  return functions;
}

// Reads the form's tree (its client object, the children, their names) and
// the panel's name through UI Automation. Runs on a thread of its own.
Reading ReadTree(HWND form) {
  Reading reading;
  IAccessible* root = nullptr;
  HRESULT result = AccessibleObjectFromWindow(form, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&root));
  if (FAILED(result) || !root) {
    reading.problem = "AccessibleObjectFromWindow: " + Hex(result);
    return reading;
  }
  LONG count = 0;
  result = root->get_accChildCount(&count);
  std::vector<VARIANT> found(static_cast<std::size_t>(std::max(count, 0L)));
  LONG obtained = 0;
  if (SUCCEEDED(result) && count > 0) result = AccessibleChildren(root, 0, count, found.data(), &obtained);
  if (FAILED(result)) reading.problem = "the tree's children: " + Hex(result);
  HWND panel = nullptr;
  for (LONG i = 0; i < obtained; ++i) {
    VARIANT& child = found[static_cast<std::size_t>(i)];
    BSTR name = nullptr;
    HRESULT named = E_FAIL;
    if (child.vt == VT_DISPATCH && child.pdispVal) {
      IAccessible* object = nullptr;
      named = child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object));
      if (SUCCEEDED(named)) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        named = object->get_accName(self, &name);
        if (i + 1 == obtained) WindowFromAccessibleObject(object, &panel);
        object->Release();
      }
    } else if (child.vt == VT_I4) {
      named = root->get_accName(child, &name);
    }
    if (FAILED(named) && reading.problem.empty())
      reading.problem = "the name of child " + std::to_string(i + 1) + ": " + Hex(named);
    reading.names.push_back(FAILED(named) ? "(no name)" : TakeText(name));
    VariantClear(&child);
  }
  root->Release();
  // Without a window of its own (the form draws it when the window could
  // not be made) the panel has no UI Automation element of its own either.
  reading.panelWindow = panel != nullptr;
  if (!panel) return reading;
  const UiaFunctions& uia = Uia();
  if (!uia.nodeFromHandle || !uia.getPropertyValue || !uia.nodeRelease) {
    if (reading.problem.empty()) reading.problem = "no UI Automation client here";
    return reading;
  }
  void* node = nullptr;
  result = uia.nodeFromHandle(panel, &node);
  if (FAILED(result) || !node) {
    if (reading.problem.empty()) reading.problem = "UiaNodeFromHandle(panel): " + Hex(result);
    return reading;
  }
  VARIANT value;
  VariantInit(&value);
  result = uia.getPropertyValue(node, kUiaNamePropertyId, &value);
  if (SUCCEEDED(result) && value.vt == VT_BSTR) {
    reading.panelUia = e2e::Narrow(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)));
  } else if (reading.problem.empty()) {
    reading.problem = "UiaGetPropertyValue(panel, name): " + Hex(result);
  }
  VariantClear(&value);
  uia.nodeRelease(node);
  return reading;
}

// The reading on a thread of its own, so a program that does not answer
// cannot hold the walk: nothing when it did not come back within the time.
std::optional<Reading> ReadAsScreenReader(HWND form) {
  struct Shared {
    std::atomic<bool> done{false};
    Reading reading;
  };
  auto shared = std::make_shared<Shared>();
  std::thread reader([form, shared] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    shared->reading = ReadTree(form);
    if (SUCCEEDED(com)) CoUninitialize();
    shared->done = true;
  });
  const ULONGLONG deadline = GetTickCount64() + e2e::Deadline(kReadMs);
  while (!shared->done && GetTickCount64() < deadline) Sleep(kPollMs);
  if (!shared->done) {
    reader.detach();  // it ends with the program's process
    return std::nullopt;
  }
  reader.join();
  return shared->reading;
}

// What is wrong with a reading of a window that works: the layout's names,
// the panel's name the same for both clients and, when given, the text it
// must show.
std::string Misread(const Reading& reading, const std::string* panelText = nullptr) {
  if (!reading.problem.empty()) return reading.problem;
  if (reading.names.size() != std::size(kTreeNames) + 1) {
    return std::to_string(reading.names.size()) + " children, the window reads " +
           std::to_string(std::size(kTreeNames) + 1);
  }
  for (std::size_t i = 0; i < std::size(kTreeNames); ++i) {
    if (reading.names[i] != kTreeNames[i]) {
      return "child " + std::to_string(i + 1) + " named \"" + reading.names[i] + "\", laid out as \"" + kTreeNames[i] +
             "\"";
    }
  }
  if (reading.panelWindow && reading.names.back() != reading.panelUia) {
    return "the panel is \"" + reading.names.back() + "\" to Active Accessibility, \"" + reading.panelUia +
           "\" to UI Automation";
  }
  if (panelText && reading.names.back() != *panelText) {
    return "the panel reads \"" + reading.names.back() + "\", it shows \"" + *panelText + "\"";
  }
  return "";
}

// One acquisition of the log: its number, kind and function.
struct Point {
  unsigned long number = 0;
  std::string kind;
  std::string function;
  bool failed = false;
};

// What parts of the walk took, for its last lines: the warm-ups, the screen
// reader's readings, the counts.
struct Spent {
  double seconds = 0;
  unsigned long times = 0;
};
Spent spentWarmingUp, spentReading, spentMeasuring;

class Timed {
 public:
  explicit Timed(Spent& into) : spent(into) {}
  ~Timed() {
    spent.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++spent.times;
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  Spent& spent;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// The warm-up's acquisitions of the last log read, in order.
std::vector<std::string>& warmUpFunctions() {
  static std::vector<std::string> functions;
  return functions;
}

// Where the last log read marked the application initialised: a start-up
// failure after this point is reported before the program ends.
unsigned long& initializedAt() {
  static unsigned long number = 0;
  return number;
}

std::vector<Point> ReadLog(const std::wstring& path) {
  std::vector<Point> points;
  warmUpFunctions().clear();
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    Point point;
    if (fields >> point.number >> point.kind >> point.function) {
      if (point.kind == "mark") {
        if (point.function == "initialized") initializedAt() = point.number;
        continue;
      }
      bool warmUp = false;
      for (std::string flag; fields >> flag;) {
        point.failed = point.failed || flag == "failed";
        warmUp = warmUp || flag == "warm-up";
      }
      if (warmUp) {
        warmUpFunctions().push_back(point.function);
      } else {
        points.push_back(point);
      }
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
    // A screen reader's question that fails is answered with the failure
    // (or by the system's own object); the user is not shown a report.
    {"CreateStdAccessibleObject", "the system's own object answers the screen reader"},
    {"AccessibleObjectFromWindow", "the screen reader's question is answered with the failure"},
    {"LresultFromObject", "the screen reader's question is answered with the failure"},
    {"SurfaceWindow::ShownText",
     "a screen reader's question is answered with E_OUTOFMEMORY; an announcement's failure is reported"},
    {"LoadLibraryW", "no UI Automation until the next need; Active Accessibility still reads the panel"},
    {"LoadLibraryW(oleacc)", "the system's own object answers the screen reader, until the next question"},
    {"LoadLibraryW(oleaut32)", "the system's own object answers the screen reader, until the next question"},
    {"new:AccessibleObject", "the system's own object answers the screen reader"},
    {"new:LiveTextProvider", "the panel gives UI Automation no element this time"},
    {"CoCreateInstance:AccPropServices", "the field is named by the layer's own object instead of by annotation"},
    {"LoadRegTypeLib", "late-bound calls find no type information; the direct ones answer"},
    {"LoadTypeLibEx", "late-bound calls find no type information; the direct ones answer"},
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
  std::optional<Counts> afterCompute;         // the counts once the session has computed
  std::vector<std::string> warmUp;            // the warm-up's acquisitions
  std::optional<Reading> lastReading;         // the screen reader's last reading
};

struct Expectation {
  bool countRun = false;
  // The point that fails and the count run's steps: the counts are taken
  // only around the steps where the point may fall (probing them is slow
  // under emulation).
  unsigned long point = 0;
  const struct Run* reference = nullptr;
  bool singlePoint = false;
};

class Session {
 public:
  Session(const std::string& faults, const std::wstring& logPath, const std::string& plant) : log(logPath) {
    SetEnvironmentVariableW(L"BMI_FAULTS", e2e::Widen(faults).c_str());
    SetEnvironmentVariableW(L"BMI_FAULTS_LOG", log.c_str());
    SetEnvironmentVariableW(L"BMI_FAULTS_PLANT", plant.empty() ? nullptr : e2e::Widen(plant).c_str());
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
    const Timed timed(spentMeasuring);
    Counts counts;
    counts.handles = static_cast<long>(outside::KernelHandleCount(process));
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
        RECT dialog{};
        RECT shown{};
        GetWindowRect(child, &area);
        GetWindowRect(report, &dialog);
        // A text without room on the screen, or outside its dialog, is not
        // read: it does not name the failure.
        const bool readable =
            IsWindowVisible(child) && IntersectRect(&shown, &area, &dialog) && EqualRect(&shown, &area);
        text = (readable ? "" : kNoRoom) + childText;
      }
      ok = program->ChildButton(report, "OK");
    } catch (const std::exception&) {
      // A program on its way out answers no more; one that stays has hung.
      if (!program->WaitForExit(kStepMs)) throw;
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
  bool Drive(const std::function<void()>& input, Run& run, bool readAfter = false) {
    bool read = !readAfter;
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
          if (program->WaitForExit(kStepMs)) return false;
          Fail("the program destroyed its window but did not end within " + std::to_string(kStepDeadlineMs / 1000) +
               " s");
        }
        Fail("the program did not answer within " + std::to_string(kStepDeadlineMs / 1000) + " s");
      }
      if (*seen != marker) {
        Sleep(kPollMs);
        continue;
      }
      if (!read) {
        // The screen reader reads what the step left; what it makes the
        // program do (a report, a repaint) is waited for as the step's.
        read = true;
        LetScreenReaderRead(run);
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

  // A reading where no failure has come yet must give the window as laid
  // out; one during or after a failure must come back.
  void LetScreenReaderRead(Run& run) {
    std::optional<Reading> reading;
    {
      const Timed timed(spentReading);
      reading = ReadAsScreenReader(main);
    }
    if (!reading) {
      Fail("a screen reader's reading of the window did not come back within " +
           std::to_string(e2e::Deadline(kReadMs) / 1000) + " s");
    }
    run.lastReading = *reading;
    const std::optional<LRESULT> failed = Ask(kFirstFailed);
    if (failed && *failed == 0 && !warmingUp) {
      const std::string wrong = Misread(*reading);
      if (!wrong.empty()) run.shortfalls.push_back("the screen reader read, with no failure yet: " + wrong);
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
            run, true)) {
      return false;
    }
    const char advice[] = "Máš normálnu váhu,Peter , drž sa...";
    const auto same = program->PanelShows(e2e::ResultPanel(e2e::Score("22.85"), advice), "after-fault");
    if (!same) {
      run.shortfalls.push_back(std::string("the computation after the failure in ") + NameOf(step) + ": " +
                               same.message());
    }
    // And a screen reader reads it.
    const std::string spoken = std::string(e2e::kHeading) + e2e::Score("22.85") + "\n" + advice;
    const std::string wrong = run.lastReading ? Misread(*run.lastReading, &spoken) : "nothing was read";
    if (!wrong.empty()) {
      run.shortfalls.push_back(std::string("the screen reader after the failure in ") + NameOf(step) + ": " + wrong);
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
  bool warmingUp = false;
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
      return Drive([] {}, run, true);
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
  const auto shortfalls = [&](const std::vector<std::string>& what) {
    run.shortfalls.insert(run.shortfalls.end(), what.begin(), what.end());
  };
  bool commandsLeft = true;
  const auto ended = [&](Step step) {
    run.endedIn = step;
    run.exitCode = program->WaitForExit(kStepMs);
    if (!run.failedIn) run.failedIn = step;
  };
  // Every kind failing: each command is judged as the failed one.
  const bool everyCommandFails = !expect.countRun && expect.point == 0;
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

    // The warm-up: the report once, with the switch paused, so what a
    // program keeps after its first report (the system's caches) is in the
    // counts before every command.
    if (commandsLeft) {
      const Timed timed(spentWarmingUp);
      if (!Ask(kWarmUp, 1)) Fail("the program did not start its warm-up");
      warmingUp = true;
      const std::size_t reportsBefore = run.reports.size();
      const bool on = RunCommand(Step::kReport, run);
      warmingUp = false;
      run.reports.resize(std::min(run.reports.size(), reportsBefore));
      if (!on) {
        ended(Step::kReport);
        commandsLeft = false;
      } else if (!Ask(kWarmUp, 0)) {
        Fail("the program did not end its warm-up");
      }
      ReadLog(log);
      run.warmUp = warmUpFunctions();
    }

    // After a failure in start-up that the program went on from (the
    // creation handler's), and the warm-up, the computation works and keeps
    // nothing, and the counts are at most those of the session without
    // failures once it had answered its report and computed. A call that degrades by design has the system's stand-in,
    // which the system loads once and keeps (the default icon): that run is
    // not held to the session's counts.
    if (run.failedIn == Step::kStartUp && expect.singlePoint && commandsLeft) {
      commandsLeft = false;
      const Counts before = Measure();
      if (!Recover(Step::kStartUp, run)) {
        ended(Step::kStartUp);
      } else {
        const Counts recovered = Measure();
        // Kernel handles aside: after a start-up failure the screen reader
        // meets objects in the recovery that the session showed it at
        // start-up (the panel's, once its window comes with the first
        // drawing), and Wine's COM keeps a stub's handles for each object it
        // first hands to another process. GDI and USER objects, which are
        // the program's own, count in full.
        Counts recoveredOwn = recovered;
        recoveredOwn.handles = before.handles;
        shortfalls(Leaks(before, recoveredOwn, "the computation after the failure in start-up"));
        const Run* reference = expect.reference;
        const std::vector<Point> points = ReadLog(log);
        const bool standIn = std::any_of(points.begin(), points.end(), [&](const Point& point) {
          return point.failed && point.number == expect.point && kDegradesByDesign.count(point.function) != 0;
        });
        if (reference && reference->afterCompute && !standIn) {
          Counts againstSession = recovered;
          againstSession.handles = std::min(recovered.handles, reference->afterCompute->handles);
          shortfalls(Leaks(*reference->afterCompute, againstSession,
                           "start-up and the computation after it, against the session without failures"));
        }
      }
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
      if (step == Step::kCompute && measure) run.afterCompute = after;
      run.passedAfter[step] = static_cast<unsigned long>(Ask(kPassed).value_or(0));
      run.growth[step] = Counts{after.handles - before.handles, after.gdi - before.gdi, after.user - before.user,
                                after.windowDcs - before.windowDcs};
      if (!failedBefore && FirstFailed() != 0 && !run.failedIn) run.failedIn = step;
      const bool failedHere = run.failedIn == step || everyCommandFails;

      // Leaks: after the warm-up no command grows the counts, failed or not.
      if (measure) shortfalls(Leaks(before, after, NameOf(step)));
      if (run.failedIn == step && !measure) {
        shortfall(std::string("failed in ") + NameOf(step) + ", where the count run did not pass it: not measured");
      }
      if (expect.countRun) continue;
      // The fields keep what the user typed.
      if (failedHere) {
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
        if (!Recover(step, run)) {
          ended(step);
        } else {
          // The computation after the failure keeps nothing either.
          const Counts recovered = Measure();
          shortfalls(Leaks(after, recovered, std::string("the computation after the failure in ") + NameOf(step)));
        }
        break;  // the rest of the session is the same program, shown working
      }
    }

    if (program->Running()) {
      // Closing: "koniec".
      const HWND button2 = program->Control("Button2");
      if (!PostMessageW(button2, BM_CLICK, 0, 0)) shortfall("PostMessageW(BM_CLICK) to \"koniec\" failed");
      run.exitCode = program->WaitForExit(kStepMs);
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
    if (!program->WaitForExit(kStepMs)) {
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
// Whether the run's failure was its point's: the log has the point failed.
const Point* FailedPoint(unsigned long number, const Run& run) {
  for (const Point& point : run.log) {
    if (point.failed && point.number == number) return &point;
  }
  return nullptr;
}

// A report that names what failed, in a text that can be read: the call, or
// the canvas's own failure for a surface that could not be made, or the
// allocation.
bool Names(const std::string& text, const std::string& function, const std::string& kind) {
  if (text.rfind(kNoRoom, 0) == 0) return false;
  return Contains(text, function + " failed (error ") || Contains(text, "Canvas does not allow drawing") ||
         (kind == "memory" && Contains(text, "Out of memory"));
}

void JudgePoint(unsigned long number, unsigned long initialized, Run& run, bool plainReport = false) {
  const auto shortfall = [&](const std::string& what) { run.shortfalls.push_back(what); };
  const Point* failed = FailedPoint(number, run);
  // No point is out of reach by design: a run follows the count run's
  // session up to its point, so it passes every acquisition the count run
  // passed before it (the plain report's walk leaves out its
  // TaskDialogIndirect, which fails throughout there). A point the run did
  // not reach is one the walk did not check.
  if (!failed) {
    shortfall("not reached: the session passed " + std::to_string(run.passed) +
              " acquisitions, and this one never failed");
    if (run.exitCode && *run.exitCode != 0) {
      shortfall("ended with exit code " + std::to_string(*run.exitCode) + " without a failure");
    }
    return;
  }
  const std::string& function = failed->function;
  const Step step = run.failedIn.value_or(Step::kClose);
  const auto names = [&](const std::string& text) { return Names(text, function, failed->kind); };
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
                                      : "no readable report naming " + function + " in start-up");
      }
      if (number <= initialized && !run.reports.empty()) {
        shortfall("a report before the application was initialised");
      }
    } else if (*run.exitCode == 0) {
      if (!byDesign && !named) shortfall("start-up went on with no readable report naming " + function);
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
      shortfall(std::string("no readable report naming ") + function + " in " + NameOf(step) + seen);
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

// The faults that --planted plants, one per point in turn, each with the
// finding that must name it wherever it shows.
struct Plant {
  const char* name;     // BMI_FAULTS_PLANT (tests/faults/fault_switch.cpp)
  const char* finding;  // a part of the shortfall that names it
};
constexpr Plant kPlants[] = {
    {"gdi", "leak of GDI objects in "},
    {"user", "leak of USER objects in "},
    {"handle", "leak of kernel handles in "},
    {"gdi-later", "leak of GDI objects in the computation after the failure"},
    {"no-room", "no readable report naming "},
    {"mute", "the screen reader after the failure in "},
    {"skip", "not reached"},
};

// Where a planted fault shows in a run of its point: a lost object or a
// mute window where the program went on after the failure (the closing
// step, after which nothing is measured or read, aside); a report without
// room where the failure needed one to be named; a skipped point everywhere.
bool Shows(const Plant& plant, unsigned long number, const Run& run) {
  const std::string name = plant.name;
  if (name == "skip") return true;
  const Point* failed = FailedPoint(number, run);
  if (!failed) return false;
  if (name == "no-room") {
    const bool roomless = std::any_of(run.reports.begin(), run.reports.end(),
                                      [](const std::string& text) { return text.rfind(kNoRoom, 0) == 0; });
    return roomless && kDegradesByDesign.count(failed->function) == 0 && !run.endedDuringReport;
  }
  return run.failedIn.has_value() && !run.endedIn;
}

// Runs one session. A program that Wine could not make at all
// (CreateProcessW failing with error 1359, a sign of this machine's Wine:
// tests/session/wine-environment-signs.txt) is made once more, that run alone, and
// the walk says so.
Run Attempt(const std::string& label, const std::string& faults, const std::wstring& logPath, const std::string& plant,
            const Expectation& expect, unsigned long& madeAgain) {
  // Said before the run, so that whoever stops a walk that hangs (a lost
  // wineserver freezes every Wine process) reads which run it was.
  std::printf("faults: %s starts\n", label.c_str());
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<Session> session;
    try {
      session = std::make_unique<Session>(faults, logPath, plant);
    } catch (const std::exception& failure) {
      const std::string what = failure.what();
      if (attempt == 1 && Contains(what, "CreateProcessW") && Contains(what, "(error 1359)")) {
        std::printf("faults: %s: Wine could not make the program's process (error 1359); that run once more\n",
                    label.c_str());
        ++madeAgain;
        continue;
      }
      Run run;
      run.shortfalls.push_back("the run could not be made: " + what);
      return run;
    }
    try {
      return session->Walk(expect);
    } catch (const std::exception& failure) {
      Run run;
      run.shortfalls.push_back(std::string("the run could not be made: ") + failure.what());
      return run;
    }
  }
}

// What a pass with every acquisition of some kinds failing checks beyond
// Walk's per command (leaks, fields, the session's report): no crash and
// no hang; start-up ends with 217 (after a readable report naming a failed
// call once the application is initialised), or the program runs and ends
// with 0 (also at once, when a report's own handling failed), having named
// a failed call in a readable report unless every failure degrades by
// design.
void JudgeKinds(unsigned long initialized, Run& run) {
  if (!run.exitCode) {
    run.shortfalls.push_back("did not end");
    return;
  }
  if (*run.exitCode != 0 && *run.exitCode != kStartUpFailureExitCode) {
    run.shortfalls.push_back("crashed: exit code " + std::to_string(*run.exitCode));
    return;
  }
  std::vector<const Point*> failed;
  for (const Point& point : run.log) {
    if (point.failed) failed.push_back(&point);
  }
  const bool named = std::any_of(run.reports.begin(), run.reports.end(), [&](const std::string& text) {
    return std::any_of(failed.begin(), failed.end(),
                       [&](const Point* point) { return Names(text, point->function, point->kind); });
  });
  const bool needsNaming = std::any_of(failed.begin(), failed.end(), [&](const Point* point) {
    return kDegradesByDesign.count(point->function) == 0 && point->number > initialized;
  });
  if (*run.exitCode == kStartUpFailureExitCode && run.failedIn == Step::kStartUp) {
    if (!failed.empty() && failed.front()->number > initialized && !named) {
      run.shortfalls.push_back("ended with 217 with no readable report naming a failed call");
    }
    if (!failed.empty() && failed.front()->number <= initialized && !run.reports.empty()) {
      run.shortfalls.push_back("a report before the application was initialised");
    }
    return;
  }
  if (*run.exitCode == kStartUpFailureExitCode) {
    run.shortfalls.push_back("ended with 217 after start-up");
    return;
  }
  if (needsNaming && !named && !run.reports.empty()) {
    run.shortfalls.push_back("no readable report names a failed call");
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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
  unsigned long madeAgain = 0;

  // The count run; its acquisitions stay in faults-count.log.
  Expectation countRun;
  countRun.countRun = true;
  Run counted = Attempt("the count run", "count", folder + L"\\faults-count.log", "", countRun, madeAgain);
  const unsigned long initialized = initializedAt();
  // The same with the plain report dialog in place of the task dialog.
  Run plainReport = Attempt("the plain report's count run", "kinds=task-dialog", logPath, "", countRun, madeAgain);
  // Every acquisition of the warm-up comes again in the session's report,
  // so pausing the switch for it hides no point from the walk.
  for (Run* run : {&counted, &plainReport}) {
    const unsigned long reportEnd = run->passedAfter.count(Step::kReport) ? run->passedAfter.at(Step::kReport) : 0;
    std::vector<std::string> report;
    for (const Point& point : run->log) {
      if (point.number > run->startUpPoints && point.number <= reportEnd) report.push_back(point.function);
    }
    if (run->warmUp.empty()) run->shortfalls.push_back("the warm-up acquired nothing");
    for (const std::string& function : run->warmUp) {
      if (std::find(report.begin(), report.end(), function) == report.end()) {
        run->shortfalls.push_back("the warm-up acquires " + function + ", the report after it does not: not walked");
      }
    }
  }
  for (const auto& [run, name] : {std::pair{&counted, "the session without failures"},
                                  std::pair{&plainReport, "the session with the plain report"}}) {
    if (!run->shortfalls.empty() || run->exitCode != 0u) {
      std::printf("faults: %s fell short:\n", name);
      for (const auto& what : run->shortfalls) std::printf("  %s\n", what.c_str());
      std::printf("  exit code %s\n", run->exitCode ? std::to_string(*run->exitCode).c_str() : "none");
      return 1;
    }
  }
  const unsigned long points = counted.passed;
  PrintGrowth(counted, "count run");
  PrintGrowth(plainReport, "plain report");
  std::printf("faults: the session passes %lu injection points, %lu of them before the application is initialised\n",
              points, initialized);
  if (last == 0 || last > points) last = points;
  // The planted leaks show only where the program goes on: the commands.
  if (planted && first == 1) first = counted.startUpPoints + 1;

  unsigned long walked = 0;
  unsigned long survived = 0;
  std::vector<unsigned long> notReached;
  std::map<std::string, std::pair<unsigned long, unsigned long>> plantShown;  // plant: shown, found
  std::vector<std::string> plantMissed;
  for (unsigned long number = first; walkPoints && number <= last; ++number) {
    const Point* point = number <= counted.log.size() ? &counted.log[number - 1] : nullptr;
    Expectation expect;
    expect.singlePoint = true;
    expect.point = number;
    expect.reference = &counted;
    const Plant* plant = planted ? &kPlants[(number - first) % std::size(kPlants)] : nullptr;
    // Where the task dialog fails, the plain report stands in: the warm-up
    // answers the plain one.
    const bool plain = point && point->function == "TaskDialogIndirect";
    Run run = Attempt("point " + std::to_string(number),
                      "point=" + std::to_string(number) + (plain ? ";warm-up=task-dialog" : ""), logPath,
                      plant ? plant->name : "", expect, madeAgain);
    JudgePoint(number, initialized, run);
    ++walked;
    const bool reached = FailedPoint(number, run) != nullptr;
    if (!reached) notReached.push_back(number);
    const std::string where = (point ? point->function + " (" + point->kind + ")" : std::string("?")) + ", " +
                              (!reached       ? "not reached"
                               : run.failedIn ? NameOf(*run.failedIn)
                                              : "closing");
    if (plant && Shows(*plant, number, run)) {
      const bool found = std::any_of(run.shortfalls.begin(), run.shortfalls.end(),
                                     [&](const std::string& what) { return Contains(what, plant->finding); });
      auto& [shown, foundCount] = plantShown[plant->name];
      ++shown;
      if (found) {
        ++foundCount;
      } else {
        plantMissed.push_back("point " + std::to_string(number) + " " + where + ": the planted " + plant->name +
                              " was not found (\"" + plant->finding + "…\")");
      }
    }
    const std::string planting = plant ? std::string(" [planted ") + plant->name + "]" : "";
    if (run.shortfalls.empty()) {
      ++survived;
      std::printf("faults: point %lu %s%s: survived\n", number, where.c_str(), planting.c_str());
    } else {
      for (const auto& what : run.shortfalls)
        std::printf("faults: point %lu %s%s: %s\n", number, where.c_str(), planting.c_str(), what.c_str());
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
      expect.singlePoint = true;
      expect.point = number;
      expect.reference = &plainReport;
      Run run = Attempt("plain report, point " + std::to_string(number),
                        "kinds=task-dialog;point=" + std::to_string(number), logPath, "", expect, madeAgain);
      JudgePoint(number, initialized, run, true);
      ++plainWalked;
      const bool reached = FailedPoint(number, run) != nullptr;
      if (!reached) notReached.push_back(number);
      const std::string where = (point ? point->function + " (" + point->kind + ")" : std::string("?")) + ", " +
                                (!reached       ? "not reached"
                                 : run.failedIn ? NameOf(*run.failedIn)
                                                : "closing");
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
      Run run =
          Attempt(std::string("every ") + kind, std::string("kinds=") + kind, logPath, "", Expectation{}, madeAgain);
      JudgeKinds(initialized, run);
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
  std::printf("faults: of which %lu warm-ups %.0f s, %lu readings by the screen reader %.0f s, %lu counts %.0f s\n",
              spentWarmingUp.times, spentWarmingUp.seconds, spentReading.times, spentReading.seconds,
              spentMeasuring.times, spentMeasuring.seconds);
  std::string unreached;
  for (unsigned long number : notReached) unreached += " " + std::to_string(number);
  std::printf("faults: not reached:%s\n", unreached.empty() ? " none" : unreached.c_str());
  if (madeAgain != 0) std::printf("faults: %lu runs made again after Wine could not make their process\n", madeAgain);
  if (planted) {
    // Each planted fault found, by its own finding, at every point where it
    // shows, and each shows somewhere.
    bool all = plantMissed.empty();
    for (const Plant& plant : kPlants) {
      const auto [shown, found] = plantShown[plant.name];
      std::printf("faults: planted %s: shows at %lu points, found at %lu\n", plant.name, shown, found);
      all = all && shown > 0;
    }
    for (const auto& what : plantMissed) std::printf("faults: %s\n", what.c_str());
    return all ? 0 : 1;
  }
  std::printf("faults: kinds: %zu, %lu fell short\n", kinds ? std::size(kKinds) : std::size_t{0}, kindsFailed);
  // Every point of the session, and the plain report's own.
  std::printf("faults: %lu points, %lu survived\n", walked + plainWalked, survived + plainSurvived);
  return survived == walked && plainSurvived == plainWalked && kindsFailed == 0 ? 0 : 1;
}
