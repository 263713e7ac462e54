// The result panel on a real 32-bit DIB: TCanvas, TImage and ImagePanel,
// compared pixel for pixel with drawings made by plain GDI calls here.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmi/evaluation.h"
#include "bmi/failures.h"
#include "bmi/number_text.h"
#include "gui/canvas.h"
#include "gui/controls.h"
#include "gui/errors.h"
#include "tests/support/canvas_reading.h"
#include "tests/support/placed.h"
#include "tests/support/test_surface.h"
#include "window/result_panel.h"

namespace {

// Checks drawing at two levels: directly on a TCanvas, and through an ImagePanel that wraps a
// TImage and draws on that image's canvas. Most pictures are read back pixel by pixel and compared
// either with computed colours or with a Reference, on which the test repeats the same fills and
// texts in the same order, since later drawing covers earlier. The scripted cases compare the text
// the canvas reports instead. The evaluation tests pass FixedInputs and a panel to EvaluateBmi and
// check the finished picture, also at scaled resolutions.
constexpr int kWidth = 296;
constexpr int kHeight = 55;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Formats a COLORREF as its number reads, blue first: pure red, RGB(255, 0, 0), comes out as
// 0000FF. A 32-bit value has at most eight hex digits, so sixteen bytes always hold it.
std::string Hex(COLORREF color) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06lX", static_cast<unsigned long>(color));
  return buffer;
}

std::wstring Wide(const std::string& utf8) {
  // One wide character per UTF-8 byte is always room enough, because no sequence yields more
  // UTF-16 units than it has bytes. "Máš" takes 5 bytes and becomes 3 units, and the resize below
  // drops the other two. Empty text converts to length 0 and stays empty.
  std::wstring result(utf8.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(),
                                         static_cast<int>(result.size()));
  result.resize(static_cast<std::size_t>(length));
  return result;
}

// The expected pictures, drawn with plain GDI: a top-down 32-bit DIB, the
// message font as the system states it (regular, default character set),
// black text on an opaque background.
class Reference {
 public:
  // The font and the text settings stay in the DC for the object's whole life, so Text and Extent
  // work with the same font and a measured cell matches the drawn one.
  explicit Reference(int surfaceWidth = kWidth, int surfaceHeight = kHeight)
      : width(surfaceWidth), height(surfaceHeight), surface(surfaceWidth, surfaceHeight) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW face = metrics.lfMessageFont;
    // The system's message font may be set to bold or italic. Only these style fields and the
    // character set are overridden; the face and height remain the system's.
    face.lfWeight = FW_NORMAL;
    face.lfItalic = face.lfUnderline = face.lfStrikeOut = FALSE;
    face.lfCharSet = DEFAULT_CHARSET;
    font = CreateFontIndirectW(&face);
    oldFont = SelectObject(surface.Dc(), font);
    // With an opaque background TextOutW paints the whole text cell, not just the glyphs. Pictures
    // in which one text covers another depend on it.
    SetBkMode(surface.Dc(), OPAQUE);
    SetTextColor(surface.Dc(), kBlack);
  }
  ~Reference() {
    // A font must not be deleted while it is selected, so the old one goes back first. The surface
    // is a member and is destroyed after this body, so its DC still exists here.
    SelectObject(surface.Dc(), oldFont);
    DeleteObject(font);
  }
  // A copy would delete the same font a second time.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  int Width() const { return width; }
  int Height() const { return height; }

  void Fill(COLORREF color) {
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(color);
    ::FillRect(surface.Dc(), &all, brush);
    DeleteObject(brush);
  }

  // The position is the top-left corner of the text cell. The background colour stays in the DC
  // between calls, so it is set again for each text.
  void Text(int x, int y, const std::string& utf8, COLORREF background = kWhite) {
    const std::wstring text = Wide(utf8);
    SetBkColor(surface.Dc(), background);
    TextOutW(surface.Dc(), x, y, text.c_str(), static_cast<int>(text.size()));
  }

  // Measures without drawing, so a test can ask for the size of a cell before or after the picture
  // is made.
  SIZE Extent(const std::string& utf8) const {
    const std::wstring text = Wide(utf8);
    SIZE size{};
    GetTextExtentPoint32W(surface.Dc(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }

  COLORREF Pixel(int x, int y) const { return surface.Pixel(x, y); }

 private:
  int width;
  int height;
  testing_support::TestSurface surface;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
};

// Reads row by row, so pixel (x, y) stands at index y * width + x. Two such lists of one canvas,
// taken before and after a call, compare directly with ==.
std::vector<COLORREF> Pixels(const gui::TCanvas& canvas) {
  std::vector<COLORREF> pixels;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(testing_support::Pixel(canvas, x, y));
  }
  return pixels;
}

