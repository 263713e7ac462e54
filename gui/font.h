// Font descriptions and the system's message font.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>

#include "base/base.h"
#include "handles.h"

namespace gui {

using base::clBlack;
using base::clMaroon;
using base::clWhite;
using base::TGraphicsColor;

inline COLORREF ToColorRef(TGraphicsColor color) { return static_cast<COLORREF>(color) & 0x00FFFFFF; }

// A font as a layout states it. Height follows the window system's sign
// convention: negative is the character height without internal leading.
struct TFont {
  std::string Name;
  int Height = 0;
  bool Bold = false;
  TGraphicsColor Color = clBlack;
  BYTE CharSet = DEFAULT_CHARSET;
  BYTE Pitch = DEFAULT_PITCH;
  BYTE Quality = DEFAULT_QUALITY;
};

// The face and height of the system's message font (the text of message
// boxes), with regular weight, no italic, underline or strike-out and the
// default character set.
LOGFONTW MessageFontDescription();

Font CreateMessageFont();
Font CreateFontFrom(const TFont& font);

}  // namespace gui
