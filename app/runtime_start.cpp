#include "app/runtime_start.h"

#include "gui/win32.h"

#include "app/format_settings.h"
#include "bmi/extended.h"

namespace app {

void InitializeRuntime() {
  bmi::InitializeFloatingPoint();
  SetThreadLocale(GetUserDefaultLCID());
  // System calls may leave the x87 unit otherwise than they found it; the
  // program's environment is loaded again before anything is computed.
  GetACP();
  bmi::InitializeFloatingPoint();
  GetFormatSettings();
}

}  // namespace app
