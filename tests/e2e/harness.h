// The end-to-end harness: starts the real program as a user would, drives it
// with the user's input (SendInput) or, where input cannot do it, with window
// messages, and reads back what the user sees: texts, check marks, focus,
// geometry, exit code and the pixels of the screen.
#pragma once

#include "gui/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A deadline of `ms` milliseconds as this run allows it: times the run's
// slowdown, BMI_E2E_SLOWDOWN (a whole factor, 1 when unset), which the runs
// under emulated 32-bit Wine set, where every step takes several times as
// long. Every wait of the harness passes its time through here.
DWORD Deadline(DWORD ms);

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

// ---------------------------------------------------------------------------
// Pictures

// Pixels as 0x00RRGGBB, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// Reads `area` (screen coordinates) from the screen: what the user sees,
// child windows included.
Picture CaptureScreen(const RECT& area);

// One text of the result panel: its top-left corner on the panel, UTF-8.
struct PanelText {
  int x;
  int y;
  std::string text;
};

constexpr int kPanelLeft = 16;
constexpr int kPanelTop = 337;
constexpr int kPanelWidth = 296;
constexpr int kPanelHeight = 55;

// The panel as designed, drawn here with plain GDI: white, the system's
// message font at regular weight, black text on opaque white.
Picture RenderPanel(const std::vector<PanelText>& texts);

// ---------------------------------------------------------------------------
// Resolution

// The resolution the system reports to this process for the screen
// (GetDeviceCaps LOGPIXELSY), read when it started.
int ScreenDpi();

// `pixels` of the layout (96-DPI pixels) at `dpi`: the system's MulDiv.
int AtDpi(int pixels, int dpi);

// The message font's description at `dpi`, as the system gives it to a
// program that runs at that resolution (for this process's own resolution
// its own; else SystemParametersInfoForDpi), at regular weight.
LOGFONTW MessageFontAt(int dpi);

// The same panel as a program laid out at `dpi` draws it: the panel's
// rectangle from (16, 337) to (312, 392) and each text's place scaled by its
// edges, the message font at that resolution.
Picture RenderPanelAt(const std::vector<PanelText>& texts, int dpi);

// Wine's display resolution for the programs started while it lives: the
// value LogPixels of HKEY_CURRENT_USER\Control Panel\Desktop, which this
// Wine reads before the machine-wide one (a process reads it as it starts).
// The value as it was is put back when the object goes.
class ResolutionSetting {
 public:
  explicit ResolutionSetting(int dpi);
  ~ResolutionSetting();
  ResolutionSetting(const ResolutionSetting&) = delete;
  ResolutionSetting& operator=(const ResolutionSetting&) = delete;

 private:
  std::optional<DWORD> previous;
};

void SaveBmp(const Picture& picture, const std::filesystem::path& path);
// PNG through the Windows imaging component; throws when it is missing.
void SavePng(const Picture& picture, const std::filesystem::path& path);

// Equal pixel for pixel; otherwise both pictures are written next to the test
// program (named after the running test and `what`) and the message says
// where they are and where the first difference lies.
::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, const std::string& what);

// ---------------------------------------------------------------------------
// The program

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

// One running instance of the program. The process is always ended when the
// object goes, so a failed test never leaves a window behind.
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

// A top-level window of another program (this test process) on the desktop,
// with a thread of its own that serves its messages.
class OtherProgramWindow {
 public:
  OtherProgramWindow();
  ~OtherProgramWindow();
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

  HWND Handle() const { return state->window.load(); }

 private:
  // Shared with the window's thread, which may outlive a failed constructor.
  struct State {
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> threadId{0};
    std::atomic<DWORD> error{0};  // CreateWindowExW's, when it failed
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  std::thread thread;
};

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
