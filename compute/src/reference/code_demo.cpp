// The demo runner: paces a code block's program, answers its calls and restarts it. Compute
// thread.
#include "reference/code_demo.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/lang_error.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/external_call.hpp"

namespace tessarine::compute::reference {
namespace {

constexpr std::string_view k_demo_runner_log_target = "tessarine_compute::reference::demo";

// Splits at line feeds and drops a carriage return before each. "a\nb\n" gives two lines, as a
// final line feed adds no empty one, while empty code still gives one empty line.
std::vector<std::string> demo_lines(std::string_view code) {
  std::vector<std::string> lines;
  while (!code.empty()) {
    const std::size_t end = code.find('\n');
    std::string_view line = code.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    code.remove_prefix(end + 1);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace

CodeDemo::CodeDemo(std::string_view code, std::uint32_t columns, markup::CodeBlockFlag flag,
                   Clock::time_point now, std::uint8_t rate)
    : next_start_(now), flag_(flag), rate_(rate) {
  entry_.set_rate(rate_);
  std::vector<kestrel::Token> ids;
  // The signatures registered here are the ones by which answer and update later recognise a call.
  for (const robo_api::Api& api : robo_api::all_apis()) {
    ids.push_back(kestrel::Token::id(api.signature));
  }
  entry_.compute->set_external_ids(std::move(ids));
  entry_.text.columns = columns;
  entry_.text.set_lines(codetext::SharedLines(demo_lines(code)));
}

// The copy does not own the run, so destroying it after drawing leaves the original's run alone.
// Both this and the move constructor list the fields by hand; a new field has to be added to each.
CodeDemo::CodeDemo(const CodeDemo& other)
    : entry_(other.entry_),
      next_start_(other.next_start_),
      scan_position_(other.scan_position_),
      flag_(other.flag_),
      rate_(other.rate_),
      logged_errors_(other.logged_errors_),
      owns_run_(false) {}

CodeDemo::CodeDemo(CodeDemo&& other) noexcept
    : entry_(std::move(other.entry_)),
      next_start_(other.next_start_),
      scan_position_(other.scan_position_),
      flag_(other.flag_),
      rate_(other.rate_),
      logged_errors_(std::move(other.logged_errors_)),
      owns_run_(std::exchange(other.owns_run_, false)) {}

CodeDemo::~CodeDemo() {
  // Only the demo can answer its program's calls: a run left behind would wait forever.
  if (owns_run_ && entry_.compute.has_value() && !entry_.compute->cancelled()) {
    entry_.compute->cancel_run();
  }
}

bool CodeDemo::start() {
  return entry_.compile(codeinput::Pacing::paced);
}

std::int32_t CodeDemo::answer(const kestrel::ExternalCall& call) {
  const auto api = robo_api::api_by_signature(call);
  if (!api) return 0;
  if (api->signature == "robo_detect_adjacent()") return k_demo_detect_answer;
  if (api->signature == "robo_scan()") {
    // The position wraps from the last answer to the first and is not reset by restart, so a new
    // run continues where the previous one stopped.
    const std::int32_t value = k_demo_scan_answers[scan_position_];
    scan_position_ = (scan_position_ + 1) % k_demo_scan_answers.size();
    return value;
  }
  return 0;
}

void CodeDemo::update(Clock::time_point now) {
  if (waiting()) {
    if (next_start_ < now) {
      entry_.reset_run();
      // Setting the demo's own rate is what ends the waiting state. Left at the paused rate, the
      // demo would reset and compile again on each later update.
      entry_.set_rate(rate_);
      (void)entry_.compile(codeinput::Pacing::paced);
    }
    return;
  }
  // Noted before step_run, because the end of a run is seen as a phase that was there before the
  // step and is gone after it.
  const bool had_run = entry_.phase.has_value();
  if (entry_.error) {
    // A broken program keeps its error while it runs; say so once, not on every update.
    const std::string text = kestrel::to_string(entry_.error->error);
    // The set outlives restarts, so a program that fails the same way in each run is logged once.
    if (logged_errors_.insert(text).second) {
      platform::logger(k_demo_runner_log_target)->error("demo error {}", text);
    }
  }
  for (const auto& event : entry_.step_run({})) {
    const auto* call = std::get_if<codeinput::CodeEntryEvent::Call>(&event.data);
    if (call == nullptr) continue;
    // Called exactly once for each call, since answering robo_scan() moves the scan position on.
    const std::int32_t value = answer(call->call);
    const auto api = robo_api::api_by_signature(call->call);
    // Only the two calls with prepared answers have their value noted in the entry; the rest are
    // just answered with 0.
    if (api && (api->signature == "robo_detect_adjacent()" || api->signature == "robo_scan()")) {
      entry_.note_call_result(world::CallLabel::signature(api->signature), value,
                              codeinput::NumberKind::Plain);
    }
    entry_.compute->answer_external_call(
        {kestrel::ExternalCallAnswer::Number{value, world::k_flag_number}});
  }
  const bool has_run = entry_.phase.has_value();
  const bool ended = had_run && !has_run;
  // The bound itself is still allowed: with a flag value of 5 the run is stopped at phase 6.
  const bool past_bound = has_run && flag_.kind == markup::CodeBlockFlag::Kind::MaxRun &&
                          entry_.phase->phase_id > flag_.value;
  if (ended || past_bound) restart(now);
}

DemoView CodeDemo::view() const {
  return DemoView{entry_.display_copy(), flag_, waiting()};
}

// Ends the run and only schedules the next one. The paused rate makes waiting() true, and update
// compiles the program again once the delay has passed.
void CodeDemo::restart(Clock::time_point now) {
  if (!entry_.compute->cancelled()) entry_.compute->cancel_run();
  entry_.phase.reset();
  entry_.set_rate(codeinput::k_paused_rate);
  next_start_ = now + k_demo_restart_delay;
}

}  // namespace tessarine::compute::reference
