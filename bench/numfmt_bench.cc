// Formatting speed of compiled number formats: one million values per
// iteration with each of the usual codes, compiling excluded. Items per
// second are values formatted per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numfmt/number_format.h"
#include "platform/locale.h"
#include "platform/variant.h"

namespace numira {
namespace {

constexpr int kValues = 1000000;

// Amounts between -1 000 000 and 1 000 000 with up to four decimals, a
// tenth of them whole numbers.
const std::vector<Variant>& Numbers() {
  static const std::vector<Variant> values = [] {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> amount(-1e6, 1e6);
    std::vector<Variant> v;
    v.reserve(kValues);
    for (int i = 0; i < kValues; ++i) {
      double x = amount(random);
      x = i % 10 == 0 ? std::round(x) : std::round(x * 1e4) / 1e4;
      v.emplace_back(x);
    }
    return v;
  }();
  return values;
}

// Date-time serials from 1982 to 2036 with a time of day.
const std::vector<Variant>& Dates() {
  static const std::vector<Variant> values = [] {
    std::mt19937_64 random(43);
    std::uniform_real_distribution<double> serial(30000, 50000);
    std::vector<Variant> v;
    v.reserve(kValues);
    for (int i = 0; i < kValues; ++i) {
      v.push_back(Variant::DateTime(serial(random)));
    }
    return v;
  }();
  return values;
}

void BM_Format(benchmark::State& state, const char16_t* code, bool dates) {
  const std::vector<Variant>& values = dates ? Dates() : Numbers();
  const NumberFormat format(code);
  const NumberFormatSettings settings(RegionalSettings::Italian());
  NumberFormatResult result;  // reused: its text keeps its capacity
  size_t characters = 0;
  for (auto _ : state) {
    for (const Variant& value : values) {
      format.Format(value, FormatValueKind::kUnknown, settings, &result);
      characters += result.text.size();
    }
  }
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(values.size()));
}

BENCHMARK_CAPTURE(BM_Format, General, u"General", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, TwoDecimals, u"0.00", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, Euro, u"#,##0.00 €", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, Percent, u"0%", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, Date, u"dd/mm/yyyy", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, Time, u"h:mm:ss", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, Fraction, u"# ?/?", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Format, Scientific, u"0.00E+00", false)
    ->Unit(benchmark::kMillisecond);

// Compiling, for scale: what a cell pays once per distinct code.
void BM_Compile(benchmark::State& state) {
  const char16_t* codes[] = {
      u"General", u"0.00",       u"#,##0.00 €",
      u"0%",      u"dd/mm/yyyy", u"h:mm:ss",
      u"# ?/?",   u"0.00E+00",   u"#,##0.00\" €\";[Red]\\-#,##0.00\" €\"",
  };
  for (auto _ : state) {
    for (const char16_t* code : codes) {
      NumberFormat format(code);
      benchmark::DoNotOptimize(format);
    }
  }
  state.SetItemsProcessed(state.iterations() * std::size(codes));
}
BENCHMARK(BM_Compile);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
