// Starts the bare window, the platform floor, the design floor and the
// program in turn (each round in another order), each until it waits idle in
// its message loop (WaitForInputIdle); reads its peak working set and CPU
// time there, closes it, and prints the medians and the program's ratios to
// each floor (the time's also per round). Then, on the program alone: the
// CPU time it uses over 10 idle seconds, and its CPU time for one
// "vypočítaj" from the click to the repainted result panel.
//
//   startup_driver RUNS BARE_WINDOW PLATFORM_FLOOR DESIGN_FLOOR PROGRAM
#include "tests/support/test_win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/outside/found_windows.h"
#include "tests/outside/texts.h"

namespace {

struct Sample {
  double milliseconds = 0;     // from CreateProcess to idle
  double cpuMilliseconds = 0;  // user and kernel time of the process at idle
  double peakMebibytes = 0;    // peak working set at idle
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "startup_driver: %s failed (error %lu)\n", what, GetLastError());
  std::exit(1);
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double CpuMilliseconds(HANDLE process) {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) Fail("GetProcessTimes");
  auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

PROCESS_INFORMATION Start(const std::wstring& path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + path + L"\"";
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    Fail("CreateProcess");
  return process;
}

void WaitIdle(const PROCESS_INFORMATION& process) {
  if (WaitForInputIdle(process.hProcess, 60000) != 0) Fail("WaitForInputIdle");
}

void Close(PROCESS_INFORMATION& process) {
  for (HWND window : outside::VisibleTopLevelWindows(process.dwProcessId)) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "startup_driver: a process did not close; terminated\n");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

std::wstring Text(HWND window) {
  wchar_t buffer[256] = {};
  SendMessageW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// The titles of the process's visible top-level windows, sorted.
std::vector<std::wstring> TopLevelTitles(DWORD processId) {
  std::vector<std::wstring> titles;
  for (HWND window : outside::VisibleTopLevelWindows(processId)) titles.push_back(Text(window));
  std::sort(titles.begin(), titles.end());
  return titles;
}

// What the task bar and the screen show of the design floor and of the
// program: the main window "Form1" and the window of the task-bar button,
// titled with the file name without folder and extension.
std::vector<std::wstring> ExpectedTitles(const std::wstring& path) {
  std::wstring name = path.substr(path.find_last_of(L"\\:") + 1);
  name.erase(name.rfind(L'.'));
  std::vector<std::wstring> titles{L"Form1", name};
  std::sort(titles.begin(), titles.end());
  return titles;
}

// One start until idle; `titles`, where given, receives the titles of the
// windows shown then.
Sample StartOnce(const std::wstring& path, std::vector<std::wstring>* titles = nullptr) {
  LARGE_INTEGER begin, idle;
  QueryPerformanceCounter(&begin);
  PROCESS_INFORMATION process = Start(path);
  WaitIdle(process);
  QueryPerformanceCounter(&idle);
  if (titles) *titles = TopLevelTitles(process.dwProcessId);
  Sample sample;
  sample.milliseconds = Seconds(begin, idle) * 1000;
  sample.cpuMilliseconds = CpuMilliseconds(process.hProcess);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (!GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) Fail("GetProcessMemoryInfo");
  sample.peakMebibytes = static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
  Close(process);
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Medians {
  double milliseconds, cpuMilliseconds, peakMebibytes;
};

Medians MediansOf(const std::vector<Sample>& samples) {
  std::vector<double> time, cpu, peak;
  for (const Sample& s : samples) {
    time.push_back(s.milliseconds);
    cpu.push_back(s.cpuMilliseconds);
    peak.push_back(s.peakMebibytes);
  }
  return {Median(time), Median(cpu), Median(peak)};
}

void IdleAndClick(const std::wstring& program) {
  PROCESS_INFORMATION process = Start(program);
  WaitIdle(process);
  Sleep(1000);
  const double idleStart = CpuMilliseconds(process.hProcess);
  Sleep(10000);
  const double idleCpu = CpuMilliseconds(process.hProcess) - idleStart;
  std::printf("idle: %.1f ms CPU over 10 s\n", idleCpu);

  std::vector<HWND> tops = outside::VisibleTopLevelWindows(process.dwProcessId);
  if (tops.empty()) Fail("finding the program's window");
  HWND form = tops.front();
  std::vector<HWND> edits;
  HWND woman = nullptr;
  HWND compute = nullptr;
  for (HWND child : outside::ChildWindows(form)) {
    if (outside::IsClass(child, L"Edit")) edits.push_back(child);
    if (Text(child) == L"\u017Eena") woman = child;
    if (Text(child) == L"vypo\u010D\u00EDtaj") compute = child;
  }
  std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.top < rb.top;
  });
  if (edits.size() != 3 || !woman || !compute) Fail("finding the program's controls");
  const wchar_t* inputs[] = {L"Jana", L"60", L"170"};
  for (int i = 0; i < 3; ++i) SendMessageW(edits[i], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(inputs[i]));
  SendMessageW(woman, BM_CLICK, 0, 0);
  Sleep(500);

  // The click's handler runs inside SendMessage; UpdateWindow then has the
  // program repaint the invalidated panel at once (a message sent to its
  // thread), so both are done when it returns. Many clicks, for the 10 ms
  // resolution of the process times that Wine gives.
  constexpr int kClicks = 200;
  const double clickStart = CpuMilliseconds(process.hProcess);
  for (int i = 0; i < kClicks; ++i) {
    SendMessageW(compute, BM_CLICK, 0, 0);
    UpdateWindow(form);
  }
  const double clickCpu = CpuMilliseconds(process.hProcess) - clickStart;
  std::printf("vypočítaj: %.2f ms CPU from click to repainted panel (mean of %d clicks)\n", clickCpu / kClicks,
              kClicks);
  Close(process);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kKinds = 4;
  constexpr int kDesignFloor = 2;
  constexpr int kProgram = kKinds - 1;
  if (argc != 2 + kKinds) {
    std::fprintf(stderr, "usage: startup_driver RUNS BARE_WINDOW PLATFORM_FLOOR DESIGN_FLOOR PROGRAM\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::wstring paths[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) paths[kind] = outside::Widen(argv[2 + kind]);
  const char* names[kKinds] = {"(a) bare window", "(b) platform floor", "(c) design floor", "(d) program"};
  std::vector<Sample> samples[kKinds];
  // One start of each first, not counted: the first start of a program in a
  // session loads what the later ones find cached. The design floor is a
  // floor only while it shows what the program shows.
  for (int kind = 0; kind < kKinds; ++kind) {
    std::vector<std::wstring> titles;
    StartOnce(paths[kind], &titles);
    if (kind >= kDesignFloor && titles != ExpectedTitles(paths[kind])) {
      std::fprintf(stderr, "startup_driver: %s does not show the main window and the task-bar button's window\n",
                   names[kind]);
      return 1;
    }
  }
  // Each round starts them in another order, so that each follows each
  // other as often: a start right after a program's end meets what the
  // system still does for that end (much of it on a busy machine), and a
  // heavier program leaves more. The orders are the rows of a Williams
  // square: over four rounds each kind comes right after each other kind
  // once. (Turning one order round would not do: each kind would always
  // follow the same one.)
  constexpr int kOrders[kKinds][kKinds] = {{0, 1, 3, 2}, {1, 2, 0, 3}, {2, 3, 1, 0}, {3, 0, 2, 1}};
  for (int run = 0; run < runs; ++run) {
    for (const int kind : kOrders[run % kKinds]) samples[kind].push_back(StartOnce(paths[kind]));
  }
  Medians medians[kKinds];
  std::printf("medians of %d starts each, to the idle message loop:\n", runs);
  std::printf("  %-20s %10s %10s %12s\n", "", "time ms", "CPU ms", "peak WS MiB");
  for (int kind = 0; kind < kKinds; ++kind) {
    medians[kind] = MediansOf(samples[kind]);
    std::printf("  %-20s %10.1f %10.1f %12.2f\n", names[kind], medians[kind].milliseconds,
                medians[kind].cpuMilliseconds, medians[kind].peakMebibytes);
  }
  // The time ratio twice: of the medians, and per round, the median of the
  // ratios of the starts of one round. A busy spell of the machine slows the
  // starts of a round alike, and the ratio per round leaves it out: from one
  // run of the benchmark to the next it varies about five times less here
  // (1.045 to 1.063 where the ratio of medians went from 1.05 to 1.13).
  for (int floor = 0; floor < kProgram; ++floor) {
    std::vector<double> perRound;
    for (int run = 0; run < runs; ++run) {
      perRound.push_back(samples[kProgram][static_cast<std::size_t>(run)].milliseconds /
                         samples[floor][static_cast<std::size_t>(run)].milliseconds);
    }
    std::printf("(d)/%.3s: time %.3f (per round %.3f), CPU %.2f, peak working set %.2f\n", names[floor],
                medians[kProgram].milliseconds / medians[floor].milliseconds, Median(perRound),
                medians[kProgram].cpuMilliseconds / medians[floor].cpuMilliseconds,
                medians[kProgram].peakMebibytes / medians[floor].peakMebibytes);
  }
  std::fflush(stdout);
  IdleAndClick(paths[kProgram]);
  return 0;
}
