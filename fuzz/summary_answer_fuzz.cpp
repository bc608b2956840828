// Fuzz target for the summary-fetch thread's readers of the score service's answers: the first
// line of the input is the answer's Content-Type, the rest its body. Checks what must hold for
// every answer: the decoded text is valid UTF-8 whatever the charset, the known-friends reader
// gives valid texts or none and keeps only asked ids, each once, and the level-summaries reader
// gives a summary named by valid text within the bucket and friend limits, or a non-empty error
// text, whose diagnostic is valid UTF-8 too.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "limits.hpp"
#include "online/answer_text.hpp"
#include "online/summary_fetch_thread.hpp"
#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"

namespace {

using namespace tessarine::compute::online;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("answer reader invariant broken: {}", what));
}

bool valid_utf8(std::string_view text) {
  return tessarine::platform::encode_utf8(tessarine::platform::decode_utf8(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto line_end = input.find('\n');
  const std::string_view content_type = input.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

  check(valid_utf8(decode_answer_text(body, content_type)), "decoded text is UTF-8");
  const HttpAnswer answer{200, std::string(body), std::string(content_type)};

  if (const auto friends = read_known_friends(answer)) {
    for (const std::string& id : *friends) check(valid_utf8(id), "friend ids are UTF-8");
    const std::vector<std::string> asked = {"5", "6", "7", "76561197960287930"};
    const auto kept = keep_asked_friends(*friends, asked);
    const std::set<std::string> distinct(kept.begin(), kept.end());
    check(distinct.size() == kept.size(), "kept friends are distinct");
    for (const std::string& id : kept) {
      check(std::ranges::find(asked, id) != asked.end(), "kept friends were asked about");
    }
  }

  const ServiceUrl url{"http://127.0.0.1:1/prod/level-summaries", true, true};
  const auto parsed = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const auto summaries = read_level_summaries(url, answer, parsed);
  if (summaries) {
    check(valid_utf8(summaries->level_id.view()), "level ids are UTF-8");
    check(summaries->parsed == parsed, "the conversion time is kept");
    for (const auto* metric : {&summaries->tu, &summaries->solution, &summaries->run}) {
      check(metric->score_counts.size() <= tessarine::compute::k_max_summary_buckets,
            "buckets within the limit");
    }
    check(summaries->friends.size() <= tessarine::compute::k_max_summary_friends,
          "friends within the limit");
  } else {
    check(!summaries.error().empty(), "a failure has a text");
    const ScoreSummaryFetchError error{"8017", summaries.error()};
    check(valid_utf8(error.diagnostic()), "the diagnostic is UTF-8");
  }
  return 0;
}
