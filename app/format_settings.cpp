#include "app/format_settings.h"

#include <string>

namespace app {
namespace {

// One byte of the ANSI code page as UTF-8 (a no-break space, 0xA0 in the
// Central European and Western code pages, becomes U+00A0).
std::string AnsiByteToUtf8(char byte) {
  wchar_t wide = 0;
  if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1) != 1) return std::string(1, byte);
  char utf8[4];
  int length = WideCharToMultiByte(CP_UTF8, 0, &wide, 1, utf8, sizeof utf8, nullptr, nullptr);
  if (length <= 0) return std::string(1, byte);
  return std::string(utf8, static_cast<std::size_t>(length));
}

// A buffer of three characters and the terminating zero: a longer value makes
// the call fail, and the default stays.
std::string ReadSeparator(LCID locale, LCTYPE item, const char* fallback) {
  char buffer[4] = {};
  if (GetLocaleInfoA(locale, item, buffer, sizeof buffer) <= 0) return fallback;
  return AnsiByteToUtf8(buffer[0]);
}

}  // namespace

bmi::TFormatSettings ReadFormatSettings(LCID locale) {
  return {ReadSeparator(locale, LOCALE_SDECIMAL, "."), ReadSeparator(locale, LOCALE_STHOUSAND, ",")};
}

void GetFormatSettings() { bmi::DefaultFormatSettings = ReadFormatSettings(GetThreadLocale()); }

}  // namespace app
