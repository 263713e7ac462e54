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

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }

  void SetUp() override {
    bmi::DefaultFormatSettings = {".", ","};
    gui::SetFailureHandler([this](std::exception_ptr failure) { failures.push_back(failure); });
    gui::SetCloseHandler([this](gui::TForm& closing) { closed.push_back(&closing); });
    form = std::make_unique<window::TForm1>();
    form->DoCreate();
    focusSteps.clear();
    const HHOOK hook = SetWindowsHookExW(WH_CBT, RecordFocus, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    form->Show();
    UnhookWindowsHookEx(hook);
  }

  // Every window that took the focus while the form was shown, in order.
  static inline std::vector<HWND> focusSteps;
  static LRESULT CALLBACK RecordFocus(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SETFOCUS) focusSteps.push_back(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  void TearDown() override {
    form.reset();
    gui::SetFailureHandler(nullptr);
    gui::SetCloseHandler(nullptr);
    bmi::DefaultFormatSettings = {};
  }

  // One key press as the message loop would see it; true when the layer used it.
  static bool Press(WPARAM key, bool shift = false) {
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
    const bool used = gui::PreTranslateMessage(message);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    return used;
  }

  static void Click(gui::TWinControl* control) { SendMessageW(control->Handle(), BM_CLICK, 0, 0); }

  std::string FocusName() const {
    const HWND focus = GetFocus();
    for (const auto& control : form->Controls()) {
      auto* windowed = dynamic_cast<gui::TWinControl*>(control.get());
      if (windowed && windowed->Handle() == focus) return windowed->Name();
    }
    return "(none)";
  }

  bool PanelIsWhite() {
    const gui::TCanvas& canvas = form->Image2->Canvas();
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        if (testing_support::Pixel(canvas, x, y) != RGB(255, 255, 255)) return false;
      }
    }
    return true;
  }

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
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

TEST_F(MainWindow, OpensWithItsClientAreaAtTheLaidOutPlace) {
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

// A busy machine once caught the window shown with the focus on itself: the
// activation had focused the form, and the first tab stop came only later.
TEST_F(MainWindow, FocusGoesStraightToTheNameFieldWhenShown) {
  ASSERT_FALSE(focusSteps.empty());
  EXPECT_EQ(focusSteps.front(), form->Edit1->Handle());
  for (HWND step : focusSteps) EXPECT_NE(step, form->Handle()) << "the form itself took the focus";
}

TEST_F(MainWindow, ButtonsStandWhereLaidOut) {
  struct Row {
    gui::TWinControl* control;
    RECT rect;
  };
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

TEST_F(MainWindow, FailedComputeReachesTheFailureHandler) {
  FillInputs();
  form->Edit3->SetText("abc");
  Click(form->Button1);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THROW(std::rethrow_exception(failures[0]), bmi::EConvertError);
  EXPECT_FALSE(PanelIsWhite()) << "the heading stays drawn";
}

// The size of a caption drawn on one line, measured here with the system's
// own text layout in a font made from the layout's literal values.
SIZE CaptionSize(const wchar_t* caption, const LOGFONTW& description) {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontIndirectW(&description);
  HGDIOBJ previous = SelectObject(screen, font);
  RECT bounds{0, 0, 0, 0};
  DrawTextW(screen, caption, -1, &bounds, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

TEST_F(MainWindow, LabelsTakeTheSizeOfTheirCaptionsAndKeepTheirPlace) {
  LOGFONTW heading{};
  heading.lfHeight = -21;
  heading.lfWeight = FW_BOLD;
  heading.lfCharSet = EASTEUROPE_CHARSET;
  heading.lfQuality = DRAFT_QUALITY;
  heading.lfPitchAndFamily = VARIABLE_PITCH | FF_DONTCARE;
  wcscpy_s(heading.lfFaceName, L"Copperplate Gothic Hv AT");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const LOGFONTW message = metrics.lfMessageFont;

  const struct {
    gui::TLabel* label;
    const wchar_t* caption;
    const LOGFONTW& font;
    int left;
    int top;
  } rows[] = {
      {form->Label1, L"BMI kalkula\u010Dka", heading, 80, 0},
      {form->Label2, L"Tvoje meno:", message, 15, 194},
      {form->Label4, L"V\u00E1ha v kg", message, 15, 235},
      {form->Label5, L"V\u00FD\u0161ka v cm", message, 15, 264},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label->Name());
    const SIZE expected = CaptionSize(row.caption, row.font);
    ASSERT_GT(expected.cx, 0) << "the caption could not be measured";
    EXPECT_EQ(row.label->Width(), expected.cx);
    EXPECT_EQ(row.label->Height(), expected.cy);
    EXPECT_EQ(row.label->Left(), row.left);
    EXPECT_EQ(row.label->Top(), row.top);
  }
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
  const std::wstring wide(name.begin(), name.end());
  for (gui::TEdit* edit : {form->Edit1, form->Edit2, form->Edit3}) {
    SCOPED_TRACE(edit->Name());
    edit->SetText(name);
    EXPECT_EQ(edit->Text().size(), name.size()) << "set";
    edit->SetText("");
    SendMessageW(edit->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    EXPECT_EQ(edit->Text().size(), name.size()) << "typed or pasted";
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
    IAccessible* object = window;
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = CHILDID_SELF;
    if (child.vt == VT_DISPATCH) {
      ASSERT_HRESULT_SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object)));
      child.pdispVal->Release();
    } else {
      id.lVal = child.lVal;
    }
    BSTR name = nullptr;
    VARIANT role;
    VariantInit(&role);
    object->get_accName(id, &name);
    object->get_accRole(id, &role);
    heard.push_back({name ? std::wstring(name, SysStringLen(name)) : L"", role.lVal});
    SysFreeString(name);
    if (object != window) object->Release();
  }
  window->Release();
  // The photograph, a nameless graphic, is decoration and is not read.
  // Buttons' roles are not asserted: their role is the system's to give.
  const std::vector<Heard> expected = {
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
