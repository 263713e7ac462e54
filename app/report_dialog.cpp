#include "app/report_dialog.h"

#include "gui/win32.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/errors.h"
#include "gui/handles.h"
#include "gui/scale.h"

namespace app {
namespace {

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Only version 6 of the common controls has the task dialog, so it is looked
// up, not imported: the program still starts where it is missing. It is used
// only while visual styles are on for the program's controls; in the classic
// look the program's own dialog stands in for it.
TaskDialogIndirectFunction FindTaskDialog() {
  if (!IsAppThemed() || !(GetThemeAppProperties() & STAP_ALLOW_CONTROLS)) return nullptr;
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (!controls) return nullptr;
  return reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

// Both dialogs have the same two buttons, in this order: the system's common
// buttons would carry its translated captions, without the access key O.
constexpr wchar_t kOkCaption[] = L"&OK";
constexpr wchar_t kCancelCaption[] = L"Cancel";

// Nothing when the system could not show it.
std::optional<ReportAnswer> ShowTaskDialog(TaskDialogIndirectFunction taskDialog, HWND owner, const std::wstring& title,
                                           const std::wstring& text) {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  const TASKDIALOG_BUTTON buttons[] = {{IDOK, kOkCaption}, {IDCANCEL, kCancelCaption}};
  config.cButtons = 2;
  config.pButtons = buttons;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.nDefaultButton = IDOK;
  int button = IDCANCEL;
  if (FAILED(gui::acquire::TaskDialogIndirect(taskDialog, &config, &button, nullptr, nullptr))) return std::nullopt;
  return button == IDOK ? ReportAnswer::kOk : ReportAnswer::kCancel;
}

// The plain dialog: an in-memory template laid out at WM_INITDIALOG, when
// the text can be measured in the dialog's font.
constexpr int kIconId = kPlainReportIconId;
constexpr int kTextId = kPlainReportTextId;

class DialogTemplate {
 public:
  void Header(DWORD style, WORD items, const wchar_t* title) {
    DLGTEMPLATE header{};
    header.style = style;
    header.cdit = items;
    Append(&header, sizeof header);
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    String(title);
    Word(8);  // DS_SETFONT: point size, then the face
    String(L"MS Shell Dlg");
  }

  void Item(DWORD style, WORD id, WORD windowClass, const wchar_t* text) {
    Align();
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.cx = 10;
    item.cy = 10;
    item.id = id;
    Append(&item, sizeof item);
    Word(0xFFFF);
    Word(windowClass);
    String(text);
    Word(0);  // no creation data
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes.data()); }

 private:
  void Append(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  void Word(WORD value) { Append(&value, sizeof value); }
  void String(const wchar_t* text) {
    do Word(static_cast<WORD>(*text));
    while (*text++);
  }
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }

  std::vector<std::uint8_t> bytes;
};

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

void LayOut(HWND dialog) {
  const HWND textControl = GetDlgItem(dialog, kTextId);
  wchar_t dummy = 0;
  const int length = GetWindowTextLengthW(textControl);
  std::wstring text(static_cast<std::size_t>(length) + 1, dummy);
  GetWindowTextW(textControl, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));

  // The dialog's font is given in points, so the system makes it at the
  // resolution it reports to the program; the margins, the width the text
  // wraps at and the buttons are 96-DPI pixels and are scaled to it as the
  // main window's are. Where the resolution cannot be read they stay as
  // they are: the report must still come up.
  gui::Scale scale;
  try {
    scale = gui::ScreenScale();
  } catch (const gui::Win32Error&) {}
  const int margin = scale(12);
  const int iconSize = GetSystemMetrics(SM_CXICON);
  RECT textArea{0, 0, scale(400), 0};
  try {
    const gui::ClientDc dc = gui::GetClientDc(textControl);
    // No font set: the DC's own, the system font, measures the text.
    gui::SelectedObject selected;
    if (const auto font = reinterpret_cast<HFONT>(SendMessageW(textControl, WM_GETFONT, 0, 0))) {
      selected = gui::Select(dc.Get(), font);
    }
    DrawTextW(dc.Get(), text.c_str(), length, &textArea, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  } catch (const gui::Win32Error&) {
    // Inside the dialog's procedure: nothing may leave it. Without a DC to
    // measure in, the text still gets room: each of its lines, wrapped at
    // about 60 characters, at the height of a small caption, which is never
    // less than a line of the dialog's font.
    int lines = 0;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find(L'\r', start), text.size());
      lines += 1 + static_cast<int>((end - start) / 60);
      start = end + 1;
    }
    textArea.bottom = lines * GetSystemMetrics(SM_CYSMCAPTION);
  }
  const int textWidth = textArea.right - textArea.left;
  const int textHeight = textArea.bottom - textArea.top;
  const int buttonWidth = scale(80);
  const int buttonHeight = scale(26);
  const int clientWidth = margin * 3 + iconSize + std::max(textWidth, 2 * buttonWidth + margin);
  const int buttonsTop = margin * 2 + std::max(textHeight, iconSize);
  const int clientHeight = buttonsTop + buttonHeight + margin;

  SetWindowPos(GetDlgItem(dialog, kIconId), nullptr, margin, margin, iconSize, iconSize, SWP_NOZORDER);
  SetWindowPos(textControl, nullptr, margin * 2 + iconSize, margin, textWidth, textHeight, SWP_NOZORDER);
  SetWindowPos(GetDlgItem(dialog, IDCANCEL), nullptr, clientWidth - margin - buttonWidth, buttonsTop, buttonWidth,
               buttonHeight, SWP_NOZORDER);
  SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, clientWidth - 2 * (margin + buttonWidth) + margin / 2, buttonsTop,
               buttonWidth, buttonHeight, SWP_NOZORDER);

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the screen.
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER);
}

// The dialog's procedure, which the system calls: a failure while it lays
// the dialog out goes to the failure handler (a failure during a report
// ends the program) and never through the system's frames.
INT_PTR CALLBACK PlainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) noexcept {
  switch (message) {
    case WM_INITDIALOG:
      gui::Deliver([&] {
        SendDlgItemMessageW(dialog, kIconId, STM_SETICON,
                            reinterpret_cast<WPARAM>(gui::acquire::LoadIconW(nullptr, IDI_ERROR)), 0);
        LayOut(dialog);
      });
      return TRUE;  // the focus goes to the default button, OK
    case WM_COMMAND:
      // IDCANCEL also comes from Escape and the close box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

ReportAnswer ShowPlainDialog(HWND owner, const std::wstring& title, const std::wstring& text) {
  DialogTemplate dialog;
  dialog.Header(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 4, title.c_str());
  dialog.Item(SS_ICON, kIconId, kStaticClass, L"");
  dialog.Item(SS_LEFT | SS_NOPREFIX, kTextId, kStaticClass, text.c_str());
  dialog.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, kButtonClass, kOkCaption);
  dialog.Item(BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, kButtonClass, kCancelCaption);
  const INT_PTR result =
      gui::acquire::DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, PlainDialogProc, 0);
  return result == IDOK ? ReportAnswer::kOk : ReportAnswer::kCancel;
}

}  // namespace

ReportAnswer ShowReportDialog(HWND owner, const std::wstring& title, const std::wstring& text, ReportDialogKind kind) {
  if (kind == ReportDialogKind::kAutomatic) {
    if (TaskDialogIndirectFunction taskDialog = FindTaskDialog()) {
      if (const auto answer = ShowTaskDialog(taskDialog, owner, title, text)) return *answer;
    }
  }
  return ShowPlainDialog(owner, title, text);
}

}  // namespace app
