// The program's life around its window: one task-bar button, and an event
// loop that sleeps while the user does nothing.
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
