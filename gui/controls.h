// The controls a form holds. Windowless controls (TLabel, TImage) are painted
// by their form; windowed ones (TEdit, TButton, TRadioButton) own a window of
// the system's common controls, a child of the form's window, whose messages
// reach the control through the one guarded path of BaseWindow.
//
// Every control is made from one ControlArgs: its layout entry and what it
// needs of its form, handed over when it is made rather than looked up in
// the form afterwards.
#pragma once

#include "win32.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accessible.h"
#include "base_window.h"
#include "canvas.h"
#include "font.h"
#include "handles.h"
#include "layout_reader.h"
#include "picture.h"
#include "scale.h"
#include "surface_window.h"

namespace gui {

class RadioGroup;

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

// What a control is made with.
struct ControlArgs {
  HWND parent = nullptr;             // not owned: the form's window; null for a control on no form
  HFONT font = nullptr;              // not owned: the form's font, which outlives its controls
  Scale scale;                       // from the layout's 96-DPI pixels to the system's
  RadioGroup* radioGroup = nullptr;  // not owned: the form's group of radio buttons
  ControlLayout layout;              // name, place, size, caption, font, tab order
};

class TControl : public TObject, public AccessibleElement {
 public:
  explicit TControl(const ControlArgs& args);

  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const noexcept { return name; }
  int Left() const noexcept { return left; }
  int Top() const noexcept { return top; }
  int Width() const noexcept { return width; }
  int Height() const noexcept { return height; }
  // The control's rectangle in its form's client area.
  RECT BoundsRect() const noexcept { return {left, top, left + width, top + height}; }
  // From the layout's 96-DPI pixels to this control's.
  const Scale& LayoutScale() const noexcept { return scale; }

  // Sizes the control to its content where it does so (AutoSize); the form
  // calls it when it is first shown.
  virtual void AdjustSize() {}

  // For screen readers: the control's own window, whose object speaks for
  // it; without one the form's object does, with this role and name.
  HWND AccessibleWindow() const override { return nullptr; }
  LONG AccessibleRole() const override { return ROLE_SYSTEM_CLIENT; }
  std::string AccessibleName() const override { return {}; }
  RECT AccessibleBounds() const override { return BoundsRect(); }

 protected:
  // The form's window; null for a control on no form.
  HWND ParentWindow() const noexcept { return parent; }
  HFONT FormFont() const noexcept { return formFont; }
  virtual void SetBounds(int newLeft, int newTop, int newWidth, int newHeight);

 private:
  HWND parent;     // not owned
  HFONT formFont;  // not owned
  Scale scale;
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
  // Without a font of its own (ParentFont) the label uses its form's font in
  // the window-text colour.
  explicit TLabel(const ControlArgs& args);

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
  OwnedFont ownFont;  // empty when the form's font applies
};

class TImage : public TGraphicControl, public SurfaceSource {
 public:
  explicit TImage(const ControlArgs& args);
  ~TImage() override;

  // Decodes the JPEG held in RCDATA resource `resourceName`, scaled to the
  // control's resolution.
  void LoadPicture(std::string_view resourceName);

  // The drawing surface: made at the first call with the control's size at
  // that moment (all black), then the same one always. A new surface takes the
  // place of the picture; on a form it is shown through a window of its own
  // (SurfaceWindow), which screen readers read as a live text. Throws
  // Win32Error when it cannot be made.
  TCanvas& Canvas();
  // The surface's pixels.
  TRect ClientRect() const noexcept { return {0, 0, Width(), Height()}; }
  // The same in the layout's 96-DPI pixels: the size as laid out.
  TRect LayoutClientRect() const noexcept { return {0, 0, layoutWidth, layoutHeight}; }

  // The picture 1:1 at the control's top-left, cut to the control; no
  // stretching (a picture is scaled to the resolution once, when it is
  // loaded). The surface's window paints the surface.
  void Paint(HDC dc) override;
  // The surface (or the picture) 1:1 with its top-left at (x, y) of `dc`,
  // cut to the control's size.
  void PaintSurface(HDC dc, int x, int y) override;

