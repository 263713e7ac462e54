// The display's resolution as the harness knows it: the one the system
// reports to this process, a layout's pixels at another, the message font
// there, and Wine's setting for the programs started while a test runs.
#pragma once

#include "gui/win32.h"

#include <optional>

namespace e2e {

// The resolution the system reports to this process for the screen
// (GetDeviceCaps LOGPIXELSY), read when it started.
int ScreenDpi();

// `pixels` of the layout (96-DPI pixels) at `dpi`: the system's MulDiv.
int AtDpi(int pixels, int dpi);

// The message font's description at `dpi`, as the system gives it to a
// program that runs at that resolution (for this process's own resolution
// its own; else SystemParametersInfoForDpi), at regular weight.
LOGFONTW MessageFontAt(int dpi);

// Wine's display resolution for the programs started while it lives: the
// value LogPixels of HKEY_CURRENT_USER\Control Panel\Desktop, which this
// Wine reads before the machine-wide one (a process reads it as it starts).
// The value as it was is put back when the object goes.
class ResolutionSetting {
 public:
  explicit ResolutionSetting(int dpi);
  ~ResolutionSetting();
  ResolutionSetting(const ResolutionSetting&) = delete;
  ResolutionSetting& operator=(const ResolutionSetting&) = delete;

 private:
  std::optional<DWORD> previous;
};

}  // namespace e2e
