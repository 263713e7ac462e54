// The application object: start-up, the event loop, the end of the program
// and the failure report. One per process, `Application`.
#pragma once

#include "gui/win32.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/application_window.h"
#include "bmi/failures.h"
#include "gui/form.h"

namespace app {

// A failure that is no failure: it ends a handler and reports nothing.
class EAbort : public base::Exception {
 public:
  using base::Exception::Exception;
};

class TApplication {
 public:
  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  std::string Title;               // empty: the executable's name stands for it
  gui::TForm* MainForm = nullptr;  // owned through the components
  bool ShowMainForm = true;
  // On: a failure that escapes a handler is caught where the layer
  // delivered the message and reported, and the program goes on; off, it
  // ends the program as a failure that nothing caught. Its value when
  // RunProgram starts also decides whether the application reports a failure
  // that nothing caught before the program ends.
  bool CaptureExceptions = true;
  bool StopOnException = false;
  bool Terminated = false;
  // Would replace the report; the program sets none.
  std::function<void(std::exception_ptr)> OnException;

  // Registers the window classes, the common controls and the hidden
  // application window that carries the task-bar button.
  void Initialize();

  // Builds a window of class Form from its layout and runs its creation
  // handler. `reference` holds the window from before its construction on,
  // so code running inside the construction reaches it; it is set back to
  // null when the construction fails. The first form becomes MainForm.
  template <class Form>
  void CreateForm(Form*& reference);

  // Shows MainForm and runs the event loop until Terminated.
  void Run();

  void Terminate() { Terminated = true; }

  // Where every close command of a form ends: no question is asked; the main
  // window's close terminates the application, any other window hides.
  void CloseForm(gui::TForm& form);

  // Where minimising a form ends (its minimise box, the system menu,
  // Win+Down, ShowWindow): the main form minimises the application.
  void MinimizeForm(gui::TForm& form);

  // The window with the task-bar button minimises and restores; the
  // program's other windows follow its state, whoever changed it (see
  // ButtonWindowStateChanged).
  void Minimize();
  void Restore();

  // Every way of minimising or restoring the program ends in a change of the
  // button window's state: the shell's (click, menu, show desktop, Alt+Tab)
  // and ShowWindow on it from any program. Minimised: every other visible
  // window of the program hides (the forms and an open report), keeping its
  // place and its focus; the button stays. Restored: they show again where
  // they were, in their order, and the main form, or the report over it,
  // comes to the front with the focus it had.
  void ButtonWindowStateChanged(bool minimized);

  // Handles a failure caught where a message was delivered: guards, then the
  // report. `sender` is not used.
  void HandleException(void* sender, std::exception_ptr failure);

  // The report dialog for one failure, and what its answer asks for.
  void ShowException(const std::exception& failure);

  // Every message waiting in the queue is processed.
  void ProcessMessages();

  // The application title when set, else the executable's file name without
  // its folders and its last extension.
  std::string EffectiveTitle() const;

  // The hidden window that carries the task-bar button (null before
  // Initialize and after the shutdown).
  HWND Handle() const noexcept { return buttonWindow ? buttonWindow->Handle() : nullptr; }

  bool AppNoExceptionMessages() const noexcept { return appNoExceptionMessages; }

  // Frees the forms, the last made first, then the application window.
  void Shutdown();

  // Ends the program now: the shutdown, then the process exits with `code`.
  [[noreturn]] void Halt(int code);

 private:
  bool ProcessMessage();
  void AddForm(gui::TForm* form);

  friend class ApplicationWindow;

  // The main form, or the modal report over it, takes the activation.
  void ActivateMainForm();
  void ShowHiddenWindows();

  struct HiddenWindow {
    HWND window;  // not owned
    bool iconic;  // minimised itself (ShowWindow): restored as it shows
  };

  // Shared resource icons at the system's big and small sizes: not destroyed.
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  // The windows hidden with the button window's minimising, top first.
  std::vector<HiddenWindow> hiddenWindows;
  bool minimized = false;  // the button window's state as last seen
  // Declared first, so the forms it owns go before it.
  std::unique_ptr<ApplicationWindow> buttonWindow;
  std::vector<std::unique_ptr<gui::TForm>> components;
  bool appInitialized = false;
  bool appHandlingException = false;
  bool appNoExceptionMessages = false;
};

extern TApplication Application;

// For the time of a modal report: disables every visible window of the
// program but the report's owner, which the modal dialog disables and enables
// itself. So the owner is enabled again before the report goes, and the
// system hands the activation back to it; an owner that the program had
// disabled would lose it to another program's window, for good when this
// program is in the background. At the end the window that was active and
// the control that had the focus get them back.
class ProgramWindowsDisabled {
 public:
  explicit ProgramWindowsDisabled(HWND owner);
  ~ProgramWindowsDisabled();
  ProgramWindowsDisabled(const ProgramWindowsDisabled&) = delete;
  ProgramWindowsDisabled& operator=(const ProgramWindowsDisabled&) = delete;

 private:
  HWND active;  // not owned
  HWND focus;   // not owned
  std::vector<HWND> windows;
};

// The report's text for a failure's message: the message with a full stop
// added unless it ends in one (an empty one stays empty), an empty line, and
// the two lines that say what OK and Cancel do.
std::string FailureReportText(std::string message);

// Process-wide values of the run time.
extern bool HaltingProgram;
extern bool HandlingException;
extern int ExitCode;

// Runs the main routine under the run time's top-level failure handler:
// start-up of the floating-point environment and the locale before it, the
// shutdown after it. A failure that nothing else caught is reported (when
// CaptureExceptions was on at the start), then the program ends with exit
// code 217.
int RunProgram(void (*mainRoutine)());

template <class Form>
void TApplication::CreateForm(Form*& reference) {
  void* storage = ::operator new(sizeof(Form));
  reference = static_cast<Form*>(storage);
  Form* form = nullptr;
  try {
    form = new (storage) Form();
  } catch (...) {
    ::operator delete(storage);
    reference = nullptr;
    throw;
  }
  AddForm(form);
}

}  // namespace app
