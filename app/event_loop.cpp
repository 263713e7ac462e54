// The application's event loop: messages until Terminated, with keyboard
// navigation before dispatch and a failure of a round handed to the failure
// policy.
#include "app/application.h"

namespace app {

void TApplication::Run() {
  if (MainForm && ShowMainForm) {
    if (Handle()) ShowWindow(Handle(), SW_SHOWNA);
    MainForm->Show();
  }
  do {
    try {
      ProcessMessages();
      // No idle work of the program's own: sleep until the next message.
      if (!Terminated) WaitMessage();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  } while (!Terminated);
}

bool TApplication::ProcessMessage() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    Terminated = true;
  } else if (!gui::PreTranslateMessage(message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {}
}

}  // namespace app
