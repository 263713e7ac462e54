// The main window built from the program's layout resource: its initial
// state, the keyboard navigation, the radio group and the commands.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <exception>
#include <string>
#include <vector>

#include "bmi/failures.h"
#include "bmi/number_text.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "tests/support/canvas_reading.h"
#include "window/unit1.h"

namespace {

// Runs the real main window in the test process and checks its look, focus, keyboard, radio group,
// commands and accessibility. For each test the fixture installs failure and close handlers that
// only record, builds and shows a new form, and notes the focus changes while it is shown. Tests
// then act through Press, which hands a key message to the layer, and Click, which sends a button
// message, and read the outcome from the controls, the panel's pixels and the recorded lists. The
// handlers and number format are global, so TearDown resets them after the form is gone.
class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }

  void SetUp() override {
    bmi::DefaultFormatSettings = {".", ","};
    // Both handlers are set before the form exists, so that a failure during its creation or
    // showing is recorded too. They capture this fixture and must not outlive it.
    gui::SetFailureHandler([this](std::exception_ptr failure) { failures.push_back(failure); });
    gui::SetCloseHandler([this](gui::TForm& closing) { closed.push_back(&closing); });
    form = std::make_unique<window::TForm1>();
    form->DoCreate();
    // The list is static and still holds the steps of the test before.
    focusSteps.clear();
    // The hook covers only this thread and only the call to Show, so focus changes made later by a
    // test are not mixed in.
    const HHOOK hook = SetWindowsHookExW(WH_CBT, RecordFocus, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    form->Show();
    UnhookWindowsHookEx(hook);
  }

  // Every window that took the focus while the form was shown, in order.
  static inline std::vector<HWND> focusSteps;
  // Windows takes a plain function pointer here, so the procedure is static and can reach only
  // static data. For HCBT_SETFOCUS, wParam is the window about to gain the focus.
  static LRESULT CALLBACK RecordFocus(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SETFOCUS) focusSteps.push_back(reinterpret_cast<HWND>(wParam));
    // The result is passed on because a nonzero return from this hook would prevent the focus
    // change.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  void TearDown() override {
    // The form goes first, while the handlers still stand, so a failure during its destruction is
    // still delivered to this fixture.
    form.reset();
    gui::SetFailureHandler(nullptr);
    gui::SetCloseHandler(nullptr);
    bmi::DefaultFormatSettings = {};
  }

  // One key press as the message loop would see it; true when the layer used it.
  static bool Press(WPARAM key, bool shift = false) {
    // The message carries no shift state, so it is set in the thread's key table, where 0x80 marks
    // a key as down. The other keys keep their current state.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    // Addressed to the focused window, with a repeat count of 1. A message the layer declines is
    // not dispatched, so a false result means the control never saw the key.
    MSG message{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
    const bool used = gui::PreTranslateMessage(message);
    // Shift is released again, or the next press would read as Shift+Tab.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    return used;
  }

  // SendMessageW returns only after the click has been handled, so results can be checked on the
  // next line.
  static void Click(gui::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }

  // Labels and images fail the cast and are skipped. "(none)" also comes back when the form itself
  // has the focus.
  std::string FocusName() const {
    const HWND focus = GetFocus();
    for (const auto& control : form->Controls()) {
      auto* windowed = dynamic_cast<gui::TWinControl*>(control.get());
      if (windowed && windowed->Handle() == focus) return windowed->Name();
    }
    return "(none)";
  }

  // Reads the canvas rather than the screen, so the answer does not depend on what covers the
  // window. One pixel of another colour is enough for false.
  bool PanelIsWhite() {
    const gui::TCanvas& canvas = form->Image2->Canvas();
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        if (testing_support::Pixel(canvas, x, y) != RGB(255, 255, 255)) return false;
      }
    }
    return true;
  }

  // A complete valid input: 70 kg and 175 cm give 70 / (1.75 * 1.75) = 22.857, which the panel
  // shows as 22.85, cut and not rounded.
  void FillInputs() {
    form->Edit1->SetText("Jano");
    form->Edit2->SetText("70");
    form->Edit3->SetText("175");
    Click(form->RadioButton1);
  }

  std::unique_ptr<window::TForm1> form;
  std::vector<std::exception_ptr> failures;
  std::vector<gui::TForm*> closed;
};

