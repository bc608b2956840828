// Fuzz target for the score summaries: reads arbitrary bytes as the score service's answer and as
// the stored form inside a save, and checks what must hold for every text: an answer that
// converts has non-empty histograms in strictly ascending score order, round-trips through the
// stored form, and its histogram operations stay within their bounds; a stored record that reads
// writes back to text that reads as the same record and writes to the same bytes again.
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/fatal.hpp"
#include "progress/json_value.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/online/score_summary.hpp"

namespace {

using tessarine::compute::online::LevelStatSummaries;
using tessarine::compute::online::LevelStatSummary;
namespace online = tessarine::compute::online;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("score summary invariant broken: {}", what));
}

void check_histogram(const LevelStatSummary& summary) {
  check(!summary.score_counts.empty(), "a converted histogram has buckets");
  check(summary.more_accurate_first_step, "a converted histogram has the fine first step");
  for (std::size_t at = 1; at < summary.score_counts.size(); ++at) {
    check(summary.score_counts[at - 1].score < summary.score_counts[at].score,
          "scores strictly ascending");
  }
  const std::uint32_t highest = summary.highest_score().value();
  check(highest == summary.score_counts.back().score, "the highest score is the last");
  (void)summary.mean();
  check(!summary.below(static_cast<float>(summary.score_counts.front().score)).has_value(),
        "nothing lies below the lowest bucket");
  check(summary.below(std::numeric_limits<float>::infinity()) == summary,
        "everything lies below infinity");
}

// Stored text reads back equal and writes the same bytes again.
void check_stored(const LevelStatSummaries& summaries) {
  using tessarine::compute::progress::from_json;
  using tessarine::compute::progress::to_json;
  const std::string written = to_json(summaries);
  const auto again = from_json<LevelStatSummaries>(written);
  check(again.has_value(), "written summaries read back");
  check(*again == summaries, "written summaries read back equal");
  check(to_json(*again) == written, "writing is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto answer = tessarine::compute::progress::JsonValue::parse(text)) {
    const auto parsed = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    if (const auto summaries = online::summaries_from_json(*answer, parsed)) {
      check(summaries->parsed == parsed, "the conversion time is kept");
      check_histogram(summaries->tu);
      check_histogram(summaries->solution);
      check_histogram(summaries->run);
      check_stored(*summaries);
    }
  }

  if (const auto stored = tessarine::compute::progress::from_json<LevelStatSummaries>(text)) {
    check_stored(*stored);
    for (const LevelStatSummary* summary : {&stored->tu, &stored->solution, &stored->run}) {
      (void)summary->mean();
      check(summary->highest_score().has_value() == !summary->score_counts.empty(),
            "a highest score exactly when there are buckets");
    }
  }
  return 0;
}
