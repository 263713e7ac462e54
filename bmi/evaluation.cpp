#include "evaluation.h"

#include <cstdint>

#include "extended.h"
#include "number_text.h"

namespace bmi {
namespace {

constexpr std::int32_t kTextLeft = 10;
constexpr std::int32_t kScoreLeft = 115;
constexpr std::int32_t kFirstLine = 5;
constexpr std::int32_t kSecondLine = 25;

struct Band {
  double above;  // the band holds for a BMI strictly greater than this
  const char* prefix;
  const char* maleSuffix;
  const char* otherSuffix;  // nullptr: the same for every choice
};

// Tested in this order; the first that holds wins, the last holds always.
// The normal band's prefix has no blank before its comma.
constexpr Band kBands[] = {
    {40, "Máš klinickú obezitu ,", " , je načase ísť k lekárovi.", nullptr},
    {35, "Máš veľkú obezitu ,", " , musíš schudnúť.", nullptr},
    {30, "Máš obezitu ,", " , je načase schudnúť.", nullptr},
    {25, "Máš nadváhu ,", " , mal by si chudnúť.", " , mala by si chudnúť."},
    {19, "Máš normálnu váhu,", " , drž sa...", nullptr},
};
constexpr Band kUnderweight = {0, "Máš podváhu ,", " , mal by si pribrať.", " , mala by si pribrať."};

const Band& BandOf(double score) {
  for (const Band& band : kBands) {
    if (Greater(score, band.above)) return band;
  }
  return kUnderweight;
}

bool AllGiven(EvaluationInputs& inputs) {
  return (inputs.MaleChosen() || inputs.FemaleChosen()) && !inputs.Name().empty() && !inputs.WeightText().empty() &&
         !inputs.HeightText().empty();
}

}  // namespace

void EvaluateBmi(EvaluationInputs& inputs, ResultPanel& panel) {
  panel.SetBrushColor(clWhite);
  panel.FillRect(panel.ClientRect());

  if (!AllGiven(inputs)) {
    // The pen does not colour text: the request shows in black like the rest.
    panel.SetPenColor(clRed);
    panel.TextOut(kTextLeft, kFirstLine, "Musíš označiť jednu z možností: muž, žena");
    panel.TextOut(kTextLeft, kSecondLine, "a vyplniť polia: meno, váha, výška.");
    return;
  }

  panel.TextOut(kTextLeft, kFirstLine, "Tvoje BMI skóre je ");

  // The height is converted before the weight is read: a height that fails
  // ends the command with the weight text never looked at.
  const Extended height = StrToFloat(inputs.HeightText());
  const Extended metres = Divide(height, 100);
  const Extended square = Multiply(metres, metres);

  const Extended weight = StrToFloat(inputs.WeightText());
  const Extended scaled = Multiply(Divide(weight, square), 100);
  // Cut, not rounded, to hundredths.
  const std::int64_t hundredths = TruncateToInt64(scaled);
  const double skore = RoundToDouble(Divide(static_cast<Extended>(hundredths), 100));

  panel.TextOut(kScoreLeft, kFirstLine, FloatToStr(skore));

  const Band& band = BandOf(skore);
  const char* suffix = band.maleSuffix;
  if (band.otherSuffix != nullptr && !inputs.MaleChosen()) suffix = band.otherSuffix;
  panel.TextOut(kTextLeft, kSecondLine, band.prefix + inputs.Name() + suffix);
}

}  // namespace bmi
