// The failure report's dialog: title, error symbol, text, OK (the default)
// and Cancel.
#pragma once

#include "gui/win32.h"

#include <string>

namespace app {

// The plain dialog's error symbol and text, by control id.
constexpr int kPlainReportIconId = 100;
constexpr int kPlainReportTextId = 101;

enum class ReportAnswer { kOk, kCancel };

enum class ReportDialogKind {
  kAutomatic,  // the system's task dialog where it has one, else the plain one
  kPlain,      // the program's own dialog window
};

// Modal, with the buttons "&OK" (the default) and "Cancel"; O and Alt+O
// answer OK, Escape and the close box Cancel. The task dialog only where the
// system has it and visual styles are on for the program's controls.
ReportAnswer ShowReportDialog(HWND owner, const std::wstring& title, const std::wstring& text,
                              ReportDialogKind kind = ReportDialogKind::kAutomatic);

}  // namespace app
