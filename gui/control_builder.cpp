#include "control_builder.h"

#include <optional>
#include <utility>

namespace gui {

namespace {

template <class Control>
BuiltControl Windowed(std::unique_ptr<Control> control, HWND window, HFONT font) {
  control->CreateHandle(window, font);
  BuiltControl built;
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

BuiltControl BuildControl(TForm& form, HWND window, HFONT font, const ControlLayout& item, const HandlerLookup& bound) {
  const Bounds bounds{item.Left, item.Top, item.Width, item.Height};
  const int tabOrder = item.TabOrder.value_or(0);
  switch (item.Kind) {
    case ControlKind::Label: {
      std::optional<TFont> ownFont;
      if (!item.ParentFont) ownFont = item.Font;
      return Painted(std::make_unique<TLabel>(&form, item.Name, bounds, item.Caption, ownFont));
    }
    case ControlKind::Image: {
      auto image = std::make_unique<TImage>(&form, item.Name, bounds);
      if (!item.Picture.empty()) image->LoadPicture(item.Picture);
      return Painted(std::move(image));
    }
    case ControlKind::Edit: {
      auto edit = std::make_unique<TEdit>(&form, item.Name, bounds, tabOrder, item.Text);
      edit->OnChange = bound(item.OnChange);
      return Windowed(std::move(edit), window, font);
    }
    case ControlKind::Button: {
      auto button = std::make_unique<TButton>(&form, item.Name, bounds, tabOrder, item.Caption);
      button->OnClick = bound(item.OnClick);
      return Windowed(std::move(button), window, font);
    }
    case ControlKind::RadioButton: {
      auto radioButton = std::make_unique<TRadioButton>(&form, item.Name, bounds, tabOrder, item.Caption);
      TRadioButton* chosen = radioButton.get();
      BuiltControl built = Windowed(std::move(radioButton), window, font);
      built.radioButton = chosen;
      return built;
    }
  }
  return {};
}

}  // namespace gui
