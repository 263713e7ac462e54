// What the installer's test (tests/release/check-installer.sh) asks of Windows itself:
//
//   install_probe shortcut FILE.lnk
//     prints the shortcut's target, working folder and icon, as the shell
//     reads them (IShellLinkW), one "name=value" a line, in UTF-8;
//   install_probe window PROGRAM.exe CAPTION
//     starts the program in its folder as the shortcut does, waits for its
//     visible top-level window of that caption, prints "window=<caption>",
//     closes it and waits for the program to end.
//
// Exit code 0 when it could read or see what was asked, 1 otherwise (with a
// message on stderr). Waits are stretched by BMI_E2E_SLOWDOWN, as in the
// end-to-end harness.
#include "tests/support/test_win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

std::string Narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.resize(std::strlen(result.c_str()));
  return result;
}

DWORD Slowdown() {
  const char* factor = std::getenv("BMI_E2E_SLOWDOWN");
  const long value = factor ? std::strtol(factor, nullptr, 10) : 1;
  return value > 1 ? static_cast<DWORD>(value) : 1;
}

int ReadShortcut(const wchar_t* path) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::fprintf(stderr, "CoInitializeEx failed\n");
    return 1;
  }
  IShellLinkW* link = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link));
  IPersistFile* file = nullptr;
  if (SUCCEEDED(result)) {
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  }
  if (SUCCEEDED(result)) {
    result = file->Load(path, STGM_READ);
  }
  int status = 1;
  if (SUCCEEDED(result)) {
    wchar_t target[MAX_PATH] = L"";
    wchar_t folder[MAX_PATH] = L"";
    wchar_t icon[MAX_PATH] = L"";
    int icon_index = -1;
    // The target as the shell opens it: from the item it points at.
    PIDLIST_ABSOLUTE item = nullptr;
    if (SUCCEEDED(link->GetIDList(&item)) && item) {
      SHGetPathFromIDListW(item, target);
      CoTaskMemFree(item);
    }
    link->GetWorkingDirectory(folder, MAX_PATH);
    link->GetIconLocation(icon, MAX_PATH, &icon_index);
    std::printf("target=%s\nworkdir=%s\nicon=%s\nicon_index=%d\n", Narrow(target).c_str(), Narrow(folder).c_str(),
                Narrow(icon).c_str(), icon_index);
    status = 0;
  } else {
    std::fprintf(stderr, "cannot read the shortcut %s: 0x%08lx\n", Narrow(path).c_str(),
                 static_cast<unsigned long>(result));
  }
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return status;
}

struct Search {
  DWORD process;
  const wchar_t* caption;
  HWND found;
  std::wstring seen;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process && IsWindowVisible(window)) {
    wchar_t caption[256] = L"";
    GetWindowTextW(window, caption, 256);
    if (std::wcscmp(caption, search->caption) == 0) {
      search->found = window;
      return FALSE;
    }
    if (search->seen.find(caption) == std::wstring::npos) search->seen += std::wstring(L" \"") + caption + L"\"";
  }
  return TRUE;
}

int StartAndSeeWindow(const wchar_t* program, const wchar_t* caption) {
  std::wstring folder(program);
  folder.resize(folder.find_last_of(L"\\/") == std::wstring::npos ? 0 : folder.find_last_of(L"\\/"));
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", Narrow(program).c_str(), GetLastError());
    return 1;
  }
  Search search{process.dwProcessId, caption, nullptr, {}};
  const DWORD deadline = GetTickCount() + 30000 * Slowdown();
  while (!search.found && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
  }
  int status = 1;
  if (search.found) {
    std::printf("window=%s\n", Narrow(caption).c_str());
    std::fflush(stdout);
    PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000 * Slowdown()) == WAIT_OBJECT_0) {
      status = 0;
    } else {
      std::fprintf(stderr, "the program did not end after its window was closed\n");
      TerminateProcess(process.hProcess, 1);
    }
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::fprintf(stderr, "the program showed no window %s (exit code %lu; its visible windows:%s)\n",
                 Narrow(caption).c_str(), code, Narrow(search.seen.c_str()).c_str());
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"shortcut") == 0) return ReadShortcut(argv[2]);
  if (argc == 4 && std::wcscmp(argv[1], L"window") == 0) return StartAndSeeWindow(argv[2], argv[3]);
  std::fprintf(stderr, "usage: install_probe shortcut FILE.lnk | window PROGRAM.exe CAPTION\n");
  return 2;
}
