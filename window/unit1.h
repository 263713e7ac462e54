// The main window: its controls come from the layout resource "TFORM1"
// (unit1.layout), its handlers are the program's commands.
#pragma once

#include "gui/controls.h"
#include "gui/form.h"

namespace window {

class TForm1 : public gui::TForm {
 public:
  // Builds the window (hidden) and its controls from the layout; FormCreate
  // is run by whoever creates the form (gui::TForm::DoCreate).
  TForm1();

  // The controls, bound by name from the layout; owned by the form.
  gui::TButton* Button1 = nullptr;
  gui::TButton* Button2 = nullptr;
  gui::TButton* Button3 = nullptr;
  gui::TEdit* Edit1 = nullptr;
  gui::TEdit* Edit2 = nullptr;
  gui::TEdit* Edit3 = nullptr;
  gui::TImage* Image1 = nullptr;
  gui::TImage* Image2 = nullptr;
  gui::TLabel* Label1 = nullptr;
  gui::TLabel* Label2 = nullptr;
  gui::TLabel* Label4 = nullptr;
  gui::TLabel* Label5 = nullptr;
  gui::TRadioButton* RadioButton1 = nullptr;
  gui::TRadioButton* RadioButton2 = nullptr;

  // "vypočítaj": the BMI evaluation on the result panel Image2.
  void Button1Click(gui::TObject* Sender);
  // "koniec".
  void Button2Click(gui::TObject* Sender);
  // "nové": the same clear as FormCreate.
  void Button3Click(gui::TObject* Sender);
  void Edit1Change(gui::TObject* Sender);
  // Whitens the result panel and empties the three fields.
  void FormCreate(gui::TObject* Sender);

 private:
  void Clear();
};

// The main window while it exists; set by whoever creates it.
extern TForm1* Form1;

}  // namespace window
