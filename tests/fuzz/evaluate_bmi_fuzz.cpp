// The compute command on a recording panel, with any name, weight and height
// texts, any gender choice and a locale's separators. The input is one byte
// for the choice (bit 0 male, bit 1 female), one for the separators, then the
// name, the weight and the height, each ended by a NUL.
//
// Properties: the panel is cleared first, then shows either the two request
// lines (exactly when a choice or a text is missing) or the heading followed
// by either nothing more and a declared failure, or the score and the advice
// line of the score's band with the name exactly as typed. Which failure, if
// any, follows from the two numbers: the invalid-number failure names the
// first text that is no number, the height before the weight; height 0 (or a
// square that underflows to 0) divides by zero; an index beyond the extended
// range overflows, one beyond 64-bit hundredths is an invalid operation. The
// score is the index cut to hundredths, checked against an estimate computed
// here by another route.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bmi/evaluation.h"
#include "bmi/extended.h"
#include "bmi/number_text.h"
#include "fuzz_support.h"

namespace {

using bmi::Extended;
using fuzz::Failure;
using fuzz::Require;

struct Drawing {
  std::int32_t x;
  std::int32_t y;
  std::string text;
};

class RecordingPanel : public bmi::ResultPanel {
 public:
  std::vector<std::string> operations;
  std::vector<Drawing> texts;

  void SetBrushColor(bmi::TGraphicsColor color) override { operations.push_back("brush " + std::to_string(color)); }
  void SetPenColor(bmi::TGraphicsColor color) override { operations.push_back("pen " + std::to_string(color)); }
  bmi::TRect ClientRect() override { return {0, 0, 296, 55}; }
  void FillRect(const bmi::TRect& r) override {
    operations.push_back("fill " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                         std::to_string(r.Right) + " " + std::to_string(r.Bottom));
  }
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override {
    operations.push_back("text");
    texts.push_back({x, y, std::string(text)});
  }
};

class FixedInputs : public bmi::EvaluationInputs {
 public:
  bool male = false;
  bool female = false;
  std::string name, weight, height;

  bool MaleChosen() override { return male; }
  bool FemaleChosen() override { return female; }
  std::string Name() override { return name; }
  std::string WeightText() override { return weight; }
  std::string HeightText() override { return height; }
};

struct Band {
  std::int64_t aboveHundredths;
  const char* prefix;
  const char* male;
  const char* female;
};

// The bands as the advice table gives them, tested on whole hundredths.
const Band kBands[] = {
    {4000, "Máš klinickú obezitu ,", " , je načase ísť k lekárovi.", " , je načase ísť k lekárovi."},
    {3500, "Máš veľkú obezitu ,", " , musíš schudnúť.", " , musíš schudnúť."},
    {3000, "Máš obezitu ,", " , je načase schudnúť.", " , je načase schudnúť."},
    {2500, "Máš nadváhu ,", " , mal by si chudnúť.", " , mala by si chudnúť."},
    {1900, "Máš normálnu váhu,", " , drž sa...", " , drž sa..."},
    {INT64_MIN, "Máš podváhu ,", " , mal by si pribrať.", " , mala by si pribrať."},
};

// What the two numbers allow: the failures, and whether a score; with the
// index in hundredths as estimated here when it is far from every limit. The
// limits are taken from magnitudes in powers of ten, and a gray zone of 0.01
// around each admits either side of it.
struct Expected {
  std::vector<Failure> failures;
  bool score = false;
  std::optional<long double> index;

