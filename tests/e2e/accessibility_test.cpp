// The program as a screen reader meets it, from another process: the
// window's accessible tree, the fields named by their labels, the result
// panel's text as it is drawn, and the events that announce a new result.
// Active Accessibility throughout; UI Automation for the panel's properties
// (Wine has no UI Automation events: those are checked in the GUI layer's
// own tests).
//
// Run once per locale: BMI_E2E_DECIMAL names the decimal separator the
// spoken score must carry.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "panels.h"
#include "tests/outside/found_windows.h"
#include "tests/outside/screen_reader.h"

namespace e2e {
namespace {

using outside::AccessibleElement;
using outside::HresultText;
using outside::kLiveSettingPolite;
using outside::kUiaControlTypePropertyId;
using outside::kUiaLiveSettingPropertyId;
using outside::kUiaNamePropertyId;
using outside::kUiaTextControlTypeId;
using outside::ObjectAtPoint;

// The value the system's interface fixes; the headers here lack it.
constexpr DWORD kEventObjectLiveRegionChanged = 0x8019;

// The window's client object; a failure fails the test.
AccessibleElement ClientObject(HWND window) {
  HRESULT result = S_OK;
  AccessibleElement object = outside::ClientObject(window, &result);
  if (!object) ADD_FAILURE() << "AccessibleObjectFromWindow: " << HresultText(result);
  return object;
}

// The element's children; a failure fails the test.
std::vector<AccessibleElement> ChildrenOf(const AccessibleElement& parent) {
  HRESULT result = S_OK;
  std::vector<AccessibleElement> children = outside::Children(parent, &result);
  if (FAILED(result)) ADD_FAILURE() << "the children: " << HresultText(result);
  return children;
}

// A UI Automation property of the window's element; a failure fails the test.
outside::Variant UiaProperty(HWND window, int property) {
  std::string failure;
  outside::Variant value = outside::UiaProperty(window, property, &failure);
  if (!failure.empty()) ADD_FAILURE() << failure;
  return value;
}

// The score as the locale of this run writes it.
std::string Score(const std::string& whole, const std::string& hundredths) {
  const char* decimal = std::getenv("BMI_E2E_DECIMAL");
  if (!decimal) {
    ADD_FAILURE() << "BMI_E2E_DECIMAL must name the decimal separator of this run's locale";
    return whole + "?" + hundredths;
  }
  return whole + decimal + hundredths;
}

class ScreenReader : public ProgramTest {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

  HWND Control(const char* name) { return App().Control(name); }

  void Fill(const char* edit, const std::string& text) {
    if (text.empty()) return;
    App().Click(Control(edit));
    App().Type(text);
  }

  POINT PanelPoint(int x, int y) {
    const RECT client = App().ClientOnScreen();
    return {client.left + kPanelLeft + x, client.top + kPanelTop + y};
  }

  // The panel's object, found by pointing at it.
  AccessibleElement Panel(int x = kPanelWidth / 2, int y = kPanelHeight / 2) {
    std::optional<AccessibleElement> found = ObjectAtPoint(PanelPoint(x, y));
    if (!found) {
      ADD_FAILURE() << "AccessibleObjectFromPoint found nothing at the panel's (" << x << ", " << y << ")";
      return ClientObject(App().MainWindow());
    }
    return *found;
  }

