/*
 * Turns key presses, typed text and clicks into SendInput events for the program under test, and
 * waits until it has dealt with them. Key, Type and ClickAt first call Activate, because such
 * input goes to whatever has the foreground, and end with Settle, so the next step meets the
 * program's new state. The target is a further window of the program if one is open, else the main
 * window. OpenReport puts these steps together to bring up the failure report.
 */
#include "tests/e2e/program.h"

#include "tests/e2e/program_waits.h"
#include "tests/outside/failure.h"
#include "tests/outside/texts.h"
#include "tests/outside/waiting.h"

namespace e2e {

using outside::Deadline;
using outside::Fail;
using outside::FailWin32;

namespace {

// One event, press or release. The keys listed in the switch share their scan codes with the
// numeric keypad; the extended flag marks them as the separate keys, so they do not depend on Num
// Lock.
INPUT KeyInput(WORD virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  switch (virtualKey) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
    case VK_DELETE:
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  return input;
}

// The place matters only when the flags include MOUSEEVENTF_MOVE, and is absolute only with
// MOUSEEVENTF_ABSOLUTE.
INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.dwFlags = flags;
  return input;
}

}  // namespace

HWND Program::ActiveWindow() const {
  const auto others = OtherWindows();
  return others.empty() ? mainWindow : others.front();
}

void Program::Activate() {
  const HWND target = ActiveWindow();
  // Nothing to do when the target is already in front; this way out also skips Settle.
  if (GetForegroundWindow() == target) return;
  const bool foreground = outside::WaitUntil(
      [target] {
        if (GetForegroundWindow() == target) return true;
        // Asked again at each poll, as Windows may refuse a request for the foreground; the next
        // look tells whether it worked.
        SetForegroundWindow(target);
        return false;
      },
      Deadline(kSettleTimeoutMs), kPollMs);
  if (!foreground) Fail("the program's window did not come to the foreground");
  Settle();
}

void Program::SendInputs(std::vector<INPUT> inputs) {
  // Events given in one call are not mixed with other input, so a key combination stays whole. A
  // smaller count returned means that some were not inserted.
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) FailWin32("SendInput");
}

void Program::Key(WORD virtualKey, unsigned modifiers) {
  Activate();
  static constexpr std::pair<Modifier, WORD> kModifierKeys[] = {
      {kShift, VK_SHIFT}, {kControl, VK_CONTROL}, {kAlt, VK_MENU}};
  std::vector<INPUT> inputs;
  // Modifiers go down before the key and come up after it: VK_TAB with kShift gives Shift down,
  // Tab down, Tab up, Shift up. Leaving out the releases would keep a modifier held for all later
  // input.
  for (const auto& [modifier, key] : kModifierKeys) {
    if (modifiers & modifier) inputs.push_back(KeyInput(key, false));
  }
  inputs.push_back(KeyInput(virtualKey, false));
  inputs.push_back(KeyInput(virtualKey, true));
  for (const auto& [modifier, key] : kModifierKeys) {
    if (modifiers & modifier) inputs.push_back(KeyInput(key, true));
  }
  SendInputs(std::move(inputs));
  Settle();
}

void Program::Type(std::string_view utf8) {
  Activate();
  std::vector<INPUT> inputs;
  // Each UTF-16 unit is sent as a character, not as a key, so the text does not depend on the
  // keyboard layout. "70" makes four events; a character outside the basic plane is two units and
  // makes four by itself.
  for (wchar_t unit : outside::Widen(utf8)) {
    for (bool up : {false, true}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = static_cast<WORD>(unit);
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  SendInputs(std::move(inputs));
  Settle();
}

void Program::Click(HWND control) {
  RECT rect{};
  if (!GetWindowRect(control, &rect)) FailWin32("GetWindowRect");
  // Window rectangles are in screen coordinates, which ClickAt expects, so the centre needs no
  // conversion.
  ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void Program::ClickAt(POINT screen) {
  Activate();
  // The virtual screen spans all monitors, and its origin is negative when one lies left of or
  // above the primary. Offsets are therefore counted from this origin.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // Normalised coordinates map back to pixels by n * size / 65536, rounded
  // down: the smallest n at or above the pixel's start hits it.
  const auto normal = [](int offset, int size) {
    // On a width of 1920, offset 100 gives 3414, which maps back to 100.02 and so to pixel 100;
    // 3413 would give 99.99 and land on 99. The product is 64-bit because offsets from 32768 on
    // would overflow 32 bits.
    return static_cast<LONG>((static_cast<long long>(offset) * 65536 + size - 1) / size);
  };
  const LONG x = normal(screen.x - left, width);
  const LONG y = normal(screen.y - top, height);
  constexpr DWORD kAt = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  SendInputs({MouseInput(kAt, x, y)});
  // The pointer reaches its place asynchronously under Wine; the button
  // events below act where it is.
  POINT cursor{};
  const bool there =
      outside::WaitUntil([&] { return GetCursorPos(&cursor) && cursor.x == screen.x && cursor.y == screen.y; },
                         Deadline(kSettleTimeoutMs), kPollMs);
  if (!there) {
    Fail("the mouse went to " + std::to_string(cursor.x) + ", " + std::to_string(cursor.y) + " instead of " +
         std::to_string(screen.x) + ", " + std::to_string(screen.y));
  }
  // The buttons carry the place too: a late pointer motion reported by the
  // X server can otherwise move the pointer between the events.
  SendInputs({MouseInput(kAt | MOUSEEVENTF_LEFTDOWN, x, y), MouseInput(kAt | MOUSEEVENTF_LEFTUP, x, y)});
  Settle();
}

void Program::Settle() {
  // Covers a program that is still starting: this wait ends when it first becomes idle, so later
  // calls return at once and the repaint below does the work.
  WaitForInputIdle(processInfo.hProcess, Deadline(kSettleTimeoutMs));
  // A hidden or minimised window is not repainted: nothing to wait for.
  if (!mainWindow || !IsWindow(mainWindow) || !Running()) return;
  if (!IsWindowVisible(mainWindow) || IsIconic(mainWindow)) return;
  RECT client{};
  GetClientRect(mainWindow, &client);
  // An empty client area has no pixel to invalidate, so waiting for its repaint would prove
  // nothing.
  if (client.right <= 0 || client.bottom <= 0) return;
  // The client area's bottom-right pixel is background in the window as laid
  // out; repainting it shows nothing new.
  RECT spot{client.right - 1, client.bottom - 1, client.right, client.bottom};
  InvalidateRect(mainWindow, &spot, FALSE);
  // The update region becomes empty once the program has painted the spot. A program that exits or
  // destroys its window also ends the wait, as an input may have closed it.
  const bool repainted = outside::WaitUntil(
      [this] { return !GetUpdateRect(mainWindow, nullptr, FALSE) || !Running() || !IsWindow(mainWindow); },
      Deadline(kSettleTimeoutMs), kPollMs);
  if (!repainted) Fail("the program did not get back to its message loop");
}

HWND OpenReport(Program& program) {
  // Each field is clicked before typing, since the text goes to the control with the focus.
  for (auto [field, text] : {std::pair{"Edit1", "Peter"}, {"Edit2", "70"}, {"Edit3", "abc"}}) {
    program.Click(program.Control(field));
    program.Type(text);
  }
  program.Click(program.Control("RadioButton1"));
  // Pressed last, when the fields and the choice are in place; WaitForReport then throws if no
  // report comes.
  program.Click(program.Control("Button1"));
  return program.WaitForReport();
}

}  // namespace e2e
