// The failure report's own two buttons, under whatever locale the run has
// (the build runs this table once per locale): the captions "&OK" and
// "Cancel", OK first and the default, O and Alt+O answering OK, Escape and the
// close box Cancel; in the task dialog (where visual styles are on) and in the
// plain dialog (the build whose controls have the classic look). Then the
// activation after OK, with another program's window on the desktop.
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/report_dialog.h"
#include "harness.h"

namespace e2e {
namespace {

enum class Look { Styled, Classic };

const char* LookName(Look look) { return look == Look::Styled ? "task_dialog" : "plain_dialog"; }

void PrintTo(Look look, std::ostream* out) { *out << LookName(look); }

enum class Answer { OkClick, KeyO, AltO, Enter, CancelClick, Escape, CloseBox };

struct AnswerRow {
  Answer answer;
  const char* name;
  bool ok;  // the answer is OK, else Cancel
};

const AnswerRow kAnswers[] = {
    {Answer::OkClick, "ok_click", true},
    {Answer::KeyO, "key_o", true},
    {Answer::AltO, "alt_o", true},
    {Answer::Enter, "enter", true},
    {Answer::CancelClick, "cancel_click", false},
    {Answer::Escape, "escape", false},
    {Answer::CloseBox, "close_box", false},
};

void PrintTo(const AnswerRow& row, std::ostream* out) { *out << row.name; }

LaunchOptions OptionsFor(Look look) {
  LaunchOptions options;
  if (look == Look::Classic) options.program = ProgramWithClassicLookPath();
  return options;
}

// The report's buttons, exactly as captioned (access-key marks included).
std::vector<HWND> Buttons(HWND report) {
  std::vector<HWND> buttons;
  for (HWND child = GetWindow(report, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    const LONG_PTR type = GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK;
    if (IsWindowVisible(child) && std::wstring_view(name) == L"Button" &&
        (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
      buttons.push_back(child);
    }
  }
  return buttons;
}

// Whether the report is the program's plain dialog: it alone holds the text
// in a control of its own id.
bool IsPlainDialog(HWND report) { return GetDlgItem(report, app::kPlainReportTextId) != nullptr; }

class ReportButtons : public ::testing::TestWithParam<std::tuple<Look, AnswerRow>> {};

// A run meant for one locale (BMI_E2E_LOCALE_ID, hexadecimal) checks first
// that the session gave it that locale.
void ExpectTheRunsLocale() {
  if (const char* id = std::getenv("BMI_E2E_LOCALE_ID")) {
    ASSERT_EQ(GetUserDefaultLCID(), std::strtoul(id, nullptr, 16))
        << "this run was meant for another locale; LANG=" << (std::getenv("LANG") ? std::getenv("LANG") : "");
  }
}

TEST_P(ReportButtons, CaptionsOrderDefaultAndAnswer) {
  ASSERT_NO_FATAL_FAILURE(ExpectTheRunsLocale());
  const auto [look, row] = GetParam();
  Program program(OptionsFor(look));
  const HWND report = OpenReport(program);
  ASSERT_NE(report, nullptr) << "no report opened";
  EXPECT_EQ(IsPlainDialog(report), look == Look::Classic)
      << "the task dialog where visual styles are on, the plain dialog in the classic look";

  const std::vector<HWND> buttons = Buttons(report);
  ASSERT_EQ(buttons.size(), 2u) << "the report's push buttons";
  RECT first{};
  RECT second{};
  GetWindowRect(buttons[0], &first);
  GetWindowRect(buttons[1], &second);
  const bool inOrder = first.left < second.left;
  const HWND ok = inOrder ? buttons[0] : buttons[1];
  const HWND cancel = inOrder ? buttons[1] : buttons[0];
  EXPECT_EQ(program.Text(ok), "&OK") << "exact caption, O its access key";
  EXPECT_EQ(program.Text(cancel), "Cancel");
  EXPECT_EQ(GetDlgCtrlID(ok), IDOK);
  EXPECT_EQ(GetDlgCtrlID(cancel), IDCANCEL);
  EXPECT_EQ(GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "OK is the default button";
  EXPECT_EQ(GetWindowLongPtrW(cancel, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(program.Focus(), ok) << "the focus starts on the default button";

  switch (row.answer) {
    case Answer::OkClick:
      program.Click(ok);
      break;
    case Answer::KeyO:
      program.Key('O');
      break;
    case Answer::AltO:
      program.Key('O', kAlt);
      break;
    case Answer::Enter:
      program.Key(VK_RETURN);
      break;
    case Answer::CancelClick:
      program.Click(cancel);
      break;
    case Answer::Escape:
      program.Key(VK_ESCAPE);
      break;
    case Answer::CloseBox:
      ASSERT_TRUE(PostMessageW(report, WM_SYSCOMMAND, SC_CLOSE, 0));
      break;
  }
  if (row.ok) {
    EXPECT_TRUE(program.ReportCloses(report));
    EXPECT_TRUE(program.Running()) << "OK returns to the window";
    EXPECT_TRUE(IsWindowEnabled(program.MainWindow()));
  } else {
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "Cancel ends the program; it still runs";
    EXPECT_EQ(*code, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReportButtons,
                         ::testing::Combine(::testing::Values(Look::Styled, Look::Classic),
                                            ::testing::ValuesIn(kAnswers)),
                         [](const auto& row) {
                           return std::string(LookName(std::get<0>(row.param))) + "_" + std::get<1>(row.param).name;
                         });

class ReportActivation : public ::testing::TestWithParam<Look> {};

// The other program's window is the foreground window when the report opens
// and stays right behind the report while the user answers it: OK gives the
// activation back to the main window, with the focus on "vypočítaj".
TEST_P(ReportActivation, OkGivesTheMainWindowTheActivationAndTheFocusBack) {
  ASSERT_NO_FATAL_FAILURE(ExpectTheRunsLocale());
  Program program(OptionsFor(GetParam()));
  const OtherProgramWindow other;
  const HWND report = OpenReport(program);
  ASSERT_NE(report, nullptr) << "no report opened";
  // Another program comes to the front, then the user goes back to the report.
  for (const ULONGLONG deadline = GetTickCount64() + Deadline(10000);
       GetForegroundWindow() != other.Handle() && GetTickCount64() < deadline;) {
    SetForegroundWindow(other.Handle());
    Sleep(10);
  }
  ASSERT_EQ(GetForegroundWindow(), other.Handle()) << "the other program's window did not come to the front";
  const std::vector<HWND> buttons = Buttons(report);
  ASSERT_EQ(buttons.size(), 2u);
  program.Click(GetDlgItem(report, IDOK));
  ASSERT_TRUE(program.ReportCloses(report));
  ASSERT_TRUE(program.Running());
  for (const ULONGLONG deadline = GetTickCount64() + Deadline(3000);
       GetForegroundWindow() != program.MainWindow() && GetTickCount64() < deadline;) {
    Sleep(10);
  }
  EXPECT_EQ(GetForegroundWindow(), program.MainWindow())
      << "the foreground window is " << program.Describe(GetForegroundWindow());
  EXPECT_EQ(program.Focus(), program.Control("Button1")) << "the focus is on " << program.Describe(program.Focus());
  for (HWND window : program.TaskBarWindows()) {
    EXPECT_TRUE(IsWindowEnabled(window)) << "every window of the program is enabled again";
  }
  EXPECT_TRUE(IsWindowEnabled(program.MainWindow()));
}

INSTANTIATE_TEST_SUITE_P(Looks, ReportActivation, ::testing::Values(Look::Styled, Look::Classic),
                         [](const auto& row) { return std::string(LookName(row.param)); });

}  // namespace
}  // namespace e2e
