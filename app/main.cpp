// The program: the main routine of four statements, run by the application's
// start-up and top-level failure handling.
#include "gui/win32.h"

#include "app/application.h"
#include "gui/form.h"
#include "window/unit1.h"

namespace {

// Libraries that the program or the system load by name from here on come
// from the system folder only: a DLL of the same name put next to the program
// (a download folder, say) or in the current folder is never loaded. Windows
// before 8 has the function only with update KB2533623; without it the search
// stays as it was.
// It runs before every other initialisation of the program and its run-time
// libraries (priority 101 comes before the default): the stack protector's
// set-up, for one, loads the system's cryptographic provider by name.
__attribute__((constructor(101))) void LimitLibrarySearchToSystemFolder() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const FARPROC function = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
  if (function) {
    reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(function))(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

void MainRoutine() {
  gui::RequireDerivedFormResource = true;
  app::Application.Initialize();
  app::Application.CreateForm(window::Form1);
  app::Application.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return app::RunProgram(MainRoutine); }
