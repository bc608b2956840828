// Banking of evaluation counts and the statistics a completion records. Pure.
#include "codeinput/run_bank.hpp"

#include <utility>

#include "codetext/text_columns.hpp"

namespace tessarine::compute::codeinput {

// Folds the evaluation counts of a run into a bank and turns the bank into a unit's statistics.
// Spans are clamped on the way in, as unit_run_stats reads the bank unchanged.
void bank_run_counts(kestrel::RunCounts& bank, const kestrel::RunCounts& run,
                     std::span<const std::string> lines) {
  for (const auto& [span, count] : run.entries())
    bank.add(codetext::clamp_span(lines, span), count);
}

world::UnitRunStats unit_run_stats(robo_api::CodeableKind kind, const robo_api::CallCounts& calls,
                                   const kestrel::RunCounts& banked, world::ProgramLines program) {
  world::UnitRunStats stats;
  stats.kind = kind;
  stats.call_stats = calls;
  // Three banked spans counted 2, 2 and 5 times give 3 distinct nodes and 9 in total.
  stats.distinct_node_count = banked.size();
  stats.total_node_count = banked.total();
  stats.program = std::move(program);
  return stats;
}

}  // namespace tessarine::compute::codeinput
