// The main routine: brings up the main window and runs the message loop until
// the window is closed.
#include "gui/win32.h"

#include <exception>
#include <memory>
#include <string>

#include "bmi/extended.h"
#include "gui/errors.h"
#include "gui/form.h"
#include "gui/text.h"
#include "window/unit1.h"

namespace {

void ShowFailure(std::exception_ptr failure) {
  std::string message = "Unknown failure";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
  }
  MessageBoxW(GetActiveWindow(), gui::Widen(message).c_str(), L"bmi-kalkulacka",
              MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  gui::SetFailureHandler(ShowFailure);
  gui::SetCloseHandler([](gui::TForm&) { PostQuitMessage(0); });
  try {
    gui::InitializeWidgets();
    bmi::InitializeFloatingPoint();
    auto form = std::make_unique<window::TForm1>();
    window::Form1 = form.get();
    form->DoCreate();
    form->Show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (!gui::PreTranslateMessage(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    window::Form1 = nullptr;
  } catch (...) {
    ShowFailure(std::current_exception());
    return 217;
  }
  return 0;
}
