// The resources the program carries, and the photograph as Image1 paints it.
#include <gtest/gtest.h>

#include "gui/win32.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/controls.h"
#include "gui/form.h"
#include "gui/picture.h"
#include "gui/resource_data.h"
#include "tests/support/placed.h"
#include "tests/support/test_surface.h"

namespace {

TEST(ProgramResources, ManifestAsksForCommonControls6AsInvoker) {
  const std::string_view manifest = gui::FindResourceData("#1", MAKEINTRESOURCEW(24));
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1";
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string_view::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string_view::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string_view::npos);
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string_view::npos);
  EXPECT_EQ(manifest.find("dpiAware"), std::string_view::npos);
}

TEST(ProgramResources, IconGroupMainIcon) {
  EXPECT_FALSE(gui::FindResourceData("MAINICON", MAKEINTRESOURCEW(14)).empty());  // RT_GROUP_ICON
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  EXPECT_NE(icon, nullptr);
}

TEST(ProgramResources, PhotographIs276By183) {
  gui::InitializeWidgets();
  const gui::TPicture picture = gui::LoadJpegResource("FEET_JPEG");
  EXPECT_EQ(picture.Width, 276);
  EXPECT_EQ(picture.Height, 183);
  EXPECT_THROW(gui::LoadJpegResource("NO_SUCH_PICTURE"), gui::Win32Error);
}

// At another resolution the photograph is scaled: each side times dpi / 96,
// rounded half away from zero (183 * 1.5 = 274.5 gives 275), by hand here.
// The scaled picture keeps the photograph's look: its mean brightness stays
// within a few levels of the picture at 96.
TEST(ProgramResources, PhotographIsScaledToTheResolution) {
  gui::InitializeWidgets();
  const struct {
    int dpi;
    int width;
    int height;
  } rows[] = {{120, 345, 229}, {144, 414, 275}, {192, 552, 366}};
  const auto meanBrightness = [](const gui::TPicture& picture) {
    BITMAP bitmap{};
    GetObjectW(picture.Image.Get(), sizeof bitmap, &bitmap);
    const auto* pixels = static_cast<const std::uint8_t*>(bitmap.bmBits);
    double sum = 0;
    for (int i = 0; i < picture.Width * picture.Height * 4; i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
    return sum / (3.0 * picture.Width * picture.Height);
  };
  const double asLaidOut = meanBrightness(gui::LoadJpegResource("FEET_JPEG"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dpi);
    const gui::TPicture picture = gui::LoadJpegResource("FEET_JPEG", gui::Scale{row.dpi});
    EXPECT_EQ(picture.Width, row.width);
    EXPECT_EQ(picture.Height, row.height);
    EXPECT_NEAR(meanBrightness(picture), asLaidOut, 4.0);
  }
}

// A system call's error is a small number, shown in decimal; a COM call's
// HRESULT is shown in hex, as it is looked up.
TEST(Win32Failure, ErrorCodesAsTheyAreLookedUp) {
  struct Row {
    gui::Win32Error error;
    DWORD code;
    const char* message;
  } rows[] = {
      {gui::Win32Error("GetDC", ERROR_INVALID_HANDLE), 6, "GetDC failed (error 6)"},
      {gui::Win32Error::FromHResult("CoCreateInstance", static_cast<DWORD>(E_INVALIDARG)), 0x80070057u,
       "CoCreateInstance failed (error 0x80070057)"},
      {gui::Win32Error::FromHResult("Initialize", static_cast<DWORD>(WINCODEC_ERR_BADHEADER)), 0x88982F61u,
       "Initialize failed (error 0x88982F61)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(row.error.Code(), row.code);
    EXPECT_STREQ(row.error.what(), row.message);
  }
}

// Image1 on a surface the size of the form's client area, painted over a
// marker colour: the picture shows at its own size from the control's
// top-left, cut to the control; what the picture does not cover stays as the
// background left it.
TEST(ImagePicture, IsDrawnAtItsOwnSizeAndCutToTheControl) {
  gui::InitializeWidgets();
  gui::TImage image(testing_support::Placed("Image1", {32, 0, 255, 186}));
  image.LoadPicture("FEET_JPEG");

  constexpr int kWidth = 332;
  constexpr int kHeight = 200;
  testing_support::TestSurface surface(kWidth, kHeight);
  constexpr std::uint32_t kMarker = 0x00FF00FF;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) surface.SetRaw(x, y, kMarker);
  }

  image.Paint(surface.Dc());
  const auto at = [&](int x, int y) { return surface.Raw(x, y); };
  int covered = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool picture = x >= 32 && x < 32 + 255 && y < 183;
      if (!picture) {
        ASSERT_EQ(at(x, y), kMarker) << "painted outside the picture's visible part at " << x << ", " << y;
      } else {
        covered += at(x, y) != kMarker;
      }
    }
  }
  EXPECT_GT(covered, 255 * 183 * 9 / 10);
}

}  // namespace
