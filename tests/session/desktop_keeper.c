/* Holds the Wine session's desktop open until the session stops it.
 *
 * Wine closes a desktop, and its explorer.exe ends, as soon as no program uses
 * it; the next program to need one starts a new explorer.exe, which inherits
 * that program's standard output and error. Under CTest those are the test's
 * pipe, so the test did not end until that explorer did (up to its time-out).
 * Under emulation that explorer.exe also crashes as it starts, and when the
 * crash comes first the program that needed it can make no window. With this
 * program running, the session's first explorer.exe serves every test.
 *
 * The file named by the argument is made once the desktop is open and a
 * window can be made on it; exit code 2 means it cannot. */
#include "../../gui/win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR readyFile, int show) {
  (void)previous;
  (void)show;
  GetDesktopWindow();
  /* Never shown, so its end costs nothing. */
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, instance, NULL);
  if (!probe) return 2;
  DestroyWindow(probe);
  HANDLE ready = CreateFileW(readyFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
