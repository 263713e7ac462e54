// Loads the library named on its command line by name, the plain way, and
// exits: run from a folder holding a planted DLL, it shows whether the
// system's default search finds the planted one there.
#include "gui/win32.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HMODULE library = LoadLibraryW(argv[1]);
  if (library) FreeLibrary(library);
  return 0;
}
