// The separators as Wine gives them for the locale named by LANG. CTest runs
// this program once per locale; the expectations follow LANG.
#include <gtest/gtest.h>
#include "gui/win32.h"

#include <cstdlib>
#include <string>

#include "app/format_settings.h"
#include "app/runtime_start.h"
#include "bmi/evaluation.h"
#include "bmi/number_text.h"

namespace {

struct LocaleExpectation {
  const char* lang;
  const char* decimal;
  const char* thousands;
  const char* score;  // 70 kg, 175 cm
};

// The score is 70 / (1.75 * 1.75) = 22.857..., and the expected text ends in 85, so it pins a
// result cut to two decimals; rounding would give 22.86.
const LocaleExpectation kExpectations[] = {
    {"sk_SK.UTF-8", ",", "\u00A0", "22,85"},
    {"en_US.UTF-8", ".", ",", "22.85"},
};

// Matches LANG as a whole string, so "sk_SK" without the suffix finds no row. An unset or unlisted
// LANG records a failure but still returns a row of empty texts, which lets the calling test run
// on to its own comparisons.
const LocaleExpectation& Expected() {
  const char* lang = std::getenv("LANG");
  for (const auto& e : kExpectations) {
    if (lang != nullptr && std::string(lang) == e.lang) return e;
  }
  ADD_FAILURE() << "run with LANG set to one of the expected locales, not " << (lang ? lang : "(none)");
  // Static, because the function returns a reference that has to outlive the call.
  static const LocaleExpectation none{"", "", "", ""};
  return none;
}

class ScoreCapture : public bmi::ResultPanel {
 public:
  std::string score;
  void SetBrushColor(bmi::TGraphicsColor) override {}
  void SetPenColor(bmi::TGraphicsColor) override {}
  bmi::TRect ClientRect() override { return {0, 0, 296, 55}; }
  void FillRect(const bmi::TRect&) override {}
  void TextOut(std::int32_t x, std::int32_t, std::string_view text) override {
    // The score is recognised only by its x position, 115. Text drawn elsewhere is dropped, a
    // later text at 115 replaces the earlier one, and score stays empty if nothing is drawn there.
    if (x == 115) score = text;
  }
};

class Inputs : public bmi::EvaluationInputs {
 public:
  bool MaleChosen() override { return true; }
  bool FemaleChosen() override { return false; }
  std::string Name() override { return "Jano"; }
  std::string WeightText() override { return "70"; }
  std::string HeightText() override { return "175"; }
};

TEST(LocaleSeparators, ReadFromTheUserLocaleAtStartUp) {
  app::InitializeRuntime();
  const auto& expected = Expected();
  EXPECT_EQ(GetThreadLocale(), GetUserDefaultLCID());
  EXPECT_EQ(bmi::DefaultFormatSettings.DecimalSeparator, expected.decimal);
  EXPECT_EQ(bmi::DefaultFormatSettings.ThousandSeparator, expected.thousands);
}

TEST(LocaleSeparators, TheScoreUsesThem) {
  // Start-up is run here again, so that this test also works when it is selected alone.
  app::InitializeRuntime();
  Inputs inputs;
  ScoreCapture panel;
  bmi::EvaluateBmi(inputs, panel);
  EXPECT_EQ(panel.score, Expected().score);
}

TEST(LocaleSeparators, FixedLocalesGiveTheirOwn) {
  // The locale is passed explicitly, so these results hold whichever LANG the run has.
  auto slovak = app::ReadFormatSettings(MAKELCID(MAKELANGID(LANG_SLOVAK, SUBLANG_SLOVAK_SLOVAKIA), SORT_DEFAULT));
  EXPECT_EQ(slovak.DecimalSeparator, ",");
  auto english = app::ReadFormatSettings(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
  EXPECT_EQ(english.DecimalSeparator, ".");
  EXPECT_EQ(english.ThousandSeparator, ",");
}

TEST(LocaleSeparators, AnUnknownLocaleKeepsTheDefaults) {
  auto settings = app::ReadFormatSettings(0x7FFF0000);
  EXPECT_EQ(settings.DecimalSeparator, ".");
  EXPECT_EQ(settings.ThousandSeparator, ",");
}

}  // namespace
