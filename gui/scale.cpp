#include "scale.h"

#include "win32.h"

#include "handles.h"

namespace gui {

// GetDeviceCaps(LOGPIXELSY) of the screen's DC, the resolution that
// Microsoft's GetDeviceCaps reference and its guide "High DPI Desktop
// Application Development on Windows" give for a program that declares no
// DPI awareness (the manifest declares none): where Windows scales such a
// program's window itself (DPI virtualization, from Windows Vista on; on
// Vista and 7 by default only above 120 DPI) the program is told 96 and the
// layout stays as designed; where Windows does not ("XP style" scaling, the
// default at 120 DPI on Vista and 7, a compatibility override, Wine's
// LogPixels) it is told the real resolution, and its fonts and system
// metrics come at it, so the program lays itself out at that resolution.
// GetDpiForSystem exists only from Windows 10 version 1607 on.
Scale ScreenScale() {
  const ClientDc screen = GetClientDc(nullptr);
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  return Scale{dpi > 0 ? dpi : 96};
}

}  // namespace gui
