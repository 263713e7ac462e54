// The failure policy: what happens to a failure caught where a message was
// delivered (guards, the report, and the end of the program when asked),
// and the program's other windows while a report is open.
#include "app/application.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/report_dialog.h"
#include "app/thread_windows.h"
#include "gui/text.h"

namespace app {

namespace {

// Lowers the thread's topmost windows for its lifetime.
class TopMostsLowered {
 public:
  TopMostsLowered() : windows(ThreadWindows(IsTopMost)) {
    for (HWND window : windows) SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
  }
  ~TopMostsLowered() {
    for (HWND window : windows) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
  }
  TopMostsLowered(const TopMostsLowered&) = delete;
  TopMostsLowered& operator=(const TopMostsLowered&) = delete;

 private:
  static constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  std::vector<HWND> windows;
};

}  // namespace

ProgramWindowsDisabled::ProgramWindowsDisabled(HWND owner)
    : active(GetActiveWindow()), focus(GetFocus()), windows(ThreadWindows(IsEnabledAndVisible)) {
  std::erase(windows, owner);
  for (HWND window : windows) EnableWindow(window, FALSE);
}

ProgramWindowsDisabled::~ProgramWindowsDisabled() {
  for (HWND window : windows) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  if (active && IsWindow(active) && GetActiveWindow() != active) SetActiveWindow(active);
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
}

std::string FailureReportText(std::string message) {
  if (!message.empty() && message.back() != '.') message += '.';
  // "%s%sPress OK to ignore and risk data corruption.%sPress Cancel to kill
  // the program." filled with the message, two carriage returns and one:
  // each line break is the single character 13.
  return message + "\r\r" + "Press OK to ignore and risk data corruption." + "\r" + "Press Cancel to kill the program.";
}

void TApplication::HandleException(void* /*sender*/, std::exception_ptr failure) {
  if (appHandlingException) {
    // A failure inside the handling of another: no second report.
    HaltingProgram = true;
    Halt(0);
  }
  appHandlingException = true;
  if (StopOnException) Terminate();
  if (GetCapture()) ReleaseCapture();

  bool abort = false;
  try {
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    abort = true;
  } catch (...) {}

  if (!abort) {
    TopMostsLowered lowered;
    if (OnException) {
      OnException(failure);
    } else {
      try {
        std::rethrow_exception(failure);
      } catch (const std::bad_alloc&) {
        // The run time's failure for memory it could not get.
        ShowException(base::Exception("Out of memory"));
      } catch (const std::exception& error) {
        ShowException(error);
      } catch (...) {
        // Not a failure object of the program: the run time's plain report,
        // which a windowed program does not show.
      }
    }
  }
  appHandlingException = false;
}

void TApplication::ShowException(const std::exception& failure) {
  if (appNoExceptionMessages) return;
  if (Terminated || !appInitialized) return;

  HWND owner = GetActiveWindow();
  if (!owner && MainForm) owner = MainForm->Handle();
  if (!owner) owner = Handle();

  ReportAnswer answer;
  {
    ProgramWindowsDisabled disabled(owner);
    answer = ShowReportDialog(owner, gui::Widen(EffectiveTitle()), gui::Widen(FailureReportText(failure.what())));
  }
  if (answer == ReportAnswer::kOk) return;

  appNoExceptionMessages = true;
  HaltingProgram = true;
  Halt(0);
}

}  // namespace app
