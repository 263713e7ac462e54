/* Holds the Wine session's desktop open until the session stops it.
 *
 * Wine closes a desktop, and its explorer.exe ends, as soon as no program uses
 * it; the next program to need one starts a new explorer.exe, which inherits
 * that program's standard output and error. Under CTest those are the test's
 * pipe, so the test did not end until that explorer did (up to its time-out).
 * With this program running, the session's first explorer.exe serves every
 * test. The file named by the argument is made once the desktop is open. */
#include "../gui/win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR readyFile, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  GetDesktopWindow();
  HANDLE ready = CreateFileW(readyFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
