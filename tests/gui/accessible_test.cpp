// What the layer tells screen readers, in the test process: the reading
// order of a form's controls, and the announcements of a drawing surface,
// seen through a stand-in for the system's calls (under Wine the UI
// Automation events do nothing, and Windows 7's answers leave out the live
// region; the end-to-end tests read the rest from another process).
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "gui/accessible.h"
#include "gui/controls.h"
#include "gui/form.h"
#include "tests/support/placed.h"
#include "tests/support/recording_calls.h"

namespace {

VARIANT Self() {
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// ---------------------------------------------------------------------------
// Reading order

struct Placed {
  const char* name;
  int left, top, width, height;
};

struct OrderCase {
  const char* why;
  std::vector<Placed> controls;  // in layout order
  std::vector<std::string> read;
};

void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.why; }

class ReadingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReadingOrder, GoesByRowsFromTheTopEachFromTheLeft) {
  std::vector<std::unique_ptr<gui::TControl>> owned;
  std::vector<gui::TControl*> controls;
  for (const Placed& placed : GetParam().controls) {
    owned.push_back(std::make_unique<gui::TControl>(
        testing_support::Placed(placed.name, {placed.left, placed.top, placed.width, placed.height})));
    controls.push_back(owned.back().get());
  }
  std::vector<std::string> read;
  for (const gui::TControl* control : gui::ReadingOrder(controls)) read.push_back(control->Name());
  EXPECT_EQ(read, GetParam().read);
}

const OrderCase kOrderCases[] = {
    {"row_read_from_the_left", {{"field", 104, 194, 209, 23}, {"label", 15, 194, 67, 16}}, {"label", "field"}},
    // The choice stands a little higher than the label and field beside it.
    {"slightly_higher_neighbour_shares_the_row",
     {{"label", 15, 264, 60, 16}, {"field", 104, 264, 80, 23}, {"choice", 237, 261, 44, 19}},
     {"label", "field", "choice"}},
    {"control_below_the_first_of_a_row_starts_the_next",
     {{"second", 15, 235, 52, 16}, {"first", 15, 194, 67, 16}},
     {"first", "second"}},
    // The heading lies over the top of the photograph.
    {"tall_picture_takes_what_lies_over_it",
     {{"photo", 32, 0, 255, 186}, {"heading", 80, 0, 171, 23}, {"label", 15, 194, 67, 16}},
     {"photo", "heading", "label"}},
    {"nothing", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, ReadingOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& row) { return std::string(row.param.why); });

// ---------------------------------------------------------------------------
// Announcements

// A form as the program's: a compute command drawing on a result panel, and
// a field named by its label.
class SurfaceForm : public gui::TForm {
 public:
  SurfaceForm() {
    LoadLayoutText<SurfaceForm>(
        "object F: TSurfaceForm\n  Width = 332\n  Height = 392\n"
        "  object Label2: TLabel\n    Left = 15\n    Top = 194\n    Caption = 'Tvoje meno:'\n"
        "    FocusControl = Edit1\n  end\n"
        "  object Edit1: TEdit\n    Left = 104\n    Top = 194\n    Width = 209\n    Height = 23\n"
        "    TabOrder = 0\n  end\n"
        "  object Button1: TButton\n    Left = 16\n    Top = 304\n    Width = 80\n    Height = 25\n"
        "    Caption = 'vypočítaj'\n    TabOrder = 1\n    OnClick = Button1Click\n  end\n"
        "  object Image2: TImage\n    Left = 16\n    Top = 337\n    Width = 296\n    Height = 55\n  end\nend\n",
        "TSurfaceForm", {{"Button1Click", &SurfaceForm::Button1Click}});
    Bind(Edit1, "Edit1");
    Bind(Button1, "Button1");
    Bind(Image2, "Image2");
  }
  gui::TEdit* Edit1 = nullptr;
  gui::TButton* Button1 = nullptr;
  gui::TImage* Image2 = nullptr;
  std::function<void(gui::TCanvas&)> compute;
  int computed = 0;

  void Button1Click(gui::TObject*) {
    ++computed;
    if (compute) compute(Image2->Canvas());
  }
};

struct SystemCase {
  const char* why;
  bool liveRegions;
  bool uiaListening;  // UiaClientsAreListening's answer
};

void PrintTo(const SystemCase& row, std::ostream* out) { *out << row.why; }

// What a message loop would do before waiting again.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A message loop until `done` says so, for `milliseconds` at most: the
// thread's timers come then (each 10 ms at the soonest).
void PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (!done() && GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    Pump();
  }
}

