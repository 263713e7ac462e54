// The main window as its user meets it: the real program, driven by keyboard
// and mouse input, checked by what the screen shows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "panels.h"

namespace e2e {
namespace {

// Names parameterised cases after their row's reason.
template <class Row>
std::string ByWhy(const ::testing::TestParamInfo<Row>& row) {
  return row.param.why;
}

class MainWindow : public ProgramTest {
 protected:
  HWND Edit1() { return App().Control("Edit1"); }
  HWND Edit2() { return App().Control("Edit2"); }
  HWND Edit3() { return App().Control("Edit3"); }
  HWND Button1() { return App().Control("Button1"); }
  HWND Button2() { return App().Control("Button2"); }
  HWND Button3() { return App().Control("Button3"); }
  HWND RadioButton1() { return App().Control("RadioButton1"); }
  HWND RadioButton2() { return App().Control("RadioButton2"); }

  // Clicks into a field and types `text`; an empty text leaves it alone.
  void Fill(HWND edit, const std::string& text) {
    if (text.empty()) return;
    App().Click(edit);
    App().Type(text);
  }

  void FillAll(const std::string& name, const std::string& weight, const std::string& height) {
    Fill(Edit1(), name);
    Fill(Edit2(), weight);
    Fill(Edit3(), height);
  }

  ::testing::AssertionResult FocusIs(HWND expected) {
    const HWND focus = App().Focus();
    if (focus == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "focus on " << App().Describe(focus) << ", expected on "
                                         << App().Describe(expected);
  }
};

// ---------------------------------------------------------------------------
// First shown

TEST_F(MainWindow, OpensWithEmptyFieldsWhitePanelNoChoiceAndFocusInNameField) {
  EXPECT_EQ(App().Text(App().MainWindow()), "Form1");
  for (HWND edit : {Edit1(), Edit2(), Edit3()}) {
    SCOPED_TRACE(App().Describe(edit));
    EXPECT_EQ(App().Text(edit), "") << "the laid-out texts Edit1..Edit3 must never show";
  }
  EXPECT_FALSE(App().Checked(RadioButton1()));
  EXPECT_FALSE(App().Checked(RadioButton2()));
  EXPECT_TRUE(FocusIs(Edit1()));
  EXPECT_EQ(App().SelectionOf(Edit1()), (Selection{0, 0})) << "caret at the start of the name field";
  EXPECT_TRUE(App().PanelShows(WhitePanel(), "panel"));
}

TEST_F(MainWindow, OpensWithItsClientAreaAt193And119Sized332By392) {
  const RECT client = App().ClientOnScreen();
  EXPECT_EQ(client.left, 193);
  EXPECT_EQ(client.top, 119);
  EXPECT_EQ(client.right - client.left, 332);
  EXPECT_EQ(client.bottom - client.top, 392);
}

TEST_F(MainWindow, ShowsEveryControlWithItsCaption) {
  const std::pair<const char*, const char*> captions[] = {
      {"Button1", "vypočítaj"}, {"Button2", "koniec"},    {"Button3", "nové"},
      {"RadioButton1", "muž"},  {"RadioButton2", "žena"},
  };
  for (const auto& [name, caption] : captions) {
    SCOPED_TRACE(name);
    const HWND control = App().Control(name);
    EXPECT_EQ(App().Text(control), caption);
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_TRUE(IsWindowEnabled(control));
  }
}

// ---------------------------------------------------------------------------
// The compute command through the window

struct ComputeCase {
  const char* why;
  const char* name;
  const char* weight;
  const char* height;
  bool male;
  const char* score;
  std::string advice;
};

void PrintTo(const ComputeCase& row, std::ostream* out) {
  *out << row.weight << " kg, " << row.height << " cm, " << (row.male ? "muž" : "žena") << " -> " << row.score;
}

class ComputeThroughWindow : public MainWindow, public ::testing::WithParamInterface<ComputeCase> {};

TEST_P(ComputeThroughWindow, ShowsScoreAndAdvice) {
  const ComputeCase& row = GetParam();
  FillAll(row.name, row.weight, row.height);
  App().Click(row.male ? RadioButton1() : RadioButton2());
  App().Click(Button1());
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score(row.score), row.advice), "panel"));
}

