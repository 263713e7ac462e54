// The program's life around its window: one task-bar button, and an event
// loop that sleeps while the user does nothing.
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

class Application : public ProgramTest {
 protected:
  static std::string Caption(HWND window) {
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, Deadline(2000),
                             &length)) {
      ADD_FAILURE() << "the window did not give its caption (error " << GetLastError() << ")";
    }
    return Narrow(text);
  }

  static ULONGLONG CpuTime(HANDLE process) {
    FILETIME creation, exit, kernel, user;
    EXPECT_TRUE(GetProcessTimes(process, &creation, &exit, &kernel, &user));
    auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return ticks(kernel) + ticks(user);
  }
};

// Which windows the shell gives a button is the harness's one definition
// (Program::TaskBarWindows): visible and either an application window or
// owned by none and no tool window.
TEST_F(Application, OneTaskBarButtonTitledWithTheProgramName) {
  const std::vector<HWND> buttons = App().TaskBarWindows();
  ASSERT_EQ(buttons.size(), 1u) << "windows with a task-bar button";
  EXPECT_EQ(Caption(buttons[0]), "bmi-kalkulacka");
  EXPECT_NE(buttons[0], App().MainWindow()) << "the main window is titled Form1, the button the program";
  EXPECT_EQ(GetWindow(App().MainWindow(), GW_OWNER), buttons[0]);
}

// ---------------------------------------------------------------------------
// The task-bar button. Wine here has no task bar and no shell: the tests do
// what the shell does with the window that carries the button (its system
// commands, ShowWindow, SwitchToThisWindow, activation), with another
// program's window on the desktop, and count the windows it would give a
// button.

// Waits (bounded) until `done` holds. Without a window manager Wine waits
// about 2 s as each window hides.
template <class Condition>
bool WaitUntil(Condition done, DWORD timeoutMs = 15000) {
  const ULONGLONG deadline = GetTickCount64() + Deadline(timeoutMs);
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}

// One way the shell, or a tool, minimises or restores the program. `button`
// is the window with the task-bar button, `main` the main window.
struct ShellStep {
  const char* name;
  void (*send)(HWND button, HWND main);
};

// Minimising. The button's window is minimised in every row; where the row
// minimises the main window itself, the program must follow with the rest.
const ShellStep kMinimizeBy[] = {
    // The title bar's minimise box, the main window's system menu and
    // Win+Down send SC_MINIMIZE to the main window.
    {"minimize_box", [](HWND, HWND main) { PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
    // A click on the active program's button, and "Minimize" on the button's
    // menu, send it to the button's window.
    {"button", [](HWND button, HWND) { PostMessageW(button, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
    // "Show desktop" and Win+M minimise every window with a button, without
    // activating it, from the shell's process.
    {"show_desktop", [](HWND button, HWND) { ShowWindowAsync(button, SW_SHOWMINNOACTIVE); }},
    // Task-bar tools and automation.
    {"show_window_button", [](HWND button, HWND) { ShowWindow(button, SW_MINIMIZE); }},
    {"show_window_main", [](HWND, HWND main) { ShowWindow(main, SW_MINIMIZE); }},
};

const ShellStep kRestoreBy[] = {
    // A click on a minimised button, and "Restore" on the button's menu.
    {"button", [](HWND button, HWND) { PostMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    // Undoing "show desktop", Win+Shift+M.
    {"show_desktop_undo", [](HWND button, HWND) { ShowWindowAsync(button, SW_RESTORE); }},
    // Alt+Tab and Win+Tab switch to the window with the button.
    {"alt_tab", [](HWND button, HWND) { SwitchToThisWindow(button, TRUE); }},
    {"show_window_restore", [](HWND button, HWND) { ShowWindow(button, SW_RESTORE); }},
    {"show_window_shownormal", [](HWND button, HWND) { ShowWindow(button, SW_SHOWNORMAL); }},
};

// Each minimising way once, each restoring way once.
struct MinimizeRestore {
  const ShellStep* minimize;
  const ShellStep* restore;
};

std::vector<MinimizeRestore> MinimizeRestoreRows() {
  std::vector<MinimizeRestore> rows;
  for (const ShellStep& minimize : kMinimizeBy) rows.push_back({&minimize, &kRestoreBy[0]});
  for (const ShellStep& restore : kRestoreBy) {
    if (&restore != &kRestoreBy[0]) rows.push_back({&kMinimizeBy[1], &restore});
  }
  return rows;
}

std::string RowName(const MinimizeRestore& row) {
  return std::string(row.minimize->name) + "_then_" + row.restore->name;
}

void PrintTo(const MinimizeRestore& row, std::ostream* out) { *out << RowName(row); }

class TaskBarButton : public Application, public ::testing::WithParamInterface<MinimizeRestore> {
 protected:
  HWND ButtonWindow() {
    const std::vector<HWND> buttons = App().TaskBarWindows();
    return buttons.size() == 1 ? buttons[0] : nullptr;
  }

  // The main window as laid out: client area at 193, 119, 332 x 392.
  void ExpectAtItsPlace() {
    const RECT client = App().ClientOnScreen();
    EXPECT_EQ(client.left, 193);
    EXPECT_EQ(client.top, 119);
    EXPECT_EQ(client.right - client.left, 332);
    EXPECT_EQ(client.bottom - client.top, 392);
  }

  // The program as one: every window but the button's hidden, the button
  // minimised and still the only one.
  void ExpectMinimized(HWND button) {
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(button) != FALSE; }))
        << "the button's window is not minimised; main window visible " << IsWindowVisible(App().MainWindow())
        << ", minimised " << IsIconic(App().MainWindow());
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(App().MainWindow()); }))
        << "the main window still shows, minimised " << IsIconic(App().MainWindow());
    EXPECT_EQ(App().TaskBarWindows(), std::vector<HWND>{button}) << "one button while minimised";
    // The system hands the activation on after the window has hidden.
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() != App().MainWindow(); }))
        << "the hidden main window is still the foreground window";
  }
};

