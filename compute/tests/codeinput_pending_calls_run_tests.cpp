// The pending calls fed by real runs on their runtime threads: the test's thread polls the run
// controllers as the editor does and plays a world that grants each barrier its step at once.
// Every barrier must leave exactly once, a unit whose program ended must stop holding the other
// back, and pause() never reaches the world. Test thread and runtime threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kestrel_lang/kestrel.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"
#include "tessarine_compute/world/external_call.hpp"

namespace tessarine::compute::codeinput {
namespace {

using robo_api::CodeableKind;

// Long enough for a loaded sanitizer build; only a hung protocol runs out of it.
constexpr std::chrono::seconds k_patience{60};

std::vector<kestrel::Token> ids(std::initializer_list<std::string_view> signatures) {
  std::vector<kestrel::Token> tokens;
  for (const std::string_view signature : signatures) {
    tokens.push_back(kestrel::Token::id(signature));
  }
  return tokens;
}

// One unit's run as the editor keeps it.
struct Unit {
  CodeableKind kind;
  kestrel::RunController controller{kestrel::PauseDuration{}};
  bool call_forwarded = false;
  bool ended = false;
  std::size_t answered = 0;
};

// The editor's turn loop against a world that settles each barrier within the turn: it prices
// the barrier, reports progress on the calls that do not fit its step and answers the others.
class Protocol {
 public:
  std::map<CodeableKind, Unit> units;
  PendingCalls pending;
  std::vector<world::ExternalCallBarrier> barriers;
  std::size_t pauses_answered = 0;

  void start(CodeableKind kind, const std::string& text) {
    kestrel::LangResult<kestrel::SyntaxTree> program = kestrel::parse_program(text);
    ASSERT_TRUE(program) << kestrel::to_string(program.error());
    Unit& unit = units.try_emplace(kind).first->second;
    unit.kind = kind;
    unit.controller.set_external_ids(
        ids({"pause()", "robo_forward()", "robo_left()", "probo_scan()", "probo_forward()"}));
    unit.controller.start_run(std::move(*program));
  }

  // Runs every unit to its end; false when they do not end in time.
  bool run() {
    std::vector<CodeableKind> kinds;
    for (const auto& [kind, unit] : units) kinds.push_back(kind);
    pending = PendingCalls::for_units(kinds);
    const auto give_up = std::chrono::steady_clock::now() + k_patience;
    while (!all_ended()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      poll_units();
      if (auto barrier = pending.take_barrier()) settle(*barrier);
    }
    return true;
  }

  std::string result(CodeableKind kind) const {
    const auto& result = *units.at(kind).controller.result();
    return result ? std::to_string(*result) : kestrel::to_string(result.error());
  }

 private:
  bool all_ended() const {
    for (const auto& [kind, unit] : units) {
      if (!unit.ended) return false;
    }
    return true;
  }

  void poll_units() {
    for (auto& [kind, unit] : units) {
      if (unit.ended) continue;
      unit.controller.poll_run();
      if (unit.controller.result()) {
        unit.ended = true;
        pending.remove(kind);
        continue;
      }
      const auto& call = unit.controller.pending_call();
      if (!call || unit.call_forwarded) continue;
      if (answered_by_editor(*call)) {
        ++pauses_answered;
        unit.controller.answer_external_call({kestrel::ExternalCallAnswer::Number{0, 0}});
        continue;
      }
      pending.set(kind, unit.controller.current_phase()->id, *call);
      unit.call_forwarded = true;
    }
  }