// The bands and their wording are the core's table (evaluation_test.cpp);
// through the window, the drawn texts of a typical computation and a name
// in Slovak letters, read from the field and drawn on the panel. The female
// wording through the second radio button: NoveEmptiesTheFields... below.
const ComputeCase kComputeCases[] = {
    {"cut_not_rounded", "Peter", "70", "175", true, "22.85", "Máš normálnu váhu,Peter , drž sa..."},
    // Exactly 25: the band test is strictly greater.
    {"exactly_25_is_normal", "Ľubomír Šťastný", "100", "200", true, "25",
     "Máš normálnu váhu,Ľubomír Šťastný , drž sa..."},
};

INSTANTIATE_TEST_SUITE_P(Bands, ComputeThroughWindow, ::testing::ValuesIn(kComputeCases), ByWhy<ComputeCase>);

struct MissingCase {
  const char* why;
  int gender;  // 0 none, 1 muž, 2 žena
  const char* name;
  const char* weight;
  const char* height;
};

void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.why; }

class MissingInput : public MainWindow, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingInput, AsksForEveryInput) {
  const MissingCase& row = GetParam();
  FillAll(row.name, row.weight, row.height);
  if (row.gender == 1) App().Click(RadioButton1());
  if (row.gender == 2) App().Click(RadioButton2());
  App().Click(Button1());
  EXPECT_TRUE(App().PanelShows(RequestPanel(), "panel"));
}

const MissingCase kMissingCases[] = {
    {"no_gender", 0, "Peter", "70", "175"}, {"no_name", 1, "", "70", "175"},   {"no_weight", 2, "Jana", "", "170"},
    {"no_height", 1, "Peter", "70", ""},    {"nothing_at_all", 0, "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Inputs, MissingInput, ::testing::ValuesIn(kMissingCases), ByWhy<MissingCase>);

// ---------------------------------------------------------------------------
// The user's locale

// Run once per locale by the build, with BMI_E2E_DECIMAL naming the separator
// of that run; in any other run, with whatever locale the run has. The score
// must show the separator written for the locale in panels.h.
TEST_F(MainWindow, ScoreTakesTheUserLocalesDecimalSeparator) {
  if (const char* named = std::getenv("BMI_E2E_DECIMAL")) {
    ASSERT_STREQ(RunLocaleSeparators().decimal, named)
        << "the run names another separator than panels.h holds for its locale; LANG="
        << (std::getenv("LANG") ? std::getenv("LANG") : "");
  }
  FillAll("Peter", "70", "175");
  App().Click(RadioButton1());
  App().Click(Button1());
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score("22.85"), "Máš normálnu váhu,Peter , drž sa..."), "panel"));
}

// ---------------------------------------------------------------------------
// Text fields have no length limit

// Puts `text` on the clipboard as Unicode text.
void SetClipboardText(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  ASSERT_NE(memory, nullptr);
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
  CloseClipboard();
}

// A name of 100,000 characters pasted in stays whole, the computation takes
// it, and the advice line is drawn cut at the panel's edge.
TEST_F(MainWindow, AHundredThousandCharacterNamePastedStaysWhole) {
  std::string name;
  while (name.size() < 100'000) name += "Peter";
  name.resize(100'000);
  SetClipboardText(Widen(name));
  App().Click(Edit1());
  App().Key('V', kControl);
  const std::string pasted = App().Text(Edit1());
  EXPECT_EQ(pasted.size(), name.size()) << "characters in the field after the paste";
  EXPECT_TRUE(pasted == name) << "the pasted name is not whole";

  Fill(Edit2(), "70");
  Fill(Edit3(), "175");
  App().Click(RadioButton1());
  App().Click(Button1());
  EXPECT_TRUE(App().OtherWindows().empty()) << "a report opened";
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score("22.85"), "Máš normálnu váhu," + name + " , drž sa..."), "panel"));
}

// ---------------------------------------------------------------------------
// "nové"

