// <windows.h> for the layer and its users. TextOut is the canvas's operation
// here; the system's macro of that name (for TextOutW) would rename it.
#pragma once

#include <windows.h>

#undef TextOut
