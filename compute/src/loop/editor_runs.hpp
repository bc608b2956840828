// What the turn update and the world events ask of the code editor's program runs: the editor's
// turn (its events and the barrier of game-function calls it formed), the answers to those
// calls, banking and resetting the runs, starting them, and the programs and counts a completion
// records. The editor panel of the game state implements it (PanelRuns); tests put scripted runs
// in its place. Compute thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/code_map.hpp"
#include "tessarine_compute/world/external_call.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::loop {

// What the turn update hands the editor's turn.
struct EditorTurnInputs {
  bool start_pending = false;  // a start waits for the camera
  bool world_ready = false;    // the current level's stages may run
  bool step_allowed = false;   // stepping and the branch selector are offered
  bool run_allowed = true;     // runs may start
};

// The editor's program runs as the state update drives them.
class EditorRuns {
 public:
  EditorRuns() = default;
  EditorRuns(const EditorRuns&) = delete;
  EditorRuns& operator=(const EditorRuns&) = delete;
  virtual ~EditorRuns() = default;

  // One turn of the editor in play: polls the runs, carries out the clicks on its buttons and
  // reports what the game must do, the barrier of calls ready for the world among it.
  [[nodiscard]] virtual codeinput::EditorUpdate update(const EditorTurnInputs& inputs) = 0;
  // Whether, of the entries that hold a final result, the last in kind order is the robot's:
  // the world then stops an undecided stage the robot has not left.
  [[nodiscard]] virtual bool robot_only() const = 0;
  // Whether some entry holds a run.
  [[nodiscard]] virtual bool any_run() const = 0;
  // Compiles every entry and starts its run, unpaced in a dark stage; false when some program
  // does not compile.
  virtual bool start_all_runs(codeinput::Pacing pacing) = 0;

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
  // A stage was lost: every run still going stops where it stands and hands the world no further
  // call, so no unit plays on over a decided stage; the robot's run, which lost the stage, ends
  // with the answer the world gave it.
  virtual void stage_lost() = 0;
  // Every run is cancelled and the banked counts dropped.
  virtual void reset_runs() = 0;

  // Every entry's program, shared.
  [[nodiscard]] virtual world::SharedCodeMap programs() const = 0;
  // Every entry's statistics: its banked runs and the run in progress, for the live scores and,
  // once a stage is solved and banked, the level's best scores.
  [[nodiscard]] virtual std::vector<world::UnitRunStats> run_stats() const = 0;
};

// The runs of the game state's editor panel.
class PanelRuns final : public EditorRuns {
 public:
  // Runs over `panel`, which the game state and this share.
  explicit PanelRuns(std::shared_ptr<codeinput::CodeInputs> panel);

  codeinput::EditorUpdate update(const EditorTurnInputs& inputs) override;
  bool robot_only() const override;
  bool any_run() const override;
  bool start_all_runs(codeinput::Pacing pacing) override;
  std::expected<void, codeinput::PendingCallsError> call_progress(robo_api::CodeableKind unit,
                                                                  std::uint64_t amount) override;
  std::expected<void, codeinput::PendingCallsError> call_finished(
      const world::world_event::CallFinished& finished) override;
  std::string pending_calls_text() const override;
  void finish_stage() override;
  void stage_lost() override;
  void reset_runs() override;
  world::SharedCodeMap programs() const override;
  std::vector<world::UnitRunStats> run_stats() const override;

 private:
  std::shared_ptr<codeinput::CodeInputs> panel_;
};

}  // namespace tessarine::compute::loop