// Every pixel equal, or the first that differs.
::testing::AssertionResult SamePicture(const gui::TCanvas& canvas, const Reference& expected) {
  // The sizes are compared first: the loops below run over the expected size and would otherwise
  // read outside a smaller canvas.
  if (canvas.Width() != expected.Width() || canvas.Height() != expected.Height()) {
    return ::testing::AssertionFailure() << "the surface is " << canvas.Width() << " x " << canvas.Height()
                                         << ", expected " << expected.Width() << " x " << expected.Height();
  }
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      if (testing_support::Pixel(canvas, x, y) != expected.Pixel(x, y)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << Hex(testing_support::Pixel(canvas, x, y)) << ", expected "
               << Hex(expected.Pixel(x, y));
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Answers with fixed texts in place of the form's fields. The texts are handed over unconverted,
// so a height of "abc" is possible.
class FixedInputs : public bmi::EvaluationInputs {
 public:
  FixedInputs(bool maleChosen, std::string nameText, std::string weightText, std::string heightText)
      : male(maleChosen), name(std::move(nameText)), weight(std::move(weightText)), height(std::move(heightText)) {}
  bool MaleChosen() override { return male; }
  // The opposite of male, so exactly one of the two is chosen; the state with neither chosen
  // cannot be expressed with this class.
  bool FemaleChosen() override { return !male; }
  std::string Name() override { return name; }
  std::string WeightText() override { return weight; }
  std::string HeightText() override { return height; }

 private:
  bool male;
  std::string name;
  std::string weight;
  std::string height;
};

// Image2 as the window lays it out, not placed on a form.
gui::TImage MakeImage2() { return gui::TImage(testing_support::Placed("Image2", {16, 337, kWidth, kHeight})); }

TEST(ResultCanvas, NewSurfaceIsAllBlack) {
  gui::TCanvas canvas(kWidth, kHeight);
  for (COLORREF pixel : Pixels(canvas)) ASSERT_EQ(pixel, kBlack) << Hex(pixel);
  // The brush is white from the start although the surface is black: the colour reaches no pixel
  // until something is drawn.
  EXPECT_EQ(canvas.Brush.Color, 0xFFFFFF);
  EXPECT_EQ(canvas.Pen.Color, 0x000000);
}

TEST(ResultCanvas, ImageMakesItsSurfaceOnceAtItsSize) {
  gui::TImage image = MakeImage2();
  gui::TCanvas& first = image.Canvas();
  EXPECT_EQ(first.Width(), kWidth);
  EXPECT_EQ(first.Height(), kHeight);
  // Compares addresses, not sizes: a second surface of the same size would lose what had been
  // drawn on the first.
  EXPECT_EQ(&image.Canvas(), &first);
  const gui::TRect client = image.ClientRect();
  EXPECT_EQ(client.Left, 0);
  EXPECT_EQ(client.Top, 0);
  EXPECT_EQ(client.Right, kWidth);
  EXPECT_EQ(client.Bottom, kHeight);
}

TEST(ResultCanvas, ClearWhitensAllOfThePanel) {
  gui::TImage image = MakeImage2();
  window::ImagePanel panel(image);
  // The colour has to be set before the fill, which paints with the brush as it is at that moment.
  panel.SetBrushColor(bmi::clWhite);
  panel.FillRect(panel.ClientRect());
  for (COLORREF pixel : Pixels(image.Canvas())) ASSERT_EQ(pixel, kWhite) << Hex(pixel);
}

struct FillCase {
  gui::TRect rect;
  const char* why;
};

// GoogleTest finds this overload through the type's namespace and prints the row with it when a
// case fails.
void PrintTo(const FillCase& row, std::ostream* out) {
  *out << "{" << row.rect.Left << ", " << row.rect.Top << ", " << row.rect.Right << ", " << row.rect.Bottom
       << "}: " << row.why;
}

class ResultCanvasFill : public ::testing::TestWithParam<FillCase> {};

// Right and Bottom are exclusive, and whatever lies outside the surface is
// left out.
TEST_P(ResultCanvasFill, PaintsExactlyTheRectangle) {
  const gui::TRect r = GetParam().rect;
  gui::TCanvas canvas(kWidth, kHeight);
  // Green on the black of a new surface, so each painted pixel can be told from each untouched
  // one.
  canvas.Brush.Color = 0x00FF00;
  canvas.FillRect(r);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Covers the odd rectangles without special cases. Reversed {30, 30, 10, 10} would need x >=
      // 30 and x < 10, so nothing is inside; {-5, -5, 3, 2} leaves x 0 to 2 and y 0 to 1, six
      // pixels.
      const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      ASSERT_EQ(testing_support::Pixel(canvas, x, y), inside ? RGB(0, 255, 0) : kBlack) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, ResultCanvasFill,
    ::testing::Values(FillCase{{0, 0, 295, 54}, "one short: last column and row stay black"},
                      FillCase{{10, 5, 11, 6}, "a single pixel"}, FillCase{{20, 20, 20, 30}, "zero width: nothing"},
                      FillCase{{30, 30, 10, 10}, "reversed: nothing"}, FillCase{{-5, -5, 3, 2}, "cut at the top-left"},
                      FillCase{{290, 50, 400, 90}, "cut at the bottom-right"},
                      FillCase{{300, 0, 400, 55}, "wholly outside"}),
    [](const ::testing::TestParamInfo<FillCase>& row) { return "Case" + std::to_string(row.index); });

TEST(ResultCanvas, TextCellIsOpaqueInTheBrushColour) {
  gui::TCanvas canvas(kWidth, kHeight);
  // The low byte is red, so this is red and not blue. With red underneath, the green inside the
  // text cell can only come from the TextOut call.
  canvas.Brush.Color = 0x0000FF;
  canvas.FillRect({0, 0, kWidth, kHeight});
  canvas.Brush.Color = 0x00FF00;
  const std::string text = "Máš normálnu váhu,";
  canvas.TextOut(10, 5, text);

  Reference reference;
  const SIZE cell = reference.Extent(text);
  ASSERT_GT(cell.cx, 0);
  // Drawing text moves the pen to the right end of the cell, while y stays at the top of the line.
  EXPECT_EQ(testing_support::PenPos(canvas).x, 10 + cell.cx);
  EXPECT_EQ(testing_support::PenPos(canvas).y, 5);
  int black = 0;
  int background = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const COLORREF pixel = testing_support::Pixel(canvas, x, y);
      const bool inCell = x >= 10 && x < 10 + cell.cx && y >= 5 && y < 5 + cell.cy;
      if (!inCell) {
        ASSERT_EQ(pixel, RGB(255, 0, 0)) << "outside the cell at " << x << ", " << y;
        continue;
      }
      // Inside: the brush colour, black ink, or (smoothed glyph edges) a
      // shade between the two; never the red that lay there before.
      ASSERT_EQ(GetRValue(pixel), 0) << "at " << x << ", " << y << ": " << Hex(pixel);
      ASSERT_EQ(GetBValue(pixel), 0) << "at " << x << ", " << y << ": " << Hex(pixel);
      // Each comparison adds 1 or 0. Smoothed edge pixels are neither pure black nor pure green
      // and count in neither sum.
      black += pixel == kBlack;
      background += pixel == RGB(0, 255, 0);
    }
  }
  EXPECT_GT(black, 0);
  // The glyphs cover less than half of the cell, so more than half must be exactly the brush
  // colour; a cell with only a few green pixels would fail.
  EXPECT_GT(background, cell.cx * cell.cy / 2);
}

