// UTF-8 texts of the program against the UTF-16 of the window system.
#pragma once

#include <string>
#include <string_view>

namespace gui {

// Invalid UTF-8 becomes U+FFFD, as MultiByteToWideChar decides.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace gui
