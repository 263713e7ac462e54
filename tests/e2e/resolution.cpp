/*
 * Supplies the numbers the harness needs to predict a layout at some resolution, and switches the
 * resolution for programs started later. ScreenDpi holds this process's own value, which
 * MessageFontAt uses to choose between two system calls. ResolutionSetting changes a per-user
 * registry value in its constructor and undoes that in its destructor, so the program under test
 * must start while the object lives.
 */
#include "tests/e2e/resolution.h"

#include <gtest/gtest.h>

#include "tests/outside/failure.h"

namespace e2e {

using outside::Fail;
using outside::FailWin32;

int ScreenDpi() {
  // Read once, at the first call, and kept for the rest of the process.
  static const int dpi = [] {
    const HDC screen = GetDC(nullptr);
    const int reported = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return reported;
  }();
  return dpi;
}

// MulDiv rounds to the nearest whole number, halves up for positive values: 25 at 120 DPI gives 31
// (31.25), 26 gives 33 (32.5).
int AtDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

LOGFONTW MessageFontAt(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (dpi == ScreenDpi()) {
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      FailWin32("SystemParametersInfoW(SPI_GETNONCLIENTMETRICS)");
    }
  } else {
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    // Looked up at run time because older Windows versions lack this function; linking to it
    // directly would keep the harness from starting there.
    const auto forDpi = reinterpret_cast<ForDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    if (!forDpi) Fail("this system has no SystemParametersInfoForDpi to give the message font at another resolution");
    if (!forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
      FailWin32("SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS)");
    }
  }
  LOGFONTW description = metrics.lfMessageFont;
  description.lfWeight = FW_NORMAL;
  description.lfItalic = FALSE;
  description.lfUnderline = FALSE;
  description.lfStrikeOut = FALSE;
  description.lfCharSet = DEFAULT_CHARSET;
  return description;
}

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

}  // namespace

ResolutionSetting::ResolutionSetting(int dpi) {
  DWORD value = 0;
  DWORD size = sizeof value;
  // When there is no value to read, previous stays empty, which tells the destructor to delete the
  // value instead of restoring one.
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
      ERROR_SUCCESS) {
    previous = value;
  }
  const DWORD wanted = static_cast<DWORD>(dpi);
  const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &wanted, sizeof wanted);
  if (status != ERROR_SUCCESS) {
    // Registry functions return their error without setting the last error, so it is stored there
    // before FailWin32 is called.
    SetLastError(static_cast<DWORD>(status));
    FailWin32("RegSetKeyValueW(LogPixels)");
  }
}

ResolutionSetting::~ResolutionSetting() {
  LSTATUS status = ERROR_SUCCESS;
  if (previous) {
    status = RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &*previous, sizeof *previous);
  } else {
    status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels);
  }
  // A value that is already gone is the state the deletion wanted. Other errors are recorded
  // without throwing, since this is a destructor.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    ADD_FAILURE() << "the resolution setting could not be put back (error " << status
                  << "): the programs started after this test run at the wrong resolution";
  }
}

}  // namespace e2e