class SurfaceAnnouncements : public ::testing::TestWithParam<SystemCase> {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }

  void SetUp() override {
    gui::SetAccessibilityCalls(&recorded);
    gui::SetFailureHandler([this](std::exception_ptr) {
      // The report's dialog runs a message loop of its own while it is open.
      Pump();
      heardDuringReport = recorded.Made();
    });
    recorded.clientsListening = GetParam().uiaListening;
    form = std::make_unique<SurfaceForm>();
    Canvas().FillRect({0, 0, 296, 55});
    Pump();
    recorded.calls.clear();
    recorded.listeningAsked = 0;
  }
  void TearDown() override {
    form.reset();
    gui::SetFailureHandler(nullptr);
    gui::SetAccessibilityCalls(nullptr);
  }

  gui::TCanvas& Canvas() { return form->Image2->Canvas(); }
  HWND Surface() { return form->Image2->AccessibleWindow(); }

  // "vypočítaj" pressed as the user presses it: the button's click reaches
  // the handler through the form.
  void Press() {
    const int before = form->computed;
    SendMessageW(form->Button1->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(form->computed, before + 1) << "the click ran no handler";
  }

  // The calls one announcement must make on the system of this row: the
  // name change, and the live region's change where the system has live
  // regions, through UI Automation too where a client of it listens. Never
  // a UI Automation notification beside them (that would be the result
  // twice): the stand-in has none to make.
  void ExpectAnnouncedOnce() {
    const SystemCase& system = GetParam();
    std::vector<std::string> expected = {"WinEvent"};
    if (system.liveRegions) expected.push_back("WinEvent");
    if (system.liveRegions && system.uiaListening) expected.push_back("UiaEvent");
    ASSERT_EQ(recorded.Made(), expected);
    const auto& nameChange = recorded.calls[0];
    EXPECT_EQ(nameChange.event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
    EXPECT_EQ(nameChange.window, Surface());
    EXPECT_EQ(nameChange.object, OBJID_CLIENT);
    EXPECT_EQ(nameChange.child, CHILDID_SELF);
    if (system.liveRegions) {
      const auto& liveRegion = recorded.calls[1];
      EXPECT_EQ(liveRegion.event, 0x8019u) << "EVENT_OBJECT_LIVEREGIONCHANGED";
      EXPECT_EQ(liveRegion.window, Surface());
      EXPECT_EQ(liveRegion.object, OBJID_CLIENT);
      EXPECT_EQ(liveRegion.child, CHILDID_SELF);
    }
    if (system.liveRegions && system.uiaListening) {
      const auto& uiaLiveRegion = recorded.calls[2];
      EXPECT_EQ(uiaLiveRegion.event, 20024u) << "UIA_LiveRegionChangedEventId";
      EXPECT_NE(uiaLiveRegion.provider, nullptr);
    }
  }

  testing_support::RecordingCalls recorded{GetParam().liveRegions};
  std::unique_ptr<SurfaceForm> form;
  std::optional<std::vector<std::string>> heardDuringReport;
};

void DrawResult(gui::TCanvas& canvas) {
  canvas.FillRect({0, 0, 296, 55});
  canvas.TextOut(10, 5, "Tvoje BMI skóre je ");
  canvas.TextOut(115, 5, "20,76");
  canvas.TextOut(10, 25, "Máš normálnu váhu,Jana , drž sa...");
}

TEST_P(SurfaceAnnouncements, ACommandIsAnnouncedOnceWhenItHasCompleted) {
  form->compute = DrawResult;
  Press();
  EXPECT_TRUE(recorded.calls.empty()) << "nothing is told while the command runs";
  Pump();
  ExpectAnnouncedOnce();
}

TEST_P(SurfaceAnnouncements, TheSameResultAgainIsAnnouncedAgain) {
  form->compute = DrawResult;
  Press();
  Pump();
  recorded.calls.clear();
  Press();
  Pump();
  ExpectAnnouncedOnce();
}

TEST_P(SurfaceAnnouncements, ACommandThatEndsInTheReportAnnouncesNothing) {
  form->compute = [](gui::TCanvas& canvas) {
    canvas.FillRect({0, 0, 296, 55});
    canvas.TextOut(10, 5, "Tvoje BMI skóre je ");
    throw std::overflow_error("the score cannot be written");
  };
  Press();
  ASSERT_TRUE(heardDuringReport) << "the failure reached no report";
  EXPECT_TRUE(heardDuringReport->empty()) << "the half-drawn panel was announced over the report";
  Pump();
  EXPECT_TRUE(recorded.calls.empty());
  // The next command is heard again.
  form->compute = DrawResult;
  Press();
  Pump();
  ExpectAnnouncedOnce();
}

TEST_P(SurfaceAnnouncements, DrawingOutsideACommandIsAnnouncedWhenItsTextChanges) {
  DrawResult(Canvas());
  EXPECT_TRUE(recorded.calls.empty()) << "nothing is told while the drawing goes on";
  Pump();
  ExpectAnnouncedOnce();
  recorded.calls.clear();
  DrawResult(Canvas());
  Pump();
  EXPECT_TRUE(recorded.calls.empty()) << "the same text drawn again outside a command is no change";
  Canvas().FillRect({0, 0, 296, 55});
  Pump();
  ExpectAnnouncedOnce();
}

TEST_P(SurfaceAnnouncements, UiAutomationsElementIsMadeOnlyForAClientThatListens) {
  form->compute = DrawResult;
  Press();
  Pump();
  const SystemCase& system = GetParam();
  // Before Windows 8 there is no event of UI Automation's to raise, and so
  // nothing to ask (nor a library to load for it).
  EXPECT_EQ(recorded.listeningAsked, system.liveRegions ? 1 : 0);
  recorded.calls.clear();
  form.reset();
  // An element that was made is told gone with its window; one that was
  // never made is not.
  const bool made = system.liveRegions && system.uiaListening;
  EXPECT_EQ(recorded.Named("UiaDisconnectProvider").size(), made ? 1u : 0u);
}

TEST_P(SurfaceAnnouncements, TheSurfaceObjectReadsTheTextShown) {
  Canvas().TextOut(10, 5, "Musíš");
  Canvas().TextOut(10, 25, "a vyplniť");
  IAccessible* object = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      AccessibleObjectFromWindow(Surface(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object)));
  BSTR name = nullptr;
  ASSERT_HRESULT_SUCCEEDED(object->get_accName(Self(), &name));
  EXPECT_EQ(std::wstring(name, SysStringLen(name)), L"Musíš\na vyplniť");
  SysFreeString(name);
  object->Release();
}