  // The panel's window, as a screen reader finds it: the window of the
  // object at its place.
  HWND PanelWindow() {
    const HWND window = Panel().Window();
    if (!window) ADD_FAILURE() << "the panel has no window";
    return window;
  }
};

// ---------------------------------------------------------------------------
// The window's tree

struct TreeEntry {
  LONG role;  // -1: not asserted (Wine gives buttons the client role)
  const char* name;
  const char* control;  // its window, for the place; null for a painted text
  RECT laidOut;         // the place of a painted control in the client area
};

TEST_F(ScreenReader, WindowListsEverythingTopToBottom) {
  // The photograph is decoration, left out of what a reader goes through.
  const TreeEntry expected[] = {
      {ROLE_SYSTEM_STATICTEXT, "BMI kalkulačka", nullptr, {80, 0, 0, 0}},
      {ROLE_SYSTEM_STATICTEXT, "Tvoje meno:", nullptr, {15, 194, 0, 0}},
      {ROLE_SYSTEM_TEXT, "Tvoje meno:", "Edit1", {}},
      {ROLE_SYSTEM_STATICTEXT, "Váha v kg", nullptr, {15, 235, 0, 0}},
      {ROLE_SYSTEM_TEXT, "Váha v kg", "Edit2", {}},
      {-1, "muž", "RadioButton1", {}},
      {ROLE_SYSTEM_STATICTEXT, "Výška v cm", nullptr, {15, 264, 0, 0}},
      {ROLE_SYSTEM_TEXT, "Výška v cm", "Edit3", {}},
      {-1, "žena", "RadioButton2", {}},
      {-1, "vypočítaj", "Button1", {}},
      {-1, "nové", "Button3", {}},
      {-1, "koniec", "Button2", {}},
      {ROLE_SYSTEM_STATICTEXT, "", "panel", {}},
  };
  const std::vector<AccessibleElement> children = ChildrenOf(ClientObject(App().MainWindow()));
  ASSERT_EQ(children.size(), std::size(expected));
  const RECT client = App().ClientOnScreen();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const TreeEntry& entry = expected[i];
    SCOPED_TRACE(std::string("child ") + std::to_string(i + 1) + ", expected \"" + entry.name + "\"");
    EXPECT_EQ(children[i].Name(), entry.name);
    if (entry.role != -1) {
      EXPECT_EQ(children[i].Role(), entry.role);
    }
    const RECT place = children[i].Location();
    if (entry.control) {
      // A window's client object stands for its client area.
      RECT area{};
      const HWND control = std::string(entry.control) == "panel" ? PanelWindow() : Control(entry.control);
      GetClientRect(control, &area);
      MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&area), 2);
      EXPECT_TRUE(EqualRect(&place, &area))
          << "at " << place.left << "," << place.top << " to " << place.right << "," << place.bottom;
    } else {
      EXPECT_EQ(place.left, client.left + entry.laidOut.left);
      EXPECT_EQ(place.top, client.top + entry.laidOut.top);
      if (entry.laidOut.right) {
        EXPECT_EQ(place.right, client.left + entry.laidOut.right);
      }
      if (entry.laidOut.bottom) {
        EXPECT_EQ(place.bottom, client.top + entry.laidOut.bottom);
      }
      EXPECT_GT(place.right, place.left);
      EXPECT_GT(place.bottom, place.top);
    }
  }
}

TEST_F(ScreenReader, PointingFindsThePaintedTexts) {
  const RECT client = App().ClientOnScreen();
  // Inside "Tvoje meno:" and inside the heading, which lies over the photograph.
  const std::optional<AccessibleElement> label = ObjectAtPoint({client.left + 20, client.top + 200});
  ASSERT_TRUE(label);
  EXPECT_EQ(label->Name(), "Tvoje meno:");
  EXPECT_EQ(label->Role(), ROLE_SYSTEM_STATICTEXT);
  const std::optional<AccessibleElement> heading = ObjectAtPoint({client.left + 90, client.top + 8});
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->Name(), "BMI kalkulačka");
  // The photograph is decoration: pointing at it finds the window itself.
  const std::optional<AccessibleElement> photo = ObjectAtPoint({client.left + 150, client.top + 150});
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->Id(), CHILDID_SELF);
  EXPECT_EQ(photo->Role(), ROLE_SYSTEM_CLIENT);
}

// ---------------------------------------------------------------------------
// Fields and choices

