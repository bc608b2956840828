// Differential fuzz target for the interpreter: runs every program that parses once by walking
// its tree and once in its compiled form, with the same game functions, the same budget of
// reports and loop passes and the same memory budget, and checks that the two are
// indistinguishable (a program over its memory budget ends alike in both): the same result or
// error with its span, the same count of evaluated nodes, the same reports (node, phase and
// scopes), call notices, game calls and polls in the same order, and the same scopes at the end.
// A program that ran within the budget runs compiled once more with hooks that only count, whose
// reports take no instruction of their own: the counts, game calls and polls must still agree.
#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter.hpp"
#include "kestrel_lang/parse.hpp"
#include "platform/fatal.hpp"
#include "run_hooks.hpp"
#include "scope_stack.hpp"

namespace {

using namespace kestrel;

// Reports and loop passes one input may use: enough for real programs, small enough that a
// loop copying a growing sequence on every pass stays quick.
constexpr std::uint64_t k_budget = 4000;
// The memory a program may hold: small, so that programs reach it within the budget above and
// the runs that end with "out of memory" are fuzzed too.
constexpr std::uint64_t k_memory_budget = 64 * 1024;
// Reports whose scopes are kept and compared; the rest compare their node and phase only.
constexpr std::size_t k_compared_snapshots = 300;

// One thing the game side saw.
struct Event {
  enum class Kind : std::uint8_t { Report, Notice, External, Poll };
  Kind kind = Kind::Report;
  const AstNode* node = nullptr;
  PhaseKind phase = PhaseKind::Other;
  std::vector<std::pair<std::int32_t, std::uint8_t>> args;  // External
  friend bool operator==(const Event&, const Event&) = default;
};

// A game with a few functions, answered at once, that records what it sees; the second run
// compares its scopes at each report with those the first run kept.
class RecordingGame final : public RunHooks {
 public:
  explicit RecordingGame(const std::vector<std::vector<Scope>>* expected, bool counts_only = false)
      : expected_(expected) {
    counts_only_ = counts_only;
  }

  std::vector<Token> external_ids() const override {
    return {Token::id("echo(v)"), Token::id("count()"), Token::id("refuse(v)"),
            Token::id("take(s)")};
  }

  bool node_hook(const AstNode& node, PhaseKind kind, const ScopeStack& scopes) override {
    const std::size_t index = reports_++;
    events.push_back({Event::Kind::Report, &node, kind, {}});
    if (index < k_compared_snapshots) {
      if (expected_ == nullptr) {
        snapshots.push_back(scopes.copy_scopes());
      } else if (index >= expected_->size() || !scopes.matches((*expected_)[index])) {
        scopes_differ = true;
      }
    }
    return spent();
  }

  void call_notice_hook(const AstNode& call) override {
    events.push_back({Event::Kind::Notice, &call, PhaseKind::Call, {}});
  }

  std::optional<ExternalCallAnswer> external_call(ExternalCall call) override {
    events.push_back({Event::Kind::External, nullptr, PhaseKind::Call, call.args});
    const std::string id = to_string(call.id);
    if (id == "echo(v)") {
      return ExternalCallAnswer{ExternalCallAnswer::Number{call.args[0].first, 1}};
    }
    if (id == "count()") return ExternalCallAnswer{ExternalCallAnswer::Number{++counter_, 2}};
    if (id == "refuse(v)") {
      return ExternalCallAnswer{
          ExternalCallAnswer::Error{fmt::format("refused {}", call.args[0].first)}};
    }
    return ExternalCallAnswer{ExternalCallAnswer::Number{0, 0}};
  }

  bool poll_cancelled() override {
    ++polls_;
    events.push_back({Event::Kind::Poll, nullptr, PhaseKind::Other, {}});
    return spent();
  }

  const std::atomic<bool>& attention() const override { return attention_; }

  // Whether the run used up its budget and was cancelled.
  bool ran_out() const { return spent(); }
  std::uint64_t counted_reports() const { return counted_reports_; }
  std::uint64_t counted_notices() const { return counted_notices_; }

