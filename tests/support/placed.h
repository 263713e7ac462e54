// A control's creation arguments for a control on no form: its name, place
// and size as a layout would give them.
#pragma once

#include <string>

#include "gui/controls.h"

namespace testing_support {

inline gui::ControlArgs Placed(std::string name, gui::Bounds bounds) {
  gui::ControlArgs args;
  args.layout.Name = std::move(name);
  args.layout.Left = bounds.Left;
  args.layout.Top = bounds.Top;
  args.layout.Width = bounds.Width;
  args.layout.Height = bounds.Height;
  return args;
}

}  // namespace testing_support
