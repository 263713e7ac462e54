/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first call measures the result, the
 * second fills a string of that size.
 */
#include "text.h"

#include "win32.h"

#include "errors.h"

namespace gui {

std::wstring Widen(std::string_view utf8) {
  // The system call rejects a length of 0, so empty text must return before it.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The explicit size means no terminator is needed or counted: the two bytes C3 A9 give length 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) throw Win32Error("MultiByteToWideChar");
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  Check(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length), "MultiByteToWideChar");
  return result;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) throw Win32Error("WideCharToMultiByte");
  std::string result(static_cast<std::size_t>(length), '\0');
  Check(WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, result.data(), length, nullptr, nullptr),
        "WideCharToMultiByte");
  return result;
}

}  // namespace gui
