// The style sheet's costs: the one-time parse of the embedded style document (it must stay well
// under 5 ms, since the compute thread does it before its first layout), the record's rebuild at
// every relayout, and the record's copy into every published snapshot.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "embedded/style_document.hpp"
#include "style/style_document.hpp"
#include "style/style_reader.hpp"

namespace {

using tessarine::compute::style::Style;

void parse_style_document(benchmark::State& state) {
  const auto text = tessarine::assets::style_document_text();
  for (auto _ : state) {
    auto document = tessarine::compute::style::parse_style_text(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(parse_style_document)->Unit(benchmark::kMillisecond);

void build_style_record(benchmark::State& state) {
  const auto& document = tessarine::compute::style::style_document();
  Style style;
  for (auto _ : state) {
    read_style(style, document);
    benchmark::DoNotOptimize(style);
  }
}
BENCHMARK(build_style_record)->Unit(benchmark::kMicrosecond);

void copy_style_record(benchmark::State& state) {
  Style style;
  read_style(style, tessarine::compute::style::style_document());
  for (auto _ : state) {
    Style copy = style;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(copy_style_record);

}  // namespace
