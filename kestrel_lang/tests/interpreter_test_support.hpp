// A fake game side for interpreter tests: a few game functions answered at once, a record of
// everything the interpreter reported, and switches to cancel a run at a chosen moment.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interpreter.hpp"
#include "parser.hpp"
#include "run_hooks.hpp"
#include "scope_stack.hpp"

namespace kestrel::testing {

// What the fake game saw, in order.
struct GameEvent {
  enum class Kind { Report, Notice, External, Poll };
  Kind kind = Kind::Report;
  std::string text;  // report: the node's debug form; notice and external: the callee id
  SourceSpan span;   // report: the node's span
  PhaseKind phase = PhaseKind::Other;
  std::vector<std::pair<std::int32_t, std::uint8_t>> args;  // external: the arguments
};

// Game functions every fake game offers:
//   echo(v)       answers its argument, flag included
//   flagged(vv)   answers the first number with the second as its flag
//   flag_of(v)    answers the flag of its argument
//   count()       answers 1, 2, 3 ... in call order
//   refuse(v)     answers with the error "refused {n}"
//   vanish()      the game side is gone: no answer can come
//   take(s)       answers 0 (a game function whose signature asks for a sequence)
class FakeGame final : public RunHooks {
 public:
  explicit FakeGame(bool with_game_functions = true) : with_functions_(with_game_functions) {}

  std::vector<Token> external_ids() const override {
    if (!with_functions_) return {};
    std::vector<Token> ids;
    for (const char* id :
         {"echo(v)", "flagged(vv)", "flag_of(v)", "count()", "refuse(v)", "vanish()", "take(s)"}) {
      ids.push_back(Token::id(id));
    }
    return ids;
  }

  bool node_hook(const AstNode& node, PhaseKind kind, const ScopeStack& scopes) override {
    events.push_back({GameEvent::Kind::Report, to_debug_string(node), node.span(), kind, {}});
    if (keep_snapshots) snapshots.push_back(scopes.copy_scopes());
    return ++reports_ > cancel_after_reports;
  }

  void call_notice_hook(const AstNode& call) override {
    events.push_back({GameEvent::Kind::Notice, callee(call), call.span(), PhaseKind::Call, {}});
  }

  std::optional<ExternalCallAnswer> external_call(ExternalCall call) override {
    const std::string id = to_string(call.id);
    events.push_back({GameEvent::Kind::External, id, {}, PhaseKind::Call, call.args});
    auto number = [](std::int32_t n, std::uint8_t flag) {
      return ExternalCallAnswer{ExternalCallAnswer::Number{n, flag}};
    };
    if (id == "echo(v)") return number(call.args[0].first, call.args[0].second);
    if (id == "flagged(vv)") {
      return number(call.args[0].first, static_cast<std::uint8_t>(call.args[1].first));
    }
    if (id == "flag_of(v)") return number(call.args[0].second, 0);
    if (id == "count()") return number(++counter_, 0);
    if (id == "refuse(v)") {
      return ExternalCallAnswer{
          ExternalCallAnswer::Error{fmt::format("refused {}", call.args[0].first)}};
    }
    if (id == "take(s)") return number(0, 0);
    return std::nullopt;
  }

  bool poll_cancelled() override {
    events.push_back({GameEvent::Kind::Poll, {}, {}, PhaseKind::Other, {}});
    return ++polls_ > cancel_after_polls;
  }

  const std::atomic<bool>& attention() const override { return attention_flag; }

  // The events of one kind, as their texts.
  std::vector<std::string> texts(GameEvent::Kind kind) const {
    std::vector<std::string> out;
    for (const GameEvent& event : events) {
      if (event.kind == kind) out.push_back(event.text);
    }
    return out;
  }

  std::vector<GameEvent> events;
  std::vector<std::vector<Scope>> snapshots;  // one per report, when keep_snapshots is set
  bool keep_snapshots = false;
  std::uint64_t cancel_after_reports = UINT64_MAX;
  std::uint64_t cancel_after_polls = UINT64_MAX;
  std::atomic<bool> attention_flag{false};

 private:
  static std::string callee(const AstNode& call) {
    const auto* node = call.get_if<ast::Call>();
    return node != nullptr ? to_string(node->callee) : std::string("?");
  }

  bool with_functions_;
  std::uint64_t reports_ = 0;
  std::uint64_t polls_ = 0;
  std::int32_t counter_ = 0;
};

// The result of a run as the code editor shows it: the number, or the error's display form.
inline std::string show(const LangResult<std::int32_t>& result) {
  return result ? std::to_string(*result) : to_string(result.error());
}

// Parses and runs `text` with `game` and the game's stack limit; a parse failure shows too.
inline std::string run_text(const std::string& text, FakeGame& game,
                            std::uint64_t stack_limit = k_game_stack_limit) {
  const LangResult<SyntaxTree> program = parse_program(text);
  if (!program) return to_string(program.error());
  Interpreter interpreter(stack_limit, game);
  return show(to_run_result(interpreter.eval_node(*program)));
}

}  // namespace kestrel::testing
