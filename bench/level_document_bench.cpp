// The level document's costs: parsing the game's own embedded document, and a generated one the
// size of the whole game's (31 levels, about 38 KB), into levels, which the compute thread does
// at start and on every profile switch; and copying the parsed levels, which every published
// state does.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/level_document.hpp"

namespace {

using tessarine::compute::world::Level;
using tessarine::compute::world::parse_levels;

constexpr std::size_t k_level_count = 31;          // as many levels as the game ships
constexpr std::size_t k_stage_rows = 6;            // typical stage height
constexpr std::size_t k_stage_columns = 10;        // typical stage width
constexpr std::size_t k_target_bytes = 38 * 1024;  // the size of the game's document
constexpr std::size_t k_stages_per_level = 5;      // four normal stages and a dark one

// One stage: a start at the top left, an exit at the bottom right, launchers on point-up
// places, gaps, unknown and labelled tiles spread over plain floor.
std::string stage_rows(std::size_t level, std::size_t stage) {
  std::string rows;
  for (std::size_t r = 0; r < k_stage_rows; ++r) {
    for (std::size_t c = 0; c < k_stage_columns; ++c) {
      const std::size_t pick = (r * 7 + c * 3 + level + stage) % 11;
      std::string_view token = "n";
      if (r == 0 && c == 0) {
        token = "s";
      } else if (r + 1 == k_stage_rows && c + 1 == k_stage_columns) {
        token = "x";
      } else if (pick == 1) {
        token = ".";
      } else if (pick == 2) {
        token = "?";
      } else if (pick == 3 && (r + c) % 2 == 1) {
        token = "^";
      } else if (pick == 4) {
        token = "nb";
      }
      rows += c == 0 ? "" : " ";
      rows += token;
    }
    rows += "\r\n";
  }
  return rows;
}

// A document of k_level_count levels grown to about k_target_bytes with comment lines.
std::string generated_document() {
  std::string document = "# Generated level document for the parser benchmark.\r\n\r\n";
  for (std::size_t level = 0; level < k_level_count; ++level) {
    document += fmt::format(
        "#!next id{{{:04x}}} name{{Generated Level {}}} api{{robo_left(), robo_forward(), "
        "robo_scan(), "
        "robo_use(), robo_location(), robo_forward_location()}}{}\r\n",
        0x1000 + level, level,
        level == 0 ? "" : fmt::format(" requires{{{:04x}}}", 0x1000 + level - 1));
    document += stage_rows(level, 0);
    for (std::size_t stage = 1; stage < k_stages_per_level; ++stage) {
      document += stage + 1 == k_stages_per_level ? "#!variant dark\r\n" : "#!variant\r\n";
      document += stage_rows(level, stage);
    }
    document +=
        "#!unlock type{function-unavailable} pre-scan\r\n`robo_detect_adjacent()`, "
        "`robo_detect_3()`\r\n";
    document += "#!unlock id{power}\r\n#!unlock type{primer} id{loops} after-req\r\n";
  }
  while (document.size() < k_target_bytes) {
    document += "# padding comment of the kind authors leave between levels\r\n";
  }
  return document;
}

void parse_level_document(benchmark::State& state) {
  const std::string document = generated_document();
  for (auto _ : state) {
    auto levels = parse_levels(document);
    if (!levels) {
      state.SkipWithError(levels.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(levels);
  }
  state.counters["document_bytes"] = static_cast<double>(document.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(document.size()));
}
BENCHMARK(parse_level_document)->Unit(benchmark::kMillisecond);

// The document the game ships, as the compute thread parses it at start (target: under 2 ms).
void parse_embedded_level_document(benchmark::State& state) {
  const std::string_view document = tessarine::compute::world::embedded_level_document();
  std::size_t levels_parsed = 0;
  for (auto _ : state) {
    auto levels = parse_levels(document);
    if (!levels) {
      state.SkipWithError(levels.error().message.c_str());
      return;
    }
    levels_parsed = levels->size();
    benchmark::DoNotOptimize(levels);
  }
  state.counters["document_bytes"] = static_cast<double>(document.size());
  state.counters["levels"] = static_cast<double>(levels_parsed);
}
BENCHMARK(parse_embedded_level_document)->Unit(benchmark::kMillisecond);

// The share of the stage parser in the document's parse: the same stage texts alone.
void parse_document_stages(benchmark::State& state) {
  std::vector<std::string> stages;
  for (std::size_t level = 0; level < k_level_count; ++level) {
    for (std::size_t stage = 0; stage < k_stages_per_level; ++stage) {
      stages.push_back(stage_rows(level, stage));
    }
  }
  for (auto _ : state) {
    for (const std::string& text : stages) {
      auto parsed = tessarine::compute::world::LevelStage::parse(text);
      benchmark::DoNotOptimize(parsed);
    }
  }
}
BENCHMARK(parse_document_stages)->Unit(benchmark::kMillisecond);

void copy_parsed_levels(benchmark::State& state) {
  const auto levels = parse_levels(generated_document());
  if (!levels) {
    state.SkipWithError(levels.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    std::vector<Level> copy = *levels;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(copy_parsed_levels)->Unit(benchmark::kMicrosecond);

}  // namespace
