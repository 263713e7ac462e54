/*
 * Keeps a visible top-level window on a thread of its own, which pumps its messages independently
 * of the thread that constructs the object. The constructor blocks until that thread publishes a
 * window or an error in the shared state; the destructor posts WM_APP to end the loop and joins.
 */
#include "tests/e2e/other_program_window.h"

#include <string>

#include "tests/e2e/program_waits.h"
#include "tests/outside/failure.h"
#include "tests/outside/waiting.h"

namespace e2e {

OtherProgramWindow::OtherProgramWindow()
    : thread([state = state] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"BmiE2eOtherProgram";
        RegisterClassW(&windowClass);
        HWND created =
            CreateWindowExW(0, windowClass.lpszClassName, L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600,
                            400, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        // Stored before the window, so a constructor that sees the window can rely on the
        // destructor having a thread id to post to.
        state->threadId = GetCurrentThreadId();
        if (!created) {
          const DWORD error = GetLastError();
          state->error = error ? error : ERROR_INVALID_WINDOW_HANDLE;
          return;
        }
        state->window = created;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
          if (message.message == WM_APP) break;
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
        // Windows lets only the creating thread destroy a window, hence here and not in the
        // destructor.
        DestroyWindow(created);
      }) {
  outside::WaitUntil([this] { return state->window.load() || state->error.load(); }, outside::Deadline(kStartTimeoutMs),
                     kPollMs);
  if (state->window.load()) return;
  if (const DWORD error = state->error.load()) {
    thread.join();
    outside::Fail("another program's window could not be made: CreateWindowExW failed (error " + std::to_string(error) +
                  ")");
  }
  // The thread still waits in CreateWindowExW; it keeps the state alive.
  thread.detach();
  outside::Fail("another program's window was not made within " + outside::Seconds(outside::Deadline(kStartTimeoutMs)));
}

OtherProgramWindow::~OtherProgramWindow() {
  PostThreadMessageW(state->threadId.load(), WM_APP, 0, 0);
  thread.join();
}

}  // namespace e2e
