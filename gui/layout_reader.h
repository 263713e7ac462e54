// The layout text of a form: what it says, checked against what the layer
// knows, without any window being made.
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     Left = 193
//     OnCreate = FormCreate
//     object Label1: TLabel
//       Caption = 'BMI kalkula''čka'     ('' stands for one quote)
//       Font.Style = [fsBold]
//     end
//   end
//
// One object per block, properties as `name = value`, children in layout
// order. Values are integers, quoted UTF-8 strings, identifiers and sets of
// identifiers. Anything the layer does not know is a LayoutError naming the
// line: an unknown control kind, property, value or handler name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font_description.h"

namespace gui {

enum class ControlKind { Label, Image, Edit, Button, RadioButton };

struct ControlLayout {
  std::string Name;
  ControlKind Kind = ControlKind::Label;
  int Line = 0;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::optional<int> TabOrder;
  std::string Caption;      // TLabel, TButton, TRadioButton
  std::string Text;         // TEdit
  bool ParentColor = true;  // read, without effect: see the rule in layout_reader.cpp
  bool ParentFont = true;
  TFont Font;            // used when ParentFont is false
  std::string Picture;   // TImage: name of an RCDATA resource holding a JPEG
  std::string OnClick;   // TButton: handler name
  std::string OnChange;  // TEdit: handler name
  // TLabel: the field it names, for screen readers; empty for none.
  std::string FocusControl;
};

struct FormLayout {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::string Caption;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::string OnCreate;
  std::vector<ControlLayout> Controls;
};

// Reads a layout whose top object must be of class `className`; a handler
// name is accepted when `isHandler` says the form has it.
FormLayout ReadLayout(std::string_view text, std::string_view className,
                      const std::function<bool(std::string_view)>& isHandler);

}  // namespace gui
