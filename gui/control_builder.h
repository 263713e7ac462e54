// Makes the controls a form's layout describes: one control per layout
// block, its handlers bound by name, a windowed control's window made as a
// child of the form.
#pragma once

#include "win32.h"

#include <functional>
#include <memory>
#include <string>

#include "controls.h"
#include "layout_reader.h"

namespace gui {

// The handler bound to a layout's handler name; none for an empty name.
using HandlerLookup = std::function<TNotifyEvent(const std::string& name)>;

// One control and what the form keeps it in besides its layout order: the
// windowed controls (focus and notifications) and the painted ones (its
// paint). The pointers are into `control`.
struct BuiltControl {
  std::unique_ptr<TControl> control;
  TWinControl* windowed = nullptr;
  TGraphicControl* painted = nullptr;
};

// The control of `args.layout`, made with `args`. Throws Win32Error.
BuiltControl BuildControl(const ControlArgs& args, const HandlerLookup& bound);

}  // namespace gui