  void Allow(Failure failure) { failures.push_back(failure); }
  bool Allows(Failure failure) const {
    for (Failure f : failures) {
      if (f == failure) return true;
    }
    return false;
  }
};

constexpr long double kGray = 0.01L;

// log10 of the height in cm whose square in metres leaves the range: above it
// the square overflows, below the other it is denormal and then 0.
long double SquareOverflowHeight() { return std::log10(LDBL_MAX) / 2 + 2; }
long double SquareDenormalHeight() { return std::log10(LDBL_MIN) / 2 + 2; }

void ExpectFromNumbers(Extended height, Extended weight, Expected& e) {
  const long double logHeight = height == 0 ? -1e9L : std::log10(std::fabs(height));
  if (logHeight < SquareDenormalHeight() + kGray) {
    // A denormal square has lost its precision: the command may divide by
    // it or by 0.
    e.Allow(weight == 0 ? Failure::kInvalidOp : Failure::kDivByZero);
    if (height == 0) return;
    e.Allow(Failure::kOverflow);
    e.Allow(Failure::kInvalidOp);
    e.score = true;
    return;
  }
  e.score = true;
  if (weight == 0) {
    e.index = 0;
    return;
  }
  // The index in hundredths is weight * 10^6 / height^2; the quotient
  // (a hundredth of it) and then the product overflow beyond the extended
  // range, and the cut fails from 2^63 hundredths.
  const long double logIndex = std::log10(std::fabs(weight)) - 2 * logHeight + 6;
  const long double logExtendedMax = std::log10(LDBL_MAX);
  const long double logInt64 = 63 * std::log10(2.0L);
  if (logIndex > logExtendedMax - kGray) e.Allow(Failure::kOverflow);
  if (logIndex > logInt64 - kGray && logIndex < logExtendedMax + kGray) e.Allow(Failure::kInvalidOp);
  if (logIndex > logInt64 + kGray) e.score = false;
  if (logIndex < logInt64 - kGray) e.index = weight / height / height * 1e6L;
}

// The score as written for a BMI below 10^13: the hundredths with two places,
// trailing zeros and a bare separator removed. Nothing for another form.
std::optional<std::int64_t> Hundredths(std::string text, const std::string& separator) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.erase(0, 1);
  }
  std::string whole = text;
  std::string places;
  if (const std::size_t at = text.find(separator); at != std::string::npos) {
    whole = text.substr(0, at);
    places = text.substr(at + separator.size());
    if (places.empty() || places.size() > 2 || places.back() == '0') return std::nullopt;
  }
  if (whole.empty() || whole.size() > 13 || (whole.size() > 1 && whole[0] == '0')) return std::nullopt;
  for (char c : whole + places) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  places.resize(2, '0');
  const std::int64_t value = std::stoll(whole + places);
  return negative ? -value : value;
}

