// The end-to-end harness: starts the real program as a user would, drives it
// with the user's input (SendInput) or, where input cannot do it, with window
// messages, and reads back what the user sees: texts, check marks, focus,
// geometry, exit code and the pixels of the screen. One room a job: the
// program and its test fixture (program.h: starting and ending it in
// program.cpp, its input in program_input.cpp, reading its windows in
// program_screen.cpp), the pictures (pictures.h), the resolution
// (resolution.h) and another program's window (other_program_window.h). What
// every driver from outside shares comes from tests/outside/.
#pragma once

#include "tests/e2e/other_program_window.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/program.h"
#include "tests/e2e/resolution.h"
#include "tests/outside/texts.h"
#include "tests/outside/waiting.h"

namespace e2e {

// The outside helpers the tests use by their short names.
using outside::Deadline;
using outside::Narrow;
using outside::Widen;

}  // namespace e2e
