// Linked into a test build of the program: from before its main routine,
// visual styles are off for the program's controls, as in the system's
// classic look (only the frames keep them).
#include "gui/win32.h"

namespace {

const bool classicLook = [] {
  SetThemeAppProperties(STAP_ALLOW_NONCLIENT);
  return true;
}();

}  // namespace
