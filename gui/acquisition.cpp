// The shipped program's answer to every acquisition: go on. It stands alone
// in its file, so a test build that links its own answer (tests/faults)
// leaves this one out of the program.
#include "win32.h"

namespace gui {

DWORD InjectedFailure(Acquisition /*kind*/, const char* /*function*/) noexcept { return 0; }

}  // namespace gui