TEST_F(MainWindow, NoveEmptiesTheFieldsAndWhitensThePanelButKeepsTheGender) {
  FillAll("Jana", "60", "170");
  App().Click(RadioButton2());
  App().Click(Button1());
  ASSERT_TRUE(App().PanelShows(ResultPanel(Score("20.76"), "Máš normálnu váhu,Jana , drž sa..."), "computed"));

  App().Click(Button3());
  for (HWND edit : {Edit1(), Edit2(), Edit3()}) {
    SCOPED_TRACE(App().Describe(edit));
    EXPECT_EQ(App().Text(edit), "");
  }
  EXPECT_TRUE(App().PanelShows(WhitePanel(), "after-nove"));
  EXPECT_FALSE(App().Checked(RadioButton1()));
  EXPECT_TRUE(App().Checked(RadioButton2()));
  EXPECT_TRUE(FocusIs(Button3())) << "the focus stays where the click put it";

  // The kept choice is found by the next computation.
  FillAll("Eva", "48", "160");
  App().Click(Button1());
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score("18.74"), "Máš podváhu ,Eva , mala by si pribrať."), "recomputed"));
}

TEST_F(MainWindow, NoveOnAFreshWindowChangesNothingThatShows) {
  App().Click(Button3());
  for (HWND edit : {Edit1(), Edit2(), Edit3()}) EXPECT_EQ(App().Text(edit), "");
  EXPECT_FALSE(App().Checked(RadioButton1()));
  EXPECT_FALSE(App().Checked(RadioButton2()));
  EXPECT_TRUE(App().PanelShows(WhitePanel(), "panel"));
}

// ---------------------------------------------------------------------------
// The gender choice

TEST_F(MainWindow, GenderChoiceIsExclusiveAndCannotBeCleared) {
  struct Step {
    const char* click;
    bool male;
    bool female;
  };
  const Step steps[] = {
      {"RadioButton1", true, false}, {"RadioButton2", false, true},
      {"RadioButton1", true, false}, {"RadioButton1", true, false},  // a click on the chosen one keeps it
      {"RadioButton2", false, true}, {"RadioButton2", false, true},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++index) + ": click " + step.click);
    App().Click(App().Control(step.click));
    EXPECT_EQ(App().Checked(RadioButton1()), step.male);
    EXPECT_EQ(App().Checked(RadioButton2()), step.female);
  }
}

TEST_F(MainWindow, SpaceOnAFocusedRadioButtonChoosesIt) {
  App().Key(VK_TAB, kShift);  // Edit1 -> Button3
  App().Key(VK_DOWN);         // Button3 -> RadioButton1
  App().Key(VK_DOWN);         // -> RadioButton2
  ASSERT_TRUE(FocusIs(RadioButton2()));
  ASSERT_FALSE(App().Checked(RadioButton2()));
  App().Key(VK_SPACE);
  EXPECT_TRUE(App().Checked(RadioButton2()));
  EXPECT_FALSE(App().Checked(RadioButton1()));
}

// ---------------------------------------------------------------------------
// Keyboard and focus

struct KeyStep {
  WORD key;
  unsigned modifiers;
  const char* focus;  // expected afterwards
};

std::string KeyName(const KeyStep& step) {
  std::string name = (step.modifiers & kShift) ? "Shift+" : "";
  switch (step.key) {
    case VK_TAB:
      return name + "Tab";
    case VK_LEFT:
      return name + "Left";
    case VK_RIGHT:
      return name + "Right";
    case VK_UP:
      return name + "Up";
    case VK_DOWN:
      return name + "Down";
    default:
      return name + "key " + std::to_string(step.key);
  }
}

struct FocusWalk {
  const char* why;
  std::vector<KeyStep> steps;  // from the focus as the window opens (Edit1)
};

void PrintTo(const FocusWalk& walk, std::ostream* out) { *out << walk.why; }

class KeyboardFocus : public MainWindow, public ::testing::WithParamInterface<FocusWalk> {};

TEST_P(KeyboardFocus, FollowsTheTabOrder) {
  ASSERT_TRUE(FocusIs(Edit1()));
  int index = 0;
  for (const KeyStep& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++index) + ": " + KeyName(step) + ", expected on " + step.focus);
    App().Key(step.key, step.modifiers);
    ASSERT_TRUE(FocusIs(App().Control(step.focus)));
  }
  EXPECT_FALSE(App().Checked(RadioButton1())) << "moving the focus onto a radio button must not choose it";
  EXPECT_FALSE(App().Checked(RadioButton2())) << "moving the focus onto a radio button must not choose it";
}

