// The program under test as the harness runs it: started as a user starts it,
// driven with the user's input (SendInput) or, where input cannot do it, with
// window messages, and read back: texts, check marks, focus, geometry, its
// windows and reports, and its exit code. Its process is always ended when
// the object goes, so a failed test never leaves a window behind.
#pragma once

#include "gui/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/pictures.h"

namespace e2e {

// The program under test and the folder for pictures of failed comparisons,
// both fixed when the test program is built.
std::filesystem::path ProgramPath();
// The same program built without its window's layout resource.
std::filesystem::path ProgramWithoutLayoutPath();
// The same program with a layout whose result panel has no width, so its
// creation handler fails.
std::filesystem::path ProgramWithFailingCreatePath();
// The same program with visual styles off for its controls, as in the
// system's classic look: its failure report is the plain dialog.
std::filesystem::path ProgramWithClassicLookPath();
std::filesystem::path OutputDirectory();

enum Modifier : unsigned { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };

struct LaunchOptions {
  // The program file; ProgramPath() when empty.
  std::filesystem::path program;
  // Run a copy of the program under this file name (in a fresh temporary
  // folder) instead of the built file itself.
  std::wstring fileName;
  // Wait for the main window; off when the program is expected not to show it.
  bool waitForMainWindow = true;
  // The resolution the program is laid out at, by which its controls are
  // found; 0 for this process's own (ScreenDpi).
  int dpi = 0;
};

struct Selection {
  int start;
  int end;
  bool operator==(const Selection&) const = default;
};

// One running instance of the program.
class Program {
 public:
  explicit Program(const LaunchOptions& options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD ProcessId() const { return processInfo.dwProcessId; }
  // The resolution it is laid out at (LaunchOptions::dpi).
  int Dpi() const { return dpi; }
  DWORD ThreadId() const { return processInfo.dwThreadId; }
  HWND MainWindow() const { return mainWindow; }

  // A control by its designed name ("Edit1", "Button3", "RadioButton2"),
  // found by class and position in the client area as laid out.
  HWND Control(std::string_view name) const;
  // The designed name of a control window of the program, or its class and
  // text when it is none of them; for messages.
  std::string Describe(HWND window) const;

  // --- input, the user's way: to the program's active window (a report
  // while one is open, else the main window), then Settle().
  HWND ActiveWindow() const;
  void Activate();
  void Key(WORD virtualKey, unsigned modifiers = kNone);
  void Type(std::string_view utf8);
  void Click(HWND control);
  void ClickAt(POINT screen);

  // Returns once the program has handled every input and message sent to it
  // so far and has repainted: a repaint request is queued behind them, and the
  // window system hands it out only when no input is left.
  void Settle();

  // --- state
  HWND Focus() const;
  std::string Text(HWND window) const;
  bool Checked(HWND button) const;
  Selection SelectionOf(HWND edit) const;
  // Client area in screen coordinates.
  RECT ClientOnScreen() const;
  // A control's rectangle in the main window's client coordinates.
  RECT RectInClient(HWND control) const;

  // The result panel as the screen shows it; waits (bounded) until it equals
  // `expected`, so a repaint still on its way is not taken for a fault.
  ::testing::AssertionResult PanelShows(const Picture& expected, const std::string& what);

  // Visible top-level windows of the process, other than the main window,
  // that have a size (a failure report, say).
  std::vector<HWND> OtherWindows() const;
  // Waits (bounded) for a window of OtherWindows(); nullptr if none comes.
  HWND WaitForOtherWindow(DWORD timeoutMs = 5000) const;
  // The same for a report the test expects: if none comes by the deadline,
  // fails (throws) with what the program showed instead and whether it
  // still runs.
  HWND WaitForReport(DWORD timeoutMs = 5000) const;
  // Waits (bounded) until `report` is destroyed, as after an answer, then
  // settles; fails with what the program shows when it stays. While a report
  // is open, hidden or not, its own loop repaints the main window, so
  // Settle() alone does not tell that the answer has been taken. (Without a
  // window manager Wine waits about 2 s as a window hides and again as it is
  // destroyed.)
  ::testing::AssertionResult ReportCloses(HWND report, DWORD timeoutMs = 10000);
  // The text of the report's child that holds the instructions ("Press
  // OK…"); adds a failure listing the children when there is none.
  std::string ReportedText(HWND report) const;
  // The program's visible top-level windows with their children's classes
  // and texts, and its state; for failure messages.
  std::string Seen() const;
  // The window's push button with this caption, access-key marks left out;
  // nullptr if there is none.
  HWND ChildButton(HWND window, std::string_view caption) const;
  // Texts of the window's child windows, in z order.
  std::vector<std::pair<std::string, std::string>> ChildTexts(HWND window) const;  // {class, text}

  // Top-level windows of the program that the shell gives a task-bar button:
  // visible and either owned by no window and no tool window, or marked as
  // an application window.
  std::vector<HWND> TaskBarWindows() const;

  // Waits (bounded) for the main window of a program started without waiting
  // for it; false if none came.
  bool WaitForMainWindow();

  bool Running() const;
  // Exit code once the process has ended within the bounded wait; nothing if
  // it still runs.
  std::optional<DWORD> WaitForExit(DWORD timeoutMs = 10000) const;

 private:
  HWND FindMainWindow(DWORD timeoutMs) const;
  void SendInputs(std::vector<INPUT> inputs);

  PROCESS_INFORMATION processInfo{};
  int dpi = 96;
  HWND mainWindow = nullptr;
  std::filesystem::path copyFolder;
};

// Opens the failure report over the main window: "vypočítaj" with a height
// that is no number. The focus is then on "vypočítaj"; returns the report.
HWND OpenReport(Program& program);

// Each test gets a fresh program, ended in TearDown whatever happened.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { program.reset(); }

  virtual LaunchOptions Options() const { return {}; }

  Program& App() { return *program; }

  std::unique_ptr<Program> program;
};

}  // namespace e2e