// Windows 10 version 1709 and later have UiaRaiseNotificationEvent too; it
// is left unused there (a live region already is the element that
// changed), so they raise what Windows 8 raises.
INSTANTIATE_TEST_SUITE_P(Systems, SurfaceAnnouncements,
                         ::testing::Values(SystemCase{"before_windows_8", false, true},
                                           SystemCase{"windows_8_and_later", true, true},
                                           // As Wine 8 answers, and Windows with no client of UI
                                           // Automation running.
                                           SystemCase{"windows_8_and_later_no_uia_client", true, false}),
                         [](const ::testing::TestParamInfo<SystemCase>& row) { return std::string(row.param.why); });

// ---------------------------------------------------------------------------
// The objects a client holds

class HeldObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }

  void SetUp() override {
    gui::SetAccessibilityCalls(&recorded);
    form = std::make_unique<SurfaceForm>();
    form->Image2->Canvas().TextOut(10, 5, "Musíš");
    Pump();
    recorded.calls.clear();
    recorded.listeningAsked = 0;
  }
  void TearDown() override {
    for (IAccessible* object : held) object->Release();
    form.reset();
    gui::SetAccessibilityCalls(nullptr);
  }

  IAccessible* Hold(HWND window) {
    IAccessible* object = nullptr;
    EXPECT_HRESULT_SUCCEEDED(
        AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object)));
    if (object) held.push_back(object);
    return object;
  }
  // The panel's UI Automation element, as UI Automation is handed it.
  IRawElementProviderSimple* HoldProvider() {
    SendMessageW(form->Image2->AccessibleWindow(), WM_GETOBJECT, 0, gui::kUiaRootObjectId);
    return recorded.heldProvider;
  }

  testing_support::RecordingCalls recorded{true};
  std::unique_ptr<SurfaceForm> form;
  std::vector<IAccessible*> held;
};

// Each method of IAccessible, called with out-parameters full of rubbish;
// `empty` says whether it left them empty (null, VT_EMPTY, 0).
struct MethodCase {
  const char* name;
  std::function<HRESULT(IAccessible&, VARIANT child, bool& empty)> call;
};

// An address no answer gives.
wchar_t rubbishText[] = L"rubbish";
const BSTR kRubbish = rubbishText;

VARIANT Rubbish() {
  VARIANT value{};
  value.vt = VT_I4;
  value.lVal = 0x5A5A;
  return value;
}

const MethodCase kMethods[] = {
    {"get_accParent",
     [](IAccessible& o, VARIANT, bool& empty) {
       IDispatch* out = reinterpret_cast<IDispatch*>(kRubbish);
       const HRESULT result = o.get_accParent(&out);
       empty = out == nullptr;
       return result;
     }},
    {"get_accChildCount",
     [](IAccessible& o, VARIANT, bool& empty) {
       LONG out = 0x5A5A;
       const HRESULT result = o.get_accChildCount(&out);
       empty = out == 0;
       return result;
     }},
    {"get_accChild",
     [](IAccessible& o, VARIANT child, bool& empty) {
       IDispatch* out = reinterpret_cast<IDispatch*>(kRubbish);
       const HRESULT result = o.get_accChild(child, &out);
       empty = out == nullptr;
       return result;
     }},
#define BSTR_METHOD(method)                                         \
  {                                                                 \
#method, [](IAccessible& o, VARIANT child, bool& empty) {         \
     BSTR out = kRubbish;                                            \
     const HRESULT result = o.method(child, &out);                   \
     empty = out == nullptr;                                         \
     return result;                                                  \
   } \
  }
