// The program: the main routine of four statements, run by the application's
// start-up and top-level failure handling.
#include "gui/win32.h"

#include "app/application.h"
#include "gui/form.h"
#include "window/unit1.h"

namespace {

void MainRoutine() {
  gui::RequireDerivedFormResource = true;
  app::Application.Initialize();
  app::Application.CreateForm(window::Form1);
  app::Application.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return app::RunProgram(MainRoutine); }
