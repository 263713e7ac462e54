// The failure report as its user meets it: a failed computation opens it over
// the main window with its message; OK goes back to the window. Every answer
// (OK, Cancel, Escape, the close box, the keys) in both looks of the report:
// report_buttons_test.cpp.
#include <string>
#include <vector>

#include "harness.h"
#include "panels.h"

namespace e2e {
namespace {

// The report's text around a failure's message: an empty line, then the two
// instructions, each line ended by a lone carriage return.
std::string ReportText(const std::string& message) {
  return message + "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
}

struct FailingInput {
  const char* why;
  const char* weight;
  const char* height;
  std::string message;  // as the report shows it, full stop added
};

void PrintTo(const FailingInput& row, std::ostream* out) { *out << row.why; }

class FailureReport : public ProgramTest {
 protected:
  HWND Control(const char* name) { return App().Control(name); }

  // Fills every input, so the computation gets past the completeness test,
  // and clicks "vypočítaj"; returns the report that opens.
  HWND ComputeAndWaitForReport(const char* weight, const char* height) {
    Fill("Edit1", "Peter");
    Fill("Edit2", weight);
    Fill("Edit3", height);
    App().Click(Control("RadioButton1"));
    App().Click(Control("Button1"));
    return App().WaitForReport();
  }

  void Fill(const char* field, const char* text) {
    // A click from another control selects the field's whole text, so the
    // typing replaces it.
    App().Click(Control(field));
    App().Type(text);
  }
};

class ReportedFailure : public FailureReport, public ::testing::WithParamInterface<FailingInput> {};

TEST_P(ReportedFailure, ShowsTheMessageWithTheInstructions) {
  const FailingInput& row = GetParam();
  const HWND report = ComputeAndWaitForReport(row.weight, row.height);
  ASSERT_NE(report, nullptr) << "no report opened";
  EXPECT_EQ(App().Text(report), "bmi-kalkulacka") << "the title is the program's file name without extension";
  EXPECT_EQ(App().ReportedText(report), ReportText(row.message));
  // The exact captions, order and keys of the buttons: report_buttons_test.cpp.
  const HWND ok = App().ChildButton(report, "OK");
  const HWND cancel = App().ChildButton(report, "Cancel");
  ASSERT_NE(ok, nullptr) << "no OK button";
  ASSERT_NE(cancel, nullptr) << "no Cancel button";
  EXPECT_EQ(GetWindowLongPtrW(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "OK is the default button";
  EXPECT_FALSE(IsWindowEnabled(App().MainWindow())) << "the main window takes no input while the report is open";
}

const FailingInput kFailingInputs[] = {
    {"height_not_a_number", "70", "abc", "\"abc\" is an invalid float."},
    // The height is converted first: the weight's text is never looked at.
    {"both_not_numbers", "xyz", "abc", "\"abc\" is an invalid float."},
    {"weight_not_a_number", "7O", "175", "\"7O\" is an invalid float."},
    {"height_zero", "70", "0", "Division by zero."},
    {"weight_and_height_zero", "0", "0", "Invalid floating point operation."},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ReportedFailure, ::testing::ValuesIn(kFailingInputs),
                         [](const auto& row) { return std::string(row.param.why); });

TEST_F(FailureReport, OkReturnsToTheWindowWhichKeepsTheHeadingAndWorksOn) {
  const HWND report = ComputeAndWaitForReport("70", "abc");
  ASSERT_NE(report, nullptr) << "no report opened";
  App().Key(VK_RETURN);  // OK is the default button
  EXPECT_TRUE(App().ReportCloses(report));
  EXPECT_TRUE(App().Running());
  EXPECT_TRUE(IsWindowEnabled(App().MainWindow()));
  EXPECT_EQ(App().Focus(), Control("Button1"))
      << "the focus goes back to where it was; it is on " << App().Describe(App().Focus());
  // The handler stopped after the heading; the panel keeps it.
  EXPECT_TRUE(App().PanelShows(HeadingPanel(), "after-ok"));

  Fill("Edit3", "175");
  App().Click(Control("Button1"));
  EXPECT_TRUE(App().OtherWindows().empty()) << "a second report opened";
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score("22.85"), "Máš normálnu váhu,Peter , drž sa..."), "recomputed"));
}

TEST_F(FailureReport, TwoFailuresAnsweredWithOkGiveTwoReports) {
  for (const char* height : {"abc", "0"}) {
    SCOPED_TRACE(std::string("height ") + height);
    const HWND report = ComputeAndWaitForReport("70", height);
    ASSERT_NE(report, nullptr) << "no report opened";
    const HWND ok = App().ChildButton(report, "OK");
    ASSERT_NE(ok, nullptr) << "no OK button";
    App().Click(ok);
    EXPECT_TRUE(App().ReportCloses(report));
    EXPECT_TRUE(App().OtherWindows().empty());
    EXPECT_TRUE(App().Running());
  }
}

// The report is titled with the program's file name up to its last full stop.
class RenamedProgram : public FailureReport {
 protected:
  LaunchOptions Options() const override {
    LaunchOptions options;
    options.fileName = L"my.calc.exe";
    return options;
  }
};

TEST_F(RenamedProgram, ReportIsTitledWithTheFileNameWithoutItsExtension) {
  const HWND report = ComputeAndWaitForReport("70", "abc");
  ASSERT_NE(report, nullptr) << "no report opened";
  EXPECT_EQ(App().Text(report), "my.calc");
  EXPECT_EQ(App().Text(App().MainWindow()), "Form1") << "the main window keeps its own caption";
}

// A program that fails before its main window shows is started without
// waiting for that window.
LaunchOptions FailingAtStartUp(const std::filesystem::path& program) {
  LaunchOptions options;
  options.program = program;
  options.waitForMainWindow = false;
  return options;
}

// Presses the report's button and checks the code the program ends with.
void AnswerAndExpectExit(Program& program, HWND report, const char* button, DWORD exitCode) {
  const HWND pressed = program.ChildButton(report, button);
  ASSERT_NE(pressed, nullptr) << "no button " << button;
  program.Click(pressed);
  const auto code = program.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "the program still runs";
  EXPECT_EQ(*code, exitCode);
}

// Built without its window's layout, the program fails while it builds the
// main window: the report comes with no window of the program shown, and its
// answer decides the exit code.
class MissingLayout : public ::testing::TestWithParam<std::pair<const char*, DWORD>> {};

TEST_P(MissingLayout, ReportsAndEndsWithTheAnswersExitCode) {
  Program program(FailingAtStartUp(ProgramWithoutLayoutPath()));
  const HWND report = program.WaitForReport(20000);
  ASSERT_NE(report, nullptr) << "no report opened";
  EXPECT_EQ(program.Text(report), "bmi-kalkulacka-without-layout");
  // The message ends in a full stop already: no second one.
  EXPECT_EQ(program.ReportedText(report),
            ReportText("Form resource TForm1 not found. For resourceless forms CreateNew constructor must "
                       "be used. See the global variable RequireDerivedFormResource."));
  EXPECT_EQ(program.OtherWindows().size(), 1u) << "a window besides the report is shown";
  AnswerAndExpectExit(program, report, GetParam().first, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Answers, MissingLayout,
                         ::testing::Values(std::pair<const char*, DWORD>{"OK", 217},
                                           std::pair<const char*, DWORD>{"Cancel", 0}),
                         [](const auto& row) { return std::string(row.param.first); });

// A creation handler that fails (this build's result panel has no width):
// the report comes before the main window is shown. OK drops the failure and
// the window is built and shown, with the rest of the handler skipped (the
// fields keep their laid-out texts); Cancel ends the program with exit code 0.
TEST(FailingCreationHandler, ReportThenTheWindowOnOk) {
  Program program(FailingAtStartUp(ProgramWithFailingCreatePath()));
  const HWND report = program.WaitForReport(20000);
  ASSERT_NE(report, nullptr) << "no report opened";
  EXPECT_EQ(program.ReportedText(report), ReportText("Canvas does not allow drawing."));
  EXPECT_EQ(program.OtherWindows().size(), 1u) << "a window besides the report is shown";

  const HWND ok = program.ChildButton(report, "OK");
  ASSERT_NE(ok, nullptr);
  program.Click(ok);
  ASSERT_TRUE(program.WaitForMainWindow()) << "no main window after OK";
  EXPECT_EQ(program.Text(program.Control("Edit1")), "Edit1");
  EXPECT_EQ(program.Text(program.Control("Edit3")), "Edit3");
  PostMessageW(program.MainWindow(), WM_CLOSE, 0, 0);
  const auto code = program.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "the program still runs";
  EXPECT_EQ(*code, 0u);
}

TEST(FailingCreationHandler, CancelEndsWithExitCodeZero) {
  Program program(FailingAtStartUp(ProgramWithFailingCreatePath()));
  const HWND report = program.WaitForReport(20000);
  ASSERT_NE(report, nullptr) << "no report opened";
  AnswerAndExpectExit(program, report, "Cancel", 0);
}

}  // namespace
}  // namespace e2e
