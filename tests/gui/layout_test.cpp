// The layout reader: the window's own layout as the program carries it, and
// layouts with something the layer does not know.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <set>
#include <string>
#include <string_view>

#include "gui/errors.h"
#include "gui/form.h"
#include "gui/layout_reader.h"
#include "gui/resource_data.h"

namespace {

// Checks the layout reader in three steps: the window's own resource against a table of expected
// controls, a small text for quoting and signs, and faulty texts for the error they raise. A last
// group builds a BindingForm from text, so that loading and the binding of fields by name run
// together. Faulty cases are rows of BadLayout tables, and both parameterized tests catch the
// LayoutError and compare its line and message with the row. The reader learns which event
// handlers exist through IsHandler, which looks names up in this set.
const std::set<std::string, std::less<>> kHandlers = {"Button1Click", "Button2Click", "Button3Click", "Edit1Change",
                                                      "FormCreate"};

// The set's std::less<> lets find compare a string_view directly; with the default comparator this
// call would not compile.
bool IsHandler(std::string_view name) { return kHandlers.find(name) != kHandlers.end(); }

// One row shape serves all kinds, so two columns change meaning for an edit: caption is compared
// with its Text and onClick with its OnChange.
struct ControlRow {
  const char* name;
  gui::ControlKind kind;
  int left, top, width, height;
  const char* caption;  // the Text of an edit
  int tabOrder;         // -1: none
  const char* onClick;  // or OnChange of an edit
};

// The window's controls in layout order, as designed.
const ControlRow kControls[] = {
    {"Image1", gui::ControlKind::Image, 32, 0, 255, 186, "", -1, ""},
    {"Label1", gui::ControlKind::Label, 80, 0, 171, 23, "BMI kalkulačka", -1, ""},
    {"Edit1", gui::ControlKind::Edit, 104, 194, 209, 23, "Edit1", 0, "Edit1Change"},
    {"Label2", gui::ControlKind::Label, 15, 194, 67, 16, "Tvoje meno:", -1, ""},
    {"Button1", gui::ControlKind::Button, 16, 304, 80, 25, "vypočítaj", 1, "Button1Click"},
    {"Label4", gui::ControlKind::Label, 15, 235, 52, 16, "Váha v kg", -1, ""},
    {"Edit2", gui::ControlKind::Edit, 104, 235, 80, 23, "Edit2", 2, ""},
    {"Label5", gui::ControlKind::Label, 15, 264, 60, 16, "Výška v cm", -1, ""},
    {"Edit3", gui::ControlKind::Edit, 104, 264, 80, 23, "Edit3", 3, ""},
    {"Button2", gui::ControlKind::Button, 237, 304, 75, 25, "koniec", 4, "Button2Click"},
    {"Image2", gui::ControlKind::Image, 16, 337, 296, 55, "", -1, ""},
    {"Button3", gui::ControlKind::Button, 159, 304, 75, 25, "nové", 5, "Button3Click"},
    {"RadioButton1", gui::ControlKind::RadioButton, 237, 235, 43, 19, "muž", 6, ""},
    {"RadioButton2", gui::ControlKind::RadioButton, 237, 261, 44, 19, "žena", 7, ""},
};

TEST(LayoutReader, ReadsTheMainWindowResource) {
  // Type number 10 is RT_RCDATA, the type of raw application data.
  const std::string_view text = gui::FindResourceData("TFORM1", MAKEINTRESOURCEW(10));
  ASSERT_FALSE(text.empty()) << "the test program carries the program's resources";
  const gui::FormLayout form = gui::ReadLayout(text, "TForm1", IsHandler);

  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Caption, "Form1");
  EXPECT_EQ(form.Left, 193);
  EXPECT_EQ(form.Top, 119);
  EXPECT_EQ(form.Width, 332);
  EXPECT_EQ(form.Height, 392);
  EXPECT_EQ(form.ClientWidth, 332);
  EXPECT_EQ(form.ClientHeight, 392);
  EXPECT_EQ(form.OnCreate, "FormCreate");

