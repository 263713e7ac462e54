// No C++ exception crosses a frame of the system's: a failure inside a
// control's window procedure (a subclassed system control) reaches the
// failure handler like any handler's, and a failure inside a method of an
// accessible object becomes its documented error code. The failures are
// made by this program's own answer to the acquisition switch, which takes
// the place of the shipped one (gui/acquisition.cpp) in this test program.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "gui/surface_window.h"
#include "tests/support/recording_calls.h"

namespace {

// The function whose acquisitions fail; none when null.
const char* failing = nullptr;

}  // namespace

namespace gui {

DWORD InjectedFailure(Acquisition kind, const char* function) noexcept {
  if (failing && kind == Acquisition::kMemory && std::strcmp(function, failing) == 0) return ERROR_OUTOFMEMORY;
  return 0;
}

}  // namespace gui

namespace {

class GuardedForm : public gui::TForm {
 public:
  GuardedForm() {
    LoadLayoutText<GuardedForm>(
        "object F: TGuardedForm\n  Width = 332\n  Height = 392\n"
        "  object Label2: TLabel\n    Left = 15\n    Top = 194\n    Caption = 'Tvoje meno:'\n"
        "    FocusControl = Edit1\n  end\n"
        "  object Edit1: TEdit\n    Left = 104\n    Top = 194\n    Width = 209\n    Height = 23\n"
        "    OnChange = Edit1Change\n  end\n"
        "  object Image2: TImage\n    Left = 16\n    Top = 337\n    Width = 296\n    Height = 55\n  end\nend\n",
        "TGuardedForm", {{"Edit1Change", &GuardedForm::Edit1Change}});
    Bind(Edit1, "Edit1");
    Bind(Image2, "Image2");
  }
  gui::TEdit* Edit1 = nullptr;
  gui::TImage* Image2 = nullptr;
  bool failOnChange = false;

  // Runs inside the edit's own (subclassed) procedure: the form reflects
  // the field's EN_CHANGE to it.
  void Edit1Change(gui::TObject*) {
    if (failOnChange) throw std::bad_alloc();
  }
};

class SystemFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }

  void SetUp() override {
    gui::SetFailureHandler([this](std::exception_ptr failure) { failures.push_back(failure); });
    form = std::make_unique<GuardedForm>();
    form->Image2->Canvas().TextOut(10, 5, "Tvoje BMI skóre je ");
  }
  void TearDown() override {
    failing = nullptr;
    form.reset();
    gui::SetFailureHandler(nullptr);
  }

  static bool IsOutOfMemory(const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      return true;
    } catch (...) {
      return false;
    }
  }

  std::unique_ptr<GuardedForm> form;
  std::vector<std::exception_ptr> failures;
};

TEST_F(SystemFrames, FailureInAControlsWindowProcedureReachesTheFailureHandler) {
  form->failOnChange = true;
  form->Edit1->SetText("Peter");
  form->failOnChange = false;
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(IsOutOfMemory(failures[0]));
  // The control goes on: its text is there, and its next change runs.
  EXPECT_EQ(form->Edit1->Text(), "Peter");
  form->Edit1->SetText("Jana");
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(SystemFrames, FailureWhileAnsweringAScreenReaderShowsNoReport) {
  // Making the object that names the field by its label fails inside the
  // edit's procedure: the system's own object answers instead, and the user
  // sees nothing while the screen reader waits.
  failing = "new:AccessibleObject";
  IAccessible* field = nullptr;
  const HRESULT asked = AccessibleObjectFromWindow(form->Edit1->Handle(), OBJID_CLIENT, IID_IAccessible,
                                                   reinterpret_cast<void**>(&field));
  failing = nullptr;
  EXPECT_TRUE(failures.empty()) << "a screen reader's failed question is not the user's failure";
  if (SUCCEEDED(asked)) field->Release();

  // The next question is answered with the label's name.
  ASSERT_EQ(AccessibleObjectFromWindow(form->Edit1->Handle(), OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&field)),
            S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_EQ(field->get_accName(self, &name), S_OK);
  EXPECT_STREQ(name, L"Tvoje meno:");
  SysFreeString(name);
  field->Release();
}

TEST_F(SystemFrames, FailureInAnAccessibleMethodIsItsOutOfMemoryError) {
  const HWND surface = form->Image2->AccessibleWindow();
  ASSERT_NE(surface, nullptr);
  IAccessible* panel = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(surface, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&panel)), S_OK);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;

  failing = "SurfaceWindow::ShownText";
  BSTR name = reinterpret_cast<BSTR>(&self);  // anything but null: the method must empty it
  EXPECT_EQ(panel->get_accName(self, &name), E_OUTOFMEMORY);
  EXPECT_EQ(name, nullptr);
  failing = nullptr;
  EXPECT_TRUE(failures.empty()) << "a screen reader's failed question is not the user's failure";

  // Nothing is left broken: the same question is answered now.
  ASSERT_EQ(panel->get_accName(self, &name), S_OK);
  EXPECT_STREQ(name, L"Tvoje BMI skóre je ");
  SysFreeString(name);
  panel->Release();
}

