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

}  // namespace

int RunProgram(void (*mainRoutine)()) {
  InitializeRuntime();
  gui::SetFailureHandler([](std::exception_ptr failure) { Application.HandleException(nullptr, failure); });
  gui::SetCloseHandler([](gui::TForm& form) { Application.CloseForm(form); });
  gui::SetMinimizeHandler([](gui::TForm& form) { Application.MinimizeForm(form); });
  try {
    mainRoutine();
  } catch (...) {
    if (HaltingProgram || HandlingException) Application.Halt(0);
    HandlingException = true;
    Application.HandleException(nullptr, std::current_exception());
    HandlingException = false;
    Application.Halt(kUncaughtFailureExitCode);
  }
  Application.Shutdown();
  return ExitCode;
}

}  // namespace app
