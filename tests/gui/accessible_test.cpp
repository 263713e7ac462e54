// What the layer tells screen readers, in the test process: the reading
// order of a form's controls, and the announcements of a drawing surface,
// seen through a stand-in for the system's calls (under Wine the UI
// Automation events do nothing, and Windows 7's answers leave out the live
// region; the end-to-end tests read the rest from another process).
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/accessible.h"
#include "gui/controls.h"
#include "gui/form.h"
#include "tests/support/placed.h"

namespace {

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

// Records every call the layer makes; says what the system it stands for has.
class RecordingCalls : public gui::AccessibilityCalls {
 public:
  RecordingCalls(bool liveRegions, bool notifications) : hasLiveRegions(liveRegions), hasNotifications(notifications) {}

  void WinEvent(DWORD event, HWND window, LONG object, LONG child) override {
    calls.push_back({"WinEvent", event, window, object, child, nullptr, 0, 0, L"", L""});
  }
  bool HasLiveRegions() override { return hasLiveRegions; }
  void UiaEvent(IRawElementProviderSimple* provider, int event) override {
    calls.push_back({"UiaEvent", static_cast<DWORD>(event), nullptr, 0, 0, provider, 0, 0, L"", L""});
  }
  bool HasNotifications() override { return hasNotifications; }
  void UiaNotification(IRawElementProviderSimple* provider, int kind, int processing, const std::wstring& text,
                       const std::wstring& activityId) override {
    calls.push_back({"UiaNotification", 0, nullptr, 0, 0, provider, kind, processing, text, activityId});
  }

  struct Call {
    std::string what;
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
    IRawElementProviderSimple* provider;
    int kind;
    int processing;
    std::wstring text;
    std::wstring activityId;
  };
  std::vector<Call> calls;

 private:
  bool hasLiveRegions;
  bool hasNotifications;
};

class SurfaceForm : public gui::TForm {
 public:
  SurfaceForm() {
    LoadLayoutText<SurfaceForm>(
        "object F: TSurfaceForm\n  Width = 332\n  Height = 392\n"
        "  object Image2: TImage\n    Left = 16\n    Top = 337\n    Width = 296\n    Height = 55\n  end\nend\n",
        "TSurfaceForm", {});
    Bind(Image2, "Image2");
  }
  gui::TImage* Image2 = nullptr;
};

struct SystemCase {
  const char* why;
  bool liveRegions;
  bool notifications;
};

void PrintTo(const SystemCase& row, std::ostream* out) { *out << row.why; }

class SurfaceAnnouncements : public ::testing::TestWithParam<SystemCase> {
 protected:
  static void SetUpTestSuite() { gui::InitializeWidgets(); }

  void SetUp() override {
    gui::SetAccessibilityCalls(&recorded);
    form = std::make_unique<SurfaceForm>();
    Canvas().FillRect({0, 0, 296, 55});
    Pump();
    recorded.calls.clear();
  }
  void TearDown() override {
    form.reset();
    gui::SetAccessibilityCalls(nullptr);
  }

  gui::TCanvas& Canvas() { return form->Image2->Canvas(); }
  HWND Surface() { return form->Image2->AccessibleWindow(); }

  // What a message loop would do before waiting again.
  static void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  // The calls one change must make, for the system of this row.
  void ExpectAnnounced(const std::wstring& text) {
    const SystemCase& system = GetParam();
    std::vector<std::string> expected = {"WinEvent"};
    if (system.liveRegions) expected.insert(expected.end(), {"WinEvent", "UiaEvent"});
    if (system.notifications) expected.push_back("UiaNotification");
    std::vector<std::string> made;
    for (const auto& call : recorded.calls) made.push_back(call.what);
    ASSERT_EQ(made, expected);

    const auto& nameChange = recorded.calls[0];
    EXPECT_EQ(nameChange.event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
    EXPECT_EQ(nameChange.window, Surface());
    EXPECT_EQ(nameChange.object, OBJID_CLIENT);
    EXPECT_EQ(nameChange.child, CHILDID_SELF);
    std::size_t next = 1;
    if (system.liveRegions) {
      const auto& liveRegion = recorded.calls[next++];
      EXPECT_EQ(liveRegion.event, 0x8019u) << "EVENT_OBJECT_LIVEREGIONCHANGED";
      EXPECT_EQ(liveRegion.window, Surface());
      EXPECT_EQ(liveRegion.object, OBJID_CLIENT);
      const auto& uiaLiveRegion = recorded.calls[next++];
      EXPECT_EQ(uiaLiveRegion.event, 20024u) << "UIA_LiveRegionChangedEventId";
      EXPECT_NE(uiaLiveRegion.provider, nullptr);
    }
    if (system.notifications) {
      const auto& notification = recorded.calls[next];
      EXPECT_EQ(notification.text, text);
      EXPECT_EQ(notification.kind, 2) << "NotificationKind_ActionCompleted";
      EXPECT_EQ(notification.processing, 3) << "NotificationProcessing_MostRecent";
      EXPECT_EQ(notification.activityId, L"Image2");
      EXPECT_NE(notification.provider, nullptr);
    }
  }

  RecordingCalls recorded{GetParam().liveRegions, GetParam().notifications};
  std::unique_ptr<SurfaceForm> form;
};

TEST_P(SurfaceAnnouncements, TheStepsOfOneDrawingAreAnnouncedOnceWhenTheLoopGetsThere) {
  Canvas().FillRect({0, 0, 296, 55});
  Canvas().TextOut(10, 5, "Tvoje BMI skóre je ");
  Canvas().TextOut(115, 5, "20,76");
  Canvas().TextOut(10, 25, "Máš normálnu váhu,Jana , drž sa...");
  EXPECT_TRUE(recorded.calls.empty()) << "nothing is told while the handler draws";
  Pump();
  ExpectAnnounced(L"Tvoje BMI skóre je 20,76\nMáš normálnu váhu,Jana , drž sa...");
}

TEST_P(SurfaceAnnouncements, TheSameTextDrawnAgainIsNoChange) {
  Canvas().TextOut(10, 5, "Musíš");
  Pump();
  recorded.calls.clear();
  Canvas().FillRect({0, 0, 296, 55});
  Canvas().TextOut(10, 5, "Musíš");
  Pump();
  EXPECT_TRUE(recorded.calls.empty());
}

TEST_P(SurfaceAnnouncements, AClearIsAnnouncedAsEmpty) {
  Canvas().TextOut(10, 5, "Musíš");
  Pump();
  recorded.calls.clear();
  Canvas().FillRect({0, 0, 296, 55});
  Pump();
  ExpectAnnounced(L"");
}

TEST_P(SurfaceAnnouncements, TheSurfaceObjectReadsTheTextShown) {
  Canvas().TextOut(10, 5, "Musíš");
  Canvas().TextOut(10, 25, "a vyplniť");
  IAccessible* object = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      AccessibleObjectFromWindow(Surface(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object)));
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  ASSERT_HRESULT_SUCCEEDED(object->get_accName(self, &name));
  EXPECT_EQ(std::wstring(name, SysStringLen(name)), L"Musíš\na vyplniť");
  SysFreeString(name);
  object->Release();
}

INSTANTIATE_TEST_SUITE_P(Systems, SurfaceAnnouncements,
                         ::testing::Values(SystemCase{"windows_7", false, false}, SystemCase{"windows_8", true, false},
                                           SystemCase{"windows_10_1709", true, true}),
                         [](const ::testing::TestParamInfo<SystemCase>& row) { return std::string(row.param.why); });

}  // namespace
