// The failure report's dialog: title, error symbol, text, OK (the default)
// and Cancel.
#pragma once

#include "gui/win32.h"

#include <string>

namespace app {

enum class ReportAnswer { kOk, kCancel };

enum class ReportDialogKind {
  kAutomatic,  // the system's task dialog where it has one, else the plain one
  kPlain,      // the program's own dialog window
};

// Modal; Escape and the close box answer Cancel.
ReportAnswer ShowReportDialog(HWND owner, const std::wstring& title, const std::wstring& text,
                              ReportDialogKind kind = ReportDialogKind::kAutomatic);

}  // namespace app
