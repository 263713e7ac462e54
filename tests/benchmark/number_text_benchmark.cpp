// StrToFloat against the C library's strtold, and FloatToStr against
// snprintf("%.15Lg"), on the same inputs. Prints the two time ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmi/number_text.h"

namespace {

const std::vector<std::string> kTexts = {"70", "175", "62.5", "0.1", "1e3", "-12.75", "123456.789", "88.25"};
const std::vector<double> kValues = {22.85, 25, 18.74, 0.01, 1e15, 1.0 / 3.0, 20.76, 49.99};

const bmi::TFormatSettings kDot{".", ","};

void BM_StrToFloat(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& text : kTexts) benchmark::DoNotOptimize(bmi::StrToFloat(text, kDot));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_StrToFloat);

void BM_strtold(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& text : kTexts) benchmark::DoNotOptimize(std::strtold(text.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_strtold);

void BM_FloatToStr(benchmark::State& state) {
  for (auto _ : state) {
    for (double value : kValues) benchmark::DoNotOptimize(bmi::FloatToStr(value, kDot));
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

// Collects each benchmark's time per iteration, then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("StrToFloat / strtold: %.2f\n", times["BM_StrToFloat"] / times["BM_strtold"]);
    std::printf("FloatToStr / snprintf(\"%%.15Lg\"): %.2f\n", times["BM_FloatToStr"] / times["BM_snprintf"]);
  }

 private:
  std::map<std::string, double> times;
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
