// The application object: making it ready, its forms, its title and the end
// of the program. The event loop (event_loop.cpp), the task-bar window
// (application_window.cpp), minimising and restoring (minimize_restore.cpp), the
// failure policy (failure_policy.cpp) and the main routine's frame
// (run_program.cpp) have files of their own.
#include "app/application.h"

#include <memory>
#include <string>

#include "app/application_window.h"
#include "gui/text.h"

namespace app {

TApplication Application;

void TApplication::Initialize() {
  gui::InitializeWidgets();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  icon = LoadProgramIcon(instance, SM_CXICON, SM_CYICON);
  smallIcon = LoadProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);

  buttonWindow = std::make_unique<ApplicationWindow>(*this, EffectiveTitle(), icon, smallIcon);
  appInitialized = true;
}

void TApplication::AddForm(gui::TForm* form) {
  components.emplace_back(form);
  // The creation handler runs once, before the window shows; a failure in it
  // is reported and dropped (the form does that).
  form->DoCreate();
  // The form shows the program's icon through its class (TForm::WindowClass):
  // it has no icon of its own.
  if (Handle()) SetWindowLongPtrW(form->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Handle()));
  if (!MainForm) MainForm = form;
}

void TApplication::CloseForm(gui::TForm& form) {
  // The window is neither hidden nor destroyed here: the loop ends, and the
  // shutdown destroys it.
  if (&form == MainForm) {
    Terminate();
  } else {
    ShowWindow(form.Handle(), SW_HIDE);
  }
}

std::string TApplication::EffectiveTitle() const {
  if (!Title.empty()) return Title;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring name = path.substr(path.find_last_of(L"\\:") + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return gui::Narrow(name);
}

void TApplication::Shutdown() {
  while (!components.empty()) components.pop_back();
  MainForm = nullptr;
  buttonWindow.reset();
}

void TApplication::Halt(int code) {
  ExitCode = code;
  Shutdown();
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace app