#define VARIANT_METHOD(method)                                      \
  {                                                                 \
#method, [](IAccessible& o, VARIANT child, bool& empty) {         \
     VARIANT out = Rubbish();                                        \
     const HRESULT result = o.method(child, &out);                   \
     empty = out.vt == VT_EMPTY;                                     \
     return result;                                                  \
   } \
  }
    BSTR_METHOD(get_accName),
    BSTR_METHOD(get_accValue),
    BSTR_METHOD(get_accDescription),
    VARIANT_METHOD(get_accRole),
    VARIANT_METHOD(get_accState),
    BSTR_METHOD(get_accHelp),
    BSTR_METHOD(get_accKeyboardShortcut),
    BSTR_METHOD(get_accDefaultAction),
#undef BSTR_METHOD
#undef VARIANT_METHOD
    {"get_accHelpTopic",
     [](IAccessible& o, VARIANT child, bool& empty) {
       BSTR file = kRubbish;
       LONG topic = 0x5A5A;
       const HRESULT result = o.get_accHelpTopic(&file, child, &topic);
       empty = file == nullptr && topic == 0;
       return result;
     }},
    {"get_accFocus",
     [](IAccessible& o, VARIANT, bool& empty) {
       VARIANT out = Rubbish();
       const HRESULT result = o.get_accFocus(&out);
       empty = out.vt == VT_EMPTY;
       return result;
     }},
    {"get_accSelection",
     [](IAccessible& o, VARIANT, bool& empty) {
       VARIANT out = Rubbish();
       const HRESULT result = o.get_accSelection(&out);
       empty = out.vt == VT_EMPTY;
       return result;
     }},
    {"accLocation",
     [](IAccessible& o, VARIANT child, bool& empty) {
       LONG left = 0x5A5A, top = 0x5A5A, width = 0x5A5A, height = 0x5A5A;
       const HRESULT result = o.accLocation(&left, &top, &width, &height, child);
       empty = left == 0 && top == 0 && width == 0 && height == 0;
       return result;
     }},
    {"accNavigate",
     [](IAccessible& o, VARIANT child, bool& empty) {
       VARIANT out = Rubbish();
       const HRESULT result = o.accNavigate(NAVDIR_NEXT, child, &out);
       empty = out.vt == VT_EMPTY;
       return result;
     }},
    {"accHitTest",
     [](IAccessible& o, VARIANT, bool& empty) {
       VARIANT out = Rubbish();
       const HRESULT result = o.accHitTest(0, 0, &out);
       empty = out.vt == VT_EMPTY;
       return result;
     }},
    {"accSelect",
     [](IAccessible& o, VARIANT child, bool& empty) {
       empty = true;
       return o.accSelect(SELFLAG_TAKEFOCUS, child);
     }},
    {"accDoDefaultAction",
     [](IAccessible& o, VARIANT child, bool& empty) {
       empty = true;
       return o.accDoDefaultAction(child);
     }},
    {"put_accName",
     [](IAccessible& o, VARIANT child, bool& empty) {
       empty = true;
       return o.put_accName(child, nullptr);
     }},
    {"Invoke",
     [](IAccessible& o, VARIANT, bool& empty) {
       VARIANT out = Rubbish();
       DISPPARAMS none{};
       const HRESULT result = o.Invoke(DISPID_ACC_CHILDCOUNT, IID_NULL, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET, &none,
                                       &out, nullptr, nullptr);
       empty = out.vt == VT_EMPTY;
       return result;
     }},
};

TEST_F(HeldObjects, EveryMethodOfEveryObjectIsDisconnectedOnceTheWindowHasGone) {
  struct Kind {
    const char* what;
    IAccessible* object;
  };
  const Kind kinds[] = {
      {"form", Hold(form->Handle())},
      {"field", Hold(form->Edit1->Handle())},  // annotation fails: our wrapper
      {"panel", Hold(form->Image2->AccessibleWindow())},
  };
  IRawElementProviderSimple* provider = HoldProvider();
  ASSERT_NE(provider, nullptr);
  for (const Kind& kind : kinds) ASSERT_NE(kind.object, nullptr) << kind.what;

  form.reset();

  for (const Kind& kind : kinds) {
    for (const MethodCase& method : kMethods) {
      SCOPED_TRACE(std::string(kind.what) + "." + method.name);
      bool empty = false;
      EXPECT_EQ(method.call(*kind.object, Self(), empty), RPC_E_DISCONNECTED);
      EXPECT_TRUE(empty);
    }
  }
  constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
  VARIANT value = Rubbish();
  EXPECT_EQ(provider->GetPropertyValue(gui::kUiaNamePropertyId, &value), kElementNotAvailable);
  EXPECT_EQ(value.vt, VT_EMPTY);
  ProviderOptions options = ProviderOptions_ClientSideProvider;
  EXPECT_EQ(provider->get_ProviderOptions(&options), kElementNotAvailable);
  IUnknown* pattern = reinterpret_cast<IUnknown*>(kRubbish);
  EXPECT_EQ(provider->GetPatternProvider(10018, &pattern), kElementNotAvailable);
  EXPECT_EQ(pattern, nullptr);
  IRawElementProviderSimple* host = reinterpret_cast<IRawElementProviderSimple*>(kRubbish);
  EXPECT_EQ(provider->get_HostRawElementProvider(&host), kElementNotAvailable);
  EXPECT_EQ(host, nullptr);
}

