// A top-level window of another program (this test process) on the desktop,
// with a thread of its own that serves its messages: what the program under
// test meets when it is not alone.
#pragma once

#include "gui/win32.h"

#include <atomic>
#include <memory>
#include <thread>

namespace e2e {

class OtherProgramWindow {
 public:
  OtherProgramWindow();
  ~OtherProgramWindow();
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

  HWND Handle() const { return state->window.load(); }

 private:
  // Shared with the window's thread, which may outlive a failed constructor.
  struct State {
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> threadId{0};
    std::atomic<DWORD> error{0};  // CreateWindowExW's, when it failed
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  std::thread thread;
};

}  // namespace e2e
