/*
 * Turns either the system's message-font metrics or a layout's TFont into a LOGFONTW, and that
 * into an owned font handle; a failed system call throws Win32Error through Check.
 */
#include "font.h"

#include "text.h"

namespace gui {

// A layout's numbers go into LOGFONTW unconverted, so a mismatch with the system's headers must
// stop the build.
static_assert(font_values::kAnsiCharSet == ANSI_CHARSET && font_values::kDefaultCharSet == DEFAULT_CHARSET &&
              font_values::kEastEuropeCharSet == EASTEUROPE_CHARSET);
static_assert(font_values::kDefaultPitch == DEFAULT_PITCH && font_values::kFixedPitch == FIXED_PITCH &&
              font_values::kVariablePitch == VARIABLE_PITCH);
static_assert(font_values::kDefaultQuality == DEFAULT_QUALITY && font_values::kDraftQuality == DRAFT_QUALITY &&
              font_values::kProofQuality == PROOF_QUALITY);

LOGFONTW MessageFontDescription() {
  NONCLIENTMETRICSW metrics{};
  // The system tells the structure's version by this size, so it must be set before the call.
  metrics.cbSize = sizeof metrics;
  Check(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0), "SystemParametersInfoW");
  LOGFONTW description = metrics.lfMessageFont;
  description.lfWeight = FW_NORMAL;
  description.lfItalic = FALSE;
  description.lfUnderline = FALSE;
  description.lfStrikeOut = FALSE;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfEscapement = 0;
  description.lfOrientation = 0;
  return description;
}

OwnedFont CreateMessageFont() {
  const LOGFONTW description = MessageFontDescription();
  return OwnedFont(Check(acquire::CreateFontIndirectW(&description), "CreateFontIndirectW"));
}

OwnedFont CreateFontFrom(const TFont& font, const Scale& scale) {
  // The width stays 0, which lets the system choose it to suit the height.
  LOGFONTW description{};
  description.lfHeight = scale(font.Height);
  description.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  description.lfCharSet = font.CharSet;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = font.Quality;
  description.lfPitchAndFamily = static_cast<BYTE>(font.Pitch | FF_DONTCARE);
  // A face that is not installed is left to the system's font matching.
  const std::wstring face = Widen(font.Name);
  // Copies at most 31 characters, so a 40-character name is cut and the zeroed last element still
  // ends it.
  wcsncpy(description.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return OwnedFont(Check(acquire::CreateFontIndirectW(&description), "CreateFontIndirectW"));
}

}  // namespace gui