  std::vector<Event> events;
  std::vector<std::vector<Scope>> snapshots;
  bool scopes_differ = false;

 private:
  bool spent() const { return reports_ + polls_ > k_budget; }

  const std::vector<std::vector<Scope>>* expected_;
  std::uint64_t reports_ = 0;
  std::uint64_t polls_ = 0;
  std::int32_t counter_ = 0;
  std::atomic<bool> attention_{true};
};

void check(bool holds, std::string_view what, std::string_view text) {
  if (!holds) {
    tessarine::platform::fatal(
        fmt::format("the compiled form differs from the tree walk: {}\n{}", what, text));
  }
}

std::string show(const EvalResult& result) {
  if (result) return fmt::format("value {} flag {}", result->number, result->flag);
  const Interrupt& interrupt = result.error();
  return fmt::format("interrupt {} value {} error {}", static_cast<int>(interrupt.kind),
                     interrupt.value.number, to_string(interrupt.error));
}

void check_program(std::string_view text) {
  const LangResult<SyntaxTree> program = parse_program(text);
  if (!program) return;

  RecordingGame walk_game(nullptr);
  Interpreter walk(k_game_stack_limit, walk_game, Evaluation::Tree, k_memory_budget);
  const EvalResult walked = walk.eval_node(*program);

  RecordingGame compiled_game(&walk_game.snapshots);
  Interpreter compiled(k_game_stack_limit, compiled_game, Evaluation::Compiled, k_memory_budget);
  const EvalResult ran = compiled.eval_node(*program);

  check(walked == ran, fmt::format("result {} / {}", show(walked), show(ran)), text);
  check(walk.evaluated_nodes() == compiled.evaluated_nodes(),
        fmt::format("evaluated nodes {} / {}", walk.evaluated_nodes(), compiled.evaluated_nodes()),
        text);
  check(walk_game.events.size() == compiled_game.events.size(),
        fmt::format("event count {} / {}", walk_game.events.size(), compiled_game.events.size()),
        text);
  for (std::size_t i = 0; i < walk_game.events.size(); ++i) {
    check(walk_game.events[i] == compiled_game.events[i], fmt::format("event {}", i), text);
  }
  check(!compiled_game.scopes_differ, "scopes at a report", text);
  check(compiled.scopes().matches(walk.scopes().copy_scopes()), "scopes at the end", text);

  // Only counted, the reports cannot cancel the run, so only a run that ended by itself is
  // repeated.
  if (walk_game.ran_out()) return;
  RecordingGame counting_game(nullptr, true);
  Interpreter counted(k_game_stack_limit, counting_game, Evaluation::Compiled, k_memory_budget);
  const EvalResult counted_result = counted.eval_node(*program);
  check(walked == counted_result, fmt::format("counted result {}", show(counted_result)), text);
  check(walk.evaluated_nodes() == counted.evaluated_nodes(),
        fmt::format("counted evaluated nodes {} / {}", walk.evaluated_nodes(),
                    counted.evaluated_nodes()),
        text);
  std::uint64_t reports = 0;
  std::uint64_t notices = 0;
  std::vector<Event> rest;
  for (const Event& event : walk_game.events) {
    if (event.kind == Event::Kind::Report) {
      ++reports;
    } else if (event.kind == Event::Kind::Notice) {
      ++notices;
    } else {
      rest.push_back(event);
    }
  }
  check(counting_game.counted_reports() == reports,
        fmt::format("counted reports {} / {}", reports, counting_game.counted_reports()), text);
  check(counting_game.counted_notices() == notices,
        fmt::format("counted notices {} / {}", notices, counting_game.counted_notices()), text);
  check(counting_game.events == rest, "game calls and polls with counted reports", text);
  check(counted.scopes().matches(walk.scopes().copy_scopes()), "counted scopes at the end", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    check_program(text);
  } catch (const tessarine::platform::FatalError& error) {
    // The fuzzer records the input of any abnormal end; say what differed first.
    tessarine::platform::call_failure_hook(error.failure());
    std::terminate();
  }
  return 0;
}
