// Drawing and building the window return every GDI and USER object they take.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include "gui/canvas.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "tests/support/object_count.h"
#include "window/unit1.h"

namespace {

unsigned long GdiObjects() { return testing_support::GdiObjectCount(); }

// The counts themselves must see one object come and go, or every test below
// would pass on a count that never moves (as GetGuiResources under Wine).
class GdiObjectCount : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::InitializeWidgets();
    testing_support::GrowWindowDcCache();
    const unsigned long before = GdiObjects();
    HFONT probe = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    const unsigned long during = GdiObjects();
    DeleteObject(probe);
    const unsigned long after = GdiObjects();
    ASSERT_EQ(during, before + 1) << "the GDI count misses a font that was made";
    ASSERT_EQ(after, before) << "the GDI count misses a font that was deleted";

    // Where the GDI objects are counted from Wine's tables, a window DC
    // held, which the grown cache already had, shows as one in use.
    if (GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) == 0) {
      const unsigned long dcsBefore = testing_support::WindowDcsInUse();
      HDC screen = GetDC(nullptr);
      const unsigned long held = testing_support::WindowDcsInUse();
      ReleaseDC(nullptr, screen);
      ASSERT_EQ(held, dcsBefore + 1) << "the count of window DCs in use misses one that was taken";
      ASSERT_EQ(testing_support::WindowDcsInUse(), dcsBefore)
          << "the count of window DCs in use misses one that was released";
    }
  }
};

TEST_F(GdiObjectCount, UnchangedAfterAThousandDrawings) {
  gui::TCanvas canvas(296, 55);
  const DWORD before = GdiObjects();
  for (int i = 0; i < 1000; ++i) {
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
  // The first window registers the class; the first ones shown fill the
  // window system's caches of the controls' look (Wine keeps a few dozen
  // objects for the visual styles, and no more after that).
  for (int i = 0; i < 5; ++i) {
    window::TForm1 warmUp;
    warmUp.DoCreate();
    warmUp.Show();
    UpdateWindow(warmUp.Handle());
  }
  const DWORD before = GdiObjects();
  const unsigned long dcsBefore = testing_support::WindowDcsInUse();
  for (int i = 0; i < 5; ++i) {
    window::TForm1 form;
    form.DoCreate();
    form.Show();
    UpdateWindow(form.Handle());
  }
  EXPECT_EQ(GdiObjects(), before);
  EXPECT_EQ(testing_support::WindowDcsInUse(), dcsBefore);
  gui::SetFailureHandler(nullptr);
}

// Windows, menus and icons: the report and the main window give back every
// USER object they take.
class UserObjectCount : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::InitializeWidgets();
    const unsigned long before = testing_support::UserObjectCount();
    HMENU probe = CreatePopupMenu();
    const unsigned long during = testing_support::UserObjectCount();
    DestroyMenu(probe);
    // Wine's menu takes two entries of its tables.
    ASSERT_GT(during, before) << "the USER count misses a menu that was made";
    ASSERT_EQ(testing_support::UserObjectCount(), before) << "the USER count misses a menu that was destroyed";
  }
};

TEST_F(UserObjectCount, UnchangedAfterTheMainWindowComesAndGoes) {
  gui::SetFailureHandler([](std::exception_ptr) { ADD_FAILURE() << "a failure was delivered"; });
  for (int i = 0; i < 5; ++i) {
    window::TForm1 warmUp;
    warmUp.DoCreate();
    warmUp.Show();
    UpdateWindow(warmUp.Handle());
  }
  const unsigned long before = testing_support::UserObjectCount();
  unsigned long shown = 0;
  for (int i = 0; i < 5; ++i) {
    window::TForm1 form;
    form.DoCreate();
    form.Show();
    UpdateWindow(form.Handle());
    shown = testing_support::UserObjectCount();
  }
  // The window and its eight control windows, at the least.
  EXPECT_GE(shown, before + 9) << "the count does not see the window";
  EXPECT_EQ(testing_support::UserObjectCount(), before);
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
    ASSERT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    ASSERT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    ASSERT_NE(font, GetStockObject(SYSTEM_FONT)) << "the canvas draws in the message font";
  }
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  EXPECT_EQ(GetObjectType(font), 0u);
}

}  // namespace