TEST(ResultCanvas, LongLineIsCutAtTheRightEdgeWithoutWrapping) {
  gui::TImage image = MakeImage2();
  window::ImagePanel panel(image);
  panel.SetBrushColor(bmi::clWhite);
  panel.FillRect(panel.ClientRect());
  // Parentheses make eighty copies of W. Braces would make a string of two characters, the first
  // with the code 80.
  const std::string text(80, 'W');
  panel.TextOut(10, 5, text);
  const gui::TCanvas& canvas = image.Canvas();

  Reference reference;
  const SIZE cell = reference.Extent(text);
  // A precondition: if the line fitted on the panel, the checks below would pass or fail without
  // saying anything about cutting.
  ASSERT_GT(10 + cell.cx, kWidth) << "the text must be wider than the panel";
  int inkInLastColumn = 0;
  for (int y = 5; y < 5 + cell.cy; ++y) inkInLastColumn += testing_support::Pixel(canvas, kWidth - 1, y) != kWhite;
  EXPECT_GT(inkInLastColumn, 0) << "the line runs up to x = 295";
  // A wrapped remainder would leave ink in these rows, so they must all still be white.
  for (int y = 5 + cell.cy; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(testing_support::Pixel(canvas, x, y), kWhite) << "below the line at " << x << ", " << y;
    }
  }
}

