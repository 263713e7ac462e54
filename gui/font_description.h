// A font as a layout states it: plain values, no window system. The
// character sets, pitches and qualities carry the window system's numbers
// (LOGFONT's lfCharSet, lfPitchAndFamily and lfQuality), which font.cpp
// checks against the system's headers.
#pragma once

#include <cstdint>
#include <string>

#include "base/base.h"

namespace gui {

using base::clBlack;
using base::clMaroon;
using base::clWhite;
using base::TGraphicsColor;

namespace font_values {
inline constexpr std::uint8_t kAnsiCharSet = 0;
inline constexpr std::uint8_t kDefaultCharSet = 1;
inline constexpr std::uint8_t kEastEuropeCharSet = 238;
inline constexpr std::uint8_t kDefaultPitch = 0;
inline constexpr std::uint8_t kFixedPitch = 1;
inline constexpr std::uint8_t kVariablePitch = 2;
inline constexpr std::uint8_t kDefaultQuality = 0;
inline constexpr std::uint8_t kDraftQuality = 1;
inline constexpr std::uint8_t kProofQuality = 2;
}  // namespace font_values

// Height follows the window system's sign convention: negative is the
// character height without internal leading.
struct TFont {
  std::string Name;
  int Height = 0;
  bool Bold = false;
  TGraphicsColor Color = clBlack;
  std::uint8_t CharSet = font_values::kDefaultCharSet;
  std::uint8_t Pitch = font_values::kDefaultPitch;
  std::uint8_t Quality = font_values::kDefaultQuality;
};

}  // namespace gui
