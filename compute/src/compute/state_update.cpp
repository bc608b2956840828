// The state update of one turn in play and the handling of the world's events. Compute thread.
#include "compute/state_update.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "compute/compute_loop.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute {

namespace {

using world::AggregateOutcome;
namespace event = world::world_event;

// Whether the current stage is a dark one: it is none of the level's normal stages.
bool in_dark_stage(const world::Level& level) {
  return std::ranges::find(level.stages, level.bot.level) == level.stages.end();
}

// The robot's program lines, empty when the editor has no robot entry.
std::vector<std::string> robot_lines(const EditorRuns& editor) {
  const world::SharedCodeMap programs = editor.programs();
  if (!programs) return {};
  const auto robot = programs->find(robo_api::CodeableKind::Robot);
  if (robot == programs->end() || !robot->second) return {};
  return *robot->second;
}

// A stage has ended: a solved stage's runs are banked, and a failed dark stage of a level not
// yet completed is reported once.
void stage_ended(State& state, const event::StageOutcome& ended, TurnLinks& links) {
  if (ended.outcome == world::StageOutcome::Success) links.editor->finish_stage();
  const world::Level& level = state.level();
  const AggregateOutcome dark = world::aggregate_outcome(level.dark_stages);
  if (level.succeeded || (dark != AggregateOutcome::Fell && dark != AggregateOutcome::Stopped)) {
    return;
  }
  if (!links.report_dark_fail) return;
  links.report_dark_fail(compute::DarkFailReport{current_profile(state).profile_id, level.id,
                                                 level.design_hash, links.editor->programs()});
}

// Meets the requirement of a hint level whose robot program uses the hinted syntax; true when it
// was met just now.
bool meet_hint_requirement(State& state, const EditorRuns& editor) {
  world::Level& level = state.world.current();
  if (!level.requirement) return false;
  const std::string_view id = level.id.view();
  if (id != k_hint_level_without_flag && id != k_hint_level_with_flag) return false;
  if (!world::syntax_requirement_met(id == k_hint_level_with_flag, robot_lines(editor))) {
    return false;
  }
  level.requirement.reset();
  state.world.stopped_reset_button.hidden = true;
  return true;
}

// The level was solved: its completion is recorded in the best scores, the best scores the
// service does not have yet are uploaded, and the solution too on a first completion or when a
// hint requirement was just met.
void level_solved(State& state, const event::LevelSolved& solved, TurnLinks& links,
                  const world::Now& now) {
  (void)state.world.record_completion(links.editor->run_stats(), now.seconds_since_start);
  const bool hint_met = meet_hint_requirement(state, *links.editor);
  world::Level& level = state.world.current();
  if (level.best_scores && links.score_uploader != nullptr) {
    compute::queue_score_upload(level, *state.profiles, *links.score_uploader);
  }
  if ((solved.first_time || hint_met) && links.solve_uploader != nullptr) {
    compute::queue_solve_upload(*links.solve_uploader, level, current_profile(state));
  }
}

// Handles one event of the world step.
void handle(State& state, const world::WorldEvent& reported, TurnLinks& links,
            const world::Now& now) {
  const auto log = [] { return platform::logger(k_compute_log_target); };
  std::visit(
      [&](const auto& e) {
        using Event = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<Event, event::CallProgress>) {
          if (auto updated = links.editor->call_progress(e.source, e.progress); !updated) {
            log()->error("PartialApiCall: {}: {}", updated.error().message,
                         links.editor->pending_calls_text());
          }
        } else if constexpr (std::is_same_v<Event, event::CallFinished>) {
          if (auto answered = links.editor->call_finished(e); !answered) {
            log()->error("ApiCallFinished: {}: {}", answered.error().message,
                         links.editor->pending_calls_text());
          }
        } else if constexpr (std::is_same_v<Event, event::StageOutcome>) {
          stage_ended(state, e, links);
        } else if constexpr (std::is_same_v<Event, event::StageSolved>) {
          // The programs restart on the new stage once the camera has settled; the dark stages
          // share one view, so moving between them leaves the camera where it is.
          state.start_pending = true;
          if (!e.dark) state.focus_current_stage(now.seconds_since_start);
        } else if constexpr (std::is_same_v<Event, event::LevelSolved>) {
          level_solved(state, e, links, now);
        } else if constexpr (std::is_same_v<Event, event::FocusStage>) {
          state.focus_stage(e.index, now.seconds_since_start);
        } else if constexpr (std::is_same_v<Event, event::ResetPressed>) {
          state.reset_runs(now.seconds_since_start);
          links.editor->reset_runs();
          state.start_pending = false;
        } else {
          // ShowUnlocks, ExitPressed and ScanRevealed are for the information panel and the
          // facility view, which show what the world has already recorded.
          static_assert(std::is_same_v<Event, event::ShowUnlocks> ||
                        std::is_same_v<Event, event::ExitPressed> ||
                        std::is_same_v<Event, event::ScanRevealed>);
        }
      },
      reported);
}

}  // namespace

const progress::Progress& current_profile(const State& state) {
  const progress::Profiles& settings = *state.profiles;
  if (settings.current_profile >= settings.profiles.size()) {
    platform::fatal("the current profile is not loaded");
  }
  return settings.profiles[settings.current_profile];
}

void process_world_events(State& state, double dt_world,
                          std::optional<world::ExternalCallBarrier> barrier, bool robot_only,
                          TurnLinks& links, const world::Now& now) {
  const world::WorldEvents events =
      state.world.step(dt_world, std::move(barrier), robot_only, /*scan_tick=*/false);
  for (const world::WorldEvent& reported : events) handle(state, reported, links, now);
}

void update_state(State& state, double dt_world, TurnLinks& links, const world::Now& now) {
  if (state.menus.screen != MenuScreen::World) return;
  EditorRuns& editor = *links.editor;

  // The runs start once the camera has reached the stage they play on.
  if (state.start_pending && !state.zoomer->tween) {
    state.start_pending = false;
    if (!editor.any_run()) (void)editor.start_all_runs(in_dark_stage(state.level()));
  }

  process_world_events(state, dt_world, editor.take_barrier(), editor.robot_only(), links, now);

  if (const auto position = state.zoomer->step(now.seconds_since_start)) {
    state.set_camera(*position);
  }
  if (links.score_uploader != nullptr) {
    (void)compute::poll_score_upload_result(*links.score_uploader, state.world.levels);
  }
  if (links.summaries != nullptr) {
    links.summaries->update(state.world.levels, state.world.current_level, now);
  }
}

}  // namespace tessarine::compute
