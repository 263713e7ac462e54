/*
 * Connects the main window's controls to the BMI evaluation. The constructor loads the layout,
 * then fills the control pointers that the handlers and Clear dereference. A compute click wraps
 * the form and Image2 in two adapters, so the evaluation reads input and draws output through
 * interfaces alone.
 */
#include "window/unit1.h"

#include <string>

#include "bmi/evaluation.h"
#include "window/result_panel.h"

namespace window {

TForm1* Form1 = nullptr;

namespace {

// The compute command's inputs, read from the controls whenever asked.
class FormInputs : public bmi::EvaluationInputs {
 public:
  explicit FormInputs(TForm1& window) : form(window) {}

  bool MaleChosen() override { return form.RadioButton1->Checked(); }
  bool FemaleChosen() override { return form.RadioButton2->Checked(); }
  std::string Name() override { return form.Edit1->Text(); }
  // Weight and height go out as raw text, unchecked here; the evaluation receives whatever was
  // typed, including an empty string.
  std::string WeightText() override { return form.Edit2->Text(); }
  std::string HeightText() override { return form.Edit3->Text(); }

 private:
  TForm1& form;  // not owned
};

}  // namespace

TForm1::TForm1() {
  LoadLayout<TForm1>("TForm1", {
                                   {"Button1Click", &TForm1::Button1Click},
                                   {"Button2Click", &TForm1::Button2Click},
                                   {"Button3Click", &TForm1::Button3Click},
                                   {"Edit1Change", &TForm1::Edit1Change},
                                   {"FormCreate", &TForm1::FormCreate},
                               });
  // Binding has to follow LoadLayout, which creates the controls; until then the pointers are
  // null.
  Bind(Button1, "Button1");
  Bind(Button2, "Button2");
  Bind(Button3, "Button3");
  Bind(Edit1, "Edit1");
  Bind(Edit2, "Edit2");
  Bind(Edit3, "Edit3");
  Bind(Image1, "Image1");
  Bind(Image2, "Image2");
  Bind(Label1, "Label1");
  Bind(Label2, "Label2");
  Bind(Label4, "Label4");
  Bind(Label5, "Label5");
  Bind(RadioButton1, "RadioButton1");
  Bind(RadioButton2, "RadioButton2");
}

void TForm1::Button1Click(gui::TObject* /*Sender*/) {
  // Both adapters live on the stack and hold references, so they are valid only during this call.
  FormInputs inputs(*this);
  ImagePanel panel(*Image2);
  bmi::EvaluateBmi(inputs, panel);
}

void TForm1::Button2Click(gui::TObject* /*Sender*/) { Close(); }

void TForm1::Button3Click(gui::TObject* /*Sender*/) { Clear(); }

void TForm1::Edit1Change(gui::TObject* /*Sender*/) {}

void TForm1::FormCreate(gui::TObject* /*Sender*/) { Clear(); }

void TForm1::Clear() {
  // The panel is asked for at each step: the first ask makes its surface.
  ImagePanel panel(*Image2);
  // The brush is set first because the fill paints with the current brush colour.
  panel.SetBrushColor(bmi::clWhite);
  // If drawing throws, the three fields below keep their text.
  panel.FillRect(panel.ClientRect());
  Edit1->SetText("");
  Edit2->SetText("");
  Edit3->SetText("");
}

}  // namespace window