TEST(ResultCanvas, ScoreCoversTheEndOfALongerHeading) {
  // Longer than 105 pixels in any usual message font, so its end lies under
  // the score at 115.
  const std::string heading = "Tvoje BMI skóre je veľmi, veľmi dlhé";
  Reference expected;
  // The heading has to reach past the right end of the score, so that it shows on both sides of it
  // and the score's opaque cell cuts a piece out of its middle.
  ASSERT_GT(10 + expected.Extent(heading).cx, 115 + expected.Extent("22.85").cx);
  expected.Fill(kWhite);
  expected.Text(10, 5, heading);
  expected.Text(115, 5, "22.85");

  gui::TImage image = MakeImage2();
  window::ImagePanel panel(image);
  panel.SetBrushColor(bmi::clWhite);
  panel.FillRect(panel.ClientRect());
  panel.TextOut(10, 5, heading);
  panel.TextOut(115, 5, "22.85");
  EXPECT_TRUE(SamePicture(image.Canvas(), expected));
}

TEST(ResultCanvas, PenColourChangesNoPixelAndTextStaysBlack) {
  gui::TImage image = MakeImage2();
  window::ImagePanel panel(image);
  panel.SetBrushColor(bmi::clWhite);
  panel.FillRect(panel.ClientRect());
  panel.TextOut(10, 5, "Musíš označiť jednu z možností: muž, žena");
  const std::vector<COLORREF> before = Pixels(image.Canvas());
  // The pen turns red between the two lines of text: the first must not change afterwards, and the
  // second must not take the colour over.
  panel.SetPenColor(bmi::clRed);
  EXPECT_EQ(Pixels(image.Canvas()), before);

  panel.TextOut(10, 25, "a vyplniť polia: meno, váha, výška.");
  int ink = 0;
  for (COLORREF pixel : Pixels(image.Canvas())) {
    // Black on white: every pixel is a grey, so no channel stands out.
    ASSERT_TRUE(GetRValue(pixel) == GetGValue(pixel) && GetGValue(pixel) == GetBValue(pixel)) << Hex(pixel);
    ink += pixel == kBlack;
  }
  EXPECT_GT(ink, 0);
}

