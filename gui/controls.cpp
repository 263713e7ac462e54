#include "controls.h"

#include "win32.h"

#include <algorithm>
#include <cassert>

#include "command.h"
#include "errors.h"
#include "private_messages.h"
#include "text.h"

namespace gui {

namespace {

// Height and width of `text` on one line in `font`.
SIZE MeasureText(HFONT font, std::string_view text) {
  const ClientDc screen = GetClientDc(nullptr);
  const SelectedObject selected = Select(screen.Get(), font);
  const std::wstring wide = Widen(text);
  SIZE extent{};
  Check(GetTextExtentPoint32W(screen.Get(), wide.c_str(), static_cast<int>(wide.size()), &extent),
        "GetTextExtentPoint32W");
  if (wide.empty()) {
    TEXTMETRICW metrics{};
    Check(GetTextMetricsW(screen.Get(), &metrics), "GetTextMetricsW");
    extent.cy = metrics.tmHeight;
  }
  return extent;
}

int FontCellHeight(HFONT font) { return static_cast<int>(MeasureText(font, "").cy); }

}  // namespace

TControl::TControl(const ControlArgs& args)
    : parent(args.parent),
      formFont(args.font),
      scale(args.scale),
      name(args.layout.Name),
      left(scale(args.layout.Left)),
      top(scale(args.layout.Top)),
      width(scale.Span(args.layout.Left, args.layout.Width)),
      height(scale.Span(args.layout.Top, args.layout.Height)) {}

void TControl::SetBounds(int newLeft, int newTop, int newWidth, int newHeight) {
  left = newLeft;
  top = newTop;
  width = newWidth;
  height = newHeight;
}

void TGraphicControl::Invalidate() {
  // A hidden form is painted whole when it shows: nothing to mark before
  // (the labels take their sizes just before the form first shows).
  if (!ParentWindow() || !IsWindowVisible(ParentWindow())) return;
  const RECT area = BoundsRect();
  InvalidateRect(ParentWindow(), &area, PaintsEveryPixel() ? FALSE : TRUE);
}

TLabel::TLabel(const ControlArgs& args) : TGraphicControl(args), caption(args.layout.Caption) {
  if (!args.layout.ParentFont) {
    ownFontLayout = args.layout.Font;
    ownFont = CreateFontFrom(*ownFontLayout, LayoutScale());
  }
}

HFONT TLabel::CurrentFont() const {
  if (ownFont) return ownFont.Get();
  assert(FormFont() && "a label without its own font needs its form's");
  return FormFont();
}

COLORREF TLabel::TextColor() const {
  return ownFontLayout ? ToColorRef(ownFontLayout->Color) : GetSysColor(COLOR_WINDOWTEXT);
}

void TLabel::AdjustSize() {
  Invalidate();
  const SIZE size = MeasureText(CurrentFont(), caption);
  SetBounds(Left(), Top(), static_cast<int>(size.cx), static_cast<int>(size.cy));
  Invalidate();
}

void TLabel::Paint(HDC dc) {
  const SelectedObject selected = Select(dc, CurrentFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColor());
  const std::wstring wide = Widen(caption);
  const RECT area = BoundsRect();
  ExtTextOutW(dc, Left(), Top(), ETO_CLIPPED, &area, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

TImage::TImage(const ControlArgs& args)
    : TGraphicControl(args), layoutWidth(args.layout.Width), layoutHeight(args.layout.Height) {}

TImage::~TImage() = default;

void TImage::LoadPicture(std::string_view resourceName) {
  picture = LoadJpegResource(resourceName, LayoutScale());
  Invalidate();
}

TCanvas& TImage::Canvas() {
  if (!canvas) {
    canvas = std::make_unique<TCanvas>(Width(), Height());
    canvas->OnChange = [this] {
      if (surfaceWindow) {
        surfaceWindow->SurfaceChanged();
      } else {
        Invalidate();
      }
    };
    picture.reset();
    if (ParentWindow()) {
      surfaceWindow = std::make_unique<SurfaceWindow>(*this, ParentWindow(), BoundsRect());
    }
  }
  return *canvas;
}

std::string TImage::SurfaceText() const { return canvas ? canvas->Text() : std::string(); }

HWND TImage::AccessibleWindow() const { return surfaceWindow ? surfaceWindow->Handle() : nullptr; }

LONG TImage::AccessibleRole() const { return canvas ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_GRAPHIC; }

std::string TImage::AccessibleName() const { return SurfaceText(); }

bool TImage::PaintsEveryPixel() const { return canvas && canvas->Width() >= Width() && canvas->Height() >= Height(); }

void TImage::Paint(HDC dc) {
  if (!surfaceWindow) PaintSurface(dc, Left(), Top());
}

void TImage::PaintSurface(HDC dc, int x, int y) {
  // A failed copy leaves the area as the background painted it: painting
  // has nothing to report, and a report would only ask for another repaint.
  if (canvas) {
    BitBlt(dc, x, y, std::min(Width(), canvas->Width()), std::min(Height(), canvas->Height()), canvas->Dc(), 0, 0,
           SRCCOPY);
  } else if (picture) {
    const MemoryDc source = CreateMemoryDc();
    const SelectedObject selected = Select(source.Get(), picture->Image.Get());
    BitBlt(dc, x, y, std::min(Width(), picture->Width), std::min(Height(), picture->Height), source.Get(), 0, 0,
           SRCCOPY);
  }
}

TWinControl::TWinControl(const ControlArgs& args, bool isTabStop)
    : TControl(args), tabOrder(args.layout.TabOrder.value_or(0)), tabStop(isTabStop) {}

bool TWinControl::CanFocus() const { return Handle() && IsWindowVisible(Handle()) && IsWindowEnabled(Handle()); }

void TWinControl::SetFocus() {
  if (Handle()) ::SetFocus(Handle());
}

void TWinControl::CreateWindowHandle(const wchar_t* className, DWORD style, DWORD exStyle, std::string_view text) {
  CreateArgs args;
  args.systemClass = className;
  args.title = Widen(text);
  args.style = WS_CHILD | WS_VISIBLE | (tabStop ? WS_TABSTOP : 0) | style;
  args.exStyle = exStyle;
  args.x = Left();
  args.y = Top();
  args.width = Width();
  args.height = Height();
  args.parent = ParentWindow();
  BaseWindow::CreateHandle(args);
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
}

void TWinControl::SetTabStop(bool value) {
  tabStop = value;
  if (!Handle()) return;
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  SetWindowLongPtrW(Handle(), GWL_STYLE, value ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
}

void TWinControl::SetBounds(int newLeft, int newTop, int newWidth, int newHeight) {
  TControl::SetBounds(newLeft, newTop, newWidth, newHeight);
  if (Handle()) {
    Check(SetWindowPos(Handle(), nullptr, newLeft, newTop, newWidth, newHeight, SWP_NOZORDER | SWP_NOACTIVATE),
          "SetWindowPos");
  }
}

LRESULT TWinControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kReflectedCommand:
      Notify(HIWORD(wParam));
      return 0;
    default:
      break;
  }
  return DefaultHandling(message, wParam, lParam);
}

TEdit::TEdit(const ControlArgs& args) : TWinControl(args, true), initialText(args.layout.Text) {}

void TEdit::CreateHandle() {
  // AutoSize: the font's cell height plus the client edge (2 px) and an
  // inner margin of 2 layout pixels, above and below; the width stays as laid
  // out. The window is made at that size (moving it afterwards cost a few ms
  // of start-up per control under Wine).
  const Scale& fromLayout = LayoutScale();
  SetBounds(Left(), Top(), Width(), FontCellHeight(FormFont()) + 2 * GetSystemMetrics(SM_CYEDGE) + fromLayout(4));
  CreateWindowHandle(WC_EDITW, ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, initialText);
  // No length limit: without this the system stops typing and pasting at
  // 30,000 characters.
  SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

std::string TEdit::Text() const {
  const int length = GetWindowTextLengthW(Handle());
  acquire::TextBuffer("TEdit::Text");
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(Handle(), text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return Narrow(text);
}

void TEdit::SetText(std::string_view text) {
  const std::wstring wide = Widen(text);
  Check(SetWindowTextW(Handle(), wide.c_str()), "SetWindowTextW");
}

void TEdit::SelectAll() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

void TEdit::Notify(WORD code) {
  if (code != EN_CHANGE || !OnChange) return;
  const Command command;
  OnChange(this);
}

void TEdit::EnterPressed() { SelectAll(); }

LRESULT TEdit::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS: {
      // AutoSelect: at once for the keyboard and the program; for a left
      // click only when the button is released, so the click's own caret
      // placement does not undo it.
      const LRESULT result = DefaultHandling(message, wParam, lParam);
      if (GetKeyState(VK_LBUTTON) < 0) {
        selectOnRelease = true;
      } else {
        SelectAll();
      }
      return result;
    }
    case WM_LBUTTONUP: {
      const LRESULT result = DefaultHandling(message, wParam, lParam);
      if (selectOnRelease) {
        selectOnRelease = false;
        SelectAll();
      }
      return result;
    }
    case WM_KILLFOCUS:
      selectOnRelease = false;
      break;
    case WM_GETOBJECT:
      // The system's object for the field, named by its label: the label is
      // painted by the form, so the system finds no name of its own.
      if (!accessibleName.empty()) {
        if (const LRESULT answer = AnswerLabelledObject(Handle(), wParam, lParam, Widen(accessibleName))) {
          return answer;
        }
      }
      break;
    default:
      return TWinControl::HandleMessage(message, wParam, lParam);
  }
  return DefaultHandling(message, wParam, lParam);
}

TButton::TButton(const ControlArgs& args) : TWinControl(args, true), caption(args.layout.Caption) {}

void TButton::CreateHandle() { CreateWindowHandle(WC_BUTTONW, BS_PUSHBUTTON, 0, caption); }

void TButton::Click() {
  const Command command;
  if (OnClick) OnClick(this);
}

void TButton::Notify(WORD code) {
  if (code == BN_CLICKED) Click();
}

TRadioButton::TRadioButton(const ControlArgs& args)
    : TWinControl(args, false), caption(args.layout.Caption), group(args.radioGroup) {
  if (group) group->Add(*this);
}

void TRadioButton::CreateHandle() {
  // AutoSize: the check mark, a gap of 6 layout pixels and the caption; the
  // taller of mark and caption with 2 layout pixels above and below. The
  // mark's size is the system's, at its resolution. The window is made at
  // that size.
  const SIZE text = MeasureText(FormFont(), caption);
  const int mark = GetSystemMetrics(SM_CXMENUCHECK);
  const Scale& fromLayout = LayoutScale();
  SetBounds(Left(), Top(), mark + fromLayout(6) + static_cast<int>(text.cx),
            std::max(mark, static_cast<int>(text.cy)) + fromLayout(4));
  CreateWindowHandle(WC_BUTTONW, BS_RADIOBUTTON, 0, caption);
}

LRESULT TRadioButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT && AsksFor(lParam, OBJID_CLIENT)) {
    if (const LRESULT answer = AnswerRadioButtonObject(Handle(), wParam)) return answer;
  }
  return TWinControl::HandleMessage(message, wParam, lParam);
}

void TRadioButton::SetChecked(bool value) {
  if (value && group) {
    group->Choose(*this);
  } else {
    ShowChecked(value);
  }
}

void TRadioButton::ShowChecked(bool value) {
  checked = value;
  // Windows' convention for a group of radio buttons: the chosen one is the
  // group's tab stop, so Tab reaches the choice; none is before a choice.
  SetTabStop(value);
  if (Handle()) SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetFocus() {
  focusing = true;
  TWinControl::SetFocus();
  focusing = false;
}

void TRadioButton::Notify(WORD code) {
  if (code == BN_CLICKED && !focusing) SetChecked(true);
}

void RadioGroup::Choose(TRadioButton& chosen) {
  for (TRadioButton* member : members) {
    if (member != &chosen) member->ShowChecked(false);
  }
  chosen.ShowChecked(true);
}

}  // namespace gui
