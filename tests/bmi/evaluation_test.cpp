/*
 * Drives EvaluateBmi with fake inputs and a fake panel that both log their calls, then compares
 * the logs with expected ones. A table row gives the five inputs and the expected drawing, and
 * where it matters the failure, its message and the order of reads. The drawing log is compared
 * after a failure too, so a row also fixes how far the drawing got before it. Number separators
 * come from the global DefaultFormatSettings, which the fixture sets to a point for each row and
 * puts back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmi/evaluation.h"
#include "bmi/number_text.h"
#include "tests/support/float_testing.h"

namespace bmi {
namespace {

using test_helpers::Failure;
using test_helpers::OutcomeOf;

// Records every operation on the panel as a line of text.
class RecordingPanel : public ResultPanel {
 public:
  // Kept in call order and compared as a whole, so an extra, missing or reordered call fails the
  // case.
  std::vector<std::string> operations;

  void SetBrushColor(TGraphicsColor color) override { operations.push_back("brush " + Hex(color)); }
  void SetPenColor(TGraphicsColor color) override { operations.push_back("pen " + Hex(color)); }
  // Has to agree with the fill line in kClear: this rectangle, passed on unchanged, is logged as
  // "fill 0 0 296 55".
  TRect ClientRect() override { return {0, 0, 296, 55}; }
  void FillRect(const TRect& r) override {
    operations.push_back("fill " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                         std::to_string(r.Right) + " " + std::to_string(r.Bottom));
  }
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override {
    operations.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(text));
  }

 private:
  // Pads to six digits, so 0xFF is logged as 0000FF. A 32-bit value needs at most eight digits and
  // the terminator, well within the buffer.
  static std::string Hex(TGraphicsColor color) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(color));
    return buffer;
  }
};

// The window's inputs, recording each read in order.
class RecordingInputs : public EvaluationInputs {
 public:
  RecordingInputs(bool maleChosen, bool femaleChosen, std::string nameText, std::string weightText,
                  std::string heightText)
      : male(maleChosen),
        female(femaleChosen),
        name(std::move(nameText)),
        weight(std::move(weightText)),
        height(std::move(heightText)) {}

  // One letter per call. An absent letter shows an input that was skipped, a repeated one an input
  // that was read again.
  std::string reads;

  bool MaleChosen() override { return Read('M', male); }
  bool FemaleChosen() override { return Read('F', female); }
  std::string Name() override { return Read('N', name); }
  std::string WeightText() override { return Read('W', weight); }
  std::string HeightText() override { return Read('H', height); }

 private:
  // Repeated reads return equal copies of the stored value, so only the log can tell one read from
  // two.
  template <typename T>
  T Read(char what, T value) {
    reads += what;
    return value;
  }

  bool male;
  bool female;
  std::string name;
  std::string weight;
  std::string height;
};

// Both kinds of result begin with these two operations; the brush colour has to be set before the
// fill that uses it.
const std::string kClear[] = {"brush FFFFFF", "fill 0 0 296 55"};
const std::string kHeading = "text 10 5 Tvoje BMI skóre je ";

// Puts the clearing operations in front of the given texts. Drawn({kHeading}) alone is the whole
// log of a failed calculation, because the heading is drawn before the numbers are converted.
std::vector<std::string> Drawn(std::initializer_list<std::string> texts) {
  std::vector<std::string> operations(std::begin(kClear), std::end(kClear));
  operations.insert(operations.end(), texts);
  return operations;
}

// The log expected when an input is missing: only here is the pen colour set, and neither heading
// nor score appears.
std::vector<std::string> Request() {
  return {kClear[0], kClear[1], "pen 0000FF", "text 10 5 Musíš označiť jednu z možností: muž, žena",
          "text 10 25 a vyplniť polia: meno, váha, výška."};
}

// The log expected of a finished calculation. The score shares the heading's line (y = 5), and the
// advice stands 20 below it.
std::vector<std::string> Result(const std::string& score, const std::string& advice) {
  return Drawn({kHeading, "text 115 5 " + score, "text 10 25 " + advice});
}

// Rows that stop after drawn expect success and leave the order of reads unchecked.
struct EvaluationCase {
  const char* why;
  bool male;
  bool female;
  std::string name;
  std::string weight;
  std::string height;
  std::vector<std::string> drawn;
  Failure failure = Failure::kNone;
  // Compared only when a failure is expected.
  std::string message = "";
  std::string reads = "";  // checked when not empty
};

// GoogleTest finds this function through the argument's namespace and prints the reason instead of
// the raw bytes of the struct.
void PrintTo(const EvaluationCase& c, std::ostream* os) { *os << c.why; }

class Evaluation : public ::testing::TestWithParam<EvaluationCase> {
 protected:
  // EvaluateBmi takes no settings argument, so the separators must be set globally. The rows
  // depend on the point, both in inputs such as "160.1" and in scores such as "22.85".
  void SetUp() override {
    saved = DefaultFormatSettings;
    DefaultFormatSettings = {".", ","};
  }
  void TearDown() override { DefaultFormatSettings = saved; }

 private:
  TFormatSettings saved;
};

TEST_P(Evaluation, DrawsAndFailsAsDesigned) {
  const EvaluationCase& c = GetParam();
  RecordingInputs inputs(c.male, c.female, c.name, c.weight, c.height);
  RecordingPanel panel;
  // OutcomeOf turns a failure into a value, so both logs can still be examined after EvaluateBmi
  // has been cut short.
  auto outcome = OutcomeOf([&] { EvaluateBmi(inputs, panel); });
  EXPECT_EQ(outcome.failure, c.failure);
  if (c.failure != Failure::kNone) {
    EXPECT_EQ(outcome.message, c.message);
  }
  EXPECT_EQ(panel.operations, c.drawn);
  if (!c.reads.empty()) {
    EXPECT_EQ(inputs.reads, c.reads) << "M F N W H: male, female, name, weight, height";
  }
}

// The name goes between these two texts unchanged, with no blank after the first comma.
const std::string kNormal = "Máš normálnu váhu,";
const std::string kKeep = " , drž sa...";

// The checks run in the order gender, name, weight, height and stop at the first gap: MF ends
// after both gender reads, MN never asks for the weight. With male chosen, the female input is not
// read at all.
INSTANTIATE_TEST_SUITE_P(
    Requests, Evaluation,
    ::testing::Values(
        EvaluationCase{"neither gender chosen", false, false, "Eva", "60", "170", Request(), Failure::kNone, "", "MF"},
        EvaluationCase{"name empty", true, false, "", "60", "170", Request(), Failure::kNone, "", "MN"},
        EvaluationCase{"weight empty", false, true, "Eva", "", "170", Request(), Failure::kNone, "", "MFNW"},
        EvaluationCase{"height empty", true, false, "Eva", "60", "", Request(), Failure::kNone, "", "MNWH"},
        EvaluationCase{"all empty, female", false, true, "", "", "", Request()}),
    test_helpers::NameFromWhy());

// MNWHHWN is two passes: M, N, W and H test for presence, then H and W fetch the numbers and N the
// name. Advice that differs by gender reads M once more before N. Scores are cut: 70 / 1.75² =
// 22.857, times 100 is 2285.7, cut to 2285, shown as 22.85. On paper 64 / 1.6² is 25, but 1.6 has
// no exact binary form and the quotient lands just below, hence 24.99. A limit belongs to the band
// beneath it: 19 is underweight, 25 normal, 30 overweight, 35 obesity, 40 severe.
INSTANTIATE_TEST_SUITE_P(
    Bands, Evaluation,
    ::testing::Values(
        EvaluationCase{"70 kg, 175 cm: cut, not rounded", true, false, "Jano", "70", "175",
                       Result("22.85", kNormal + "Jano" + kKeep), Failure::kNone, "", "MNWHHWN"},
        EvaluationCase{"60 kg, 170 cm, female", false, true, "Eva", "60", "170",
                       Result("20.76", kNormal + "Eva" + kKeep), Failure::kNone, "", "MFNWHHWN"},
        EvaluationCase{"blanks are a name", true, false, "   ", "70", "175", Result("22.85", kNormal + "   " + kKeep)},
        EvaluationCase{"blanks around numbers", true, false, "Jano", " 70 ", "175\t",
                       Result("22.85", kNormal + "Jano" + kKeep)},
        EvaluationCase{"exactly 25 is normal", true, false, "A", "100", "200", Result("25", kNormal + "A" + kKeep)},
        EvaluationCase{"64/160 is 24.99, not 25", true, false, "A", "64", "160",
                       Result("24.99", kNormal + "A" + kKeep)},
        EvaluationCase{"48/160 is 18.74", true, false, "A", "48", "160",
                       Result("18.74", "Máš podváhu ,A , mal by si pribrať.")},
        EvaluationCase{"128/160 is 49.99", true, false, "A", "128", "160",
                       Result("49.99", "Máš klinickú obezitu ,A , je načase ísť k lekárovi.")},
        EvaluationCase{"exactly 40 is severe", false, true, "A", "160", "200",
                       Result("40", "Máš veľkú obezitu ,A , musíš schudnúť.")},
        EvaluationCase{"above 40", false, true, "A", "160.1", "200",
                       Result("40.02", "Máš klinickú obezitu ,A , je načase ísť k lekárovi.")},
        EvaluationCase{"exactly 35 is obesity", true, false, "A", "140", "200",
                       Result("35", "Máš obezitu ,A , je načase schudnúť.")},
        EvaluationCase{"exactly 30 is overweight, male", true, false, "A", "120", "200",
                       Result("30", "Máš nadváhu ,A , mal by si chudnúť."), Failure::kNone, "",
                       "MNWHHWM"
                       "N"},
        EvaluationCase{"overweight, female", false, true, "A", "120", "200",
                       Result("30", "Máš nadváhu ,A , mala by si chudnúť."), Failure::kNone, "", "MFNWHHWMN"},
        EvaluationCase{"exactly 19 is underweight, male", true, false, "A", "76", "200",
                       Result("19", "Máš podváhu ,A , mal by si pribrať.")},
        EvaluationCase{"underweight, female", false, true, "A", "76", "200",
                       Result("19", "Máš podváhu ,A , mala by si pribrať.")},
        EvaluationCase{"weight 0", true, false, "A", "0", "175", Result("0", "Máš podváhu ,A , mal by si pribrať.")},
        EvaluationCase{"negative weight", false, true, "A", "-70", "175",
                       Result("-22.85", "Máš podváhu ,A , mala by si pribrať.")},
        EvaluationCase{"negative height squares away", true, false, "A", "70", "-175",
                       Result("22.85", kNormal + "A" + kKeep)},
        EvaluationCase{"a huge BMI in exponent text", true, false, "A", "1e12", "1",
                       Result("1E16", "Máš klinickú obezitu ,A , je načase ísť k lekárovi.")}),
    test_helpers::NameFromWhy());

// MNWHH places the failure at the height or its square, MNWHHW after the weight was read.
// Centimetres become metres first: 1e-3000 turns into 1e-3002, whose square underflows to 0, so
// the division fails; 1e3000 squares to 1e5996, above the extended maximum of about 1.19e4932. A
// weight of 1e30 at one metre, times 100, is 1e32 and exceeds 2^63. Two blanks are not an empty
// text, so they pass the presence test and fail only as a number.
INSTANTIATE_TEST_SUITE_P(
    Failures, Evaluation,
    ::testing::Values(EvaluationCase{"height abc: the weight is never read", true, false, "A", "70", "abc",
                                     Drawn({kHeading}), Failure::kConvert, "\"abc\" is an invalid float", "MNWHH"},
                      EvaluationCase{"weight abc after the height", true, false, "A", "abc", "175", Drawn({kHeading}),
                                     Failure::kConvert, "\"abc\" is an invalid float", "MNWHHW"},
                      EvaluationCase{"blanks as weight", true, false, "A", "  ", "175", Drawn({kHeading}),
                                     Failure::kConvert, "\"  \" is an invalid float"},
                      EvaluationCase{"height 0", true, false, "A", "70", "0", Drawn({kHeading}), Failure::kDivByZero,
                                     "Division by zero", "MNWHHW"},
                      EvaluationCase{"height and weight 0", true, false, "A", "0", "0", Drawn({kHeading}),
                                     Failure::kInvalidOp, "Invalid floating point operation"},
                      EvaluationCase{"height so small its square is 0", true, false, "A", "70", "1e-3000",
                                     Drawn({kHeading}), Failure::kDivByZero, "Division by zero"},
                      EvaluationCase{"square of the height beyond the range", true, false, "A", "70", "1e3000",
                                     Drawn({kHeading}), Failure::kOverflow, "Floating point overflow", "MNWHH"},
                      EvaluationCase{"quotient beyond the range", true, false, "A", "1e4000", "1e-2000",
                                     Drawn({kHeading}), Failure::kOverflow, "Floating point overflow"},
                      EvaluationCase{"scaled index beyond 64 bits", true, false, "A", "1e30", "100", Drawn({kHeading}),
                                     Failure::kInvalidOp, "Invalid floating point operation"},
                      EvaluationCase{"height text overflows", true, false, "A", "70", "1e5000", Drawn({kHeading}),
                                     Failure::kOverflow, "Floating point overflow", "MNWHH"}),
    test_helpers::NameFromWhy());

// Runs outside the fixture, so it saves and restores the settings itself. The comma must govern
// both directions: reading "70,5" and writing "23,02".
TEST(EvaluationLocale, CommaSeparatorInAndOut) {
  TFormatSettings saved = DefaultFormatSettings;
  DefaultFormatSettings = {",", "\u00A0"};
  RecordingInputs inputs(false, true, "Eva", "70,5", "175");
  RecordingPanel panel;
  EvaluateBmi(inputs, panel);
  // 70.5 / 3.0625 = 23.0204...
  EXPECT_EQ(panel.operations, Result("23,02", kNormal + "Eva" + kKeep));
  // EXPECT_EQ carries on after a mismatch, so the settings are restored even when the logs differ.
  DefaultFormatSettings = saved;
}

}  // namespace
}  // namespace bmi
