// The failure of a layout text that the reader does not understand. Plain
// C++, so that the reader builds without the window system (the fuzz build).
#pragma once

#include <string>

#include "base/base.h"

namespace gui {

// The message starts with "line N: ".
class LayoutError : public base::Exception {
 public:
  LayoutError(int lineNumber, const std::string& message)
      : base::Exception("line " + std::to_string(lineNumber) + ": " + message), line(lineNumber) {}

  int Line() const noexcept { return line; }

 private:
  int line;
};

}  // namespace gui
