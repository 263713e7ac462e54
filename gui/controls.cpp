#include "controls.h"

#include "win32.h"

#include <algorithm>
#include <cassert>

#include "accessible.h"
#include "errors.h"
#include "form.h"
#include "surface_window.h"
#include "text.h"

namespace gui {

namespace {

// Height and width of `text` on one line in `font`.
SIZE MeasureText(HFONT font, std::string_view text) {
  const WindowDc screen = GetWindowDc(nullptr);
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

TControl::TControl(TForm* owner, std::string controlName, const Bounds& bounds)
    : parent(owner),
      name(std::move(controlName)),
      left(bounds.Left),
      top(bounds.Top),
      width(bounds.Width),
      height(bounds.Height) {}

void TControl::SetBounds(int newLeft, int newTop, int newWidth, int newHeight) {
  left = newLeft;
  top = newTop;
  width = newWidth;
  height = newHeight;
}

void TGraphicControl::Invalidate() {
  if (!Parent() || !Parent()->Handle()) return;
  const RECT area = BoundsRect();
  InvalidateRect(Parent()->Handle(), &area, PaintsEveryPixel() ? FALSE : TRUE);
}

TLabel::TLabel(TForm* owner, std::string controlName, const Bounds& bounds, std::string text,
               std::optional<TFont> labelFont)
    : TGraphicControl(owner, std::move(controlName), bounds),
      caption(std::move(text)),
      ownFontLayout(std::move(labelFont)) {
  if (ownFontLayout) this->ownFont = CreateFontFrom(*ownFontLayout);
}

HFONT TLabel::CurrentFont() const {
  if (ownFont.Get()) return ownFont.Get();
  assert(Parent() && "a label without its own font needs a form");
  return Parent()->Font();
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

void TImage::LoadPicture(std::string_view resourceName) {
  picture = LoadJpegResource(resourceName);
  Invalidate();
}

TImage::TImage(TForm* owner, std::string controlName, const Bounds& bounds)
    : TGraphicControl(owner, std::move(controlName), bounds) {}

TImage::~TImage() = default;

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
    if (Parent() && Parent()->Handle()) surfaceWindow = std::make_unique<SurfaceWindow>(*this, Parent()->Handle());
  }
  return *canvas;
}

HWND TImage::AccessibleWindow() const { return surfaceWindow ? surfaceWindow->Handle() : nullptr; }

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

TWinControl::TWinControl(TForm* owner, std::string controlName, const Bounds& bounds, int order, bool isTabStop)
    : TControl(owner, std::move(controlName), bounds), tabOrder(order), tabStop(isTabStop) {}

bool TWinControl::CanFocus() const { return handle && IsWindowVisible(Handle()) && IsWindowEnabled(Handle()); }

void TWinControl::SetFocus() {
  if (handle) ::SetFocus(Handle());
}

void TWinControl::CreateWindowHandle(const wchar_t* className, DWORD style, DWORD exStyle, std::string_view text,
                                     HWND parentWindow, HFONT font) {
  assert(!handle && "the control's window exists already");
  const std::wstring wide = Widen(text);
  handle.Reset(Check(acquire::CreateWindowExW(
                         exStyle, className, wide.c_str(), WS_CHILD | WS_VISIBLE | (tabStop ? WS_TABSTOP : 0) | style,
                         Left(), Top(), Width(), Height(), parentWindow, nullptr, GetModuleHandleW(nullptr), nullptr),
                     "CreateWindowExW"));
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TWinControl::SetBounds(int newLeft, int newTop, int newWidth, int newHeight) {
  TControl::SetBounds(newLeft, newTop, newWidth, newHeight);
  if (handle) {
    Check(SetWindowPos(Handle(), nullptr, newLeft, newTop, newWidth, newHeight, SWP_NOZORDER | SWP_NOACTIVATE),
          "SetWindowPos");
  }
}

TEdit::TEdit(TForm* owner, std::string controlName, const Bounds& bounds, int order, std::string text)
    : TWinControl(owner, std::move(controlName), bounds, order, true), initialText(std::move(text)) {}

TEdit::~TEdit() {
  if (Handle()) RemoveWindowSubclass(Handle(), SubclassProc, 0);
}

void TEdit::CreateHandle(HWND parentWindow, HFONT font) {
  // AutoSize: the font's cell height plus the client edge (2 px) and an
  // inner margin of 2 px, above and below; the width stays as laid out. The
  // window is made at that size (moving it afterwards cost a few ms of
  // start-up per control under Wine).
  SetBounds(Left(), Top(), Width(), FontCellHeight(font) + 2 * GetSystemMetrics(SM_CYEDGE) + 4);
  CreateWindowHandle(WC_EDITW, ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, initialText, parentWindow, font);
  Check(acquire::SetWindowSubclass(Handle(), SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this)), "SetWindowSubclass");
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
  if (code == EN_CHANGE && OnChange) OnChange(this);
}

void TEdit::EnterPressed() { SelectAll(); }

LRESULT CALLBACK TEdit::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR self) {
  auto& edit = *reinterpret_cast<TEdit*>(self);
  switch (message) {
    case WM_SETFOCUS: {
      // AutoSelect: at once for the keyboard and the program; for a left
      // click only when the button is released, so the click's own caret
      // placement does not undo it.
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      if (GetKeyState(VK_LBUTTON) < 0) {
        edit.selectOnRelease = true;
      } else {
        edit.SelectAll();
      }
      return result;
    }
    case WM_LBUTTONUP: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      if (edit.selectOnRelease) {
        edit.selectOnRelease = false;
        edit.SelectAll();
      }
      return result;
    }
    case WM_KILLFOCUS:
      edit.selectOnRelease = false;
      break;
    case WM_GETOBJECT:
      // The system's object for the field, named by its label: the label is
      // painted by the form, so the system finds no name of its own.
      if (edit.label && AsksFor(lParam, OBJID_CLIENT)) {
        if (const LRESULT answer = AnswerLabelledObject(window, wParam, Widen(edit.label->Caption()))) return answer;
      }
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

TButton::TButton(TForm* owner, std::string controlName, const Bounds& bounds, int order, std::string text)
    : TWinControl(owner, std::move(controlName), bounds, order, true), caption(std::move(text)) {}

void TButton::CreateHandle(HWND parentWindow, HFONT font) {
  CreateWindowHandle(WC_BUTTONW, BS_PUSHBUTTON, 0, caption, parentWindow, font);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

void TButton::Notify(WORD code) {
  if (code == BN_CLICKED) Click();
}

TRadioButton::TRadioButton(TForm* owner, std::string controlName, const Bounds& bounds, int order, std::string text)
    : TWinControl(owner, std::move(controlName), bounds, order, false), caption(std::move(text)) {}

void TRadioButton::CreateHandle(HWND parentWindow, HFONT font) {
  // AutoSize: the check mark, a gap of 6 px and the caption; the taller of
  // mark and caption with 2 px above and below. The window is made at that
  // size.
  const SIZE text = MeasureText(font, caption);
  const int mark = GetSystemMetrics(SM_CXMENUCHECK);
  SetBounds(Left(), Top(), mark + 6 + static_cast<int>(text.cx), std::max(mark, static_cast<int>(text.cy)) + 4);
  CreateWindowHandle(WC_BUTTONW, BS_RADIOBUTTON, 0, caption, parentWindow, font);
  Check(acquire::SetWindowSubclass(Handle(), SubclassProc, 0, 0), "SetWindowSubclass");
}

TRadioButton::~TRadioButton() {
  if (Handle()) RemoveWindowSubclass(Handle(), SubclassProc, 0);
}

LRESULT CALLBACK TRadioButton::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR) {
  if (message == WM_GETOBJECT && AsksFor(lParam, OBJID_CLIENT)) {
    if (const LRESULT answer = AnswerRadioButtonObject(window, wParam)) return answer;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void TRadioButton::SetChecked(bool value) {
  if (value && Parent()) {
    for (TRadioButton* other : Parent()->RadioButtons()) {
      if (other != this) other->SetChecked(false);
    }
  }
  checked = value;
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

}  // namespace gui