const FocusWalk kFocusWalks[] = {
    // Radio buttons are not tab stops; "koniec" comes before "nové".
    {"tab_cycle",
     {{VK_TAB, kNone, "Button1"},
      {VK_TAB, kNone, "Edit2"},
      {VK_TAB, kNone, "Edit3"},
      {VK_TAB, kNone, "Button2"},
      {VK_TAB, kNone, "Button3"},
      {VK_TAB, kNone, "Edit1"}}},
    {"shift_tab_cycle",
     {{VK_TAB, kShift, "Button3"},
      {VK_TAB, kShift, "Button2"},
      {VK_TAB, kShift, "Edit3"},
      {VK_TAB, kShift, "Edit2"},
      {VK_TAB, kShift, "Button1"},
      {VK_TAB, kShift, "Edit1"}}},
    // Arrows on buttons move in tab order, reaching the radio buttons and
    // wrapping from the last back to the first.
    {"arrows_forward",
     {{VK_TAB, kShift, "Button3"},
      {VK_RIGHT, kNone, "RadioButton1"},
      {VK_DOWN, kNone, "RadioButton2"},
      {VK_RIGHT, kNone, "Edit1"}}},
    {"arrows_backward",
     {{VK_TAB, kShift, "Button3"},
      {VK_DOWN, kNone, "RadioButton1"},
      {VK_RIGHT, kNone, "RadioButton2"},
      {VK_LEFT, kNone, "RadioButton1"},
      {VK_UP, kNone, "Button3"},
      {VK_UP, kNone, "Button2"},
      {VK_LEFT, kNone, "Edit3"}}},
    {"arrows_from_vypocitaj",
     {{VK_TAB, kNone, "Button1"}, {VK_DOWN, kNone, "Edit2"}, {VK_TAB, kShift, "Button1"}, {VK_UP, kNone, "Edit1"}}},
    // In a text field the arrows move the caret, not the focus.
    {"arrows_stay_in_text_field",
     {{VK_RIGHT, kNone, "Edit1"}, {VK_DOWN, kNone, "Edit1"}, {VK_LEFT, kNone, "Edit1"}, {VK_UP, kNone, "Edit1"}}},
    // Tab from a radio button reached by arrows goes on in tab order.
    {"tab_from_radio_button",
     {{VK_TAB, kShift, "Button3"}, {VK_RIGHT, kNone, "RadioButton1"}, {VK_TAB, kNone, "Edit1"}}},
};

INSTANTIATE_TEST_SUITE_P(Walks, KeyboardFocus, ::testing::ValuesIn(kFocusWalks), ByWhy<FocusWalk>);

// Once a gender is chosen, the chosen radio button is the group's tab stop
// (Windows' convention for a group), in its place in the tab order.
TEST_F(MainWindow, TabReachesTheChosenRadioButton) {
  for (const char* choice : {"RadioButton2", "RadioButton1"}) {
    SCOPED_TRACE(choice);
    App().Click(App().Control(choice));
    ASSERT_TRUE(App().Checked(App().Control(choice)));
    App().Click(Button3());  // "nové": the choice stays
    ASSERT_TRUE(FocusIs(Button3()));
    App().Key(VK_TAB);
    EXPECT_TRUE(FocusIs(App().Control(choice))) << "Tab from \"nové\" goes to the choice";
    App().Key(VK_TAB);
    EXPECT_TRUE(FocusIs(Edit1())) << "and from the choice back to the name field";
    App().Key(VK_TAB, kShift);
    EXPECT_TRUE(FocusIs(App().Control(choice))) << "Shift+Tab from the name field goes to the choice";
  }
}

TEST_F(MainWindow, ArrowsMoveTheCaretInATextField) {
  App().Type("abc");
  ASSERT_EQ(App().SelectionOf(Edit1()), (Selection{3, 3}));
  App().Key(VK_LEFT);
  EXPECT_EQ(App().SelectionOf(Edit1()), (Selection{2, 2}));
  App().Key(VK_HOME);
  EXPECT_EQ(App().SelectionOf(Edit1()), (Selection{0, 0}));
}

