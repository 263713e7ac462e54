// The door to the Windows headers that only the tests and their drivers
// use: a process's memory counters (psapi.h), the snapshot of its modules
// (tlhelp32.h) and the shell's links and folders (shlobj.h), after the
// program's own door, gui/win32.h. The program includes none of them.
#pragma once

#include "gui/win32.h"

#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
