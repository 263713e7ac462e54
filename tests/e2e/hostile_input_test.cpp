// Hostile input end to end: texts no one would type on purpose, put into the
// real program's fields. Each row ends either in the drawn result or in the
// report with its exact message; either way the program computes as usual
// afterwards.
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "panels.h"

namespace e2e {
namespace {

// "{D}" and "{T}" in a row stand for the decimal and the thousands separator
// of this run's locale.
std::string WithSeparators(std::string text) {
  const LocaleSeparators& separators = RunLocaleSeparators();
  for (const auto& [mark, separator] :
       {std::pair<std::string, std::string>{"{D}", separators.decimal}, {"{T}", separators.thousands}}) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + separator.size())) {
      text.replace(at, mark.size(), separator);
    }
  }
  return text;
}

std::wstring Repeat(std::wstring_view part, std::size_t times) {
  std::wstring whole;
  whole.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) whole += part;
  return whole;
}

struct HostileRow {
  const char* why;
  std::wstring name;
  std::wstring weight;
  std::wstring height;
  // Drawn: the score ("." for the decimal separator) and the advice line.
  // Reported: the message as the report shows it. One of the two is empty.
  std::string score;
  std::string advice;
  std::string message;
};

void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.why; }

std::string Invalid(const std::wstring& text) { return "\"" + Narrow(text) + "\" is an invalid float."; }

const std::wstring kTenThousandDigits = L"7" + Repeat(L"0", 9999);
const char kNormal[] = "Máš normálnu váhu,";
const char kHold[] = " , drž sa...";

// What the window adds to the core's number tables (str_to_float_test.cpp,
// number_text_model_test.cpp, which hold every other hostile text): names the
// field hands over and the panel draws as they are, and failures whose texts
// only the window and the report carry (a mark the keyboard cannot show, ten
// thousand digits in one field, the locale's own thousands separator).
std::vector<HostileRow> HostileRows() {
  std::vector<HostileRow> rows = {
      // A single-line field keeps pasted control characters when they are set
      // as its text; the panel draws them as the font has them.
      {"name_with_tabs_and_line_breaks", L"Ján\tNovák\r\nml.\r", L"70", L"175", "22.85",
       std::string(kNormal) + "Ján\tNovák\r\nml.\r" + kHold, ""},
      // A lone surrogate is no character: the name's UTF-8 holds the
      // replacement character in its place.
      {"lone_surrogates_in_the_name", std::wstring(L"Ev") + wchar_t(0xD800) + L"a" + wchar_t(0xDC00), L"70", L"175",
       "22.85", std::string(kNormal) + "Ev\uFFFDa\uFFFD" + kHold, ""},
      {"combining_marks_in_the_name", L"Zoe\u0301 A\u0308\u0323\u0327", L"70", L"175", "22.85",
       std::string(kNormal) + "Zoe\u0301 A\u0308\u0323\u0327" + kHold, ""},
      {"right_to_left_marks_in_the_name", L"\u200F\u05E9\u05E8\u05D4\u200E Peter \u202Eabc\u202C", L"70", L"175",
       "22.85", std::string(kNormal) + "\u200F\u05E9\u05E8\u05D4\u200E Peter \u202Eabc\u202C" + kHold, ""},
      {"right_to_left_mark_before_the_weight", L"Ján", L"\u200F70", L"175", "", "", Invalid(L"\u200F70")},
      // More than 255 characters fail, however valid the digits; the report
      // shows all of them.
      {"weight_of_10000_digits", L"Ján", kTenThousandDigits, L"175", "", "", Invalid(kTenThousandDigits)},
      {"height_1e999999999", L"Ján", L"70", L"1e999999999", "", "", "Floating point overflow."},
  };
  // The thousands separator as this run's locale gives it fails inside a
  // number (every other place of it: the core's tables).
  const std::wstring weight = Widen(WithSeparators("7{T}0"));
  rows.push_back({"thousands_separator_of_the_locale", L"Ján", weight, L"175", "", "", Invalid(weight)});
  return rows;
}

std::string ReportText(const std::string& message) {
  return message + "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
}

class HostileInput : public ProgramTest, public ::testing::WithParamInterface<HostileRow> {
 protected:
  void SetText(const char* field, const std::wstring& text) {
    const HWND edit = App().Control(field);
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                                    Deadline(10000), &result))
        << "the program did not take the text of " << field;
    App().Settle();
  }

  // The field holds the whole text as put there.
  void ExpectField(const char* field, const std::wstring& text) {
    const std::string held = App().Text(App().Control(field));
    EXPECT_EQ(Widen(held).size(), text.size()) << field << " does not hold the whole text";
    if (text.find(wchar_t(0xD800)) == std::wstring::npos) {
      EXPECT_TRUE(held == Narrow(text)) << field << " changed the text";
    }
  }
};

TEST_P(HostileInput, DrawsOrReportsAndWorksOn) {
  const HostileRow& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetText("Edit1", row.name));
  ASSERT_NO_FATAL_FAILURE(SetText("Edit2", row.weight));
  ASSERT_NO_FATAL_FAILURE(SetText("Edit3", row.height));
  ExpectField("Edit1", row.name);
  ExpectField("Edit2", row.weight);
  ExpectField("Edit3", row.height);
  App().Click(App().Control("RadioButton1"));
  App().Click(App().Control("Button1"));

  if (row.message.empty()) {
    EXPECT_TRUE(App().OtherWindows().empty()) << "a report opened";
    EXPECT_TRUE(App().PanelShows(ResultPanel(Score(row.score), row.advice), "drawn"));
  } else {
    const HWND report = App().WaitForReport();
    ASSERT_NE(report, nullptr) << "no report opened";
    EXPECT_EQ(App().ReportedText(report), ReportText(row.message));
    const HWND ok = App().ChildButton(report, "OK");
    ASSERT_NE(ok, nullptr) << "no OK button";
    App().Click(ok);
    EXPECT_TRUE(App().ReportCloses(report));
    EXPECT_TRUE(App().OtherWindows().empty()) << "the report is still open after OK";
    EXPECT_TRUE(App().PanelShows(HeadingPanel(), "heading-after-report"));
  }

  // The program works on as before.
  ASSERT_TRUE(App().Running());
  ASSERT_NO_FATAL_FAILURE(SetText("Edit1", L"Peter"));
  ASSERT_NO_FATAL_FAILURE(SetText("Edit2", L"70"));
  ASSERT_NO_FATAL_FAILURE(SetText("Edit3", L"175"));
  App().Click(App().Control("Button1"));
  EXPECT_TRUE(App().OtherWindows().empty()) << "a report opened for valid inputs";
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score("22.85"), "Máš normálnu váhu,Peter , drž sa..."), "afterwards"));
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInput, ::testing::ValuesIn(HostileRows()),
                         [](const auto& row) { return std::string(row.param.why); });

}  // namespace
}  // namespace e2e