  void settle(const world::ExternalCallBarrier& barrier) {
    barriers.push_back(barrier);
    const world::PricedBarrier priced = world::price_barrier(barrier, {});
    for (const auto& [kind, call] : priced.calls) {
      if (call.partial + priced.next_step < call.cost) {
        ASSERT_TRUE(pending.update(kind, CallFinished::no, priced.next_step));
        continue;
      }
      Unit& unit = units.at(kind);
      ++unit.answered;
      unit.call_forwarded = false;
      unit.controller.answer_external_call(
          {kestrel::ExternalCallAnswer::Number{static_cast<std::int32_t>(unit.answered), 0}});
      ASSERT_TRUE(pending.update(kind, CallFinished::yes, 0));
    }
  }
};

// Each (unit, phase, granted so far) is one piece of one call: it may go out once only.
void expect_each_piece_handed_over_once(const std::vector<world::ExternalCallBarrier>& barriers) {
  std::set<std::tuple<CodeableKind, std::uint64_t, std::uint64_t>> seen;
  for (const world::ExternalCallBarrier& barrier : barriers) {
    ASSERT_FALSE(barrier.calls.empty());
    for (const auto& [kind, call] : barrier.calls) {
      EXPECT_TRUE(seen.emplace(kind, call.phase_id, call.partial).second)
          << robo_api::kind_text(kind) << " phase " << call.phase_id << " partial " << call.partial;
    }
  }
}

TEST(PendingCallsRuns, UnitsAdvanceInLockStepUntilOneProgramEnds) {
  Protocol protocol;
  // 450 time units a move against 175 a scan.
  protocol.start(CodeableKind::Robot, "var n = 0\nwhile n < 6\n    robo_forward()\n    n += 1\nn");
  protocol.start(CodeableKind::Probe,
                 "var total = 0\nfor i in 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n    total += "
                 "probo_scan()\ntotal");
  ASSERT_TRUE(protocol.run());
  EXPECT_EQ(protocol.result(CodeableKind::Robot), "6");
  EXPECT_EQ(protocol.result(CodeableKind::Probe), "55");
  expect_each_piece_handed_over_once(protocol.barriers);

  // The probe's ten scans take 1750 time units, by which the robot has made three moves and
  // played 400 of its fourth; from then on the robot goes alone with what is left of it.
  const auto alone = std::find_if(protocol.barriers.begin(), protocol.barriers.end(),
                                  [](const auto& b) { return b.calls.size() == 1; });
  ASSERT_NE(alone, protocol.barriers.end());
  ASSERT_TRUE(alone->calls.contains(CodeableKind::Robot));
  EXPECT_EQ(alone->calls.at(CodeableKind::Robot).partial, 400U);
  EXPECT_TRUE(std::all_of(alone, protocol.barriers.end(),
                          [](const auto& b) { return b.calls.size() == 1; }));
  EXPECT_EQ(protocol.units.at(CodeableKind::Probe).answered, 10U);
}

TEST(PendingCallsRuns, AProgramThatEndsAtOnceHoldsNoOneBack) {
  Protocol protocol;
  protocol.start(CodeableKind::Robot, "robo_forward()\nrobo_left()\nrobo_forward()\n7");
  protocol.start(CodeableKind::Probe, "3");
  ASSERT_TRUE(protocol.run());
  EXPECT_EQ(protocol.result(CodeableKind::Robot), "7");
  EXPECT_EQ(protocol.result(CodeableKind::Probe), "3");
  expect_each_piece_handed_over_once(protocol.barriers);
  EXPECT_EQ(protocol.units.at(CodeableKind::Robot).answered, 3U);
}

TEST(PendingCallsRuns, PauseIsAnsweredByTheEditorAndNeverPriced) {
  Protocol protocol;
  protocol.start(CodeableKind::Robot, "robo_forward()\npause()\nrobo_forward()\npause()");
  ASSERT_TRUE(protocol.run());
  EXPECT_EQ(protocol.result(CodeableKind::Robot), "0");
  EXPECT_EQ(protocol.pauses_answered, 2U);
  ASSERT_EQ(protocol.barriers.size(), 2U);
  for (const world::ExternalCallBarrier& barrier : protocol.barriers) {
    EXPECT_FALSE(answered_by_editor(barrier.calls.at(CodeableKind::Robot).call));
  }
}

}  // namespace
}  // namespace tessarine::compute::codeinput
