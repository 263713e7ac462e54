// The few Win32 names that the layout reader's headers mention, so that the
// reader builds on Linux for fuzzing. The functions are only declared: the
// reader calls none of them, and a call would fail to link. The values are
// those the Win32 API documents.
#pragma once

#include <cstdint>

using BYTE = unsigned char;
using DWORD = std::uint32_t;
using COLORREF = DWORD;
using BOOL = int;

struct HDC__;
struct HWND__;
struct HFONT__;
struct HBITMAP__;
struct HBRUSH__;
using HDC = HDC__*;
using HWND = HWND__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;

struct RECT {
  std::int32_t left, top, right, bottom;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct LOGFONTW;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;

DWORD GetLastError();
BOOL DeleteObject(HGDIOBJ object);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DestroyWindow(HWND window);

// The layer's own door to the calls that acquire something (gui/win32.h,
// which declares it only for Windows), as the owners in gui/handles.h call it.
namespace gui::acquire {
HDC CreateCompatibleDC(HDC dc);
HDC GetDC(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
}  // namespace gui::acquire
