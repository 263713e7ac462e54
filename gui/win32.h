// The one door to the Windows headers: the definitions the project is built
// with, every system header it uses, and the system's macros that would
// rename the project's own names. No other file includes a Windows header.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

// The layout reader's fuzz build on Linux has a stand-in for the core header
// alone.
#ifdef _WIN32
#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <uiautomationcore.h>
#include <uxtheme.h>
#include <versionhelpers.h>
#include <wincodec.h>
#endif

// TextOut is the canvas's operation here; the system's macro of that name
// (for TextOutW) would rename it.
#undef TextOut
