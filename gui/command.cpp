#include "command.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "accessible.h"

namespace gui {

namespace {

// The running command's nesting, and the live texts it drew on.
struct CommandState {
  int depth = 0;
  std::vector<LiveText*> drawn;
};

CommandState& RunningCommand() {
  static CommandState state;
  return state;
}

}  // namespace

Command::Command() noexcept : failuresAtStart(std::uncaught_exceptions()) { ++RunningCommand().depth; }

Command::~Command() {
  CommandState& state = RunningCommand();
  if (--state.depth > 0) return;
  std::vector<LiveText*> drawn;
  drawn.swap(state.drawn);
  // Leaving by a failure: the report is what the user hears.
  if (std::uncaught_exceptions() > failuresAtStart) return;
  for (LiveText* text : drawn) text->CommandCompleted();
}

bool Command::Running() noexcept { return RunningCommand().depth > 0; }

void Command::Drew(LiveText& text) {
  std::vector<LiveText*>& drawn = RunningCommand().drawn;
  if (std::find(drawn.begin(), drawn.end(), &text) == drawn.end()) drawn.push_back(&text);
}

void Command::Forget(LiveText& text) noexcept {
  std::vector<LiveText*>& drawn = RunningCommand().drawn;
  drawn.erase(std::remove(drawn.begin(), drawn.end(), &text), drawn.end());
}

}  // namespace gui
