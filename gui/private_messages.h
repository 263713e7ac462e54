// Every private message of the program, each value once: what its windows
// post or send to themselves or to their controls. A value means one thing
// whichever window it reaches, so a message that goes astray is never taken
// for another. A new private message is added here, with a line on what it
// means.
#pragma once

#include "win32.h"

#include <algorithm>
#include <array>

namespace gui {

// Posted by a surface window to itself once per run of changes to what it
// shows: when the loop gets back to it, screen readers hear the new text
// (SurfaceWindow).
inline constexpr UINT kAnnounceSurfaceText = WM_APP + 1;

// Posted to the application window when the restore of the task-bar button
// is done, with the activation it brings: the windows hidden with the
// minimising show again (app::ApplicationWindow).
inline constexpr UINT kShowHiddenWindows = WM_APP + 2;

// Posted to the application window when it is activated while the forms are
// shown: the activation goes on to the main form (app::ApplicationWindow).
inline constexpr UINT kActivateMainForm = WM_APP + 3;

// Sent by a form to the window of one of its controls with the WM_COMMAND
// notification that window sent, wParam and lParam as they came: the control
// gets its notifications on the same path as its messages (TWinControl).
inline constexpr UINT kReflectedCommand = WM_APP + 0x200;

namespace detail {
inline constexpr std::array kPrivateMessages{kAnnounceSurfaceText, kShowHiddenWindows, kActivateMainForm,
                                             kReflectedCommand};
constexpr bool PrivateMessagesDistinct() {
  auto values = kPrivateMessages;
  std::sort(values.begin(), values.end());
  return std::adjacent_find(values.begin(), values.end()) == values.end();
}
}  // namespace detail
static_assert(detail::PrivateMessagesDistinct(), "two private messages share a value: give the new one its own");
static_assert(std::all_of(detail::kPrivateMessages.begin(), detail::kPrivateMessages.end(),
                          [](UINT value) { return value >= WM_APP && value <= 0xBFFF; }),
              "a private message lies in the range WM_APP to 0xBFFF, which no system window uses");

}  // namespace gui