TEST_F(MainWindow, TabIntoAFieldSelectsItsWholeText) {
  App().Type("Peter");
  App().Key(VK_TAB);  // -> Button1
  App().Key(VK_TAB, kShift);
  ASSERT_TRUE(FocusIs(Edit1()));
  EXPECT_EQ(App().SelectionOf(Edit1()), (Selection{0, 5}));
}

TEST_F(MainWindow, ClickIntoAFieldSelectsItsWholeText) {
  App().Type("Peter");
  App().Click(Button3());  // empties the fields; type again from another field
  Fill(Edit2(), "70");
  App().Click(Button1());
  ASSERT_TRUE(FocusIs(Button1()));
  App().Click(Edit2());
  ASSERT_TRUE(FocusIs(Edit2()));
  EXPECT_EQ(App().SelectionOf(Edit2()), (Selection{0, 2}));
  // A later click in the focused field places the caret: here before the
  // text, far enough from the first click not to make a double click.
  RECT field{};
  ASSERT_TRUE(GetWindowRect(Edit2(), &field));
  App().ClickAt({field.left + 4, (field.top + field.bottom) / 2});
  EXPECT_EQ(App().SelectionOf(Edit2()), (Selection{0, 0}));
}

TEST_F(MainWindow, EnterInATextFieldComputesNothingAndSelectsTheText) {
  FillAll("Peter", "70", "175");
  App().Click(RadioButton1());
  App().Click(Edit3());
  App().Key(VK_END);
  ASSERT_EQ(App().SelectionOf(Edit3()), (Selection{3, 3}));
  App().Key(VK_RETURN);
  EXPECT_EQ(App().SelectionOf(Edit3()), (Selection{0, 3}));
  EXPECT_TRUE(FocusIs(Edit3()));
  EXPECT_EQ(App().Text(Edit3()), "175") << "Enter adds nothing to a single-line field";
  EXPECT_TRUE(App().PanelShows(WhitePanel(), "panel"));
}

class PressFocusedVypocitaj : public MainWindow, public ::testing::WithParamInterface<WORD> {};

TEST_P(PressFocusedVypocitaj, Computes) {
  FillAll("Peter", "70", "175");
  App().Click(RadioButton1());
  App().Click(Edit1());
  App().Key(VK_TAB);
  ASSERT_TRUE(FocusIs(Button1()));
  App().Key(GetParam());
  EXPECT_TRUE(App().PanelShows(ResultPanel(Score("22.85"), "Máš normálnu váhu,Peter , drž sa..."), "panel"));
}

INSTANTIATE_TEST_SUITE_P(Keys, PressFocusedVypocitaj, ::testing::Values(WORD{VK_SPACE}, WORD{VK_RETURN}),
                         [](const auto& row) { return row.param == VK_SPACE ? "Space" : "Enter"; });

TEST_F(MainWindow, EscapeDoesNothing) {
  FillAll("Peter", "70", "175");
  App().Click(RadioButton1());
  App().Click(Button1());
  const Picture computed = ResultPanel(Score("22.85"), "Máš normálnu váhu,Peter , drž sa...");
  ASSERT_TRUE(App().PanelShows(computed, "computed"));
  for (HWND focus : {Button1(), Edit2()}) {
    SCOPED_TRACE("Escape on " + App().Describe(focus));
    App().Click(focus);
    App().Key(VK_ESCAPE);
    EXPECT_TRUE(App().Running());
    EXPECT_TRUE(FocusIs(focus));
    EXPECT_EQ(App().Text(Edit1()), "Peter");
    EXPECT_EQ(App().Text(Edit2()), "70");
    EXPECT_EQ(App().Text(Edit3()), "175");
    EXPECT_TRUE(App().PanelShows(computed, "panel"));
  }
  EXPECT_TRUE(App().OtherWindows().empty()) << "Escape opened a window";
}

TEST_F(MainWindow, NoCaptionHasAnAltShortcut) {
  // The first letters of the commands, with Alt, start nothing.
  FillAll("Peter", "70", "175");
  App().Click(RadioButton1());
  App().Click(Edit1());
  for (WORD letter : {WORD{'V'}, WORD{'N'}, WORD{'K'}, WORD{'M'}, WORD{'Z'}}) {
    App().Key(letter, kAlt);
  }
  EXPECT_TRUE(App().Running());
  EXPECT_EQ(App().Text(Edit1()), "Peter");
  EXPECT_TRUE(App().Checked(RadioButton1()));
  EXPECT_TRUE(App().PanelShows(WhitePanel(), "panel"));
}

