/*
 * Converts between UTF-8 and UTF-16 by asking the system for the length first and then filling a
 * string of that size; WindowsPath builds on Widen.
 */
#include "tests/outside/texts.h"

#include "gui/win32.h"

#include <algorithm>

namespace outside {

std::wstring Widen(std::string_view utf8) {
  // The system call treats a length of 0 as an error, so empty text returns early.
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

std::filesystem::path WindowsPath(std::string_view buildPath) {
  std::wstring path = Widen(buildPath);
  // "/src/a.txt" becomes "Z:\src\a.txt"; a path that does not start with a slash only has its
  // slashes turned.
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace outside
