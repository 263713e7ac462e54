// Pictures carried as resources: a JPEG in an RCDATA resource, decoded once
// with the Windows Imaging Component.
#pragma once

#include "win32.h"

#include <string_view>

#include "handles.h"
#include "scale.h"

namespace gui {

struct TPicture {
  OwnedBitmap Image;  // 32-bit top-down DIB section
  int Width = 0;
  int Height = 0;
};

// Decodes the RCDATA resource `name` of the program, its width and height
// scaled by `scale` (smoothly; at 96 DPI the picture is taken as it is).
// Needs COM on this thread (InitializeWidgets). Throws Win32Error (for a COM
// call, Code() is the HRESULT).
TPicture LoadJpegResource(std::string_view name, const Scale& scale = {});

}  // namespace gui
