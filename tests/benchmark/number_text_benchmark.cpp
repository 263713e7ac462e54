// StrToFloat against the C library's strtold, and FloatToStr against
// snprintf("%.15Lg"), on the same inputs; the first, step-by-step
// conversions run alongside, for the figures before the fast
// ones. Prints the time ratios at the end, from CPU time (the machine is
// shared), from the medians when --benchmark_repetitions is given.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bmi/number_text.h"

namespace {

const bmi::TFormatSettings kDot{".", ","};
const bmi::TFormatSettings kComma{",", "\u00A0"};

struct TextInput {
  std::string text;  // as typed
  const bmi::TFormatSettings* settings;
  std::string cText;  // the same number for strtold
};

TextInput Dot(std::string text) { return {text, &kDot, text}; }
TextInput Comma(std::string text, std::string cText) { return {std::move(text), &kComma, std::move(cText)}; }

// Weights and heights as users type them, with either separator and blanks,
// long digit strings, and exponents.
const std::vector<TextInput> kTexts = {
    Dot("70"),
    Dot("175"),
    Dot("62.5"),
    Dot("0.1"),
    Dot("1e3"),
    Dot("-12.75"),
    Dot("123456.789"),
    Dot("88.25"),
    Comma("70,5", "70.5"),
    Comma("1,80", "1.80"),
    Comma(" 72,3 ", " 72.3 "),
    Comma("1,5e2", "1.5e2"),
    Dot("180.0"),
    Dot("0065"),
    Dot("3.14159265358979323846"),
    Dot("12345678901234567890123"),
    Dot("6.02214076e23"),
    Dot("1.602176634e-19"),
    Dot("1e300"),
    Dot("2.5e-300"),
};

// BMI scores, the worked examples, and values around the switches to the
// exponent text (10^15 and 10^-5).
const std::vector<double> kValues = {
    22.85,
    25,
    18.74,
    0.01,
    1e15,
    1.0 / 3.0,
    20.76,
    49.99,
    31.2,
    27.68,
    16.5,
    40,
    999999999999999.0,
    1.5e16,
    0.00001,
    0.0000099999,
    123456.789,
    -3.5,
    6.02214076e23,
    1.602176634e-19,
};

void BM_StrToFloat(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& input : kTexts) benchmark::DoNotOptimize(bmi::StrToFloat(input.text, *input.settings));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_StrToFloat);

void BM_strtold(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& input : kTexts) benchmark::DoNotOptimize(std::strtold(input.cText.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_strtold);

void BM_FloatToStr(benchmark::State& state) {
  for (auto _ : state) {
    for (double value : kValues) benchmark::DoNotOptimize(bmi::FloatToStr(value, kComma));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues.size()));
}
BENCHMARK(BM_FloatToStr);

void BM_snprintf(benchmark::State& state) {
  char buffer[64];
  for (auto _ : state) {
    for (double value : kValues) {
      std::snprintf(buffer, sizeof buffer, "%.15Lg", static_cast<long double>(value));
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues.size()));
}
BENCHMARK(BM_snprintf);

// Collects each benchmark's CPU time per iteration (the median of the
// repetitions where there are some), then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians[name] = run.GetAdjustedCPUTime();
      } else {
        times[name] = run.GetAdjustedCPUTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : medians) times[name] = time;
    auto ratio = [&](const char* a, const char* b) { return times[a] / times[b]; };
    std::printf("StrToFloat / strtold: %.2f\n", ratio("BM_StrToFloat", "BM_strtold"));
    std::printf("FloatToStr / snprintf(\"%%.15Lg\"): %.2f\n", ratio("BM_FloatToStr", "BM_snprintf"));
  }

 private:
  std::map<std::string, double> times;
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  bmi::InitializeFloatingPoint();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