TEST_F(ScreenReader, FieldsAreNamedByTheirLabelsAndReadTheirText) {
  const struct {
    const char* edit;
    const char* label;
    const char* typed;
  } fields[] = {{"Edit1", "Tvoje meno:", "Ľubica"}, {"Edit2", "Váha v kg", "60"}, {"Edit3", "Výška v cm", "170"}};
  for (const auto& field : fields) {
    SCOPED_TRACE(field.edit);
    Fill(field.edit, field.typed);
    const AccessibleElement object = ClientObject(Control(field.edit));
    EXPECT_EQ(object.Name(), field.label);
    EXPECT_EQ(object.Role(), ROLE_SYSTEM_TEXT);
    EXPECT_EQ(object.Value(), field.typed);
  }
}

TEST_F(ScreenReader, ChoicesAndButtonsAreNamedByTheirCaptionsAndTellTheChoice) {
  for (const auto& [button, caption] :
       {std::pair{"Button1", "vypočítaj"}, std::pair{"Button2", "koniec"}, std::pair{"Button3", "nové"}}) {
    EXPECT_EQ(ClientObject(Control(button)).Name(), caption);
  }
  const AccessibleElement male = ClientObject(Control("RadioButton1"));
  const AccessibleElement female = ClientObject(Control("RadioButton2"));
  EXPECT_EQ(male.Name(), "muž");
  EXPECT_EQ(female.Name(), "žena");
  EXPECT_FALSE(male.State() & STATE_SYSTEM_CHECKED);
  EXPECT_FALSE(female.State() & STATE_SYSTEM_CHECKED);
  App().Click(Control("RadioButton2"));
  App().Settle();
  EXPECT_FALSE(male.State() & STATE_SYSTEM_CHECKED);
  EXPECT_TRUE(female.State() & STATE_SYSTEM_CHECKED);
}

// ---------------------------------------------------------------------------
// The result panel

struct PanelCase {
  const char* why;
  const char* name;
  const char* weight;
  const char* height;
  const char* choice;  // the radio button clicked, or null
  bool reports;        // the computation fails and its report opens
  // The panel's text, the score with this run's decimal separator.
  std::string (*text)();
};

void PrintTo(const PanelCase& row, std::ostream* out) { *out << row.why; }

