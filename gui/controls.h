// The controls a form holds. Windowless controls (TLabel, TImage) are painted
// by their form; windowed ones (TEdit, TButton, TRadioButton) own an HWND of
// the system's common controls, a child of the form's window.
#pragma once

#include "win32.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "canvas.h"
#include "font.h"
#include "handles.h"
#include "picture.h"

namespace gui {

class TForm;
class SurfaceWindow;

class TObject {
 public:
  virtual ~TObject() = default;
};

// A handler bound from the layout; `sender` is the control or form whose
// event ran it.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Position in the form's client area and size, in pixels.
struct Bounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

class TControl : public TObject {
 public:
  // `owner` is the form that holds the control; null for a control that is
  // not placed on any form.
  TControl(TForm* owner, std::string controlName, const Bounds& bounds);

  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const noexcept { return name; }
  int Left() const noexcept { return left; }
  int Top() const noexcept { return top; }
  int Width() const noexcept { return width; }
  int Height() const noexcept { return height; }
  // The control's rectangle in its form's client area.
  RECT BoundsRect() const noexcept { return {left, top, left + width, top + height}; }
  TForm* Parent() const noexcept { return parent; }

  // Sizes the control to its content where it does so (AutoSize); the form
  // calls it when it is first shown.
  virtual void AdjustSize() {}

  // For screen readers: the control's own window, whose object speaks for
  // it; without one the form's object does, with this role and name.
  virtual HWND AccessibleWindow() const { return nullptr; }
  virtual LONG AccessibleRole() const { return ROLE_SYSTEM_CLIENT; }
  virtual std::string AccessibleName() const { return {}; }

 protected:
  virtual void SetBounds(int newLeft, int newTop, int newWidth, int newHeight);

 private:
  TForm* parent;  // not owned
  std::string name;
  int left;
  int top;
  int width;
  int height;
};

class TGraphicControl : public TControl {
 public:
  using TControl::TControl;

  // Paints into the form's client area DC.
  virtual void Paint(HDC dc) = 0;

  // Marks the control's rectangle of the form for repainting; the form's
  // background is erased first unless the control paints every pixel.
  void Invalidate();

 protected:
  virtual bool PaintsEveryPixel() const { return false; }
};

class TLabel : public TGraphicControl {
 public:
  // Without `ownFont` the label uses its form's font in the window-text colour.
  TLabel(TForm* owner, std::string controlName, const Bounds& bounds, std::string text, std::optional<TFont> labelFont);

  const std::string& Caption() const noexcept { return caption; }
  // Width and height of the caption drawn on one line in the label's font.
  void AdjustSize() override;
  LONG AccessibleRole() const override { return ROLE_SYSTEM_STATICTEXT; }
  std::string AccessibleName() const override { return caption; }
  // The caption only: a label paints no background of its own.
  void Paint(HDC dc) override;

 private:
  HFONT CurrentFont() const;
  COLORREF TextColor() const;

  std::string caption;
  std::optional<TFont> ownFontLayout;
  Font ownFont;  // empty when the form's font applies
};

class TImage : public TGraphicControl {
 public:
  TImage(TForm* owner, std::string controlName, const Bounds& bounds);
  ~TImage() override;

  // Decodes the JPEG held in RCDATA resource `resourceName`.
  void LoadPicture(std::string_view resourceName);

  // The drawing surface: made at the first call with the control's size at
  // that moment (all black), then the same one always. A new surface takes the
  // place of the picture; on a form it is shown through a window of its own
  // (SurfaceWindow), which screen readers read as a live text. Throws
  // Win32Error when it cannot be made.
  TCanvas& Canvas();
  TRect ClientRect() const noexcept { return {0, 0, Width(), Height()}; }

  // The picture 1:1 at the control's top-left, cut to the control; no
  // stretching. The surface's window paints the surface.
  void Paint(HDC dc) override;
  // The surface (or the picture) 1:1 with its top-left at (x, y) of `dc`,
  // cut to the control's size.
  void PaintSurface(HDC dc, int x, int y);

