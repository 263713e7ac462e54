// The program's life around its window: one task-bar button, and an event
// loop that sleeps while the user does nothing.
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

struct TaskBarSearch {
  DWORD process;
  std::vector<HWND> found;
};

// Visible, owned by no other window, not a tool window: the task bar shows
// a button for it.
BOOL CALLBACK CollectTaskBarWindow(HWND window, LPARAM data) {
  auto* s = reinterpret_cast<TaskBarSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (process == s->process && IsWindowVisible(window) && !GetWindow(window, GW_OWNER) &&
      !(exStyle & WS_EX_TOOLWINDOW)) {
    s->found.push_back(window);
  }
  return TRUE;
}

class Application : public ProgramTest {
 protected:
  // Top-level windows of the program that have a task-bar button.
  std::vector<HWND> TaskBarWindows() {
    TaskBarSearch search{App().ProcessId(), {}};
    EnumWindows(CollectTaskBarWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  static std::string Caption(HWND window) {
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
    return Narrow(text);
  }

  static ULONGLONG CpuTime(HANDLE process) {
    FILETIME creation, exit, kernel, user;
    EXPECT_TRUE(GetProcessTimes(process, &creation, &exit, &kernel, &user));
    auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return ticks(kernel) + ticks(user);
  }
};

TEST_F(Application, OneTaskBarButtonTitledWithTheProgramName) {
  const std::vector<HWND> buttons = TaskBarWindows();
  ASSERT_EQ(buttons.size(), 1u) << "windows with a task-bar button";
  EXPECT_EQ(Caption(buttons[0]), "bmi-kalkulacka");
  EXPECT_NE(buttons[0], App().MainWindow()) << "the main window is titled Form1, the button the program";
  EXPECT_EQ(GetWindow(App().MainWindow(), GW_OWNER), buttons[0]);
}

// ---------------------------------------------------------------------------
// The task-bar button. Wine here has no task bar: the tests do what the
// shell does with the window that carries the button (WM_SYSCOMMAND
// SC_MINIMIZE and SC_RESTORE, activation) and count the windows it would
// give a button.

// Waits (bounded) until `done` holds.
template <class Condition>
bool WaitUntil(Condition done, DWORD timeoutMs = 5000) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}

enum class MinimizeBy { MinimizeBox, ButtonClick };

const char* MinimizeName(MinimizeBy by) { return by == MinimizeBy::MinimizeBox ? "minimize_box" : "task_bar_button"; }

void PrintTo(MinimizeBy by, std::ostream* out) { *out << MinimizeName(by); }

class TaskBarButton : public Application, public ::testing::WithParamInterface<MinimizeBy> {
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
};

TEST_P(TaskBarButton, MinimiseKeepsTheButtonAndRestoreBringsTheWindowBack) {
  const HWND edit2 = App().Control("Edit2");
  App().Click(edit2);
  ASSERT_EQ(App().Focus(), edit2);
  const HWND button = ButtonWindow();
  ASSERT_NE(button, nullptr) << App().TaskBarWindows().size() << " windows with a button before";

  // The minimise box (or the system menu, Win+Down) sends SC_MINIMIZE to
  // the main window; a click on the button of the active program sends it to
  // the button's window.
  const HWND target = GetParam() == MinimizeBy::MinimizeBox ? App().MainWindow() : button;
  ASSERT_TRUE(PostMessageW(target, WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(button) != FALSE; }))
      << "the button's window is not minimised; main window visible " << IsWindowVisible(App().MainWindow())
      << ", minimised " << IsIconic(App().MainWindow());
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(App().MainWindow()) || IsIconic(App().MainWindow()); }))
      << "the main window still shows";
  EXPECT_EQ(App().TaskBarWindows(), std::vector<HWND>{button}) << "one button while minimised";
  EXPECT_NE(GetForegroundWindow(), App().MainWindow());

  // A click on a minimised button: the shell sends SC_RESTORE.
  ASSERT_TRUE(PostMessageW(button, WM_SYSCOMMAND, SC_RESTORE, 0));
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

INSTANTIATE_TEST_SUITE_P(Ways, TaskBarButton, ::testing::Values(MinimizeBy::MinimizeBox, MinimizeBy::ButtonClick),
                         [](const auto& row) { return std::string(MinimizeName(row.param)); });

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