  // Must stop the test on a mismatch, because the loop indexes form.Controls by the table's
  // positions and would read past the end of a shorter list.
  ASSERT_EQ(form.Controls.size(), std::size(kControls));
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const ControlRow& row = kControls[i];
    const gui::ControlLayout& control = form.Controls[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(control.Name, row.name);
    EXPECT_EQ(control.Kind, row.kind);
    EXPECT_EQ(control.Left, row.left);
    EXPECT_EQ(control.Top, row.top);
    EXPECT_EQ(control.Width, row.width);
    EXPECT_EQ(control.Height, row.height);
    EXPECT_EQ(control.Kind == gui::ControlKind::Edit ? control.Text : control.Caption, row.caption);
    // TabOrder is optional. Absent becomes -1, which keeps it apart from Edit1's real tab order 0.
    EXPECT_EQ(control.TabOrder.value_or(-1), row.tabOrder);
    EXPECT_EQ(control.Kind == gui::ControlKind::Edit ? control.OnChange : control.OnClick, row.onClick);
    EXPECT_EQ(control.ParentColor, control.Kind != gui::ControlKind::Label) << "the four labels paint no background";
    // row.name is a const char*, so it is wrapped in a string_view; a plain == with the literal
    // would compare addresses.
    EXPECT_EQ(control.Picture, row.name == std::string_view("Image1") ? "FEET_JPEG" : "");
  }

  for (const gui::ControlLayout& control : form.Controls) {
    // Only three labels name a field; Label1 and the controls of other kinds must come back with
    // an empty FocusControl.
    const std::string named = control.Name == "Label2"   ? "Edit1"
                              : control.Name == "Label4" ? "Edit2"
                              : control.Name == "Label5" ? "Edit3"
                                                         : "";
    EXPECT_EQ(control.FocusControl, named) << control.Name << " names the field it stands beside";
  }

  // Position 1 is Label1: the loop above has checked names in layout order, and the size was
  // asserted before it.
  const gui::ControlLayout& label1 = form.Controls[1];
  EXPECT_FALSE(label1.ParentFont);
  EXPECT_EQ(label1.Font.Name, "Copperplate Gothic Hv AT");
  EXPECT_EQ(label1.Font.Height, -21);
  EXPECT_TRUE(label1.Font.Bold);
  EXPECT_EQ(label1.Font.Color, 0x000080);
  EXPECT_EQ(label1.Font.CharSet, 238);
  EXPECT_EQ(label1.Font.Pitch, 2);
  EXPECT_EQ(label1.Font.Quality, 1);
  for (const gui::ControlLayout& control : form.Controls) {
    if (control.Name != "Label1") {
      EXPECT_TRUE(control.ParentFont) << control.Name;
    }
  }
}

// Inside quotes, a doubled quote stands for one. In 'it''s ''here''' the last three quotes are one
// such pair and then the closing quote, giving it's 'here'. A Caption of just two quotes is
// therefore an empty string, not a quote character.
TEST(LayoutReader, QuotesAndNegativeNumbers) {
  const gui::FormLayout form = gui::ReadLayout(
      "object F: TForm9\n"
      "  Caption = 'it''s ''here'''\n"
      "  Left = -7\n"
      "  object L: TLabel\n"
      "    Caption = ''\n"
      "    Font.Style = []\n"
      "  end\n"
      "end\n",
      "TForm9", IsHandler);
  EXPECT_EQ(form.Caption, "it's 'here'");
  EXPECT_EQ(form.Left, -7);
  ASSERT_EQ(form.Controls.size(), 1u);
  EXPECT_EQ(form.Controls[0].Caption, "");
  EXPECT_FALSE(form.Controls[0].Font.Bold);
}

// A faulty text and the error it must raise. The line counts from 1 and says is only a part of the
// message; why also becomes the test's name, so it must stay unique within its table once spaces
// and punctuation are dropped.
struct BadLayout {
  const char* why;
  const char* text;
  int line;
  const char* says;
};

