// The window at the resolutions the system may report to the program: the
// layout's 96-DPI pixels scaled to the resolution (each place and each edge
// by the system's MulDiv), the fonts at it, and at 96 every pixel as laid
// out. Each test sets Wine's resolution for the program it starts
// (ResolutionSetting) and puts it back after; the program of a run alone
// (RUN_SERIAL), as every program started meanwhile would get it too. The
// plain failure report is laid out at the resolution as well.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/report_dialog.h"
#include "harness.h"
#include "panels.h"

namespace e2e {
namespace {

// A control's rectangle as laid out, in 96-DPI pixels.
struct Laid {
  const char* name;
  int left;
  int top;
  int width;
  int height;
};

class AtResolution : public ProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    setting = std::make_unique<ResolutionSetting>(Dpi());
    ProgramTest::SetUp();
  }
  void TearDown() override {
    ProgramTest::TearDown();
    setting.reset();
  }
  // Fills the fields for `name`, 70 kg and 175 cm, chooses "muž" and
  // computes, as a user does.
  void ComputeFor(const std::string& name) {
    App().Click(App().Control("Edit1"));
    App().Type(name);
    App().Click(App().Control("Edit2"));
    App().Type("70");
    App().Click(App().Control("Edit3"));
    App().Type("175");
    App().Click(App().Control("RadioButton1"));
    App().Click(App().Control("Button1"));
  }
  LaunchOptions Options() const override {
    LaunchOptions options;
    options.dpi = Dpi();
    return options;
  }

  int Dpi() const { return GetParam(); }
  int At(int pixels) const { return AtDpi(pixels, Dpi()); }
  // The rectangle laid out at `laid`, scaled by its edges, in the client area.
  RECT Scaled(const Laid& laid) const {
    return {At(laid.left), At(laid.top), At(laid.left + laid.width), At(laid.top + laid.height)};
  }