TEST_F(HeldObjects, UiAutomationLetsGoOfThePanelWhileItsWindowIsThere) {
  IRawElementProviderSimple* provider = HoldProvider();
  ASSERT_NE(provider, nullptr);
  const HWND surface = form->Image2->AccessibleWindow();
  recorded.calls.clear();
  form.reset();
  ASSERT_EQ(recorded.Made(), (std::vector<std::string>{"UiaReturnRawElementProvider", "UiaDisconnectProvider"}));
  const auto& released = recorded.calls[0];
  EXPECT_EQ(released.window, surface);
  EXPECT_TRUE(released.windowThere) << "told after the window had gone";
  EXPECT_EQ(released.event, 0u) << "wParam";
  EXPECT_EQ(released.object, 0) << "lParam";
  EXPECT_EQ(released.provider, nullptr);
  EXPECT_EQ(recorded.calls[1].provider, provider);
}

// ---------------------------------------------------------------------------
// WM_GETOBJECT's requests of the panel's window: every one given to UI
// Automation as it came, but Active Accessibility's client object, which
// the panel answers with its own object (Wine gives no object for it
// through UI Automation).

struct RequestCase {
  const char* why;
  WPARAM wParam;
  LPARAM lParam;
  bool throughAutomation;
};

void PrintTo(const RequestCase& row, std::ostream* out) { *out << row.why; }

class Requests : public HeldObjects, public ::testing::WithParamInterface<RequestCase> {
 protected:
  // No client listens for UI Automation's events (as under Wine 8), so the
  // text drawn as the fixture starts makes no element: one is made for the
  // client that asks.
  void SetUp() override {
    recorded.clientsListening = false;
    HeldObjects::SetUp();
  }
};

TEST_P(Requests, GoToUiAutomationAsTheyCameButTheClientObject) {
  const RequestCase& row = GetParam();
  constexpr LRESULT kElementAnswer = 0x7AB0;
  recorded.elementAnswer = kElementAnswer;
  const HWND surface = form->Image2->AccessibleWindow();

  const LRESULT answer = SendMessageW(surface, WM_GETOBJECT, row.wParam, row.lParam);

  // Answering may ask the window again (Wine's system object asks for
  // OBJID_QUERYCLASSNAMEIDX): the calls of this row's request.
  std::vector<testing_support::RecordingCalls::Call> handed;
  for (const auto& call : recorded.Named("UiaReturnRawElementProvider")) {
    if (call.lParam == row.lParam) handed.push_back(call);
  }
  if (!row.throughAutomation) {
    EXPECT_TRUE(handed.empty()) << "given to UI Automation";
    ASSERT_GT(answer, 0) << "our object";
    IAccessible* taken = nullptr;
    ASSERT_HRESULT_SUCCEEDED(ObjectFromLresult(answer, IID_IAccessible, row.wParam, reinterpret_cast<void**>(&taken)));
    VARIANT role{};
    EXPECT_EQ(taken->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_STATICTEXT);
    taken->Release();
    return;
  }
  EXPECT_EQ(answer, kElementAnswer) << "UI Automation's answer is the window's";
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].window, surface);
  EXPECT_EQ(handed[0].wParam, row.wParam);
  EXPECT_EQ(handed[0].lParam, row.lParam);
  EXPECT_NE(handed[0].provider, nullptr);
  EXPECT_EQ(recorded.listeningAsked, 0) << "a client's request is not a question of listening";
}

const RequestCase kRequests[] = {
    {"client_object", 0, OBJID_CLIENT, false},
    // As Wine's oleacc asks (measured): the id as a DWORD, not widened with
    // its sign, and wParam all ones.
    {"client_object_as_a_dword", 0xFFFFFFFF, static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT)), false},
    {"root_object", 0, gui::kUiaRootObjectId, true},
    {"root_object_as_a_dword", 0, static_cast<LPARAM>(static_cast<DWORD>(gui::kUiaRootObjectId)), true},
    {"window_object", 0x12, OBJID_WINDOW, true},
    // Wine's oleacc asks this before the client object (measured).
    {"class_name_index", 0, OBJID_QUERYCLASSNAMEIDX, true},
    // An id of UI Automation's own, as it makes up for the events it passes
    // on to Active Accessibility's clients.
    {"id_of_ui_automations_own", 0x0BADF00D, 0x4711, true},
};