class PanelSpeaks : public ScreenReader, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelSpeaks, ItsNameIsTheTextDrawn) {
  const PanelCase& row = GetParam();
  Fill("Edit1", row.name);
  Fill("Edit2", row.weight);
  Fill("Edit3", row.height);
  if (row.choice) App().Click(Control(row.choice));
  App().Click(Control("Button1"));
  if (row.reports) {
    // The report opens in the middle of the desktop, which on one as tall as
    // the display lies over the panel's lower corner: it is moved to the
    // desktop's top-left corner, away from the panel that is pointed at.
    const HWND report = App().WaitForReport();
    SetWindowPos(report, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  App().Settle();
  const std::string expected = row.text();
  // Anywhere on the panel, corners included.
  for (const POINT at :
       {POINT{kPanelWidth / 2, kPanelHeight / 2}, POINT{0, 0}, POINT{kPanelWidth - 1, kPanelHeight - 1}}) {
    SCOPED_TRACE("pointing at the panel's " + std::to_string(at.x) + ", " + std::to_string(at.y));
    const AccessibleElement panel = Panel(at.x, at.y);
    EXPECT_EQ(panel.Name(), expected);
    EXPECT_EQ(panel.Role(), ROLE_SYSTEM_STATICTEXT);
  }
  const outside::Variant name = UiaProperty(PanelWindow(), kUiaNamePropertyId);
  EXPECT_EQ(name.Get().vt, VT_BSTR);
  if (const auto text = name.Text()) {
    EXPECT_EQ(*text, expected);
  }
  const outside::Variant type = UiaProperty(PanelWindow(), kUiaControlTypePropertyId);
  EXPECT_EQ(type.Integer(), std::optional<LONG>(kUiaTextControlTypeId)) << "control type";
  const outside::Variant live = UiaProperty(PanelWindow(), kUiaLiveSettingPropertyId);
  EXPECT_EQ(live.Integer(), std::optional<LONG>(kLiveSettingPolite)) << "live setting";
}

std::string Line(const std::string& score, const std::string& advice) {
  return std::string(kHeading) + score + "\n" + advice;
}

// One row per band, with the gendered wording where a band has it, then the
// request lines and a failure after the heading. Scores worked out by hand:
// 130 / 1.7² = 44.98…, and the general text drops a last zero (17.30 → 17.3).
const PanelCase kPanelCases[] = {
    {"clinical_obesity", "Ján", "130", "170", "RadioButton1", false,
     [] { return Line(Score("44", "98"), "Máš klinickú obezitu ,Ján , je načase ísť k lekárovi."); }},
    {"severe_obesity", "Ján", "110", "170", "RadioButton1", false,
     [] { return Line(Score("38", "06"), "Máš veľkú obezitu ,Ján , musíš schudnúť."); }},
    {"obesity", "Ján", "95", "170", "RadioButton1", false,
     [] { return Line(Score("32", "87"), "Máš obezitu ,Ján , je načase schudnúť."); }},
    {"overweight_woman", "Eva", "80", "170", "RadioButton2", false,
     [] { return Line(Score("27", "68"), "Máš nadváhu ,Eva , mala by si chudnúť."); }},
    {"normal_weight", "Jana", "60", "170", "RadioButton2", false,
     [] { return Line(Score("20", "76"), "Máš normálnu váhu,Jana , drž sa..."); }},
    {"underweight_man", "Peter", "50", "170", "RadioButton1", false,
     [] { return Line(Score("17", "3"), "Máš podváhu ,Peter , mal by si pribrať."); }},
    {"request_lines", "Peter", "70", "175", nullptr, false,
     [] { return std::string(kRequestFirst) + "\n" + kRequestSecond; }},
    {"failure_leaves_the_heading", "Peter", "70", "abc", "RadioButton1", true, [] { return std::string(kHeading); }},
};

INSTANTIATE_TEST_SUITE_P(Bands, PanelSpeaks, ::testing::ValuesIn(kPanelCases),
                         [](const ::testing::TestParamInfo<PanelCase>& row) { return std::string(row.param.why); });

// ---------------------------------------------------------------------------
// The failure report

// The report's texts are windows of their own (the task dialog's or the plain
// dialog's), so the system's objects read them as they are shown.
struct ReportCase {
  const char* why;
  std::filesystem::path (*program)();
};

void PrintTo(const ReportCase& row, std::ostream* out) { *out << row.why; }

class ReportReads : public ScreenReader, public ::testing::WithParamInterface<ReportCase> {
 protected:
  LaunchOptions Options() const override {
    LaunchOptions options;
    options.program = GetParam().program();
    return options;
  }
};

TEST_P(ReportReads, ItsMessageIsItsAccessibleText) {
  Fill("Edit1", "Peter");
  Fill("Edit2", "70");
  Fill("Edit3", "abc");
  App().Click(Control("RadioButton1"));
  App().Click(Control("Button1"));
  const HWND report = App().WaitForReport();
  const std::string shown = App().ReportedText(report);
  ASSERT_NE(shown.find("Press OK to ignore and risk data corruption."), std::string::npos) << shown;
  // The child that shows the message, as a screen reader reaches it.
  HWND message = nullptr;
  for (HWND child : outside::ChildWindows(report)) {
    if (!message && App().Text(child) == shown) message = child;
  }
  ASSERT_NE(message, nullptr) << App().Seen();
  const AccessibleElement object = ClientObject(message);
  EXPECT_EQ(object.Name(), shown);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ReportReads,
                         ::testing::Values(ReportCase{"task_dialog", ProgramPath},
                                           ReportCase{"plain_dialog", ProgramWithClassicLookPath}),
                         [](const ::testing::TestParamInfo<ReportCase>& row) { return std::string(row.param.why); });

// ---------------------------------------------------------------------------
// Announcements

// Every name change and live-region change the program raises, with the
// name its object has when the event arrives.
class EventRecorder {
 public:
  explicit EventRecorder(DWORD processId) {
    current = this;
    hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, kEventObjectLiveRegionChanged, nullptr, Record, processId, 0,
                           WINEVENT_OUTOFCONTEXT);
    if (!hook) ADD_FAILURE() << "SetWinEventHook failed";
  }
  ~EventRecorder() {
    if (hook) UnhookWinEvent(hook);
    current = nullptr;
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  struct Event {
    DWORD event;
    std::string name;
  };
  friend void PrintTo(const Event& event, std::ostream* out) {
    *out << "{0x" << std::hex << event.event << std::dec << ", \"" << event.name << "\"}";
  }

  // The events of `window`'s client object, by event id (out-of-context
  // events of one change may arrive in any order): those seen once `expected`
  // of them have arrived, or at the deadline, and then in a quiet period in
  // which more would show.
  std::vector<Event> Of(HWND window, std::size_t expected) {
    const ULONGLONG deadline = GetTickCount64() + Deadline(5000);
    while (Count(window) < expected && GetTickCount64() < deadline) Handle(20);
    Handle(Deadline(300));
    std::vector<Event> of;
    for (const auto& [hwnd, event] : seen) {
      if (hwnd == window) of.push_back(event);
    }
    std::stable_sort(of.begin(), of.end(), [](const Event& a, const Event& b) { return a.event < b.event; });
    return of;
  }
  // Forgets what was seen, after a quiet period for what is still coming.
  void Forget() {
    Handle(Deadline(300));
    seen.clear();
  }

 private:
  std::size_t Count(HWND window) const {
    return static_cast<std::size_t>(
        std::count_if(seen.begin(), seen.end(), [window](const auto& entry) { return entry.first == window; }));
  }
  // Hands the hook the events that arrive within `ms`.
  static void Handle(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    MSG message;
    do {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(10);
    } while (GetTickCount64() < until);
  }

  static void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (!current || object != OBJID_CLIENT ||
        (event != EVENT_OBJECT_NAMECHANGE && event != kEventObjectLiveRegionChanged)) {
      return;
    }
    IAccessible* accessible = nullptr;
    VARIANT id;
    VariantInit(&id);
    std::string name = "(no object)";
    if (SUCCEEDED(AccessibleObjectFromEvent(window, object, child, &accessible, &id)) && accessible) {
      BSTR text = nullptr;
      name = SUCCEEDED(accessible->get_accName(id, &text)) ? outside::TakeText(text) : "(no name)";
      accessible->Release();
    }
    current->seen.push_back({window, {event, name}});
  }

  static inline EventRecorder* current = nullptr;
  HWINEVENTHOOK hook = nullptr;
  std::vector<std::pair<HWND, Event>> seen;
};

// The system the program believes it runs on decides whether it has live
// regions (Windows 8 and later). Wine reports the version its registry names
// for the program's file, so each row runs a copy of the program under a
// file name of its own with that version set.
struct SystemCase {
  const char* why;
  const wchar_t* version;  // Wine's name of the Windows version
  bool liveRegions;
};

void PrintTo(const SystemCase& row, std::ostream* out) { *out << row.why; }

class Announcements : public ScreenReader, public ::testing::WithParamInterface<SystemCase> {
 protected:
  static std::wstring File() { return std::wstring(L"bmi-as-") + GetParam().version + L".exe"; }
  static std::wstring Key() { return L"Software\\Wine\\AppDefaults\\" + File(); }