TEST_P(TaskBarButton, MinimisesAndRestoresTheProgramAsOne) {
  const OtherProgramWindow other;
  const HWND edit2 = App().Control("Edit2");
  App().Click(edit2);
  ASSERT_EQ(App().Focus(), edit2);
  const HWND button = ButtonWindow();
  ASSERT_NE(button, nullptr) << App().TaskBarWindows().size() << " windows with a button before";

  GetParam().minimize->send(button, App().MainWindow());
  ASSERT_NO_FATAL_FAILURE(ExpectMinimized(button));

  GetParam().restore->send(button, App().MainWindow());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == App().MainWindow(); }))
      << "the foreground window is " << App().Describe(GetForegroundWindow());
  App().Settle();
  EXPECT_TRUE(IsWindowVisible(App().MainWindow()));
  EXPECT_FALSE(IsIconic(App().MainWindow()));
  EXPECT_FALSE(IsIconic(button));
  ExpectAtItsPlace();
  EXPECT_EQ(App().Focus(), edit2) << "the focus is on " << App().Describe(App().Focus());
  EXPECT_EQ(App().TaskBarWindows(), std::vector<HWND>{button}) << "one button after";

  // And the program works on: typing goes to the field that has the focus.
  App().Type("7");
  EXPECT_EQ(App().Text(edit2), "7");
}

INSTANTIATE_TEST_SUITE_P(Ways, TaskBarButton, ::testing::ValuesIn(MinimizeRestoreRows()),
                         [](const auto& row) { return RowName(row.param); });

// The failure report is open, so the main window is disabled and the task-bar
// button is the way to minimise. The report hides with the program and comes
// back with it, in front, with the focus it had and its answer pending; OK
// then returns to the main window as it always does.
class ReportWhileMinimized : public TaskBarButton {};