INSTANTIATE_TEST_SUITE_P(Ids, Requests, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<RequestCase>& row) { return std::string(row.param.why); });

// ---------------------------------------------------------------------------
// UI Automation told that the panel's element has gone

// What UiaDisconnectProvider answers, and how often it is then called.
struct DisconnectCase {
  const char* why;
  std::vector<HRESULT> answers;  // S_OK once they are used up
  std::size_t calls;
};

void PrintTo(const DisconnectCase& row, std::ostream* out) { *out << row.why; }

class Disconnection : public HeldObjects, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(Disconnection, TheAnswerIsTakenAndTheElementStaysDisconnected) {
  IRawElementProviderSimple* provider = HoldProvider();
  ASSERT_NE(provider, nullptr);
  recorded.disconnectAnswers = GetParam().answers;
  recorded.calls.clear();

  form.reset();
  // A call tried again comes at the thread's timer; one more would come
  // within the time too.
  PumpUntil([] { return false; }, 200);

  const std::vector<testing_support::RecordingCalls::Call> told = recorded.Named("UiaDisconnectProvider");
  EXPECT_EQ(told.size(), GetParam().calls);
  for (const auto& call : told) {
    EXPECT_EQ(call.provider, provider);
    EXPECT_FALSE(call.inSentMessage);
  }
  VARIANT value{};
  EXPECT_EQ(provider->GetPropertyValue(gui::kUiaNamePropertyId, &value), static_cast<HRESULT>(0x80040201))
      << "UIA_E_ELEMENTNOTAVAILABLE";
  EXPECT_EQ(value.vt, VT_EMPTY);
}

const DisconnectCase kDisconnections[] = {
    {"told", {}, 1},
    {"before_windows_8", {E_NOTIMPL}, 1},
    // Would meet its cause again.
    {"other_failure_not_tried_again", {E_FAIL}, 1},
    // Inside an input-synchronous call after all: once more, later.
    {"refused_inside_a_sent_call_tried_again", {RPC_E_CANTCALLOUT_ININPUTSYNCCALL}, 2},
    {"refused_twice_given_up", {RPC_E_CANTCALLOUT_ININPUTSYNCCALL, RPC_E_CANTCALLOUT_ININPUTSYNCCALL}, 2},
};

INSTANTIATE_TEST_SUITE_P(Answers, Disconnection, ::testing::ValuesIn(kDisconnections),
                         [](const ::testing::TestParamInfo<DisconnectCase>& row) {
                           return std::string(row.param.why);
                         });

TEST_F(HeldObjects, UiAutomationIsToldOfAWindowDestroyedInASentMessageOnceItIsAnswered) {
  IRawElementProviderSimple* provider = HoldProvider();
  ASSERT_NE(provider, nullptr);
  const HWND surface = form->Image2->AccessibleWindow();
  recorded.calls.clear();

  // Another thread closes the panel's window; its default handling of
  // WM_CLOSE destroys it, inside the message that thread sent.
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    SendMessageW(surface, WM_CLOSE, 0, 0);
    answered = true;
  });
  PumpUntil([&] { return answered.load(); }, 5000);
  sender.join();
  ASSERT_FALSE(IsWindow(surface));
  const std::vector<testing_support::RecordingCalls::Call> released = recorded.Named("UiaReturnRawElementProvider");
  ASSERT_EQ(released.size(), 1u);
  EXPECT_TRUE(released[0].windowThere) << "the window's providers let go of after it had gone";

  PumpUntil([&] { return !recorded.Named("UiaDisconnectProvider").empty(); }, 1000);
  const std::vector<testing_support::RecordingCalls::Call> told = recorded.Named("UiaDisconnectProvider");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0].inSentMessage) << "told inside the message another thread sent";
  EXPECT_EQ(told[0].provider, provider);
}

TEST_F(HeldObjects, ARequestWhileUiAutomationIsToldGetsNothing) {
  IRawElementProviderSimple* provider = HoldProvider();
  ASSERT_NE(provider, nullptr);
  const HWND surface = form->Image2->AccessibleWindow();
  recorded.elementAnswer = 0x7AB0;
  recorded.calls.clear();
  // As a client's request may come in while UiaDisconnectProvider runs.
  std::vector<LRESULT> answers;
  recorded.duringDisconnect = [&] {
    for (const LPARAM request : {LPARAM{gui::kUiaRootObjectId}, LPARAM{OBJID_WINDOW}}) {
      answers.push_back(SendMessageW(surface, WM_GETOBJECT, 0, request));
    }
  };

  form.reset();

  ASSERT_EQ(recorded.Named("UiaDisconnectProvider").size(), 1u);
  EXPECT_EQ(answers, (std::vector<LRESULT>{0, 0}));
  for (const auto& call : recorded.Named("UiaReturnRawElementProvider")) {
    EXPECT_EQ(call.provider, nullptr) << "the element being disconnected was handed out again";
  }
}

