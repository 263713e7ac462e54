// How many GDI and USER objects this process holds, for the leak checks of
// the tests, the soak and the fault walk. Windows counts them itself
// (GetGuiResources); Wine answers 0 there, so where it does, they are counted
// from the window system's own tables instead. A test instrument: linked into the test
// programs and the test builds of the program, never into the shipped one
// (tests/release/check-shipping-build.sh checks that).
#pragma once

#include "gui/win32.h"

namespace testing_support {

// Live GDI objects: fonts, bitmaps, brushes, pens, regions, DCs and the
// stock objects every process has.
unsigned long GdiObjectCount();

// Live USER objects: the process's windows (hidden and message-only ones
// included), menus, icons and cursors.
unsigned long UserObjectCount();

// Wine keeps every window DC that ReleaseDC takes back, with its visible
// region, for the next GetDC, and makes a new one only when all it keeps are
// in use: its GDI count grows by two whenever more window DCs are in use at
// once than ever before in the process, which depends on how messages happen
// to nest and not on what the program holds. Called once before the first
// count, this holds more window DCs at once than a program of this kind ever
// does, so the cache does not grow after it.
void GrowWindowDcCache();

// Window DCs that GetDC handed out and ReleaseDC has not taken back. With the
// cache grown, a DC that is never released takes one the cache already has,
// and only this count shows it (Wine; elsewhere the GDI count does, and this
// is 0).
unsigned long WindowDcsInUse();

// What a test build of the program is asked about its own objects: the
// wParam of a registered message to its main window
// (tests/soak/counted_main.cpp, tests/faults/faults_main.cpp), as Wine tells
// another process 0 for them. The drivers ask from outside
// (tests/outside/process_objects.h).
enum class CountQuestion : WPARAM { kGdiObjects = 0, kUserObjects = 1, kWindowDcsInUse = 2 };

// The answer to `question`: one of the counts above.
unsigned long CountAsked(CountQuestion question);

}  // namespace testing_support
