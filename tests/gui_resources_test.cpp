// Drawing and building the window return every GDI object they take.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include "gui/canvas.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "window/unit1.h"

namespace {

DWORD GdiObjects() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }

class GdiObjectCount : public ::testing::Test {
 protected:
  // Each test below trusts the count only because this runs first: a skip raised here keeps the
  // test's body from running.
  void SetUp() override {
    gui::InitializeWidgets();
    const DWORD before = GdiObjects();
    // One extra font must raise the count by exactly one, say from 40 to 41. Where the count stays
    // 0, 0 != 0 + 1 and the test is skipped.
    HFONT probe = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    const DWORD during = GdiObjects();
    DeleteObject(probe);
    if (during != before + 1) {
      GTEST_SKIP() << "GetGuiResources does not count GDI objects here (" << before << " before, "
                   << during << " with one more font); Wine answers 0";
    }
  }
};

TEST_F(GdiObjectCount, UnchangedAfterAThousandDrawings) {
  gui::TCanvas canvas(296, 55);
  // Taken while the canvas already exists, so its own objects are in both counts and only what the
  // drawing leaves behind can differ.
  const DWORD before = GdiObjects();
  for (int i = 0; i < 1000; ++i) {
    // The colour changes on each pass (0x0000FF for i = 0, 0xFFFFFF for i = 1), so a brush left
    // from the pass before never has the right one.
    canvas.Brush.Color = i % 2 ? 0xFFFFFF : 0x0000FF;
    canvas.FillRect({0, 0, 296, 55});
    canvas.TextOut(10, 5, "Tvoje BMI skóre je ");
  }
  EXPECT_EQ(GdiObjects(), before);
}

TEST_F(GdiObjectCount, UnchangedAfterCanvasesComeAndGo) {
  const DWORD before = GdiObjects();
  for (int i = 0; i < 50; ++i) {
    gui::TCanvas canvas(296, 55);
    canvas.TextOut(0, 0, "x");
  }
  EXPECT_EQ(GdiObjects(), before);
}

TEST_F(GdiObjectCount, UnchangedAfterTheMainWindowComesAndGoes) {
  gui::SetFailureHandler([](std::exception_ptr) { ADD_FAILURE() << "a failure was delivered"; });
  // The first window registers the class and loads shared system objects.
  { window::TForm1 warmUp; }
  const DWORD before = GdiObjects();
  for (int i = 0; i < 5; ++i) {
    window::TForm1 form;
    form.DoCreate();
    form.Show();
    // Sends WM_PAINT straight to the window procedure if anything needs painting; the test runs no
    // message loop that would deliver it.
    UpdateWindow(form.Handle());
  }
  EXPECT_EQ(GdiObjects(), before);
  gui::SetFailureHandler(nullptr);
}

// Where the process-wide count is not available (Wine), the canvas's own
// objects are followed by handle instead: each must be gone once the canvas is.
TEST(CanvasObjects, AreDeletedWithTheCanvas) {
  HDC dc = nullptr;
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ font = nullptr;
  {
    gui::TCanvas canvas(296, 55);
    canvas.TextOut(10, 5, "Tvoje BMI skóre je ");
    dc = canvas.Dc();
    bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    font = GetCurrentObject(dc, OBJ_FONT);
    // Checking the types while the canvas lives proves the handles were valid, so the zeros below
    // can only come from deletion.
    ASSERT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    ASSERT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    // A stock object outlives the canvas, so its handle would still report OBJ_FONT afterwards.
    ASSERT_NE(font, GetStockObject(SYSTEM_FONT)) << "the canvas draws in the message font";
  }
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  EXPECT_EQ(GetObjectType(font), 0u);
}

}  // namespace