TEST_F(HeldObjects, AFailingAnswerLeavesItsOutParametersEmpty) {
  IAccessible* object = Hold(form->Handle());
  ASSERT_NE(object, nullptr);
  VARIANT absent{};
  absent.vt = VT_I4;
  absent.lVal = 99;  // the form has no such child
  for (const MethodCase& method : kMethods) {
    SCOPED_TRACE(method.name);
    bool empty = false;
    const HRESULT result = method.call(*object, absent, empty);
    if (FAILED(result)) {
      EXPECT_TRUE(empty);
    }
  }
}

TEST_F(HeldObjects, APaintedTextHasNoValueDescriptionHelpShortcutOrAction) {
  IAccessible* object = Hold(form->Handle());
  ASSERT_NE(object, nullptr);
  VARIANT label{};
  label.vt = VT_I4;
  label.lVal = 1;  // "Tvoje meno:", painted by the form
  BSTR name = nullptr;
  ASSERT_EQ(object->get_accName(label, &name), S_OK);
  EXPECT_STREQ(name, L"Tvoje meno:");
  SysFreeString(name);
  const char* unsupported[] = {"get_accValue",         "get_accDescription", "get_accHelp", "get_accKeyboardShortcut",
                               "get_accDefaultAction", "accDoDefaultAction"};
  for (const char* wanted : unsupported) {
    SCOPED_TRACE(wanted);
    const auto method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                     [&](const MethodCase& row) { return std::string(row.name) == wanted; });
    ASSERT_NE(method, std::end(kMethods));
    bool empty = false;
    EXPECT_EQ(method->call(*object, label, empty), DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(empty);
  }
}