TEST_P(ReportWhileMinimized, HidesAndComesBackWithTheProgram) {
  const OtherProgramWindow other;
  const HWND report = OpenReport(App());
  ASSERT_NE(report, nullptr);
  // The focus moves to the report's second button, so its return is seen.
  App().Key(VK_TAB);
  const HWND reportFocus = App().Focus();
  ASSERT_NE(reportFocus, nullptr);
  ASSERT_NE(GetDlgCtrlID(reportFocus), IDOK) << "Tab left the focus on " << App().Describe(reportFocus);
  const HWND button = ButtonWindow();
  ASSERT_NE(button, nullptr);

  GetParam().minimize->send(button, App().MainWindow());
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(button) && !IsWindowVisible(report); }))
      << "report visible " << IsWindowVisible(report) << ", button minimised " << IsIconic(button);
  ASSERT_NO_FATAL_FAILURE(ExpectMinimized(button));
  EXPECT_TRUE(IsWindow(report)) << "the report is still open, hidden";

  GetParam().restore->send(button, App().MainWindow());
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == report; }))
      << "the foreground window is " << App().Describe(GetForegroundWindow()) << "\n"
      << App().Seen();
  App().Settle();
  EXPECT_TRUE(IsWindowVisible(report));
  EXPECT_TRUE(IsWindowVisible(App().MainWindow()));
  EXPECT_FALSE(IsWindowEnabled(App().MainWindow())) << "the answer is still pending";
  EXPECT_EQ(App().Focus(), reportFocus) << "the focus is on " << App().Describe(App().Focus());
  EXPECT_EQ(App().OtherWindows(), std::vector<HWND>{report});
  EXPECT_EQ(App().TaskBarWindows(), std::vector<HWND>{button}) << "one button after";
  ExpectAtItsPlace();

  App().Click(GetDlgItem(report, IDOK));
  ASSERT_TRUE(App().ReportCloses(report));
  ASSERT_TRUE(App().Running());
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == App().MainWindow(); }))
      << "the foreground window is " << App().Describe(GetForegroundWindow());
  EXPECT_TRUE(IsWindowEnabled(App().MainWindow()));
  EXPECT_EQ(App().Focus(), App().Control("Button1")) << "the focus is on " << App().Describe(App().Focus());
}

// Through the button, as the user does it; and by show desktop and Alt+Tab,
// which reach the button's window from outside.
INSTANTIATE_TEST_SUITE_P(Ways, ReportWhileMinimized,
                         ::testing::Values(MinimizeRestore{&kMinimizeBy[1], &kRestoreBy[0]},
                                           MinimizeRestore{&kMinimizeBy[2], &kRestoreBy[2]}),
                         [](const auto& row) { return RowName(row.param); });

// Alt+Tab or a click on the button while the window shows: the shell
// activates the button's window, and the main window takes the activation
// with its focus.
TEST_F(Application, ActivatingTheButtonsWindowActivatesTheMainWindow) {
  const HWND edit3 = App().Control("Edit3");
  App().Click(edit3);
  const std::vector<HWND> buttons = App().TaskBarWindows();
  ASSERT_EQ(buttons.size(), 1u);
  SetForegroundWindow(buttons[0]);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == App().MainWindow(); }))
      << "the foreground window is " << App().Describe(GetForegroundWindow());
  App().Settle();
  EXPECT_EQ(App().Focus(), edit3) << "the focus is on " << App().Describe(App().Focus());
  EXPECT_EQ(App().TaskBarWindows(), buttons);
}

// The close command of the button's menu reaches the button's window and
// ends the program as the main window's close does.
TEST_F(Application, TheButtonsCloseCommandEndsTheProgramWithZero) {
  const std::vector<HWND> buttons = App().TaskBarWindows();
  ASSERT_EQ(buttons.size(), 1u);
  ASSERT_TRUE(PostMessageW(buttons[0], WM_SYSCOMMAND, SC_CLOSE, 0));
  const auto code = App().WaitForExit();
  ASSERT_TRUE(code.has_value()) << "the program still runs";
  EXPECT_EQ(*code, 0u);
}

TEST_F(Application, SleepsWhileTheUserDoesNothing) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, App().ProcessId());
  ASSERT_NE(process, nullptr);
  App().Settle();
  const ULONGLONG before = CpuTime(process);
  Sleep(3000);
  const ULONGLONG used = CpuTime(process) - before;
  CloseHandle(process);
  // In 100 ns units. A polling loop would use all of the three seconds; the
  // caret's blinking costs a few timer messages.
  EXPECT_LT(used, 1'000'000u) << "CPU time used in 3 s of idleness: " << used / 10000 << " ms";
}

}  // namespace
}  // namespace e2e
