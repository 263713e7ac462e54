// The run-time's start-up: the floating-point environment, the thread locale
// and the number separators read from it.
#pragma once

#include "gui/win32.h"

#include "bmi/number_text.h"

namespace app {

// In this order: the floating-point unit cleared and loaded with the
// program's control word; the thread locale set to the user's default; the
// separators read. Run before any window exists.
void InitializeRuntime();

// Fills bmi::DefaultFormatSettings from the thread's locale. Run at start-up
// and again whenever the system announces a change of settings.
void GetFormatSettings();

// The separators of `locale`: the first byte of each value in the ANSI code
// page, as the character it stands for; "." and "," when the locale gives
// none or a value longer than three bytes.
bmi::TFormatSettings ReadFormatSettings(LCID locale);

}  // namespace app