const BadLayout kBadLayouts[] = {
    {"unknown form property", "object F: TForm9\n  Colour = 5\nend\n", 2, "unknown property 'Colour'"},
    {"unknown control kind", "object F: TForm9\n\n  object M: TMemo\n  end\nend\n", 3, "unknown control kind 'TMemo'"},
    {"unknown handler", "object F: TForm9\n  object B: TButton\n    OnClick = Button9Click\n  end\nend\n", 3,
     "unknown handler 'Button9Click'"},
    {"property of another kind", "object F: TForm9\n  object L: TLabel\n    TabOrder = 1\n  end\nend\n", 3,
     "unknown property 'TabOrder' of TLabel"},
    {"event a radio button does not offer",
     "object F: TForm9\n  object R: TRadioButton\n    OnClick = Button1Click\n  end\nend\n", 3,
     "unknown property 'OnClick' of TRadioButton"},
    {"string where a number belongs", "object F: TForm9\n  Left = '5'\nend\n", 2, "an integer is expected"},
    {"unknown colour name", "object F: TForm9\n  object L: TLabel\n    Font.Color = clPink\n  end\nend\n", 3,
     "unknown value 'clPink'"},
    {"unknown style", "object F: TForm9\n  object L: TLabel\n    Font.Style = [fsBold, fsWavy]\n  end\nend\n", 3,
     "unknown style 'fsWavy'"},
    {"boolean misspelt", "object F: TForm9\n  object L: TLabel\n    ParentFont = false\n  end\nend\n", 3,
     "True or False"},
    {"unclosed string", "object F: TForm9\n  Caption = 'Form1\nend\n", 2, "no closing quote"},
    {"another form class", "object F: TForm8\nend\n", 1, "expected 'TForm9'"},
    {"second control of one name", "object F: TForm9\n  object B: TButton\n  end\n  object B: TButton\n  end\nend\n", 4,
     "a second control named 'B'"},
    {"value given twice", "object F: TForm9\n  Left = 1\n  Left = 2\nend\n", 3, "a second value for Left"},
    {"missing end", "object F: TForm9\n  object B: TButton\n  end\n", 3, "'end' is missing"},
    {"nested controls", "object F: TForm9\n  object B: TButton\n    object C: TButton\n    end\n  end\nend\n", 3,
     "cannot hold other controls"},
    {"text after the form", "object F: TForm9\nend\nLeft = 1\n", 3, "after the form's 'end'"},
    {"line without equals", "object F: TForm9\n  Left 1\nend\n", 2, "expected 'name = value'"},
    {"integer beyond 32 bits", "object F: TForm9\n  Left = 4294967296\nend\n", 2, "bad integer"},
    {"field named by a button", "object F: TForm9\n  object B: TButton\n    FocusControl = E\n  end\nend\n", 3,
     "unknown property 'FocusControl' of TButton"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadLayout. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadLayout& bad, std::ostream* out) { *out << bad.why; }

// Needs no InitializeWidgets, unlike the binding suite below, since these rows are only read as
// text and no form is built.
class LayoutReaderRejects : public ::testing::TestWithParam<BadLayout> {};

TEST_P(LayoutReaderRejects, NamingTheLine) {
  const BadLayout& bad = GetParam();
  SCOPED_TRACE(bad.text);
  try {
    gui::ReadLayout(bad.text, "TForm9", IsHandler);
    // FAIL records the failure and returns, so a text that is accepted does not reach the checks
    // in the handler. An exception of another type passes the catch and fails the test too.
    FAIL() << "accepted";
  } catch (const gui::LayoutError& error) {
    EXPECT_EQ(error.Line(), bad.line);
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("line " + std::to_string(bad.line) + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(bad.says), std::string::npos) << message;
  }
}

// A row's name: the letters and digits of its reason.
std::string RowName(const ::testing::TestParamInfo<BadLayout>& row) {
  // GoogleTest takes only letters, digits and underscores in a parameter name: "integer beyond 32
  // bits" becomes "integerbeyond32bits".
  std::string name;
  for (const char* c = row.param.why; *c; ++c) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold.
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutReaderRejects, ::testing::ValuesIn(kBadLayouts), RowName);

// A form class that binds a button and an edit by name, built from a layout
// text: what binding finds wrong names the line it stands on.
class BindingForm : public gui::TForm {
 public:
  // Loading comes first because Bind looks among the controls the layout has made. An error from
  // either step leaves the constructor as an exception, so no half-bound form reaches a test.
  explicit BindingForm(std::string_view text) {
    LoadLayoutText<BindingForm>(text, "TBindingForm", {{"Button1Click", &BindingForm::Button1Click}});
    Bind(Button1, "Button1");
    Bind(Edit1, "Edit1");
  }
  // Does nothing; it exists so that a layout can name a handler that the table in the constructor
  // resolves.
  void Button1Click(gui::TObject*) {}

  // Both fields stay null until Bind fills them, and this class does not delete them.
  gui::TButton* Button1 = nullptr;
  gui::TEdit* Edit1 = nullptr;
};

const BadLayout kBadBindings[] = {
    {"control of another kind",
     "object F: TBindingForm\n  object Button1: TButton\n  end\n  object Edit1: TLabel\n  end\nend\n", 4,
     "no control 'Edit1' of the kind the form expects"},
    {"first of two of another kind",
     "object F: TBindingForm\n\n  object Button1: TEdit\n  end\n  object Edit1: TEdit\n  end\nend\n", 3,
     "no control 'Button1' of the kind the form expects"},
    // Nowhere to stand but the form: its line, which is not the first.
    {"control the layout lacks", "\n\nobject F: TBindingForm\n  object Button1: TButton\n  end\nend\n", 3,
     "no control 'Edit1' of the kind the form expects"},
    {"label naming no field of the form",
     "object F: TBindingForm\n  object Button1: TButton\n  end\n  object Edit1: TEdit\n  end\n"
     "  object L: TLabel\n    FocusControl = Edit9\n  end\nend\n",
     6, "FocusControl names no TEdit of the form: 'Edit9'"},
    {"label naming a button",
     "object F: TBindingForm\n  object Button1: TButton\n  end\n  object Edit1: TEdit\n  end\n"
     "  object L: TLabel\n    FocusControl = Button1\n  end\nend\n",
     6, "FocusControl names no TEdit of the form: 'Button1'"},
};

class FormBindingRejects : public ::testing::TestWithParam<BadLayout> {
 protected:
  // Runs once before the suite's first row, ahead of any form being built.
  static void SetUpTestSuite() { gui::InitializeWidgets(); }
};

TEST_P(FormBindingRejects, NamingTheLine) {
  const BadLayout& bad = GetParam();
  SCOPED_TRACE(bad.text);
  try {
    // The constructor is the whole test: it must throw before the next line is reached.
    BindingForm form(bad.text);
    FAIL() << "bound";
  } catch (const gui::LayoutError& error) {
    EXPECT_EQ(error.Line(), bad.line);
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("line " + std::to_string(bad.line) + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(bad.says), std::string::npos) << message;
  }
}

// The counterpart of the rejecting rows: without it, a binding that refused every layout would
// pass them all. It has no fixture, so it initializes the widgets itself.
TEST(FormBinding, AWellFormedLayoutBindsEveryField) {
  gui::InitializeWidgets();
  BindingForm form(
      "object F: TBindingForm\n  object Button1: TButton\n    OnClick = Button1Click\n  end\n"
      "  object Edit1: TEdit\n  end\nend\n");
  // Asserted rather than expected, as the names below are read through these pointers.
  ASSERT_NE(form.Button1, nullptr);
  ASSERT_NE(form.Edit1, nullptr);
  EXPECT_EQ(form.Button1->Name(), "Button1");
  EXPECT_EQ(form.Edit1->Name(), "Edit1");
}

INSTANTIATE_TEST_SUITE_P(Bindings, FormBindingRejects, ::testing::ValuesIn(kBadBindings), RowName);

}  // namespace
