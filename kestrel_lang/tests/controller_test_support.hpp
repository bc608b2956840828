// The game's side of runs for controller tests: parsing, polling with a generous time limit,
// stepping a run phase by phase as the code editor's paused mode does, and a few game functions.
// Used on the test's thread; the runs have threads of their own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kestrel_lang/kestrel.hpp"

namespace kestrel {

// Spans in failure messages as the code editor shows them.
inline void PrintTo(const SourceSpan& span, std::ostream* out) {
  *out << to_string(span);
}

}  // namespace kestrel

namespace kestrel::testing {

// How long a test waits for something that takes microseconds: long enough that a loaded
// sanitizer build never runs out, so that only a broken run fails.
inline constexpr std::chrono::seconds k_patience{20};
// Between two polls of a test that waits.
inline constexpr std::chrono::microseconds k_poll_gap{100};

inline SyntaxTree parse(const std::string& text) {
  LangResult<SyntaxTree> program = parse_program(text);
  if (!program) ADD_FAILURE() << "does not parse: " << to_string(program.error());
  return program ? std::move(*program) : *parse_program("");
}

// Polls until `done` holds; false when it never does within k_patience.
inline bool poll_until(RunController& controller, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + k_patience;
  while (true) {
    controller.poll_run();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(k_poll_gap);
  }
}

// The game functions of the tests: echo(v) answers its argument, refuse(v) fails with
// "refused {n}".
inline std::vector<Token> test_game_functions() {
  return {Token::id("echo(v)"), Token::id("refuse(v)")};
}

inline ExternalCallAnswer answer_for(const ExternalCall& call) {
  if (to_string(call.id) == "refuse(v)") {
    return {ExternalCallAnswer::Error{"refused " + std::to_string(call.args.at(0).first)}};
  }
  return {ExternalCallAnswer::Number{call.args.at(0).first, call.args.at(0).second}};
}

// The result as the code editor shows it.
inline std::string show(const RunResult& result) {
  return result ? std::to_string(*result) : to_string(result.error());
}

// Runs the controller's current run to its end, answering its calls; every report the polls
// saw, or nothing when the run did not end in time.
inline std::optional<std::vector<PhaseReport>> run_to_end(RunController& controller,
                                                          bool release_each_phase) {
  std::vector<PhaseReport> seen;
  const bool ended = poll_until(controller, [&] {
    const std::optional<PhaseReport>& phase = controller.current_phase();
    if (phase && (seen.empty() || seen.back().id != phase->id)) seen.push_back(*phase);
    if (controller.pending_call()) {
      controller.answer_external_call(answer_for(*controller.pending_call()));
    }
    if (release_each_phase) controller.unpause_phase();
    return controller.result().has_value();
  });
  if (!ended) return std::nullopt;
  return seen;
}

// Runs `text` with the run held at every phase and released by hand, so that the polls see
// every report; the reports in order.
inline std::vector<PhaseReport> step_through(RunController& controller, const std::string& text) {
  controller.set_external_ids(test_game_functions());
  controller.set_pause(k_paused_until_released);
  controller.start_run(parse(text));
  std::optional<std::vector<PhaseReport>> seen = run_to_end(controller, true);
  if (!seen) ADD_FAILURE() << "the run did not end";
  return seen.value_or(std::vector<PhaseReport>{});
}

}  // namespace kestrel::testing
