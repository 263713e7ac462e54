/*
 * Turns key messages into focus changes over a list of windowed controls that is sorted once, at
 * construction. HandleKey finds the focused control, gets a direction from the key and passes both
 * to MoveFocus, which walks the sorted list as a ring until a control can take the focus.
 */
#include "keyboard_navigation.h"

#include <algorithm>
#include <cstddef>

namespace gui {

KeyboardNavigation::KeyboardNavigation(const std::vector<TWinControl*>& windowed) : tabOrder(windowed) {
  std::stable_sort(tabOrder.begin(), tabOrder.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
}

TWinControl* KeyboardNavigation::FocusedControl() const {
  const HWND focus = GetFocus();
  if (!focus) return nullptr;
  for (TWinControl* control : tabOrder) {
    if (control->Handle() == focus || IsChild(control->Handle(), focus)) return control;
  }
  return nullptr;
}

TWinControl* KeyboardNavigation::FirstTabStop() const {
  const auto first = std::find_if(tabOrder.begin(), tabOrder.end(), [](const TWinControl* c) { return c->TabStop(); });
  return first == tabOrder.end() ? nullptr : *first;
}

void KeyboardNavigation::MoveFocus(TWinControl* from, int step, bool tabStopsOnly) const {
  const int count = static_cast<int>(tabOrder.size());
  if (count == 0) return;
  // One step outside the list, so that the first candidate is 0 going forward and count - 1 going
  // backward.
  int index = step > 0 ? -1 : count;
  if (from) index = static_cast<int>(std::find(tabOrder.begin(), tabOrder.end(), from) - tabOrder.begin());
  for (int i = 1; i <= count; ++i) {
    // Adding count lifts a negative remainder: with 3 controls, index 0 and step -1 give -1, then
    // 2, the last.
    TWinControl* candidate = tabOrder[static_cast<std::size_t>(((index + step * i) % count + count) % count)];
    if ((!tabStopsOnly || candidate->TabStop()) && candidate->CanFocus()) {
      candidate->SetFocus();
      return;
    }
  }
}

bool KeyboardNavigation::HandleKey(const MSG& message) const {
  if (message.message != WM_KEYDOWN) return false;
  TWinControl* focused = FocusedControl();
  switch (message.wParam) {
    case VK_TAB:
      // GetKeyState sets the high bit for a key that is down, which makes the result negative.
      MoveFocus(focused, GetKeyState(VK_SHIFT) < 0 ? -1 : +1, true);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (!focused || !focused->ArrowsMoveFocus()) return false;
      MoveFocus(focused, message.wParam == VK_RIGHT || message.wParam == VK_DOWN ? +1 : -1, false);
      return true;
    case VK_RETURN:
      if (focused) focused->EnterPressed();
      return true;
    case VK_ESCAPE:
      // No button cancels: Escape does nothing, and an edit must not beep.
      return true;
    default:
      return false;
  }
}

}  // namespace gui