  HWND AccessibleWindow() const override;
  LONG AccessibleRole() const override { return ROLE_SYSTEM_GRAPHIC; }

 protected:
  // A surface as large as the control covers it.
  bool PaintsEveryPixel() const override;

 private:
  std::optional<TPicture> picture;
  std::unique_ptr<TCanvas> canvas;
  // After the canvas: it goes first, as it paints the canvas.
  std::unique_ptr<SurfaceWindow> surfaceWindow;
};

class TWinControl : public TControl {
 public:
  TWinControl(TForm* owner, std::string controlName, const Bounds& bounds, int order, bool isTabStop);

  // Makes the control's window as a child of `parentWindow`, in `font`
  // (owned by the form, which outlives its controls).
  virtual void CreateHandle(HWND parentWindow, HFONT font) = 0;
  HWND Handle() const noexcept { return handle.Get(); }
  HWND AccessibleWindow() const override { return handle.Get(); }

  int TabOrder() const noexcept { return tabOrder; }
  bool TabStop() const noexcept { return tabStop; }
  bool CanFocus() const;
  virtual void SetFocus();

  // A WM_COMMAND notification from the control's window.
  virtual void Notify(WORD code) { (void)code; }
  // Whether the arrow keys move the focus away from this control.
  virtual bool ArrowsMoveFocus() const { return false; }
  // Enter pressed while the control has the focus.
  virtual void EnterPressed() {}

 protected:
  void CreateWindowHandle(const wchar_t* className, DWORD style, DWORD exStyle, std::string_view text,
                          HWND parentWindow, HFONT font);
  void SetBounds(int newLeft, int newTop, int newWidth, int newHeight) override;

 private:
  OwnedWindow handle;
  int tabOrder;
  bool tabStop;
};

class TEdit : public TWinControl {
 public:
  TEdit(TForm* owner, std::string controlName, const Bounds& bounds, int order, std::string text);
  ~TEdit() override;

  void CreateHandle(HWND parentWindow, HFONT font) override;

  // The label that names the field for screen readers (FocusControl in the
  // layout); null for none. Not owned: a control of the same form.
  void SetLabel(const TLabel* named) noexcept { label = named; }

  // The whole text as typed, UTF-8.
  std::string Text() const;
  // Replaces the whole text (OnChange runs).
  void SetText(std::string_view text);
  void SelectAll();

  TNotifyEvent OnChange;

  void Notify(WORD code) override;
  void EnterPressed() override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);

  std::string initialText;
  bool selectOnRelease = false;
  const TLabel* label = nullptr;  // not owned
};

class TButton : public TWinControl {
 public:
  TButton(TForm* owner, std::string controlName, const Bounds& bounds, int order, std::string text);

  void CreateHandle(HWND parentWindow, HFONT font) override;

  // Runs OnClick, as a click, Space or Enter does.
  void Click();
  TNotifyEvent OnClick;

  void Notify(WORD code) override;
  bool ArrowsMoveFocus() const override { return true; }
  void EnterPressed() override { Click(); }

 private:
  std::string caption;
};

// Radio buttons with the same parent form one group: choosing one clears the
// others. The layer does the grouping; the system's automatic radio buttons
// would also choose one whenever it merely gets the focus.
class TRadioButton : public TWinControl {
 public:
  TRadioButton(TForm* owner, std::string controlName, const Bounds& bounds, int order, std::string text);
  ~TRadioButton() override;

  void CreateHandle(HWND parentWindow, HFONT font) override;

  bool Checked() const noexcept { return checked; }
  // Checking one clears the other radio buttons of the same parent.
  void SetChecked(bool value);

  void SetFocus() override;
  void Notify(WORD code) override;
  bool ArrowsMoveFocus() const override { return true; }

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);

  std::string caption;
  bool checked = false;
  // On while the layer itself moves the focus here: the button window reports
  // a click when it gets the focus, which must not choose it.
  bool focusing = false;
};

}  // namespace gui
