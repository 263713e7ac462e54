// Runs a program with the runner's own command line less its first word,
// waits for it and writes its exit code to the file named by
// BMI_WINE32_EXIT_FILE before ending with the same code.
//
// Under emulated 32-bit Wine a process sometimes hangs in Wine's own code as
// it ends, after its work and its exit code are done, until the wineserver
// kills it; the host then sees a kill instead of the exit code. The code is
// therefore taken from Windows itself and handed over through a file.
#include "gui/win32.h"

#include <cstdio>
#include <string>

namespace {

// The command line after the first argument, as the system split it.
std::wstring RestOfCommandLine(const wchar_t* line) {
  bool quoted = false;
  while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
    if (*line == L'"') quoted = !quoted;
    ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

void Inherit(DWORD which, STARTUPINFOW& startup, HANDLE STARTUPINFOW::*field) {
  HANDLE handle = GetStdHandle(which);
  if (handle && handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  startup.*field = handle;
}

}  // namespace

int main() {
  std::wstring command = RestOfCommandLine(GetCommandLineW());
  if (command.empty()) {
    std::fputs("usage: exit_code_runner PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  Inherit(STD_INPUT_HANDLE, startup, &STARTUPINFOW::hStdInput);
  Inherit(STD_OUTPUT_HANDLE, startup, &STARTUPINFOW::hStdOutput);
  Inherit(STD_ERROR_HANDLE, startup, &STARTUPINFOW::hStdError);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "exit_code_runner: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);

  char path[MAX_PATH * 2];
  if (GetEnvironmentVariableA("BMI_WINE32_EXIT_FILE", path, sizeof path) > 0) {
    if (FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%lu\n", code);
      std::fclose(file);
    }
  }
  return static_cast<int>(code);
}
