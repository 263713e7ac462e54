// What the screen shows, as the harness reads and compares it: pictures taken
// from the screen, the result panel drawn as designed with plain GDI, and the
// comparison that keeps both pictures when they differ.
#pragma once

#include "gui/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// Pixels as 0x00RRGGBB, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// Reads `area` (screen coordinates) from the screen: what the user sees,
// child windows included.
Picture CaptureScreen(const RECT& area);

// One text of the result panel: its top-left corner on the panel, UTF-8.
struct PanelText {
  int x;
  int y;
  std::string text;
};

constexpr int kPanelLeft = 16;
constexpr int kPanelTop = 337;
constexpr int kPanelWidth = 296;
constexpr int kPanelHeight = 55;

// The panel as designed, drawn here with plain GDI: white, the system's
// message font at regular weight, black text on opaque white.
Picture RenderPanel(const std::vector<PanelText>& texts);

// The same panel as a program laid out at `dpi` draws it: the panel's
// rectangle from (16, 337) to (312, 392) and each text's place scaled by its
// edges, the message font at that resolution.
Picture RenderPanelAt(const std::vector<PanelText>& texts, int dpi);

void SaveBmp(const Picture& picture, const std::filesystem::path& path);
// PNG through the Windows imaging component; throws when it is missing.
void SavePng(const Picture& picture, const std::filesystem::path& path);

// Equal pixel for pixel; otherwise both pictures are written next to the test
// program (named after the running test and `what`) and the message says
// where they are and where the first difference lies.
::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected, const std::string& what);

}  // namespace e2e
