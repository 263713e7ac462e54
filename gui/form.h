// TForm: a top-level window built from its layout resource, holding its
// controls. Every message of the window goes to one member, HandleMessage.
#pragma once

#include "win32.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accessible.h"
#include "base_window.h"
#include "controls.h"
#include "errors.h"
#include "handles.h"
#include "keyboard_navigation.h"
#include "layout_reader.h"

namespace gui {

// A form class must have its layout resource (EResNotFound without it); when
// false, a form without one is built empty. The program sets it at start.
extern bool RequireDerivedFormResource;

// Once per process, before the first form: the common controls (version 6
// through the program's manifest) and COM for picture decoding.
void InitializeWidgets();

// For the application's message loop: call before TranslateMessage and
// DispatchMessage; true means the message was used for keyboard navigation
// of a form and must not be dispatched.
bool PreTranslateMessage(MSG& message);

class TForm : public BaseWindow, public TObject, public AccessibleContainer {
 public:
  TForm();
  ~TForm() override;

  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Caption() const noexcept { return caption; }

  // The controls in layout order, which is also their painting order.
  const std::vector<std::unique_ptr<TControl>>& Controls() const noexcept { return controls; }

  std::vector<const AccessibleElement*> AccessibleElements() const override;

  TNotifyEvent OnCreate;

  // Runs OnCreate once the form is built; a failure in it goes to the failure
  // handler and the rest of the handler is skipped.
  void DoCreate();

  // Sizes the labels to their captions, shows the window at its laid-out
  // place, brings it to the front and gives the focus to the first tab stop.
  void Show();

  // The close commands end here (button, close box, Alt+F4): the application's
  // close handler decides; the window is not destroyed.
  void Close();

  // Keyboard navigation by tab order; see gui::PreTranslateMessage.
  bool PreTranslateMessage(const MSG& message);

  // The form whose window `window` is or lies in; null when it is not one.
  static TForm* FromWindow(HWND window);

 protected:
  template <class Form>
  using HandlerTable = std::initializer_list<std::pair<std::string_view, void (Form::*)(TObject*)>>;

  // Builds the window and its controls from the RCDATA resource named after
  // the class (upper case), binding the handlers of `handlers` by name.
  // Throws EResNotFound without the resource, LayoutError for a layout the
  // layer does not understand, Win32Error.
  template <class Form>
  void LoadLayout(std::string_view className, HandlerTable<Form> handlers) {
    LoadLayoutResource(className, BoundHandlers<Form>(handlers));
  }

  // The same from a layout text instead of the resource.
  template <class Form>
  void LoadLayoutText(std::string_view text, std::string_view className, HandlerTable<Form> handlers) {
    LoadLayoutFrom(text, className, BoundHandlers<Form>(handlers));
  }

  // The control named `name`, which must be of kind Control; for binding the
  // form class's control fields after LoadLayout. The failure names the
  // control's line, or the form's for a control the layout lacks.
  template <class Control>
  void Bind(Control*& field, std::string_view name) {
    TControl* control = FindControl(name);
    field = dynamic_cast<Control*>(control);
    if (!field) {
      throw LayoutError(control ? LayoutLineOf(name) : formLayoutLine,
                        "the layout has no control '" + std::string(name) + "' of the kind the form expects");
    }
  }

 private:
  using HandlerMap = std::map<std::string, TNotifyEvent, std::less<>>;

  template <class Form>
  HandlerMap BoundHandlers(HandlerTable<Form> handlers) {
    HandlerMap bound;
    for (const auto& [name, method] : handlers) {
      bound.emplace(name, [this, method](TObject* sender) { (static_cast<Form*>(this)->*method)(sender); });
    }
    return bound;
  }

  void LoadLayoutResource(std::string_view className, const HandlerMap& handlers);
  void LoadLayoutFrom(std::string_view text, std::string_view className, const HandlerMap& handlers);
  TControl* FindControl(std::string_view name) const;
  // Names the field of the label `item` by it; LayoutError when the layout
  // names no field of the form.
  void TieLabel(const ControlLayout& item);
  int LayoutLineOf(std::string_view name) const;

  static ATOM WindowClass();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  void OnCommand(WPARAM wParam, HWND control);
  bool OnActivate(bool active);
  bool OnSysCommand(WPARAM command);
  void OnWindowPosChanged();

  std::string caption;
  OwnedFont font;
  std::vector<std::unique_ptr<TControl>> controls;
  // Made once with the controls; the pointers are into `controls`.
  std::vector<TWinControl*> windowedControls;
  std::vector<TGraphicControl*> paintedControls;
  RadioGroup radioGroup;
  KeyboardNavigation navigation;
  HWND lastFocus = nullptr;  // not owned: one of the controls' windows
  bool iconic = false;       // as at the last change of place or state
  std::map<std::string, int, std::less<>> controlLayoutLines;
  int formLayoutLine = 0;
};

// What `TForm::Close` does: the application decides (the main form ends the
// program). Without a handler Close hides the form.
void SetCloseHandler(std::function<void(TForm&)> handler);

// What minimising a form does (its minimise box, the system menu, Win+Down:
// SC_MINIMIZE, before the form changes): the application decides. Without a
// handler the form minimises itself. A form minimised another way
// (ShowWindow) calls the handler once it is minimised.
void SetMinimizeHandler(std::function<void(TForm&)> handler);

}  // namespace gui