TEST_F(HeldObjects, LateBoundCallsGetTheSameAnswers) {
  IAccessible* object = Hold(form->Handle());
  ASSERT_NE(object, nullptr);
  UINT count = 0;
  ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
  if (count == 0) GTEST_SKIP() << "no type library of IAccessible in this system";
  // The form's children are ours: the system's object would count its
  // child windows alone.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result{};
  ASSERT_EQ(object->Invoke(DISPID_ACC_CHILDCOUNT, IID_NULL, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET, &none, &result,
                           nullptr, nullptr),
            S_OK);
  LONG direct = 0;
  ASSERT_EQ(object->get_accChildCount(&direct), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, direct);
  VariantClear(&result);
  VARIANTARG child{};
  child.vt = VT_I4;
  child.lVal = 1;  // "Tvoje meno:", painted by the form
  DISPPARAMS parameters{&child, nullptr, 1, 0};
  ASSERT_EQ(object->Invoke(DISPID_ACC_NAME, IID_NULL, LOCALE_NEUTRAL, DISPATCH_PROPERTYGET, &parameters, &result,
                           nullptr, nullptr),
            S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_STREQ(result.bstrVal, L"Tvoje meno:");
  VariantClear(&result);
}

// ---------------------------------------------------------------------------
// A field's name by annotation

TEST_F(HeldObjects, AFieldIsNamedByAnnotatingTheSystemsObject) {
  recorded.annotation = S_OK;
  const HWND field = form->Edit1->Handle();
  IAccessible* object = Hold(field);
  ASSERT_NE(object, nullptr);
  Hold(field);  // asked again: annotated once
  ASSERT_EQ(recorded.Made(), std::vector<std::string>{"SetHwndPropStr"});
  const auto& annotation = recorded.calls[0];
  EXPECT_EQ(annotation.window, field);
  EXPECT_EQ(annotation.object, OBJID_CLIENT);
  EXPECT_EQ(annotation.child, CHILDID_SELF);
  EXPECT_TRUE(IsEqualGUID(annotation.property, PROPID_ACC_NAME));
  EXPECT_EQ(annotation.text, L"Tvoje meno:");
  // The system's own object answers (this stand-in annotated nothing, so
  // it does not know the label).
  BSTR name = nullptr;
  object->get_accName(Self(), &name);
  EXPECT_FALSE(name && std::wstring(name) == L"Tvoje meno:") << "our wrapper answered, not the system's object";
  SysFreeString(name);

  recorded.calls.clear();
  form.reset();
  const std::vector<testing_support::RecordingCalls::Call> clears = recorded.Named("ClearHwndProps");
  ASSERT_EQ(clears.size(), 1u);
  const auto& cleared = clears[0];
  EXPECT_EQ(cleared.window, field);
  EXPECT_TRUE(cleared.windowThere) << "cleared after the window had gone";
  EXPECT_EQ(cleared.object, OBJID_CLIENT);
  EXPECT_EQ(cleared.child, CHILDID_SELF);
  EXPECT_TRUE(IsEqualGUID(cleared.property, PROPID_ACC_NAME));
}

TEST_F(HeldObjects, WhereAnnotationFailsTheWrapperNamesTheField) {
  recorded.annotation = E_NOTIMPL;  // as Wine answers
  IAccessible* object = Hold(form->Edit1->Handle());
  ASSERT_NE(object, nullptr);
  BSTR name = nullptr;
  ASSERT_EQ(object->get_accName(Self(), &name), S_OK);
  EXPECT_STREQ(name, L"Tvoje meno:");
  SysFreeString(name);
  recorded.calls.clear();
  form.reset();
  EXPECT_TRUE(recorded.Named("ClearHwndProps").empty()) << "nothing to clear";
}

// ---------------------------------------------------------------------------
// A radio button's object: the system's where it gives the radio button's
// role (Windows', from the button's style), else ours with that role and
// the checked state.

class ChoiceForm : public gui::TForm {
 public:
  ChoiceForm() {
    LoadLayoutText<ChoiceForm>(
        "object F: TChoiceForm\n  Width = 332\n  Height = 392\n"
        "  object RadioButton1: TRadioButton\n    Left = 237\n    Top = 235\n    Caption = 'mu\xC5\xBE'\n"
        "    TabOrder = 0\n  end\nend\n",
        "TChoiceForm", {});
    Bind(RadioButton1, "RadioButton1");
  }
  gui::TRadioButton* RadioButton1 = nullptr;
};

struct SystemRoleCase {
  const char* why;
  LONG systemRole;  // what the system's object says of itself
  bool oursAnswers;
};

void PrintTo(const SystemRoleCase& row, std::ostream* out) { *out << row.why; }

class RadioButtonObject : public ::testing::TestWithParam<SystemRoleCase> {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }
  void SetUp() override {
    recorded.standardRole = GetParam().systemRole;
    gui::SetAccessibilityCalls(&recorded);
    form = std::make_unique<ChoiceForm>();
  }
  void TearDown() override {
    form.reset();
    gui::SetAccessibilityCalls(nullptr);
  }
  // The role and state a client reads of the button.
  std::pair<LONG, LONG> RoleAndState() {
    IAccessible* object = nullptr;
    EXPECT_HRESULT_SUCCEEDED(AccessibleObjectFromWindow(form->RadioButton1->Handle(), OBJID_CLIENT, IID_IAccessible,
                                                        reinterpret_cast<void**>(&object)));
    if (!object) return {0, 0};
    VARIANT role{};
    VARIANT state{};
    object->get_accRole(Self(), &role);
    object->get_accState(Self(), &state);
    object->Release();
    return {role.vt == VT_I4 ? role.lVal : 0, state.vt == VT_I4 ? state.lVal : 0};
  }

  testing_support::RecordingCalls recorded{true};
  std::unique_ptr<ChoiceForm> form;
};

TEST_P(RadioButtonObject, OursOnlyWhereTheSystemsLacksTheRole) {
  const LRESULT answer = SendMessageW(form->RadioButton1->Handle(), WM_GETOBJECT, 0, OBJID_CLIENT);
  if (!GetParam().oursAnswers) {
    EXPECT_EQ(answer, 0) << "the system's object answers for itself";
    return;
  }
  ASSERT_GT(answer, 0) << "our object";
  // A client takes each object it is answered with.
  IAccessible* taken = nullptr;
  ASSERT_HRESULT_SUCCEEDED(ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&taken)));
  taken->Release();
  EXPECT_EQ(RoleAndState().first, ROLE_SYSTEM_RADIOBUTTON);
  EXPECT_EQ(RoleAndState().second & STATE_SYSTEM_CHECKED, 0) << "not chosen";
  form->RadioButton1->SetChecked(true);
  EXPECT_EQ(RoleAndState().second & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED) << "chosen";
  form->RadioButton1->SetChecked(false);
  EXPECT_EQ(RoleAndState().second & STATE_SYSTEM_CHECKED, 0) << "no longer chosen";
}

INSTANTIATE_TEST_SUITE_P(Systems, RadioButtonObject,
                         ::testing::Values(SystemRoleCase{"role_given", ROLE_SYSTEM_RADIOBUTTON, false},
                                           SystemRoleCase{"client_role", ROLE_SYSTEM_CLIENT, true}),
                         [](const ::testing::TestParamInfo<SystemRoleCase>& row) {
                           return std::string(row.param.why);
                         });

}  // namespace
