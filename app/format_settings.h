// The number separators of the thread's locale, read at start-up
// (runtime_start.*) and again on a change of the system's settings.
#pragma once

#include "gui/win32.h"

#include "bmi/number_text.h"

namespace app {

// Fills bmi::DefaultFormatSettings from the thread's locale. Run at start-up
// and again whenever the system announces a change of settings.
void GetFormatSettings();

// The separators of `locale`: the first byte of each value in the ANSI code
// page, as the character it stands for; "." and "," when the locale gives
// none or a value longer than three bytes.
bmi::TFormatSettings ReadFormatSettings(LCID locale);

}  // namespace app
