// The program for the soak: the shipped main routine, and one addition that
// lets the soak driver ask the running program how many GDI and USER objects
// it holds (Wine's GetGuiResources answers 0 to an outside asker too). The
// main window answers the registered message kLiveObjectsMessage with the
// count that wParam asks for (testing_support::CountQuestion: GDI objects,
// USER objects, window DCs in use). Wine's cache of window DCs is grown before
// the window shows, so that the GDI count does not follow it.
#include "gui/win32.h"

#include "app/application.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "tests/support/object_count.h"
#include "window/unit1.h"

namespace {

constexpr wchar_t kLiveObjectsMessage[] = L"bmi-kalkulacka soak: live objects";

LRESULT CALLBACK AnswerLiveObjects(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR liveObjects) {
  if (message == static_cast<UINT>(liveObjects)) {
    return static_cast<LRESULT>(testing_support::CountAsked(static_cast<testing_support::CountQuestion>(wParam)));
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void MainRoutine() {
  gui::RequireDerivedFormResource = true;
  testing_support::GrowWindowDcCache();
  app::Application.Initialize();
  app::Application.CreateForm(window::Form1);
  const UINT liveObjects = gui::Check(RegisterWindowMessageW(kLiveObjectsMessage), "RegisterWindowMessageW");
  gui::Check(SetWindowSubclass(window::Form1->Handle(), AnswerLiveObjects, 1, liveObjects), "SetWindowSubclass");
  app::Application.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return app::RunProgram(MainRoutine); }