void Check(FixedInputs& inputs, const bmi::TFormatSettings& settings) {
  bmi::DefaultFormatSettings = settings;
  RecordingPanel panel;
  const fuzz::Outcome outcome = fuzz::OutcomeOf([&] { bmi::EvaluateBmi(inputs, panel); });
  fuzz::RequireEnvironmentKept("the compute command");

  const std::string subject = std::string("compute with ") + (inputs.male ? "male " : "") +
                              (inputs.female ? "female " : "") + "name '" + fuzz::Visible(inputs.name) + "', weight '" +
                              fuzz::Visible(inputs.weight) + "', height '" + fuzz::Visible(inputs.height) +
                              "', separator '" + fuzz::Visible(settings.DecimalSeparator) + "'";
  Require(panel.operations.size() >= 2 && panel.operations[0] == "brush 16777215" &&
              panel.operations[1] == "fill 0 0 296 55",
          subject + ": the panel is not cleared first");

  const bool complete =
      (inputs.male || inputs.female) && !inputs.name.empty() && !inputs.weight.empty() && !inputs.height.empty();
  if (!complete) {
    Require(outcome.failure == Failure::kNone, subject + ": a request ends in " + fuzz::FailureName(outcome.failure));
    Require(panel.texts.size() == 2 && panel.texts[0].x == 10 && panel.texts[0].y == 5 &&
                panel.texts[0].text == "Musíš označiť jednu z možností: muž, žena" && panel.texts[1].x == 10 &&
                panel.texts[1].y == 25 && panel.texts[1].text == "a vyplniť polia: meno, váha, výška.",
            subject + ": not the two request lines");
    return;
  }
  Require(!panel.texts.empty() && panel.texts[0].x == 10 && panel.texts[0].y == 5 &&
              panel.texts[0].text == "Tvoje BMI skóre je ",
          subject + ": no heading first");

  // The numbers as the command reads them: the height first, and its
  // square before the weight is read.
  Expected expected;
  Extended height = 0;
  Extended weight = 0;
  const fuzz::Outcome heightRead = fuzz::OutcomeOf([&] { height = bmi::StrToFloat(inputs.height, settings); });
  std::string failedText = inputs.height;
  if (heightRead.failure != Failure::kNone) {
    expected.Allow(heightRead.failure);
  } else if (std::log10(std::fabs(height)) > SquareOverflowHeight() + kGray) {
    expected.Allow(Failure::kOverflow);
  } else {
    if (std::log10(std::fabs(height)) > SquareOverflowHeight() - kGray) expected.Allow(Failure::kOverflow);
    const fuzz::Outcome weightRead = fuzz::OutcomeOf([&] { weight = bmi::StrToFloat(inputs.weight, settings); });
    failedText = inputs.weight;
    if (weightRead.failure != Failure::kNone) {
      expected.Allow(weightRead.failure);
    } else {
      ExpectFromNumbers(height, weight, expected);
    }
  }

  if (outcome.failure != Failure::kNone) {
    Require(expected.Allows(outcome.failure),
            subject + ": " + fuzz::FailureName(outcome.failure) + " where the numbers call for none such");
    if (outcome.failure == Failure::kConvert) {
      Require(outcome.message == fuzz::InvalidFloatMessage(failedText),
              subject + ": '" + fuzz::Visible(outcome.message) + "' does not name the text that failed");
    }
    Require(panel.texts.size() == 1, subject + ": drawn on after the failure");
    return;
  }
  Require(expected.score, subject + ": a score where the numbers call for " +
                              fuzz::FailureName(expected.failures.empty() ? Failure::kNone : expected.failures[0]));
  Require(panel.texts.size() == 3 && panel.texts[1].x == 115 && panel.texts[1].y == 5 && panel.texts[2].x == 10 &&
              panel.texts[2].y == 25,
          subject + ": not the score and the advice line");

  const std::string& score = panel.texts[1].text;
  const std::optional<std::int64_t> hundredths = Hundredths(score, settings.DecimalSeparator);
  const bool negative = !score.empty() && score[0] == '-';
  if (hundredths && expected.index) {
    // Cut toward zero: the hundredths lie between the index and one step
    // closer to zero, give or take the rounding of the two routes.
    const long double index = std::fabs(*expected.index);
    const long double cut = static_cast<long double>(*hundredths) * (*expected.index < 0 ? -1 : 1);
    const long double slack = index * 1e-15L + 1e-9L;
    Require(cut >= index - 1 - slack && cut <= index + slack, subject + ": score '" + score + "' for an index of " +
                                                                  std::to_string(static_cast<double>(*expected.index)) +
                                                                  " hundredths");
  }
  if (!hundredths) {
    // From 10^13 up the score has more places or the exponent form.
    Require(!expected.index || std::fabs(*expected.index) >= 1e15L * (1 - 1e-12L),
            subject + ": score '" + fuzz::Visible(score) + "' is not hundredths of a BMI");
  }
  const std::int64_t band = hundredths ? *hundredths : negative ? INT64_MIN : INT64_MAX;
  const Band* chosen = nullptr;
  for (const Band& b : kBands) {
    if (band > b.aboveHundredths || b.aboveHundredths == INT64_MIN) {
      chosen = &b;
      break;
    }
  }
  const std::string advice = chosen->prefix + inputs.name + (inputs.male ? chosen->male : chosen->female);
  Require(panel.texts[2].text == advice,
          subject + ": score '" + score + "', advice '" + fuzz::Visible(panel.texts[2].text) + "'");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bmi::InitializeFloatingPoint();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  FixedInputs inputs;
  const std::uint8_t choice = input.Byte();
  inputs.male = (choice & 1) != 0;
  inputs.female = (choice & 2) != 0;
  const bmi::TFormatSettings& settings = fuzz::LocaleSeparators(input.Byte());
  inputs.name = input.Text();
  inputs.weight = input.Text();
  inputs.height = input.Text();
  Check(inputs, settings);
  return 0;
}