RECT WindowRectInClient(HWND parent, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The rectangle is mapped as two points, from screen coordinates (the null window) to the
  // parent's client area.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST_F(MainWindow, OpensWithItsClientAreaAtTheLaidOutPlace) {
  // The client area's corner is measured, not the frame's: Left and Top of the layout place the
  // inside of the window.
  POINT origin{0, 0};
  ClientToScreen(form->Handle(), &origin);
  EXPECT_EQ(origin.x, 193);
  EXPECT_EQ(origin.y, 119);
  RECT client{};
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, 332);
  EXPECT_EQ(client.bottom, 392);
  wchar_t title[32]{};
  GetWindowTextW(form->Handle(), title, 32);
  EXPECT_STREQ(title, L"Form1");
  EXPECT_EQ(GetWindowLongW(form->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
}

TEST_F(MainWindow, OpensEmptyWithWhitePanelAndFocusInTheName) {
  // The layout gives the fields the texts Edit1, Edit2 and Edit3, so they must have been emptied
  // by the time the window is shown.
  EXPECT_EQ(form->Edit1->Text(), "");
  EXPECT_EQ(form->Edit2->Text(), "");
  EXPECT_EQ(form->Edit3->Text(), "");
  EXPECT_FALSE(form->RadioButton1->Checked());
  EXPECT_FALSE(form->RadioButton2->Checked());
  EXPECT_TRUE(PanelIsWhite());
  EXPECT_EQ(FocusName(), "Edit1");
  EXPECT_TRUE(failures.empty());
}

// A busy machine once caught the window shown with the focus on itself: the
// activation had focused the form, and the first tab stop came only later.
TEST_F(MainWindow, FocusGoesStraightToTheNameFieldWhenShown) {
  // Guards front(), which is undefined on an empty list.
  ASSERT_FALSE(focusSteps.empty());
  EXPECT_EQ(focusSteps.front(), form->Edit1->Handle());
  for (HWND step : focusSteps) EXPECT_NE(step, form->Handle()) << "the form itself took the focus";
}

TEST_F(MainWindow, ButtonsStandWhereLaidOut) {
  struct Row {
    gui::TWinControl* control;
    RECT rect;
  };
  // Right and bottom are the layout's position plus size: Button1 at 16, 304 with size 80 by 25
  // ends at 96, 329.
  const Row rows[] = {
      {form->Button1, {16, 304, 96, 329}},
      {form->Button3, {159, 304, 234, 329}},
      {form->Button2, {237, 304, 312, 329}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name());
    const RECT actual = WindowRectInClient(form->Handle(), row.control->Handle());
    EXPECT_EQ(actual.left, row.rect.left);
    EXPECT_EQ(actual.top, row.rect.top);
    EXPECT_EQ(actual.right, row.rect.right);
    EXPECT_EQ(actual.bottom, row.rect.bottom);
  }
  // Edits keep their place and width; their height follows the font.
  const RECT edit1 = WindowRectInClient(form->Handle(), form->Edit1->Handle());
  EXPECT_EQ(edit1.left, 104);
  EXPECT_EQ(edit1.top, 194);
  EXPECT_EQ(edit1.right - edit1.left, 209);
}

TEST_F(MainWindow, TabFollowsTabOrderAndSkipsTheRadioButtons) {
  // Starts from Edit1, tab order 0, and follows orders 1 to 5. The radio buttons have 6 and 7 but
  // are passed over, so Tab on Button3 wraps to Edit1.
  const std::vector<std::string> forward = {"Button1", "Edit2", "Edit3", "Button2", "Button3", "Edit1"};
  for (const std::string& expected : forward) {
    EXPECT_TRUE(Press(VK_TAB));
    EXPECT_EQ(FocusName(), expected);
  }
  // Backwards from Edit1 the wrap skips the radio buttons as well and lands on Button3.
  EXPECT_TRUE(Press(VK_TAB, true));
  EXPECT_EQ(FocusName(), "Button3");
  EXPECT_TRUE(Press(VK_TAB, true));
  EXPECT_EQ(FocusName(), "Button2");
}

TEST_F(MainWindow, ArrowsOnButtonsReachTheRadioButtonsWithoutChoosing) {
  form->Button3->SetFocus();
  struct Step {
    WPARAM key;
    const char* focus;
  };
  // Arrows walk the same order as Tab but do stop at the radio buttons: from Button3 (5) to 6, to
  // 7, then round to Edit1 (0).
  const Step steps[] = {{VK_RIGHT, "RadioButton1"}, {VK_DOWN, "RadioButton2"}, {VK_RIGHT, "Edit1"}};
  for (const Step& step : steps) {
    EXPECT_TRUE(Press(step.key));
    EXPECT_EQ(FocusName(), step.focus);
  }
  EXPECT_FALSE(Press(VK_LEFT)) << "in a text field the arrows move the caret";
  EXPECT_EQ(FocusName(), "Edit1");
  form->RadioButton1->SetFocus();
  EXPECT_TRUE(Press(VK_UP));
  EXPECT_EQ(FocusName(), "Button3");
  EXPECT_TRUE(Press(VK_LEFT));
  EXPECT_EQ(FocusName(), "Button2");
  // The focus has been on both radio buttons by now; reaching one by arrow must not check it.
  EXPECT_FALSE(form->RadioButton1->Checked());
  EXPECT_FALSE(form->RadioButton2->Checked());
}

TEST_F(MainWindow, RadioButtonsFormOneGroup) {
  struct Step {
    gui::TRadioButton* click;
    bool male;
    bool female;
  };
  const Step steps[] = {
      {form->RadioButton2, false, true},
      {form->RadioButton1, true, false},
      {form->RadioButton1, true, false},  // the chosen one stays chosen
      {form->RadioButton2, false, true},
  };
  for (const Step& step : steps) {
    Click(step.click);
    EXPECT_EQ(form->RadioButton1->Checked(), step.male);
    EXPECT_EQ(form->RadioButton2->Checked(), step.female);
    // Asks the native button as well, so the layer's answer and the window's own state have to
    // agree.
    EXPECT_EQ(SendMessageW(form->RadioButton1->Handle(), BM_GETCHECK, 0, 0), step.male ? BST_CHECKED : BST_UNCHECKED);
  }
}

TEST_F(MainWindow, NewEmptiesFieldsAndPanelButKeepsTheChoice) {
  FillInputs();
  Click(form->Button1);
  // Without something drawn first, a white panel after the next click would prove nothing.
  ASSERT_FALSE(PanelIsWhite());
  Click(form->Button3);
  EXPECT_EQ(form->Edit1->Text(), "");
  EXPECT_EQ(form->Edit2->Text(), "");
  EXPECT_EQ(form->Edit3->Text(), "");
  EXPECT_TRUE(PanelIsWhite());
  EXPECT_TRUE(form->RadioButton1->Checked());
}

TEST_F(MainWindow, EnterInATextFieldSelectsItAndComputesNothing) {
  FillInputs();
  // Clears the panel and fields but leaves the radio choice, so that anything drawn later could
  // only come from Enter.
  Click(form->Button3);
  form->Edit2->SetText("70");
  form->Edit2->SetFocus();
  // Puts the caret after the first character with nothing selected, so the selection 0 to 2 found
  // below must come from Enter.
  SendMessageW(form->Edit2->Handle(), EM_SETSEL, 1, 1);
  EXPECT_TRUE(Press(VK_RETURN));
  // Starting at 9, outside the expected values, shows up a query that was never answered.
  DWORD start = 9;
  DWORD end = 9;
  SendMessageW(form->Edit2->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  EXPECT_TRUE(PanelIsWhite());
  EXPECT_TRUE(Press(VK_ESCAPE));
  EXPECT_TRUE(closed.empty());
}

TEST_F(MainWindow, FocusFromTheKeyboardSelectsTheWholeText) {
  form->Edit2->SetText("123");
  form->Edit1->SetFocus();
  // The first Tab reaches Button1, the second Edit2.
  Press(VK_TAB);
  Press(VK_TAB);
  ASSERT_EQ(FocusName(), "Edit2");
  DWORD start = 9;
  DWORD end = 9;
  SendMessageW(form->Edit2->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
}

TEST_F(MainWindow, EnterOnTheComputeButtonComputes) {
  FillInputs();
  form->Button1->SetFocus();
  EXPECT_TRUE(Press(VK_RETURN));
  EXPECT_FALSE(PanelIsWhite());
  EXPECT_TRUE(failures.empty());
}

TEST_F(MainWindow, FailedComputeReachesTheFailureHandler) {
  FillInputs();
  form->Edit3->SetText("abc");
  Click(form->Button1);
  ASSERT_EQ(failures.size(), 1u);
  // The handler received the exception as a pointer; rethrowing it is how its type can be checked.
  EXPECT_THROW(std::rethrow_exception(failures[0]), bmi::EConvertError);
  EXPECT_FALSE(PanelIsWhite()) << "the heading stays drawn";
}

TEST_F(MainWindow, EndButtonAndCloseBoxAskTheApplication) {
  Click(form->Button2);
  // The second request can be sent because the handler only records the first and leaves the
  // window standing.
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0], form.get());
  EXPECT_EQ(closed[1], form.get());
  EXPECT_TRUE(IsWindow(form->Handle())) << "Close leaves the window to the application";
}

TEST_F(MainWindow, LabelsTakeTheSizeOfTheirCaptions) {
  for (gui::TLabel* label : {form->Label1, form->Label2, form->Label4, form->Label5}) {
    SCOPED_TRACE(label->Name());
    // Only above zero, since the exact size depends on the font; the position must stay as laid
    // out.
    EXPECT_GT(label->Width(), 0);
    EXPECT_GT(label->Height(), 0);
  }
  EXPECT_EQ(form->Label1->Left(), 80);
  EXPECT_EQ(form->Label1->Top(), 0);
  EXPECT_EQ(form->Label2->Left(), 15);
  EXPECT_EQ(form->Label2->Top(), 194);
}

}  // namespace

