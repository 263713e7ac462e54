// The window system's fonts: the message font and fonts made from a
// layout's description.
#pragma once

#include "win32.h"

#include "font_description.h"
#include "handles.h"
#include "scale.h"

namespace gui {

inline COLORREF ToColorRef(TGraphicsColor color) { return static_cast<COLORREF>(color) & 0x00FFFFFF; }

// The face and height of the system's message font (the text of message
// boxes), with regular weight, no italic, underline or strike-out and the
// default character set.
LOGFONTW MessageFontDescription();

// The message font, at the resolution the system reports: the system scales
// it itself.
OwnedFont CreateMessageFont();
// A layout's font; its Height is in 96-DPI pixels and is scaled by `scale`.
OwnedFont CreateFontFrom(const TFont& font, const Scale& scale);

}  // namespace gui