  HWND AccessibleWindow() const override;
  // A picture is a graphic; a drawing surface is the text drawn on it, also
  // while its form paints it (when its own window could not be made).
  LONG AccessibleRole() const override;
  std::string AccessibleName() const override;

 protected:
  // A surface as large as the control covers it.
  bool PaintsEveryPixel() const override;

 private:
  std::string SurfaceText() const override;

  int layoutWidth;
  int layoutHeight;
  std::optional<TPicture> picture;
  std::unique_ptr<TCanvas> canvas;
  // After the canvas: it goes first, as it paints the canvas.
  std::unique_ptr<SurfaceWindow> surfaceWindow;
};

class TWinControl : public BaseWindow, public TControl {
 public:
  TWinControl(const ControlArgs& args, bool isTabStop);

  // Makes the control's window as a child of the form's window, in the
  // form's font. Throws Win32Error.
  virtual void CreateHandle() = 0;
  HWND AccessibleWindow() const override { return Handle(); }

  int TabOrder() const noexcept { return tabOrder; }
  bool TabStop() const noexcept { return tabStop; }
  bool CanFocus() const;
  virtual void SetFocus();

  // Whether the arrow keys move the focus away from this control.
  virtual bool ArrowsMoveFocus() const { return false; }
  // Enter pressed while the control has the focus.
  virtual void EnterPressed() {}

 protected:
  // The control's window, of the system class `className`.
  void CreateWindowHandle(const wchar_t* className, DWORD style, DWORD exStyle, std::string_view text);
  void SetBounds(int newLeft, int newTop, int newWidth, int newHeight) override;
  // Whether Tab stops here (and the window's WS_TABSTOP with it).
  void SetTabStop(bool value);

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A notification of the control's window (EN_CHANGE, BN_CLICKED).
  virtual void Notify(WORD code) { (void)code; }

 private:
  int tabOrder;
  bool tabStop;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(const ControlArgs& args);

  void CreateHandle() override;

  // The name screen readers give the field: the caption of the label that
  // names it (FocusControl in the layout). Empty for none.
  void SetAccessibleName(std::string text) { accessibleName = std::move(text); }
  std::string AccessibleName() const override { return accessibleName; }

  // The whole text as typed, UTF-8.
  std::string Text() const;
  // Replaces the whole text (OnChange runs).
  void SetText(std::string_view text);
  void SelectAll();

  TNotifyEvent OnChange;

  void EnterPressed() override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Notify(WORD code) override;

 private:
  std::string initialText;
  bool selectOnRelease = false;
  std::string accessibleName;
};

class TButton : public TWinControl {
 public:
  explicit TButton(const ControlArgs& args);

  void CreateHandle() override;

  // Runs OnClick, as a click, Space or Enter does.
  void Click();
  TNotifyEvent OnClick;

  bool ArrowsMoveFocus() const override { return true; }
  void EnterPressed() override { Click(); }

 protected:
  void Notify(WORD code) override;

 private:
  std::string caption;
};

// Radio buttons with the same parent form one group: choosing one clears the
// others. The layer does the grouping; the system's automatic radio buttons
// would also choose one whenever it merely gets the focus.
class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(const ControlArgs& args);

  void CreateHandle() override;

  bool Checked() const noexcept { return checked; }
  // Checking one clears the other radio buttons of its group.
  void SetChecked(bool value);

  void SetFocus() override;
  bool ArrowsMoveFocus() const override { return true; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Notify(WORD code) override;

 private:
  // Sets this button's mark, and its tab stop with it, without the group's
  // others: the group clears them.
  void ShowChecked(bool value);
  friend class RadioGroup;

  std::string caption;
  RadioGroup* group;  // not owned: the form's
  bool checked = false;
  // On while the layer itself moves the focus here: the button window reports
  // a click when it gets the focus, which must not choose it.
  bool focusing = false;
};

// The radio buttons of one parent; the form owns it and its members are the
// form's controls.
class RadioGroup {
 public:
  void Add(TRadioButton& member) { members.push_back(&member); }
  // `chosen` is checked; every other member is cleared.
  void Choose(TRadioButton& chosen);
  void Clear() noexcept { members.clear(); }

 private:
  std::vector<TRadioButton*> members;  // not owned
};

}  // namespace gui