namespace {

// Text fields have no length limit: a name of 100,000 characters set by the
// program or typed and pasted by the user (EM_REPLACESEL is the edit's own
// insertion of user input, limited like typing) stays whole in every field.
TEST_F(MainWindow, TextFieldsTakeAHundredThousandCharacters) {
  std::string name;
  while (name.size() < 100'000) name += "Jano ";
  name.resize(100'000);
  // Copying char by char into wide characters is right only for ASCII text, which this name is.
  const std::wstring wide(name.begin(), name.end());
  for (gui::TEdit* edit : {form->Edit1, form->Edit2, form->Edit3}) {
    SCOPED_TRACE(edit->Name());
    edit->SetText(name);
    EXPECT_EQ(edit->Text().size(), name.size()) << "set";
    // Emptied first, because EM_REPLACESEL inserts at the selection and would otherwise add to the
    // text set above.
    edit->SetText("");
    SendMessageW(edit->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    EXPECT_EQ(edit->Text().size(), name.size()) << "typed or pasted";
    // Compared inside EXPECT_TRUE so that a mismatch does not print both long texts.
    EXPECT_TRUE(edit->Text() == name);
  }
}

// What a screen reader gets, read in the test process. The end-to-end tests
// read it from another process; this is the depth the emulated 32-bit
// session allows, where calls between processes through COM do not return.
TEST_F(MainWindow, ScreenReadersGetTheWindowInReadingOrder) {
  FillInputs();
  SendMessageW(form->Button1->Handle(), BM_CLICK, 0, 0);
  IAccessible* window = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      AccessibleObjectFromWindow(form->Handle(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&window)));
  LONG count = 0;
  ASSERT_HRESULT_SUCCEEDED(window->get_accChildCount(&count));
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  LONG obtained = 0;
  ASSERT_HRESULT_SUCCEEDED(AccessibleChildren(window, 0, count, children.data(), &obtained));
  struct Heard {
    std::wstring name;
    LONG role;
  };
  std::vector<Heard> heard;
  for (LONG i = 0; i < obtained; ++i) {
    VARIANT& child = children[static_cast<std::size_t>(i)];
    // A child is either an object of its own or just a number within the window. A number is asked
    // of the window with that id; an object is asked about itself with CHILDID_SELF.
    IAccessible* object = window;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = CHILDID_SELF;
    if (child.vt == VT_DISPATCH) {
      ASSERT_HRESULT_SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object)));
      // QueryInterface has taken its own reference, so the one AccessibleChildren put in the array
      // is given back here.
      child.pdispVal->Release();
    } else {
      id.lVal = child.lVal;
    }
    BSTR name = nullptr;
    VARIANT role;
    VariantInit(&role);
    object->get_accName(id, &name);
    object->get_accRole(id, &role);
    // An element without a name may leave the string null, which is kept as empty text.
    heard.push_back({name ? std::wstring(name, SysStringLen(name)) : L"", role.lVal});
    SysFreeString(name);
    // Only a queried object holds an extra reference; the window itself is released once, after
    // the loop.
    if (object != window) object->Release();
  }
  window->Release();
  // Buttons are left out: their role is the system's to give.
  const std::vector<Heard> expected = {
      {L"", ROLE_SYSTEM_GRAPHIC},
      {L"BMI kalkulačka", ROLE_SYSTEM_STATICTEXT},
      {L"Tvoje meno:", ROLE_SYSTEM_STATICTEXT},
      {L"Tvoje meno:", ROLE_SYSTEM_TEXT},
      {L"Váha v kg", ROLE_SYSTEM_STATICTEXT},
      {L"Váha v kg", ROLE_SYSTEM_TEXT},
      {L"muž", ROLE_SYSTEM_RADIOBUTTON},
      {L"Výška v cm", ROLE_SYSTEM_STATICTEXT},
      {L"Výška v cm", ROLE_SYSTEM_TEXT},
      {L"žena", ROLE_SYSTEM_RADIOBUTTON},
      {L"vypočítaj", -1},
      {L"nové", -1},
      {L"koniec", -1},
      {L"Tvoje BMI skóre je 22.85\nMáš normálnu váhu,Jano , drž sa...", ROLE_SYSTEM_STATICTEXT},
  };
  // Stops before the loop indexes both lists. An edit is expected to carry the name of the label
  // whose FocusControl points to it, hence the pairs of equal names.
  ASSERT_EQ(heard.size(), expected.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heard[i].name, expected[i].name);
    if (expected[i].role != -1) {
      EXPECT_EQ(heard[i].role, expected[i].role);
    }
  }
}

}  // namespace
