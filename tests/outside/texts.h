// The texts a driver passes between the system and its own messages: the
// system's UTF-16 and the drivers' UTF-8, and the files the build names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace outside {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A file the build names, as a Windows program finds it: the build names Unix
// paths when it runs on Linux, and under Wine those files are on drive Z:.
std::filesystem::path WindowsPath(std::string_view buildPath);

}  // namespace outside