TEST(ResultCanvas, ColoursAloneDrawNothingAndMarkNothing) {
  gui::TCanvas canvas(kWidth, kHeight);
  int changes = 0;
  canvas.OnChange = [&] { ++changes; };
  canvas.FillRect({0, 0, kWidth, kHeight});
  const std::vector<COLORREF> before = Pixels(canvas);
  canvas.Brush.Color = 0x0000FF;
  canvas.Pen.Color = 0x00FF00;
  EXPECT_EQ(Pixels(canvas), before);
  // The one change is the fill above; setting the brush and the pen reported nothing.
  EXPECT_EQ(changes, 1);
}

TEST(ResultCanvas, EveryDrawingOperationMarksThePanelOnce) {
  gui::TCanvas canvas(kWidth, kHeight);
  int changes = 0;
  canvas.OnChange = [&] { ++changes; };
  canvas.FillRect({0, 0, kWidth, kHeight});
  EXPECT_EQ(changes, 1);
  canvas.TextOut(10, 5, "Tvoje BMI skóre je ");
  EXPECT_EQ(changes, 2);
  // An empty rectangle paints no pixel and still counts: the notice follows the call, not the
  // pixels it changed.
  canvas.FillRect({0, 0, 0, 0});
  EXPECT_EQ(changes, 3);
}

TEST(ResultCanvas, EmptyTextDrawsNothing) {
  gui::TCanvas canvas(kWidth, kHeight);
  canvas.FillRect({0, 0, kWidth, kHeight});
  const std::vector<COLORREF> before = Pixels(canvas);
  // A colour other than the white underneath, so that even a sliver of painted background would
  // show.
  canvas.Brush.Color = 0x0000FF;
  canvas.TextOut(10, 5, "");
  EXPECT_EQ(Pixels(canvas), before);
  // The text is zero wide, so the pen ends where the text starts: it has moved to x = 10 and no
  // further.
  EXPECT_EQ(testing_support::PenPos(canvas).x, 10);
}

TEST(ResultCanvas, AmpersandIsDrawnAsItself) {
  Reference expected;
  expected.Fill(kWhite);
  // TextOutW gives the ampersand no meaning. Text functions that handle prefixes would drop it and
  // underline the b.
  expected.Text(10, 5, "a&b");
  gui::TCanvas canvas(kWidth, kHeight);
  canvas.FillRect({0, 0, kWidth, kHeight});
  canvas.TextOut(10, 5, "a&b");
  EXPECT_TRUE(SamePicture(canvas, expected));
}

// What the surface says to those who cannot see it: a script of drawing
// steps and the text that stays.
struct Step {
  // Decides which of the members below the script runner reads; the helpers Fill and Text give the
  // others neutral values.
  enum { kFill, kText } kind;
  gui::TRect rect;  // kFill
  int x, y;         // kText
  const char* text;
};

Step Fill(int left, int top, int right, int bottom) { return {Step::kFill, {left, top, right, bottom}, 0, 0, ""}; }
Step Text(int x, int y, const char* text) { return {Step::kText, {}, x, y, text}; }

struct TextCase {
  // Becomes the last part of the test's name, so it must be unique and consist of letters, digits
  // and underscores.
  const char* why;
  std::vector<Step> steps;
  const char* says;
};

void PrintTo(const TextCase& row, std::ostream* out) { *out << row.why; }

class ResultCanvasText : public ::testing::TestWithParam<TextCase> {};

// Runs the steps in order on a fresh canvas and asks for the text only at the end, so a row states
// the final result and not the stages between.
TEST_P(ResultCanvasText, SaysWhatStaysOnTheSurface) {
  gui::TCanvas canvas(kWidth, kHeight);
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::kFill) {
      canvas.FillRect(step.rect);
    } else {
      canvas.TextOut(step.x, step.y, step.text);
    }
  }
  EXPECT_EQ(canvas.Text(), GetParam().says);
}

