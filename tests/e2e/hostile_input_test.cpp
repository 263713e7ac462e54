// Hostile input end to end: texts no one would type on purpose, put into the
// real program's fields. Each row ends either in the drawn result or in the
// report with its exact message; either way the program computes as usual
// afterwards.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "panels.h"

namespace e2e {
namespace {

// The separators as the program reads them: the first byte of the locale's
// value in the ANSI code page, as UTF-8.
std::string Separator(LCTYPE item, const char* fallback) {
  char buffer[4] = {};
  if (GetLocaleInfoA(GetUserDefaultLCID(), item, buffer, sizeof buffer) <= 0) return fallback;
  wchar_t wide = 0;
  if (MultiByteToWideChar(CP_ACP, 0, buffer, 1, &wide, 1) != 1) return fallback;
  return Narrow(std::wstring(1, wide));
}

// "{D}" and "{T}" in a row stand for the decimal and the thousands separator.
std::string WithSeparators(std::string text) {
  static const std::string decimal = Separator(LOCALE_SDECIMAL, ".");
  static const std::string thousands = Separator(LOCALE_STHOUSAND, ",");
  for (const auto& [mark, separator] : {std::pair<std::string, std::string>{"{D}", decimal}, {"{T}", thousands}}) {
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

enum class Put { kSetText, kPaste };

struct HostileRow {
  const char* why;
  std::wstring name;
  std::wstring weight;
  std::wstring height;
  // Set into the fields with WM_SETTEXT, or pasted into the name field from
  // the clipboard as a user would (the other fields are set).
  Put put = Put::kSetText;
  // Drawn: the score ("." for the decimal separator) and the advice line.
  // Reported: the message as the report shows it. One of the two is empty.
  std::string score;
  std::string advice;
  std::string message;
};

void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.why; }

std::string Invalid(const std::wstring& text) { return "\"" + Narrow(text) + "\" is an invalid float."; }

const std::wstring kLongName = Repeat(L"Ján Novák ", 10000);  // 100,000 characters
const std::wstring kTenThousandDigits = L"7" + Repeat(L"0", 9999);
const char kNormal[] = "Máš normálnu váhu,";
const char kHold[] = " , drž sa...";

std::vector<HostileRow> HostileRows() {
  std::vector<HostileRow> rows = {
      {"name_of_100000_characters", kLongName, L"70", L"175", Put::kPaste, "22.85", kNormal + Narrow(kLongName) + kHold,
       ""},
      // A single-line field keeps pasted control characters when they are set
      // as its text; the panel draws them as the font has them.
      {"name_with_tabs_and_line_breaks", L"Ján\tNovák\r\nml.\r", L"70", L"175", Put::kSetText, "22.85",
       std::string(kNormal) + "Ján\tNovák\r\nml.\r" + kHold, ""},
      // Codes 0 to 32 around a number are removed; inside they are not.
      {"weight_with_tabs_and_line_breaks_around", L"Ján", L"\t\r\n70\r\n\t", L"\v175\f", Put::kSetText, "22.85",
       std::string(kNormal) + "Ján" + kHold, ""},
      {"weight_with_a_line_break_inside", L"Ján", L"7\r\n0", L"175", Put::kSetText, "", "", Invalid(L"7\r\n0")},
      // A lone surrogate is no character: the name's UTF-8 holds the
      // replacement character in its place.
      {"lone_surrogates_in_the_name", std::wstring(L"Ev") + wchar_t(0xD800) + L"a" + wchar_t(0xDC00), L"70", L"175",
       Put::kSetText, "22.85", std::string(kNormal) + "Ev\uFFFDa\uFFFD" + kHold, ""},
      {"combining_marks_in_the_name", L"Zoe\u0301 A\u0308\u0323\u0327", L"70", L"175", Put::kSetText, "22.85",
       std::string(kNormal) + "Zoe\u0301 A\u0308\u0323\u0327" + kHold, ""},
      {"right_to_left_marks_in_the_name", L"\u200F\u05E9\u05E8\u05D4\u200E Peter \u202Eabc\u202C", L"70", L"175",
       Put::kSetText, "22.85", std::string(kNormal) + "\u200F\u05E9\u05E8\u05D4\u200E Peter \u202Eabc\u202C" + kHold,
       ""},
      {"right_to_left_mark_before_the_weight", L"Ján", L"\u200F70", L"175", Put::kSetText, "", "",
       Invalid(L"\u200F70")},
      // More than 255 characters fail, however valid the digits.
      {"weight_of_10000_digits", L"Ján", kTenThousandDigits, L"175", Put::kSetText, "", "",
       Invalid(kTenThousandDigits)},
      {"height_of_10000_digits", L"Ján", L"70", kTenThousandDigits, Put::kSetText, "", "", Invalid(kTenThousandDigits)},
      {"height_1e999999999", L"Ján", L"70", L"1e999999999", Put::kSetText, "", "", "Floating point overflow."},
      {"weight_1e999999999", L"Ján", L"1e999999999", L"175", Put::kSetText, "", "", "Floating point overflow."},
      // The power of ten overflows before the value could become 0.
      {"weight_1e_minus_999999999", L"Ján", L"1e-999999999", L"175", Put::kSetText, "", "", "Floating point overflow."},
      {"no_break_spaces_around_the_weight", L"Ján", L"\u00A070\u00A0", L"175", Put::kSetText, "", "",
       Invalid(L"\u00A070\u00A0")},
      {"no_break_space_inside_the_weight", L"Ján", L"7\u00A00", L"175", Put::kSetText, "", "", Invalid(L"7\u00A00")},
      {"em_space_before_the_weight", L"Ján", L"\u200370", L"175", Put::kSetText, "", "", Invalid(L"\u200370")},
      {"narrow_no_break_space_inside_the_height", L"Ján", L"70", L"1\u202F75", Put::kSetText, "", "",
       Invalid(L"1\u202F75")},
      {"ideographic_space_after_the_height", L"Ján", L"70", L"175\u3000", Put::kSetText, "", "", Invalid(L"175\u3000")},
      {"blank_inside_the_height", L"Ján", L"70", L"1 75", Put::kSetText, "", "", Invalid(L"1 75")},
      {"blanks_around_the_numbers", L"Ján", L"  70  ", L" 175 ", Put::kSetText, "22.85",
       std::string(kNormal) + "Ján" + kHold, ""},
  };
  // The thousands separator fails wherever it stands, also where it would
  // group digits correctly.
  for (const char* text : {"{T}70", "7{T}0", "70{T}", "{T}", "1{T}750", "70{D}5{T}", "1{T}000{T}000"}) {
    const std::wstring weight = Widen(WithSeparators(text));
    rows.push_back({"", L"Ján", weight, L"175", Put::kSetText, "", "", Invalid(weight)});
  }
  static std::vector<std::string> names;
  for (std::size_t i = rows.size() - 7; i < rows.size(); ++i) {
    names.push_back("thousands_separator_" + std::to_string(names.size() + 1));
    rows[i].why = names.back().c_str();
  }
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
    ASSERT_TRUE(
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 10000, &result))
        << "the program did not take the text of " << field;
    App().Settle();
  }

  void Paste(const char* field, const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr)) << "the clipboard is busy";
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(memory, nullptr);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!placed) GlobalFree(memory);
    CloseClipboard();
    ASSERT_TRUE(placed) << "SetClipboardData failed";
    // A click from another control selects the field's text; the paste
    // replaces it.
    App().Click(App().Control(field));
    App().Key('V', kControl);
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
  if (row.put == Put::kPaste) {
    ASSERT_NO_FATAL_FAILURE(Paste("Edit1", row.name));
  } else {
    ASSERT_NO_FATAL_FAILURE(SetText("Edit1", row.name));
  }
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