// ---------------------------------------------------------------------------
// Ending the program

enum class CloseBy { Koniec, KoniecBySpace, WmClose, AltF4 };

const char* CloseName(CloseBy by) {
  switch (by) {
    case CloseBy::Koniec:
      return "koniec_click";
    case CloseBy::KoniecBySpace:
      return "koniec_space";
    case CloseBy::WmClose:
      return "wm_close";
    case CloseBy::AltF4:
      return "alt_f4";
  }
  return "unknown";
}

void PrintTo(CloseBy by, std::ostream* out) { *out << CloseName(by); }

class Closing : public MainWindow, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(Closing, EndsTheProgramWithExitCodeZero) {
  FillAll("Peter", "70", "175");  // something typed is dropped without a question
  switch (GetParam()) {
    case CloseBy::Koniec:
      App().Click(Button2());
      break;
    case CloseBy::KoniecBySpace:
      App().Click(Edit3());
      App().Key(VK_TAB);
      ASSERT_TRUE(FocusIs(Button2()));
      App().Key(VK_SPACE);
      break;
    case CloseBy::WmClose:
      ASSERT_TRUE(PostMessageW(App().MainWindow(), WM_CLOSE, 0, 0));
      break;
    case CloseBy::AltF4:
      App().Key(VK_F4, kAlt);
      break;
  }
  const auto code = App().WaitForExit();
  ASSERT_TRUE(code.has_value()) << "the program still runs; windows: " << App().OtherWindows().size()
                                << " besides the main";
  EXPECT_EQ(*code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, Closing,
                         ::testing::Values(CloseBy::Koniec, CloseBy::KoniecBySpace, CloseBy::WmClose, CloseBy::AltF4),
                         [](const auto& row) { return std::string(CloseName(row.param)); });

// ---------------------------------------------------------------------------
// Resizing

TEST_F(MainWindow, ResizingMovesNoControlAndKeepsThePanel) {
  FillAll("Peter", "70", "175");
  App().Click(RadioButton1());
  App().Click(Button1());
  const Picture computed = ResultPanel(Score("22.85"), "Máš normálnu váhu,Peter , drž sa...");
  ASSERT_TRUE(App().PanelShows(computed, "computed"));

  const char* names[] = {"Edit1", "Edit2", "Edit3", "Button1", "Button2", "Button3", "RadioButton1", "RadioButton2"};
  std::vector<std::pair<HWND, RECT>> before;
  for (const char* name : names) {
    const HWND control = App().Control(name);
    before.emplace_back(control, App().RectInClient(control));
  }
  RECT frame{};
  ASSERT_TRUE(GetWindowRect(App().MainWindow(), &frame));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;

  struct Size {
    const char* why;
    int width;
    int height;
  };
  const Size sizes[] = {
      {"bigger", width + 200, height + 150}, {"smaller", width - 150, height - 200}, {"as_laid_out", width, height}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.why);
    ASSERT_TRUE(SetWindowPos(App().MainWindow(), nullptr, 0, 0, size.width, size.height,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    App().Settle();
    for (const auto& [control, rect] : before) {
      SCOPED_TRACE(App().Describe(control));
      const RECT now = App().RectInClient(control);
      EXPECT_TRUE(EqualRect(&now, &rect))
          << "now " << now.left << "," << now.top << " " << now.right - now.left << "x" << now.bottom - now.top;
    }
    const LONG_PTR style = GetWindowLongPtrW(App().MainWindow(), GWL_STYLE);
    EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), 0) << "scroll bars appeared";
    if (std::string(size.why) != "smaller") {
      EXPECT_TRUE(App().PanelShows(computed, size.why));
    }
  }
}

// ---------------------------------------------------------------------------
// The title bar's boxes are glyphs of the system's symbol font, Marlett: the
// close box is its "r", a cross. Where the font cannot be found, the system
// draws the same characters in another face, and the boxes show the letters
// "0", "1" and "r".