TEST_F(SystemFrames, FailureInAUiAutomationMethodIsItsOutOfMemoryError) {
  // The panel's element as UI Automation is handed it.
  testing_support::RecordingCalls calls(true);
  gui::SetAccessibilityCalls(&calls);
  SendMessageW(form->Image2->AccessibleWindow(), WM_GETOBJECT, 0, gui::kUiaRootObjectId);
  IRawElementProviderSimple* provider = calls.heldProvider;
  ASSERT_NE(provider, nullptr);

  failing = "SurfaceWindow::ShownText";
  VARIANT value{};
  value.vt = VT_I4;  // anything but empty: the method must empty it
  EXPECT_EQ(provider->GetPropertyValue(gui::kUiaNamePropertyId, &value), E_OUTOFMEMORY);
  EXPECT_EQ(value.vt, VT_EMPTY);
  failing = nullptr;
  EXPECT_TRUE(failures.empty()) << "a screen reader's failed question is not the user's failure";

  ASSERT_EQ(provider->GetPropertyValue(gui::kUiaNamePropertyId, &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_STREQ(value.bstrVal, L"Tvoje BMI skóre je ");
  VariantClear(&value);
  form.reset();
  gui::SetAccessibilityCalls(nullptr);
}

// The guard's two answers: out of memory is E_OUTOFMEMORY, any other
// failure E_FAIL. Thrown where a client's call reaches the program's own
// code, the text a live text shows, through each interface.

// A surface whose text fails to be had, as the row says.
class FailingSource final : public gui::SurfaceSource {
 public:
  void PaintSurface(HDC dc, int x, int y) override {
    const RECT all{x, y, x + 296, y + 55};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  std::string SurfaceText() const override {
    if (fail) fail();
    return "Tvoje BMI skóre je ";
  }

  std::function<void()> fail;
};

struct GuardCase {
  const char* why;
  void (*fail)();
  HRESULT expected;
};

void PrintTo(const GuardCase& row, std::ostream* out) { *out << row.why; }

class GuardedMethods : public SystemFrames, public ::testing::WithParamInterface<GuardCase> {};

// The stand-in in force for one scope.
class CallsInForce {
 public:
  explicit CallsInForce(gui::AccessibilityCalls& calls) { gui::SetAccessibilityCalls(&calls); }
  ~CallsInForce() { gui::SetAccessibilityCalls(nullptr); }
  CallsInForce(const CallsInForce&) = delete;
  CallsInForce& operator=(const CallsInForce&) = delete;
};

TEST_P(GuardedMethods, AFailureInsideIsTheDocumentedError) {
  testing_support::RecordingCalls calls(true);
  const CallsInForce inForce(calls);
  FailingSource source;
  gui::SurfaceWindow surface(source, form->Handle(), RECT{16, 337, 312, 392});
  IAccessible* object = nullptr;
  ASSERT_EQ(
      AccessibleObjectFromWindow(surface.Handle(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object)),
      S_OK);
  SendMessageW(surface.Handle(), WM_GETOBJECT, 0, gui::kUiaRootObjectId);
  IRawElementProviderSimple* element = calls.heldProvider;
  ASSERT_NE(element, nullptr);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;

  source.fail = GetParam().fail;
  BSTR name = reinterpret_cast<BSTR>(&self);  // anything but null: the method must empty it
  EXPECT_EQ(object->get_accName(self, &name), GetParam().expected) << "IAccessible";
  EXPECT_EQ(name, nullptr);
  VARIANT value{};
  value.vt = VT_I4;  // anything but empty: the method must empty it
  EXPECT_EQ(element->GetPropertyValue(gui::kUiaNamePropertyId, &value), GetParam().expected)
      << "IRawElementProviderSimple";
  EXPECT_EQ(value.vt, VT_EMPTY);
  source.fail = nullptr;
  EXPECT_TRUE(failures.empty()) << "a screen reader's failed question is not the user's failure";

  // Nothing is left broken: the same question is answered now.
  ASSERT_EQ(object->get_accName(self, &name), S_OK);
  EXPECT_STREQ(name, L"Tvoje BMI skóre je ");
  SysFreeString(name);
  object->Release();
}

const GuardCase kGuardCases[] = {
    {"out_of_memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
    // As Widen throws where the system cannot convert a text.
    {"failed_system_call", [] { throw gui::Win32Error("MultiByteToWideChar", ERROR_NO_UNICODE_TRANSLATION); }, E_FAIL},
    // As a string throws when asked for more than it can hold.
    {"standard_library_failure", [] { throw std::length_error("basic_string::_M_create"); }, E_FAIL},
};

INSTANTIATE_TEST_SUITE_P(Failures, GuardedMethods, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& row) { return std::string(row.param.why); });

}  // namespace
