/*
 * Turns one layout block into a control: the switch picks the class and binds its handler, then
 * Windowed or Painted hands it over with the matching pointer set and the other left null.
 */
#include "control_builder.h"

#include <utility>

#include "layout_error.h"

namespace gui {

namespace {

template <class Control>
BuiltControl Windowed(std::unique_ptr<Control> control) {
  // If this throws, `control` still owns the object and frees it.
  control->CreateHandle();
  BuiltControl built;
  // Taken before the move below, which leaves `control` null.
  built.windowed = control.get();
  built.control = std::move(control);
  return built;
}

template <class Control>
BuiltControl Painted(std::unique_ptr<Control> control) {
  BuiltControl built;
  built.painted = control.get();
  built.control = std::move(control);
  return built;
}

}  // namespace

BuiltControl BuildControl(const ControlArgs& args, const HandlerLookup& bound) {
  const ControlLayout& item = args.layout;
  // Every kind has its case: the compiler's -Wswitch (an error in this
  // build) names a kind added to ControlKind without one.
  switch (item.Kind) {
    case ControlKind::Label:
      return Painted(std::make_unique<TLabel>(args));
    case ControlKind::Image: {
      auto image = std::make_unique<TImage>(args);
      if (!item.Picture.empty()) image->LoadPicture(item.Picture);
      return Painted(std::move(image));
    }
    case ControlKind::Edit: {
      auto edit = std::make_unique<TEdit>(args);
      edit->OnChange = bound(item.OnChange);
      return Windowed(std::move(edit));
    }
    case ControlKind::Button: {
      auto button = std::make_unique<TButton>(args);
      button->OnClick = bound(item.OnClick);
      return Windowed(std::move(button));
    }
    case ControlKind::RadioButton:
      // The constructor itself joins the button to `args.radioGroup`, if there is one.
      return Windowed(std::make_unique<TRadioButton>(args));
  }
  // Reached only by a Kind value that matches no case.
  throw LayoutError(item.Line, "the layer cannot make a control of this kind");
}

}  // namespace gui
