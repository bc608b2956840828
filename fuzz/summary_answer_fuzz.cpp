// Fuzz target for the summary-fetch thread's readers of the score service's answers: the first
// line of the input is the answer's Content-Type, the rest its body. Checks what must hold for
// every answer: the decoded text is valid UTF-8 whatever the charset, the known-friends reader
// gives valid texts or none, and the level-summaries reader gives a summary named by valid text
// or a non-empty error text, whose diagnostic is valid UTF-8 too.
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  }

  const ServiceUrl url{"http://127.0.0.1:1/prod/level-summaries", true, true};
  const auto parsed = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const auto summaries = read_level_summaries(url, answer, parsed);
  if (summaries) {
    check(valid_utf8(summaries->level_id.view()), "level ids are UTF-8");
    check(summaries->parsed == parsed, "the conversion time is kept");
  } else {
    check(!summaries.error().empty(), "a failure has a text");
    const ScoreSummaryFetchError error{"8017", summaries.error()};
    check(valid_utf8(error.diagnostic()), "the diagnostic is UTF-8");
  }
  return 0;
}
