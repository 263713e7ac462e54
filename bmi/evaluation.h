// The compute command "vypočítaj": from the window's four inputs to the score
// and the advice line on the result panel.
#pragma once

#include <string>

#include "panel.h"

namespace bmi {

// The window's inputs, each read at the moment the command needs it: the
// command reads some of them twice, and a failure stops it before the later
// ones are read at all.
class EvaluationInputs {
 public:
  virtual ~EvaluationInputs() = default;

  virtual bool MaleChosen() = 0;
  virtual bool FemaleChosen() = 0;
  // UTF-8, exactly as typed.
  virtual std::string Name() = 0;
  virtual std::string WeightText() = 0;
  virtual std::string HeightText() = 0;
};

// Clears the panel and draws either the two request lines or the score and
// the advice. A failed conversion or calculation propagates (EConvertError,
// EDivByZero, EInvalidOp, EOverflow) and leaves the panel as drawn so far.
void EvaluateBmi(EvaluationInputs& inputs, ResultPanel& panel);

}  // namespace bmi
