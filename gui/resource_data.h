// The raw bytes of the resources the program carries: a form's layout, the
// photograph, the manifest.
#pragma once

#include "win32.h"

#include <string_view>

namespace gui {

// The bytes of the resource `name` of type `type` in the program, or an empty
// view when there is no such resource. The view stays valid while the
// program runs. Throws Win32Error when a found resource cannot be loaded.
std::string_view FindResourceData(std::string_view name, const wchar_t* type);

}  // namespace gui
