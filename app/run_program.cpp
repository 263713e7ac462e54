// The frame of the main routine: the run time's start-up before it, the
// top-level failure handler around it, the shutdown after it.
#include "app/application.h"

#include "app/runtime_start.h"
#include "gui/errors.h"

namespace app {

bool HaltingProgram = false;
bool HandlingException = false;
int ExitCode = 0;

namespace {

// The run time's code for a failure that nothing caught.
constexpr int kUncaughtFailureExitCode = 217;

// Whether the application is the run time's handler for a failure that no
// code catches: it becomes that at start-up when CaptureExceptions is on.
bool applicationHandlesUncaught = false;

// A failure that no code caught ends the program with 217. The application,
// when it is the run time's handler, reports it first; else the run time's
// plain report takes it, which a windowed program does not show.
[[noreturn]] void EndOnUncaughtFailure(std::exception_ptr failure) {
  if (applicationHandlesUncaught) {
    if (HaltingProgram || HandlingException) Application.Halt(0);
    HandlingException = true;
    Application.HandleException(nullptr, failure);
    HandlingException = false;
  }
  Application.Halt(kUncaughtFailureExitCode);
}

// Where the layer hands every failure that escapes a handler, a message or a
// callback it delivers. CaptureExceptions is read at each failure: on, the
// failure is caught there and reported, and the program goes on; off,
// nothing catches it.
void HandleEscapedFailure(std::exception_ptr failure) {
  if (!Application.CaptureExceptions) EndOnUncaughtFailure(failure);
  Application.HandleException(nullptr, failure);
}

}  // namespace

int RunProgram(void (*mainRoutine)()) {
  InitializeRuntime();
  applicationHandlesUncaught = Application.CaptureExceptions;
  gui::SetFailureHandler(HandleEscapedFailure);
  gui::SetCloseHandler([](gui::TForm& form) { Application.CloseForm(form); });
  gui::SetMinimizeHandler([](gui::TForm& form) { Application.MinimizeForm(form); });
  try {
    mainRoutine();
  } catch (...) {
    EndOnUncaughtFailure(std::current_exception());
  }
  Application.Shutdown();
  return ExitCode;
}

}  // namespace app
