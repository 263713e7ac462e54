#include "scale.h"

#include "win32.h"

#include "handles.h"

namespace gui {

// GetDeviceCaps(LOGPIXELSY) of the screen's DC, as Microsoft's "High DPI
// Desktop Application Development on Windows" and the GetDeviceCaps
// reference describe it for a program that declares no DPI awareness (the
// manifest declares none): where Windows scales such a program's window
// itself (DPI virtualization, the default from Windows Vista on above 120
// DPI, and from 8.1 at every setting) it reports 96 here, and the layout
// stays as designed; where it does not ("XP style" DPI scaling, the default
// at 120 DPI on Vista and 7, a compatibility override, Wine's LogPixels) it
// reports the real resolution and hands out fonts and system metrics at it,
// and the program lays itself out at that resolution. GetDpiForSystem would
// say the same, but only from Windows 10 version 1607 on.
Scale ScreenScale() {
  const ClientDc screen = GetClientDc(nullptr);
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  return Scale{dpi > 0 ? dpi : 96};
}

}  // namespace gui