// Texts on the same line are joined as they stand: the space before 20,76 is the heading's own.
// Texts at y 5 and y 25 are separated by a line break. In the partial fill, the rectangle ends at
// x = 12 and covers just two pixel columns of a text that starts at 10.
const TextCase kTextCases[] = {
    {"new_surface", {}, ""},
    {"score_line_reads_as_one",
     {Text(10, 5, "Tvoje BMI skóre je "), Text(115, 5, "20,76")},
     "Tvoje BMI skóre je 20,76"},
    {"lines_are_set_off", {Text(10, 5, "Musíš"), Text(10, 25, "a vyplniť")}, "Musíš\na vyplniť"},
    {"clear_takes_everything", {Text(10, 5, "a"), Text(10, 25, "b"), Fill(0, 0, kWidth, kHeight)}, ""},
    {"text_after_a_clear_stays", {Text(10, 5, "a"), Fill(0, 0, kWidth, kHeight), Text(10, 25, "b")}, "b"},
    // Part of its cells still shows.
    {"fill_over_part_leaves_it", {Text(10, 5, "abc"), Fill(0, 0, 12, kHeight)}, "abc"},
    {"same_cell_again_replaces", {Text(10, 5, "12"), Text(10, 5, "34")}, "34"},
    {"empty_text_says_nothing", {Text(10, 5, "")}, ""},
    {"text_off_the_surface_says_nothing", {Text(kWidth, 5, "x"), Text(10, kHeight, "y"), Text(-500, 5, "z")}, ""},
    // The first W starts on the last column, the second past the edge.
    {"cut_at_the_right_edge", {Text(kWidth - 1, 5, "WW")}, "W"},
    // The first W ends on the surface, so both show, the first in part.
    {"cut_at_the_left_edge_keeps_what_shows", {Text(-1, 5, "WW")}, "WW"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ResultCanvasText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& row) { return std::string(row.param.why); });

class ResultPanelEvaluation : public ::testing::Test {
 protected:
  // The format settings are global, so every test sets them for itself, and TearDown puts the
  // default values back for the tests that follow.
  void SetUp() override { bmi::DefaultFormatSettings = {".", ","}; }
  void TearDown() override { bmi::DefaultFormatSettings = {}; }
};

TEST_F(ResultPanelEvaluation, NormalWeightDrawsScoreAndAdvice) {
  gui::TImage image = MakeImage2();
  window::ImagePanel panel(image);
  FixedInputs inputs(true, "Jano", "70", "175");
  bmi::EvaluateBmi(inputs, panel);

  Reference expected;
  expected.Fill(kWhite);
  expected.Text(10, 5, "Tvoje BMI skóre je ");
  // 70 / (1.75 * 1.75) is 22.857..., and the panel shows 22.85: the digits are cut off, not
  // rounded to 22.86.
  expected.Text(115, 5, "22.85");
  expected.Text(10, 25, "Máš normálnu váhu,Jano , drž sa...");
  EXPECT_TRUE(SamePicture(image.Canvas(), expected));
}

TEST_F(ResultPanelEvaluation, HeightThatIsNoNumberLeavesTheHeading) {
  gui::TImage image = MakeImage2();
  window::ImagePanel panel(image);
  FixedInputs inputs(true, "Jano", "70", "abc");
  // The exception must leave the picture alone: the panel is already white and the heading drawn
  // when the height fails to convert, and neither is taken back.
  EXPECT_THROW(bmi::EvaluateBmi(inputs, panel), bmi::EConvertError);

  Reference expected;
  expected.Fill(kWhite);
  expected.Text(10, 5, "Tvoje BMI skóre je ");
  EXPECT_TRUE(SamePicture(image.Canvas(), expected));
}

// Image2 of a window laid out at another resolution. The compute command
// keeps the panel's 96-DPI coordinates (ClientRect 296 x 55); the surface,
// the control's rectangle (scaled by its edges: from 16, 337 to 312, 392, each
// edge times dpi / 96, rounded half away from zero, by hand here) and every
// place drawn are at the resolution. The message font is this process's.
struct ScaledCase {
  int dpi;
  RECT bounds;  // in the form's client area
  // These three are places within the panel: (10, 5), (115, 5) and (10, 25) times dpi / 96,
  // rounded like the edges. At 120 DPI, 12.5 becomes 13, 6.25 becomes 6 and 143.75 becomes 144.
  POINT heading;
  POINT score;
  POINT advice;
};

