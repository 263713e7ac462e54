// Keyboard focus among a form's windowed controls: Tab and Shift+Tab through
// the tab stops by TabOrder, the arrow keys from a button or radio button to
// the next or previous control, Enter for the focused control, Escape for
// nothing.
#pragma once

#include "win32.h"

#include <vector>

#include "controls.h"

namespace gui {

class KeyboardNavigation {
 public:
  KeyboardNavigation() = default;
  // `windowed` in layout order; not owned, and they outlive this object.
  explicit KeyboardNavigation(const std::vector<TWinControl*>& windowed);

  // The control whose window has the focus or holds the window that has it.
  TWinControl* FocusedControl() const;
  // The first tab stop by TabOrder; null when there is none.
  TWinControl* FirstTabStop() const;

  // The next (step +1) or previous (-1) control from `from`, cyclically;
  // only tab stops when `tabStopsOnly`. Without `from`, forward starts at the
  // first, backward at the last.
  void MoveFocus(TWinControl* from, int step, bool tabStopsOnly) const;

  // A key message before it is dispatched; true when it was used here.
  bool HandleKey(const MSG& message) const;

 private:
  std::vector<TWinControl*> tabOrder;  // not owned; by TabOrder, then layout order
};

}  // namespace gui
