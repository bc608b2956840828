// What the turn update and the world events ask of the code editor's program runs: the barrier
// of game-function calls the editor formed this turn, the answers to those calls, banking and
// resetting the runs, starting them, and the programs and counts a completion records. The
// editor panel implements it; a game without the panel has no runs at all. Compute thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute/codeinput/pending_calls.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute {

// The editor's program runs as the state update drives them.
class EditorRuns {
 public:
  EditorRuns() = default;
  EditorRuns(const EditorRuns&) = delete;
  EditorRuns& operator=(const EditorRuns&) = delete;
  virtual ~EditorRuns() = default;

  // The newest barrier the runs made ready since the last call, handed over once.
  [[nodiscard]] virtual std::optional<world::ExternalCallBarrier> take_barrier() = 0;
  // Whether the runs that have ended leave the robot's as the last one: the world then stops an
  // undecided stage the robot has not left.
  [[nodiscard]] virtual bool robot_only() const = 0;
  // Whether some entry holds a run.
  [[nodiscard]] virtual bool any_run() const = 0;
  // Compiles every entry and starts its run, unpaced in a dark stage; false when some program
  // does not compile.
  virtual bool start_all_runs(bool unpaced) = 0;

  // The world granted a unit's call `amount` more time units.
  virtual std::expected<void, codeinput::PendingCallsError> call_progress(
      robo_api::CodeableKind unit, std::uint64_t amount) = 0;
  // The world carried a unit's call out: the program gets the answer.
  virtual std::expected<void, codeinput::PendingCallsError> call_finished(
      const world::world_event::CallFinished& finished) = 0;
  // The pending calls in their debug form, for the log.
  [[nodiscard]] virtual std::string pending_calls_text() const = 0;

  // A stage was solved: every run is cancelled and its counts banked.
  virtual void finish_stage() = 0;
  // Every run is cancelled and the banked counts dropped.
  virtual void reset_runs() = 0;

  // Every entry's program, shared.
  [[nodiscard]] virtual world::SharedCodeMap programs() const = 0;
  // Every entry's statistics of the solved run, for the level's best scores.
  [[nodiscard]] virtual std::vector<world::UnitRunStats> run_stats() const = 0;
};

// The runs of a game without an editor panel: none ever start.
class NoEditorRuns final : public EditorRuns {
 public:
  std::optional<world::ExternalCallBarrier> take_barrier() override { return std::nullopt; }
  bool robot_only() const override { return false; }
  bool any_run() const override { return false; }
  bool start_all_runs(bool /*unpaced*/) override { return true; }
  std::expected<void, codeinput::PendingCallsError> call_progress(robo_api::CodeableKind unit,
                                                                  std::uint64_t amount) override {
    return codeinput::PendingCalls{}.update(unit, false, amount);
  }
  std::expected<void, codeinput::PendingCallsError> call_finished(
      const world::world_event::CallFinished& finished) override {
    return codeinput::PendingCalls{}.update(finished.source, true, 0);
  }
  std::string pending_calls_text() const override {
    return codeinput::to_string(codeinput::PendingCalls{});
  }
  void finish_stage() override {}
  void reset_runs() override {}
  world::SharedCodeMap programs() const override {
    return std::make_shared<const world::CodeMap>();
  }
  std::vector<world::UnitRunStats> run_stats() const override { return {}; }
};

}  // namespace tessarine::compute
