// A screen reader's session during the walk: what a client of Active
// Accessibility and UI Automation reads of the window while the walk drives
// it, and what is wrong with a reading of a window that works.
#pragma once

#include "gui/win32.h"

#include <optional>
#include <string>
#include <vector>

namespace faults {

struct Reading {
  std::string problem;             // empty when everything was read
  std::vector<std::string> names;  // the tree's children
  std::string panelUia;            // the panel's name through UI Automation
  bool panelWindow = false;        // the panel has a window of its own
};

// The form's tree (its client object, the children, their names) and the
// panel's name through UI Automation, read on a thread of its own, so a
// program that does not answer cannot hold the walk: nothing when the
// reading did not come back within `timeoutMs`.
std::optional<Reading> ReadAsScreenReader(HWND form, DWORD timeoutMs);

// What is wrong with a reading of a window that works: the layout's names,
// the panel's name the same for both clients and, when given, the text it
// must show. Empty when nothing is.
std::string Misread(const Reading& reading, const std::string* panelText = nullptr);

}  // namespace faults