  LaunchOptions Options() const override {
    const std::wstring version = GetParam().version;
    const LSTATUS set = RegSetKeyValueW(HKEY_CURRENT_USER, Key().c_str(), L"Version", REG_SZ, version.c_str(),
                                        static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS) ADD_FAILURE() << "could not set the version for " << Narrow(File());
    LaunchOptions options;
    options.fileName = File();
    return options;
  }
  // The version stands for this test's copy of the program only, and goes
  // with it.
  void TearDown() override {
    ScreenReader::TearDown();
    const LSTATUS removed = RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
    if (removed != ERROR_SUCCESS) ADD_FAILURE() << "could not remove " << Narrow(Key()) << " (error " << removed << ")";
  }
};

TEST_P(Announcements, EachCommandsResultIsAnnouncedOnceWithItsText) {
  EventRecorder events(App().ProcessId());
  const HWND panel = PanelWindow();
  Fill("Edit1", "Jana");
  Fill("Edit2", "60");
  Fill("Edit3", "170");
  App().Click(Control("RadioButton2"));
  App().Settle();
  events.Forget();

  App().Click(Control("Button1"));
  App().Settle();
  const std::string result = Line(Score("20", "76"), "Máš normálnu váhu,Jana , drž sa...");
  const std::size_t expected = GetParam().liveRegions ? 2 : 1;
  std::vector<EventRecorder::Event> seen = events.Of(panel, expected);
  // The steps of one drawing (clear, heading, score, advice) are one change.
  ASSERT_EQ(seen.size(), expected) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
  EXPECT_EQ(seen[0].name, result);
  if (GetParam().liveRegions) {
    EXPECT_EQ(seen[1].event, kEventObjectLiveRegionChanged);
    EXPECT_EQ(seen[1].name, result);
  }

  // The same command again is heard again: the user hears it carried out.
  events.Forget();
  App().Click(Control("Button1"));
  App().Settle();
  seen = events.Of(panel, expected);
  ASSERT_EQ(seen.size(), expected) << "the same result again: " << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
  EXPECT_EQ(seen[0].name, result);

  events.Forget();
  App().Click(Control("Button3"));
  App().Settle();
  seen = events.Of(panel, expected);
  ASSERT_EQ(seen.size(), expected) << "\"nové\" empties the panel: " << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
  EXPECT_EQ(seen[0].name, "");
}

INSTANTIATE_TEST_SUITE_P(Systems, Announcements,
                         ::testing::Values(SystemCase{"windows_7", L"win7", false},
                                           SystemCase{"windows_10", L"win10", true}),
                         [](const ::testing::TestParamInfo<SystemCase>& row) { return std::string(row.param.why); });

TEST_F(ScreenReader, AnnouncingLeavesTheFocusWhereItWas) {
  Fill("Edit1", "Jana");
  App().Click(Control("Button1"));  // the request lines
  App().Settle();
  EXPECT_EQ(App().Focus(), Control("Button1"));
}

// A screen reader may hold an object after the program has ended: its
// calls then fail with an error, and neither side crashes.
TEST_F(ScreenReader, AnObjectHeldAcrossTheProgramsEndAnswersWithAnError) {
  const AccessibleElement panel = Panel();
  const AccessibleElement field = ClientObject(Control("Edit1"));
  ASSERT_EQ(panel.Role(), ROLE_SYSTEM_STATICTEXT);
  App().Click(Control("Button2"));  // "koniec"
  ASSERT_EQ(App().WaitForExit(), std::optional<DWORD>(0));
  for (const AccessibleElement* held : {&panel, &field}) {
    ASSERT_TRUE(*held) << "no object was held";
    BSTR name = nullptr;
    const HRESULT result = held->Object()->get_accName(outside::ChildId(held->Id()), &name);
    EXPECT_TRUE(FAILED(result)) << "answered 0x" << std::hex << result;
    EXPECT_EQ(name, nullptr);
  }
}

}  // namespace
}  // namespace e2e
