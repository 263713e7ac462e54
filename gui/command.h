// A user's command and the timing of its announcements: the live texts it
// draws on (accessible.h) say what screen readers hear, this says when.
#pragma once

namespace gui {

class LiveText;  // accessible.h

// A command of the user's (a control's event handler) while it runs. What it
// draws on live texts is announced once, when it has completed, each live
// text with the text it then shows: also a text the same as before, so that
// the user hears the command carried out. A command that ends in a failure
// announces nothing of what it half drew: the failure's report is what the
// user hears. A command run inside another is part of the outer one.
class Command {
 public:
  Command() noexcept;
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Whether a command is running.
  static bool Running() noexcept;
  // The running command drew on `text`.
  static void Drew(LiveText& text);
  // `text` is going away.
  static void Forget(LiveText& text) noexcept;

 private:
  int failuresAtStart;
};

}  // namespace gui
