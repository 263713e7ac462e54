/*
 * Starts the program under test as a child process, finds and watches its windows from outside,
 * and ends it again. The constructor launches the process and, unless told otherwise, waits for
 * its main window and lets it settle; the later methods use that window and the process handle.
 * Waiting is done by polling with a time limit, and the waits for windows also stop when the
 * process has ended. The ids of started processes are kept for the whole test run, so that
 * ProgramTest::SetUp can refuse to start while windows of an earlier test remain.
 */
#include "tests/e2e/program.h"

#include <atomic>
#include <cstdio>

#include "tests/e2e/program_waits.h"
#include "tests/e2e/resolution.h"
#include "tests/outside/failure.h"
#include "tests/outside/found_windows.h"
#include "tests/outside/texts.h"
#include "tests/outside/waiting.h"

namespace e2e {

using outside::Deadline;
using outside::Fail;
using outside::FailWin32;
using outside::HasArea;
using outside::Narrow;
using outside::Seconds;
using outside::VisibleTopLevelWindows;
using outside::WindowsPath;

namespace {

// The programs the harness has started in this process, whose windows must
// be gone before the next test starts its own.
std::vector<DWORD>& StartedPrograms() {
  // One list for the whole test process, made on first use. Ids are added and not taken out, so it
  // also covers programs whose Program object is gone.
  static std::vector<DWORD> started;
  return started;
}

}  // namespace

std::filesystem::path ProgramPath() { return WindowsPath(BMI_E2E_PROGRAM); }

std::filesystem::path ProgramWithoutLayoutPath() { return WindowsPath(BMI_E2E_PROGRAM_WITHOUT_LAYOUT); }

std::filesystem::path ProgramWithFailingCreatePath() { return WindowsPath(BMI_E2E_PROGRAM_FAILING_CREATE); }

std::filesystem::path ProgramWithClassicLookPath() { return WindowsPath(BMI_E2E_PROGRAM_CLASSIC_LOOK); }

std::filesystem::path OutputDirectory() { return WindowsPath(BMI_E2E_OUTPUT_DIR); }

// A dpi of 0 in the options stands for the screen's own resolution. The value is only recorded for
// the harness and is not passed to the started process.
Program::Program(const LaunchOptions& options) : dpi(options.dpi ? options.dpi : ScreenDpi()) {
  std::filesystem::path program = options.program.empty() ? ProgramPath() : options.program;
  if (!options.fileName.empty()) {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp)) FailWin32("GetTempPathW");
    // The process id keeps apart test programs running at the same time, the counter the copies
    // made within one: process 1234 uses bmi-e2e-1234-1, then bmi-e2e-1234-2.
    copyFolder = std::filesystem::path(temp) /
                 (L"bmi-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    std::filesystem::create_directories(copyFolder);
    const auto copy = copyFolder / options.fileName;
    if (!CopyFileW(program.wstring().c_str(), copy.wstring().c_str(), FALSE)) FailWin32("CopyFileW");
    program = copy;
  }
  // The quotes keep a path with spaces together as one argument. The string must be a writable
  // variable, as CreateProcessW may change the command line it is given.
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The program runs in its own folder, or that of its copy, whatever the test's current directory
  // is.
  const std::wstring folder = program.parent_path().wstring();
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &processInfo)) {
    FailWin32("CreateProcessW " + Narrow(program.wstring()));
  }
  // Noted before the wait below, which can fail, so that SetUp knows of this process in that case
  // too.
  StartedPrograms().push_back(processInfo.dwProcessId);
  if (options.waitForMainWindow) {
    mainWindow = FindMainWindow(Deadline(kStartTimeoutMs));
    if (!mainWindow) {
      Fail("the program showed no main window within " + Seconds(Deadline(kStartTimeoutMs)) + "; " + Seen());
    }
    Settle();
  }
}

Program::~Program() {
  if (processInfo.hProcess) {
    // A program that outlives its test would meet the next one on the desktop.
    if (Running() && (!TerminateProcess(processInfo.hProcess, 1) ||
                      WaitForSingleObject(processInfo.hProcess, Deadline(kStartTimeoutMs)) != WAIT_OBJECT_0)) {
      const std::string what = "the harness could not end the program (process " +
                               std::to_string(processInfo.dwProcessId) + ", error " + std::to_string(GetLastError()) +
                               ")";
      std::fprintf(stderr, "%s\n", what.c_str());
      // Reported without throwing, since this is a destructor; the two handles are still closed
      // and the copy's folder is still removed.
      ADD_FAILURE() << what;
    }
    CloseHandle(processInfo.hThread);
    CloseHandle(processInfo.hProcess);
  }
  // This comes after the end of the process because Windows does not delete the file of a running
  // program. The error code overload keeps a failed removal from throwing.
  if (!copyFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(copyFolder, ignored);
  }
}

