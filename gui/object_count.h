// How many GDI and USER objects this process holds, for the leak checks of
// the tests and the soak. Windows counts them itself (GetGuiResources); Wine
// answers 0 there, so where it does, they are counted from the window
// system's own tables instead.
#pragma once

namespace gui {

// Live GDI objects: fonts, bitmaps, brushes, pens, regions, DCs and the
// stock objects every process has.
unsigned long GdiObjectCount();

// Live USER objects: the process's windows (hidden and message-only ones
// included), menus, icons and cursors.
unsigned long UserObjectCount();

}  // namespace gui
