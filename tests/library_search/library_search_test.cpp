// The program's library search, end to end: a DLL put next to a copy of the
// program (which is also its current folder), under the name of a system
// library that the program loads by name, is never loaded; the system
// folder's library of that name is.
//
// The names: during start-up the stack protector's set-up opens the system's
// cryptographic provider, which loads rsaenh.dll by name, and with it
// bcrypt.dll and crypt32.dll, and unloads them again (WINEDEBUG=+loaddll,+module).
// Wine prefers its own built-in libraries of these names wherever a file
// lies; a DLL override for the two programs here makes it take the first file
// found, as Windows does, and the probe shows that the plain search then finds
// the planted one. After start-up the test makes the running program load the
// name once more, by LoadLibraryW on a thread in its process, which follows
// the search the program set for itself.
#include "tests/support/test_win32.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 15000;

std::string Narrow(const std::wstring& text) { return fs::path(text).string(); }

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// A started process, ended when the object goes.
struct WindowSearch {
  DWORD processId;
  HWND found;
};

// A named stdcall function: the 32-bit build cannot pass a lambda as the
// enumeration's callback.
BOOL CALLBACK FindVisibleWindowOfProcess(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
  search.found = window;
  return FALSE;
}

class Process {
 public:
  Process(const fs::path& program, const std::wstring& arguments, const fs::path& folder) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &info)) {
      ADD_FAILURE() << "CreateProcessW " << program << " failed (error " << GetLastError() << ")";
    }
  }
  ~Process() {
    if (!info.hProcess) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, kExitTimeoutMs);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return info.hProcess != nullptr; }
  DWORD Id() const { return info.dwProcessId; }

  std::optional<DWORD> WaitForExit() const {
    if (WaitForSingleObject(info.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }

  // The process's visible top-level window; nullptr when none came in time.
  HWND WaitForWindow() const {
    for (DWORD waited = 0; waited < kStartTimeoutMs; waited += 50) {
      WindowSearch search{info.dwProcessId, nullptr};
      EnumWindows(FindVisibleWindowOfProcess, reinterpret_cast<LPARAM>(&search));
      if (search.found) return search.found;
      Sleep(50);
    }
    return nullptr;
  }

  // LoadLibraryW(name) on a new thread of the process; whether it loaded.
  // kernel32.dll lies at the same address in every process of a session.
  bool LoadLibraryInside(const std::wstring& name) const {
    const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    const SIZE_T bytes = (name.size() + 1) * sizeof(wchar_t);
    void* remoteName = VirtualAllocEx(info.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remoteName || !WriteProcessMemory(info.hProcess, remoteName, name.c_str(), bytes, nullptr)) {
      ADD_FAILURE() << "cannot write into the program (error " << GetLastError() << ")";
      return false;
    }
    const HANDLE thread = CreateRemoteThread(info.hProcess, nullptr, 0, load, remoteName, 0, nullptr);
    if (!thread) {
      ADD_FAILURE() << "CreateRemoteThread failed (error " << GetLastError() << ")";
      return false;
    }
    DWORD result = 0;
    const bool ended = WaitForSingleObject(thread, kExitTimeoutMs) == WAIT_OBJECT_0;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    VirtualFreeEx(info.hProcess, remoteName, 0, MEM_RELEASE);
    return ended && result != 0;
  }

  // The full path of the process's module of this file name; empty when it
  // has none loaded.
  std::wstring ModulePath(const std::wstring& fileName) const {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, info.dwProcessId);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    std::wstring path;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
      if (Lower(module.szModule) == Lower(fileName)) {
        path = module.szExePath;
        break;
      }
    }
    CloseHandle(snapshot);
    return path;
  }

 private:
  PROCESS_INFORMATION info{};
};

fs::path SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

class LibrarySearch : public testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("bmi-library-search-" + std::to_string(GetCurrentProcessId()) + "-" + Narrow(GetParam()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(BMI_PROGRAM, folder / kPrograms[0]);
    fs::copy_file(BMI_LIBRARY_SEARCH_PROBE, folder / kPrograms[1]);
    fs::copy_file(BMI_PLANTED_LIBRARY, folder / GetParam());

    for (const wchar_t* program : kPrograms) {
      const std::wstring key = OverrideKey(program);
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), Stem(GetParam()).c_str(), REG_SZ, L"native,builtin",
                                sizeof L"native,builtin"),
                ERROR_SUCCESS);
    }
  }
  void TearDown() override {
    for (const wchar_t* program : kPrograms) {
      RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Wine\\AppDefaults\\" + std::wstring(program)).c_str());
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  fs::path Marker() const { return folder / (std::wstring(GetParam()) + L".loaded"); }

  static std::wstring Stem(const std::wstring& name) { return name.substr(0, name.find(L'.')); }
  static std::wstring OverrideKey(const wchar_t* program) {
    return L"Software\\Wine\\AppDefaults\\" + std::wstring(program) + L"\\DllOverrides";
  }
  // The copies' names, of their own so that the overrides touch nothing else.
  static constexpr const wchar_t* kPrograms[] = {L"bmi-kalkulacka-search.exe", L"bmi-search-probe.exe"};

  fs::path folder;
};

TEST_P(LibrarySearch, PlantedLibraryBesideTheProgramIsNotLoaded) {
  const std::wstring name = GetParam();

  // Without the limit, loading this name from this folder takes the planted
  // DLL: otherwise what follows would show nothing.
  {
    Process probe(folder / kPrograms[1], name, folder);
    ASSERT_TRUE(probe.Started());
    ASSERT_EQ(probe.WaitForExit(), std::optional<DWORD>(0));
  }
  ASSERT_TRUE(fs::exists(Marker())) << "the default search here does not take " << Narrow(name)
                                    << " from the program's folder; the name shows nothing";
  fs::remove(Marker());

  Process program(folder / kPrograms[0], L"", folder);
  ASSERT_TRUE(program.Started());
  const HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr) << "the program showed no window"
                             << (fs::exists(Marker()) ? ": it loaded the planted library" : "");

  EXPECT_FALSE(fs::exists(Marker())) << "the planted " << Narrow(name) << " was loaded at start-up";

  // Unloaded again after start-up; now loaded by name.
  ASSERT_TRUE(program.ModulePath(name).empty()) << Narrow(name) << " is still loaded: the load would not search";
  EXPECT_TRUE(program.LoadLibraryInside(name)) << "the program could not load " << Narrow(name);
  const std::wstring loaded = program.ModulePath(name);
  EXPECT_EQ(Lower(fs::path(loaded).parent_path().wstring()), Lower(SystemFolder().wstring())) << Narrow(loaded);
  EXPECT_FALSE(fs::exists(Marker())) << "the planted " << Narrow(name) << " was loaded";

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(fs::exists(Marker())) << "the planted " << Narrow(name) << " was loaded";
}

INSTANTIATE_TEST_SUITE_P(LoadedByName, LibrarySearch, testing::Values(L"bcrypt.dll", L"crypt32.dll", L"rsaenh.dll"),
                         [](const testing::TestParamInfo<const wchar_t*>& row) {
                           std::string name = Narrow(row.param);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