// Unlike the constructor, it leaves a missing window to the caller as false. On success the window
// is stored, which the input methods and Settle rely on.
bool Program::WaitForMainWindow() {
  mainWindow = FindMainWindow(Deadline(kStartTimeoutMs));
  if (mainWindow) Settle();
  return mainWindow != nullptr;
}

// The timeout is used as given, so callers pass it through Deadline first. The idle wait and the
// polling each get the whole of it, and together may take up to twice as long.
HWND Program::FindMainWindow(DWORD timeoutMs) const {
  WaitForInputIdle(processInfo.hProcess, timeoutMs);
  HWND found = nullptr;
  outside::WaitUntil(
      [&] {
        for (HWND window : VisibleTopLevelWindows(processInfo.dwProcessId)) {
          const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
          // WS_CAPTION is made of two bits, one of them WS_BORDER, so a test for non-zero would
          // also accept a window with only a border. #32770 is the system's dialog class; leaving
          // it out keeps a message box from being taken for the main window.
          if ((style & WS_CAPTION) == WS_CAPTION && HasArea(window) && !outside::IsClass(window, L"#32770")) {
            found = window;
            return true;
          }
        }
        // An ended process can show no more windows, so the wait stops at once and the result is
        // nullptr.
        return !Running();
      },
      timeoutMs, kPollMs);
  return found;
}

std::vector<HWND> Program::OtherWindows() const {
  std::vector<HWND> others = VisibleTopLevelWindows(processInfo.dwProcessId);
  // While no main window has been found, mainWindow is nullptr and nothing is left out on its
  // account.
  std::erase_if(others, [&](HWND window) { return window == mainWindow || !HasArea(window); });
  return others;
}

HWND Program::WaitForOtherWindow(DWORD timeoutMs) const {
  HWND found = nullptr;
  outside::WaitUntil(
      [&] {
        const auto others = OtherWindows();
        if (!others.empty()) found = others.front();
        // The wait also ends when the program does; found is then nullptr, just as after a
        // timeout.
        return found || !Running();
      },
      Deadline(timeoutMs), kPollMs);
  return found;
}

HWND Program::WaitForReport(DWORD timeoutMs) const {
  // Fail throws, so a caller that gets past this call holds a window.
  if (HWND report = WaitForOtherWindow(timeoutMs)) return report;
  Fail("no report within " + Seconds(Deadline(timeoutMs)) + "; " + Seen());
}

::testing::AssertionResult Program::ReportCloses(HWND report, DWORD timeoutMs) {
  // Waits for the window to be destroyed and not just hidden, as IsWindow stays true for a hidden
  // one.
  if (!outside::WaitUntil([report] { return !IsWindow(report); }, Deadline(timeoutMs), kPollMs)) {
    return ::testing::AssertionFailure() << "the report is still there after " << Seconds(Deadline(timeoutMs)) << "; "
                                         << Seen();
  }
  // The report hides before its dialog loop ends, and that loop still
  // repaints the program's windows; it is destroyed after the loop. What the
  // program does after that (windows enabled, focus back) is done by the time
  // its own loop repaints.
  Settle();
  return ::testing::AssertionSuccess();
}

std::vector<HWND> Program::TaskBarWindows() const {
  std::vector<HWND> buttons = VisibleTopLevelWindows(processInfo.dwProcessId);
  std::erase_if(buttons, [](HWND window) {
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window)) return true;
    // The order of the tests decides: WS_EX_APPWINDOW gives a button even to an owned window or a
    // tool window, so it is asked before both.
    if (exStyle & WS_EX_APPWINDOW) return false;
    return GetWindow(window, GW_OWNER) != nullptr || (exStyle & WS_EX_TOOLWINDOW) != 0;
  });
  return buttons;
}

// A wait of zero only looks at the handle, which is signalled once the process has ended. Asking
// for the exit code instead could not tell a running process from one that ended with the value of
// STILL_ACTIVE.
bool Program::Running() const { return WaitForSingleObject(processInfo.hProcess, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Program::WaitForExit(DWORD timeoutMs) const {
  // A process that is still running gives no value, which keeps it apart from any exit code, 0
  // included.
  if (WaitForSingleObject(processInfo.hProcess, Deadline(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(processInfo.hProcess, &code)) FailWin32("GetExitCodeProcess");
  return code;
}

void ProgramTest::SetUp() {
  // Every test starts from a clean desk: a window of a program an earlier
  // test started fails this one before it starts its own.
  std::string left;
  for (DWORD processId : StartedPrograms()) {
    for (HWND window : VisibleTopLevelWindows(processId)) {
      left += "\n  process " + std::to_string(processId) + ": " + Narrow(outside::ClassName(window)) + " \"" +
              outside::StoredCaption(window) + "\"";
    }
  }
  // GTEST_FAIL returns from SetUp with program still null. GoogleTest then skips the test's body,
  // so App() is not reached, and TearDown's reset of a null pointer does nothing.
  if (!left.empty()) GTEST_FAIL() << "windows left from an earlier test:" << left;
  program = std::make_unique<Program>(Options());
}

}  // namespace e2e