// The face that the session gives for a font asked for by name.
std::wstring FaceGivenFor(const wchar_t* face, BYTE charSet) {
  LOGFONTW description{};
  description.lfHeight = -13;
  description.lfCharSet = charSet;
  wcsncpy(description.lfFaceName, face, LF_FACESIZE - 1);
  const HFONT font = CreateFontIndirectW(&description);
  if (!font) return L"(CreateFontIndirectW failed)";
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  wchar_t given[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, given);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(font);
  return given;
}

TEST(SymbolFont, TheSessionFindsMarlett) { EXPECT_EQ(Narrow(FaceGivenFor(L"Marlett", SYMBOL_CHARSET)), "Marlett"); }

// The close box's glyph, from the screen: the dark pixels inside the box's
// face, the box's own 3D edges left out. A cross is the same mirrored left to
// right and top to bottom; a letter r is neither.
TEST_F(MainWindow, CaptionCloseBoxIsACrossNotALetter) {
  RECT frame{};
  ASSERT_TRUE(GetWindowRect(App().MainWindow(), &frame));
  // The close box is the right end of the caption, inside the sizing frame:
  // SM_CXSIZE by SM_CYSIZE, drawn 2 pixels in from the caption's edges.
  const int right = frame.right - GetSystemMetrics(SM_CXFRAME) - 2;
  const int top = frame.top + GetSystemMetrics(SM_CYFRAME) + 2;
  const RECT box{right - GetSystemMetrics(SM_CXSIZE) + 2, top, right, top + GetSystemMetrics(SM_CYSIZE) - 4};
  // The face inside the box's two-pixel edges.
  const RECT face{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  const Picture picture = CaptureScreen(face);

  const auto dark = [](std::uint32_t pixel) {
    const int sum =
        static_cast<int>((pixel >> 16) & 0xFF) + static_cast<int>((pixel >> 8) & 0xFF) + static_cast<int>(pixel & 0xFF);
    return sum < 3 * 0x60;
  };
  int left = picture.width, topRow = picture.height, rightCol = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!dark(picture.At(x, y))) continue;
      left = std::min(left, x);
      rightCol = std::max(rightCol, x);
      topRow = std::min(topRow, y);
      bottom = std::max(bottom, y);
    }
  }
  std::string drawn;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) drawn += dark(picture.At(x, y)) ? '#' : '.';
    drawn += '\n';
  }
  ASSERT_GE(rightCol, left) << "no glyph in the close box:\n" << drawn;
  int count = 0;
  int unmatched = 0;
  for (int y = topRow; y <= bottom; ++y) {
    for (int x = left; x <= rightCol; ++x) {
      if (!dark(picture.At(x, y))) continue;
      ++count;
      const bool mirroredX = dark(picture.At(left + rightCol - x, y));
      const bool mirroredY = dark(picture.At(x, topRow + bottom - y));
      if (!mirroredX || !mirroredY) ++unmatched;
    }
  }
  EXPECT_GE(rightCol - left, 4) << drawn;
  EXPECT_GE(bottom - topRow, 4) << drawn;
  EXPECT_EQ(unmatched, 0) << unmatched << " of " << count << " glyph pixels have no mirror image:\n" << drawn;
}

// ---------------------------------------------------------------------------
// The README's picture of the window, taken by resources/make-screenshot.sh;
// a tool, not a test (disabled: every run but that script's skips it). What
// the picture shows is checked where it is the behaviour: the panel's texts
// by the computations here, the layout and painting by gui_tests.
TEST_F(MainWindow, DISABLED_Screenshot) {
  FillAll("Ľubomír", "70", "175");
  App().Click(RadioButton1());
  App().Click(Button1());
  ASSERT_TRUE(App().PanelShows(ResultPanel(Score("22.85"), "Máš normálnu váhu,Ľubomír , drž sa..."), "panel"));
  App().Click(Edit1());
  RECT frame{};
  ASSERT_TRUE(GetWindowRect(App().MainWindow(), &frame));
  const auto path = OutputDirectory() / "screenshot.png";
  SavePng(CaptureScreen(frame), path);
  std::cout << "screenshot: " << path.string() << "\n";
}

}  // namespace
}  // namespace e2e