void PrintTo(const ScaledCase& row, std::ostream* out) { *out << row.dpi << " DPI"; }

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ScaledPanel : public ResultPanelEvaluation, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ScaledPanel, DrawsAtScaledPlacesOnAScaledSurface) {
  const ScaledCase& row = GetParam();
  gui::ControlArgs args = testing_support::Placed("Image2", {16, 337, kWidth, kHeight});
  // The scale goes into the arguments before the image is built from them; the rectangle given
  // above stays in 96-DPI units.
  args.scale = gui::Scale{row.dpi};
  gui::TImage image(args);
  window::ImagePanel panel(image);
  const bmi::TRect client = panel.ClientRect();
  EXPECT_EQ(client.Left, 0);
  EXPECT_EQ(client.Top, 0);
  EXPECT_EQ(client.Right, kWidth);
  EXPECT_EQ(client.Bottom, kHeight);
  const RECT bounds = image.AccessibleBounds();
  EXPECT_EQ(bounds.left, row.bounds.left);
  EXPECT_EQ(bounds.top, row.bounds.top);
  EXPECT_EQ(bounds.right, row.bounds.right);
  EXPECT_EQ(bounds.bottom, row.bounds.bottom);

  FixedInputs inputs(true, "Jano", "70", "175");
  bmi::EvaluateBmi(inputs, panel);

  // The size is the difference of the rounded edges, as for the control itself: 468 - 24 by 588 -
  // 506, or 444 x 82, at 144 DPI.
  Reference expected(row.bounds.right - row.bounds.left, row.bounds.bottom - row.bounds.top);
  expected.Fill(kWhite);
  expected.Text(row.heading.x, row.heading.y, "Tvoje BMI skóre je ");
  expected.Text(row.score.x, row.score.y, "22.85");
  expected.Text(row.advice.x, row.advice.y, "Máš normálnu váhu,Jano , drž sa...");
  EXPECT_TRUE(SamePicture(image.Canvas(), expected));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ScaledPanel,
                         ::testing::Values(
                             // 96: as laid out.
                             ScaledCase{96, {16, 337, 312, 392}, {10, 5}, {115, 5}, {10, 25}},
                             // 337 * 1.25 = 421.25 and 55 * 1.25 = 68.75: by the edges 69 high.
                             ScaledCase{120, {20, 421, 390, 490}, {13, 6}, {144, 6}, {13, 31}},
                             // Halves: 337 * 1.5 = 505.5 rounds to 506, and the panel is 82 high
                             // (not 55 * 1.5 = 82.5 rounded to 83), ending at 392 * 1.5 = 588.
                             ScaledCase{144, {24, 506, 468, 588}, {15, 8}, {173, 8}, {15, 38}},
                             ScaledCase{192, {32, 674, 624, 784}, {20, 10}, {230, 10}, {20, 50}}),
                         [](const ::testing::TestParamInfo<ScaledCase>& row) {
                           return "dpi" + std::to_string(row.param.dpi);
                         });

TEST(ResultPanelFailure, SurfaceThatCannotBeMadeIsAnInvalidOperation) {
  // No DIB section of zero width exists, so the first use of the canvas fails.
  gui::TImage image(testing_support::Placed("Image2", {16, 337, 0, kHeight}));
  // Stands outside the try block: wrapping the image must succeed, and only the drawing call may
  // throw.
  window::ImagePanel panel(image);
  try {
    panel.SetBrushColor(bmi::clWhite);
    // FAIL ends the test here when nothing was thrown. An exception of another type passes the
    // handler below, and GoogleTest reports it as a failure.
    FAIL() << "a canvas of width 0 was made";
  } catch (const base::EInvalidOperation& failure) {
    EXPECT_STREQ(failure.what(), "Canvas does not allow drawing");
  }
}

}  // namespace