  // Width and height of `text` on one line in the message font at this
  // resolution.
  SIZE Extent(const std::string& text) const {
    const LOGFONTW description = MessageFontAt(Dpi());
    const HFONT font = CreateFontIndirectW(&description);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    const std::wstring wide = Widen(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    return extent;
  }

  // What the screen shows in the client area.
  Picture Client() {
    App().Settle();
    return CaptureScreen(App().ClientOnScreen());
  }

 private:
  std::unique_ptr<ResolutionSetting> setting;
};

std::string Describe(const RECT& rect) {
  return std::to_string(rect.left) + ", " + std::to_string(rect.top) + " - " + std::to_string(rect.right) + ", " +
         std::to_string(rect.bottom);
}

// The client area lies at the layout's screen place, 193, 119, scaled, and is
// 332 x 392 scaled.
TEST_P(AtResolution, ClientAreaAtItsScaledPlaceAndSize) {
  const RECT client = App().ClientOnScreen();
  EXPECT_EQ(Describe(client), Describe({At(193), At(119), At(193) + At(332), At(119) + At(392)}));
}

// The buttons keep their laid-out size, the fields their width, scaled; the
// fields' and choices' heights follow the font; every windowed control
// starts at its scaled place.
TEST_P(AtResolution, WindowedControlsAtTheirScaledPlaces) {
  const Laid fixed[] = {
      {"Button1", 16, 304, 80, 25},
      {"Button2", 237, 304, 75, 25},
      {"Button3", 159, 304, 75, 25},
  };
  for (const Laid& laid : fixed) {
    SCOPED_TRACE(laid.name);
    EXPECT_EQ(Describe(App().RectInClient(App().Control(laid.name))), Describe(Scaled(laid)));
  }
  const Laid fields[] = {
      {"Edit1", 104, 194, 209, 23},
      {"Edit2", 104, 235, 80, 23},
      {"Edit3", 104, 264, 80, 23},
  };
  const int cell = static_cast<int>(Extent("Ág").cy);
  for (const Laid& laid : fields) {
    SCOPED_TRACE(laid.name);
    const RECT rect = App().RectInClient(App().Control(laid.name));
    const RECT scaled = Scaled(laid);
    EXPECT_EQ(rect.left, scaled.left);
    EXPECT_EQ(rect.top, scaled.top);
    EXPECT_EQ(rect.right, scaled.right);
    // The text's cell and the field's two edges fit; the field is no more
    // than a few pixels taller than that.
    EXPECT_GE(rect.bottom - rect.top, cell + 2 * GetSystemMetrics(SM_CYEDGE)) << "font cell " << cell;
    EXPECT_LE(rect.bottom - rect.top, cell + 2 * GetSystemMetrics(SM_CYEDGE) + At(8)) << "font cell " << cell;
  }
  for (const Laid& laid : {Laid{"RadioButton1", 237, 235, 0, 0}, Laid{"RadioButton2", 237, 261, 0, 0}}) {
    SCOPED_TRACE(laid.name);
    const RECT rect = App().RectInClient(App().Control(laid.name));
    EXPECT_EQ(rect.left, At(laid.left));
    EXPECT_EQ(rect.top, At(laid.top));
  }
}

// Every caption fits inside its control: the buttons' with room for their
// frames, the choices' beside a check mark at least as wide as the text is
// high.
TEST_P(AtResolution, NoCaptionIsWiderThanItsControl) {
  for (const char* name : {"Button1", "Button2", "Button3", "RadioButton1", "RadioButton2"}) {
    SCOPED_TRACE(name);
    const HWND control = App().Control(name);
    const std::string caption = App().Text(control);
    const SIZE text = Extent(caption);
    const RECT rect = App().RectInClient(control);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (std::string(name).starts_with("Radio")) {
      EXPECT_GE(width, text.cx + text.cy) << caption << ": " << text.cx << " wide, " << text.cy << " high";
      EXPECT_GE(height, text.cy) << caption;
    } else {
      EXPECT_LE(text.cx + 2 * At(4), width) << caption << ": " << text.cx << " wide";
      EXPECT_LE(text.cy + 2 * At(2), height) << caption << ": " << text.cy << " high";
    }
  }
}

// The labels are painted by the window: their letters (anything darker than
// the background) lie on their row between their scaled left edge and the
// field they name, which they do not reach.
TEST_P(AtResolution, LabelsEndBeforeTheirFields) {
  const Picture client = Client();
  const std::uint32_t background = client.At(client.width - 1, client.height - 1);
  const struct {
    const char* label;
    int left;
    int top;
    const char* field;
  } labels[] = {{"Tvoje meno:", 15, 194, "Edit1"}, {"Váha v kg", 15, 235, "Edit2"}, {"Výška v cm", 15, 264, "Edit3"}};
  for (const auto& row : labels) {
    SCOPED_TRACE(row.label);
    const RECT field = App().RectInClient(App().Control(row.field));
    const int rowHeight = static_cast<int>(Extent(row.label).cy);
    int leftmost = client.width;
    int rightmost = -1;
    for (int y = At(row.top); y < At(row.top) + rowHeight; ++y) {
      for (int x = 0; x < field.left; ++x) {
        if (client.At(x, y) != background) {
          leftmost = std::min(leftmost, x);
          rightmost = std::max(rightmost, x);
        }
      }
    }
    ASSERT_GE(rightmost, 0) << "no letter of the label shows on its row";
    EXPECT_GE(leftmost, At(row.left));
    EXPECT_LT(rightmost, field.left - 1) << "the label runs into its field at " << field.left;
    // The letters' ink is narrower than their advance by the side bearings
    // of the first and the last, less than half a cell together.
    const SIZE extent = Extent(row.label);
    EXPECT_GE(rightmost - leftmost + 1, extent.cx - extent.cy / 2) << "the label is cut";
  }
}

// The photograph is scaled with its control: the control (32, 0, 255 x 186
// laid out) cuts the scaled picture (276 x 183 scaled) as at 96 DPI, its
// last column showing the picture and the rows under the picture the
// window's background.
TEST_P(AtResolution, PhotographScaledAndCutByItsControl) {
  const Picture client = Client();
  const std::uint32_t background = client.At(client.width - 1, client.height - 1);
  const RECT control = Scaled({"Image1", 32, 0, 255, 186});
  const int pictureBottom = control.top + At(183);
  int pictureColumn = 0;
  for (int y = At(40); y < pictureBottom; ++y) {
    if (client.At(control.right - 1, y) != background) ++pictureColumn;
  }
  EXPECT_GT(pictureColumn, (pictureBottom - At(40)) / 2) << "the control's last column shows no picture";
  for (int y = pictureBottom; y < control.bottom; ++y) {
    for (int x = control.left + At(20); x < control.right - At(20); ++x) {
      ASSERT_EQ(client.At(x, y), background) << "row " << y << " under the picture, column " << x;
    }
  }
  int pictureRow = 0;
  for (int x = control.left; x < control.right; ++x) {
    if (client.At(x, pictureBottom - 1) != background) ++pictureRow;
  }
  EXPECT_GT(pictureRow, (control.right - control.left) / 2) << "the picture's last row does not show";
}

// The panel fills its scaled place to the client area's bottom edge, white,
// and a computation draws its texts at their scaled places in the message
// font at the resolution.
TEST_P(AtResolution, PanelScaledAndResultDrawnAtScaledPlaces) {
  const RECT client = App().ClientOnScreen();
  EXPECT_EQ(client.bottom - client.top, At(392)) << "the panel ends on the client area's bottom edge";
  EXPECT_TRUE(App().PanelShows(RenderPanelAt({}, Dpi()), "white panel"));
  ComputeFor("Peter");
  EXPECT_TRUE(App().PanelShows(
      RenderPanelAt({{10, 5, kHeading}, {115, 5, Score("22.85")}, {10, 25, "Máš normálnu váhu,Peter , drž sa..."}},
                    Dpi()),
      "panel"));
}

// The plain failure report (the program whose controls have the classic
// look) at the resolution: its buttons at their laid-out 80 x 26 scaled,
// side by side under the text; the text's control tall enough for its lines
// in the dialog's 8-point font at the resolution; everything inside the
// dialog's client area.
class PlainReportAtResolution : public AtResolution {
 protected:
  LaunchOptions Options() const override {
    LaunchOptions options = AtResolution::Options();
    options.program = ProgramWithClassicLookPath();
    return options;
  }
};

TEST_P(PlainReportAtResolution, LaidOutAtTheResolution) {
  const HWND report = OpenReport(App());
  ASSERT_NE(report, nullptr) << "no report opened";
  const HWND text = GetDlgItem(report, app::kPlainReportTextId);
  const HWND ok = GetDlgItem(report, IDOK);
  const HWND cancel = GetDlgItem(report, IDCANCEL);
  ASSERT_TRUE(text && ok && cancel) << "the plain dialog's text and its two buttons";
  const auto inReport = [&](HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, report, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  RECT client{};
  GetClientRect(report, &client);
  const RECT okRect = inReport(ok);
  const RECT cancelRect = inReport(cancel);
  const RECT textRect = inReport(text);
  for (const RECT& button : {okRect, cancelRect}) {
    EXPECT_EQ(button.right - button.left, At(80)) << Describe(button);
    EXPECT_EQ(button.bottom - button.top, At(26)) << Describe(button);
    EXPECT_GE(button.top, textRect.bottom) << "a button over the text: " << Describe(button);
    EXPECT_LE(button.right, client.right) << Describe(button);
    EXPECT_LE(button.bottom, client.bottom) << Describe(button);
  }
  EXPECT_LE(okRect.right, cancelRect.left) << "OK left of Cancel";
  // The message, an empty line and the two instruction lines, each at least
  // the 8-point font's em high at the resolution.
  const std::string message = App().Text(text);
  int lines = 1;
  for (std::size_t at = 0; at < message.size(); ++at) {
    // A line ends at a carriage return, a line feed, or both together.
    if (message[at] == '\r' || (message[at] == '\n' && (at == 0 || message[at - 1] != '\r'))) ++lines;
  }
  EXPECT_GE(lines, 4) << message;
  EXPECT_GE(textRect.bottom - textRect.top, lines * MulDiv(8, Dpi(), 72)) << message;
  EXPECT_GE(textRect.left, At(12));
  EXPECT_GE(textRect.top, At(12));
  EXPECT_LE(textRect.right, client.right);
  App().Click(ok);
  EXPECT_TRUE(App().ReportCloses(report));
}

// Not a test: the README's picture of the window at a resolution
// (resources/make-screenshot.sh takes it at 144 DPI), filled in and computed
// as the first one.
TEST_P(AtResolution, DISABLED_Screenshot) {
  ComputeFor("Ľubomír");
  ASSERT_TRUE(App().PanelShows(
      RenderPanelAt({{10, 5, kHeading}, {115, 5, Score("22.85")}, {10, 25, "Máš normálnu váhu,Ľubomír , drž sa..."}},
                    Dpi()),
      "panel"));
  App().Click(App().Control("Edit1"));
  RECT frame{};
  ASSERT_TRUE(GetWindowRect(App().MainWindow(), &frame));
  const auto path = OutputDirectory() / ("screenshot-" + std::to_string(Dpi()) + "dpi.png");
  SavePng(CaptureScreen(frame), path);
  std::cout << "screenshot: " << path.string() << "\n";
}

// 96: the layout's own pixels (the tests of every other group hold them too);
// 120: "XP style" scaling, the default at that setting on Windows Vista and
// 7; 144 and 192: larger settings where a compatibility override turns
// Windows' own scaling off.
std::string DpiName(const ::testing::TestParamInfo<int>& row) { return "dpi" + std::to_string(row.param); }
INSTANTIATE_TEST_SUITE_P(Resolutions, AtResolution, ::testing::Values(96, 120, 144, 192), DpiName);
// The report at the layout's own pixels and at one larger setting.
INSTANTIATE_TEST_SUITE_P(Resolutions, PlainReportAtResolution, ::testing::Values(96, 144), DpiName);

}  // namespace
}  // namespace e2e
