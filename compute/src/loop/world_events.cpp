// The world step of a turn and the handling of what it reports: call answers, stage ends and
// changes, the level's completion with its scores, uploads and sound, unlock notices, camera
// focus, resets, the facility request and scan progress, and the launch cue. Compute thread.
#include "loop/world_events.hpp"

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "loop/compute_loop.hpp"
#include "loop/editor_runs.hpp"
#include "loop/panel_turn.hpp"
#include "loop/screen_facts.hpp"
#include "loop/state_update.hpp"
#include "platform/channel.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "tessarine_compute/overlay/tutorial_overlay.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::loop {

namespace {

using world::AggregateOutcome;
namespace event = world::world_event;

// The vault piece starts this long after the cutaway, once its first words are up.
constexpr std::chrono::nanoseconds k_vault_piece_delay{500'000'000};

// The robot's program lines, empty when the editor has no robot entry.
std::vector<std::string> robot_lines(const EditorRuns& editor) {
  const world::SharedCodeMap programs = editor.programs();
  if (!programs) return {};
  const auto robot = programs->find(robo_api::CodeableKind::Robot);
  if (robot == programs->end() || !robot->second) return {};
  return *robot->second;
}

// Whether the robot is in a chain of moves a launcher started.
bool robot_launched(const world::Level& level) {
  return level.bot.moves && level.bot.moves->reason == world::MoveReason::Launched;
}

// Whether the robot plays one of the level's normal stages.
bool on_normal_stage(const world::Level& level) {
  return std::ranges::find(level.stages, level.bot.level) != level.stages.end();
}

// A stage has ended: a solved stage's runs are banked, a lost stage's runs all end there (a
// probe's program must not fly on over a stage already lost), and a failed dark stage of a level
// not yet completed is reported once.
void stage_ended(State& state, const event::StageOutcome& ended, TurnLinks& links) {
  if (ended.outcome == world::StageOutcome::Success) {
    links.editor->finish_stage();
  } else {
    links.editor->stage_lost();
  }
  const world::Level& level = state.level();
  const AggregateOutcome dark = world::aggregate_outcome(level.dark_stages);
  if (level.succeeded || (dark != AggregateOutcome::Fell && dark != AggregateOutcome::Stopped)) {
    return;
  }
  if (!links.report_dark_fail) return;
  links.report_dark_fail(compute::online::DarkFailReport{
      state.current_profile().profile_id, level.id, level.design_hash, links.editor->programs()});
}

// Meets the syntax requirement of a level whose robot program uses the syntax it asks for; true
// when it was met just now.
bool meet_hint_requirement(State& state, const EditorRuns& editor) {
  world::Level& level = state.world->current();
  if (!level.requirement) return false;
  if (!world::syntax_requirement_met(*level.requirement, robot_lines(editor))) return false;
  level.requirement.reset();
  state.world->stopped_reset_button.hidden = true;
  return true;
}

// The completion piece at the music volume, replacing one that still plays.
void play_completion_piece(State& state, const TurnLinks& links) {
  sound::Sound& sound = *state.sound;
  sound.piece.reset();
  sound.piece = sound.play(sound::Cue::CompletionPiece);
  if (links.cue_heard) links.cue_heard(sound::Cue::CompletionPiece);
}

// The vault cutaway begins, its piece queued to start shortly after; true when it began.
bool start_vault_cutaway(State& state, const TurnLinks& links, double now) {
  if (links.screens == nullptr || !links.screens->start_vault_cutaway(state, now)) return false;
  state.sound->play_delayed(sound::Cue::VaultPiece, k_vault_piece_delay);
  if (links.cue_heard) links.cue_heard(sound::Cue::VaultPiece);
  return true;
}

// The level was solved: its completion is recorded in the best scores, the best scores the
// service does not have yet are uploaded, and the solution too on a first completion or when a
// hint requirement was just met; then the completion is heard.
void level_solved(State& state, const event::LevelSolved& solved, TurnLinks& links,
                  const world::Now& now) {
  // A first completion creates the best scores: it counts as no improvement.
  const bool had_best = state.world->current().best_scores.has_value();
  const world::BestScoreUpdate update =
      state.world->record_completion(links.editor->run_stats(), now.seconds_since_start);
  const bool improved = had_best && update == world::BestScoreUpdate::NewBest;
  const bool hint_met = meet_hint_requirement(state, *links.editor);
  sync_level_views(state, links);
  world::Level& level = state.world->current();
  if (level.best_scores && links.score_uploader != nullptr) {
    // A score-upload thread that has gone is logged there and play goes on.
    compute::online::queue_score_upload(level, *state.profiles, *links.score_uploader);
  }
  set_scan_progress(state, level.unlocks, ScanList::completion, level.scans_read,
                    offered_entries(level, level.unlocks, level.total_scans),
                    now.seconds_since_start);
  if ((solved.first_time || hint_met) && links.solve_uploader != nullptr) {
    compute::online::queue_solve_upload(*links.solve_uploader, level, state.current_profile());
  }
  // The editor's best branches and the branch being played show the new completion.
  codeinput::CodeInputs& panel = state.code_inputs();
  panel.on_level_complete(level.best_scores);
  panel.branch_select.set_current_info(level.completed_info);

  // The final level shows its cutaway, once per profile, in place of any other sound.
  if (level.id.view() == world::k_level_way_to_the_vault &&
      !state.current_profile().seen_vault_cutaway) {
    (void)start_vault_cutaway(state, links, now.seconds_since_start);
    return;
  }
  if (!improved && !level.requirement && state.menus.settings.volumes.music > 0) {
    play_completion_piece(state, links);
  } else if (state.screens_in_front().unread_notices) {
    play_cue(state, sound::Cue::ImprovedWithUnlocks, links);
  } else {
    play_cue(state, sound::Cue::Chime, links);
  }
}

// The level's completion list from its first unread entry.
void show_completion_notices(State& state, const world::Now& now) {
  const world::Level& level = state.level();
  set_scan_progress(state, level.unlocks, ScanList::completion, level.scans_read,
                    owed_completion_entries(level), now.seconds_since_start);
}

// The runs end where they are and the level's stages go back to their start.
void reset_level_runs(State& state, TurnLinks& links, const world::Now& now) {
  state.reset_runs(now.seconds_since_start);
  links.editor->reset_runs();
  state.start_pending = false;
}

// The one way out of a level: the exit-level button, its key and the menu's "Exit Level", which
// presses that button for the player, all come here. The completion notices the level earned and
// the player has not read come first, as on a level just completed, where they cover the exit: a
// run still going ends, so that the level is at rest and owes them; a hint they wait for (the
// dark-stage failure and its note) takes the press as its answer, as a click on it would be, and
// the notices follow once no such hint is up or due. Notices on screen are what the way out waits
// for. The facility opens over a level that owes nothing.
void leave_level(State& state, TurnLinks& links, const world::Now& now) {
  if (state.info_panel->reading()) return;
  const world::Level& level = state.level();
  if (!completion_notices_unread(level)) {
    state.leaving_level.reset();
    if (links.screens != nullptr && links.screens->open_facility(state)) {
      play_cue(state, sound::Cue::Facility, links);
    }
    return;
  }
  if (links.editor->any_run() || state.start_pending || !completion_notices_owed(level)) {
    reset_level_runs(state, links, now);
  }
  state.leaving_level = state.world->current_level;
  if (!overlay::notices_wait(state.overlay, overlay_inputs(state))) {
    show_completion_notices(state, now);
  }
}

}  // namespace

void carry_on_leaving(State& state, TurnLinks& links, const world::Now& now) {
  if (!state.leaving_level) return;
  if (*state.leaving_level != state.world->current_level || links.editor->any_run() ||
      state.start_pending) {
    state.leaving_level.reset();
    return;
  }
  if (state.info_panel->reading() || completion_notices_unread(state.level())) return;
  leave_level(state, links, now);
}

void play_cue(State& state, sound::Cue cue, const TurnLinks& links) {
  state.sound->play_detached(cue);
  if (links.cue_heard) links.cue_heard(cue);
}

void handle_world_event(State& state, const world::WorldEvent& reported, TurnLinks& links,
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
          // share one view, so moving between them is silent and leaves the camera where it is.
          state.start_pending = true;
          if (!e.dark) {
            state.focus_current_stage(now.seconds_since_start);
            play_cue(state, sound::Cue::Chime, links);
          }
        } else if constexpr (std::is_same_v<Event, event::LevelSolved>) {
          level_solved(state, e, links, now);
        } else if constexpr (std::is_same_v<Event, event::ShowUnlocks>) {
          sync_level_views(state, links);
          // Held back for a hint that must be read first, they come with a later turn.
          if (!overlay::notices_wait(state.overlay, overlay_inputs(state))) {
            show_completion_notices(state, now);
          }
        } else if constexpr (std::is_same_v<Event, event::FocusStage>) {
          state.focus_stage(e.index, now.seconds_since_start);
        } else if constexpr (std::is_same_v<Event, event::ResetPressed>) {
          reset_level_runs(state, links, now);
        } else if constexpr (std::is_same_v<Event, event::ExitPressed>) {
          leave_level(state, links, now);
        } else {
          static_assert(std::is_same_v<Event, event::ScanRevealed>);
          set_scan_progress(state, e.list, e.pre_scan ? ScanList::opening : ScanList::completion,
                            e.read, offered_entries(state.level(), e.list, e.total),
                            now.seconds_since_start);
          sync_level_views(state, links);
        }
      },
      reported);
}

void process_world_events(State& state, double dt_world,
                          std::optional<world::ExternalCallBarrier> barrier, bool robot_only,
                          bool demo, TurnLinks& links, const world::Now& now) {
  const bool launched_before = robot_launched(state.level());
  const bool prompt_before = !state.world->stopped_reset_button.hidden;
  const world::WorldEvents events = state.world->step(
      dt_world, std::move(barrier), robot_only ? world::StopStage::Yes : world::StopStage::No,
      demo ? world::ScanTick::Yes : world::ScanTick::No);
  // The stopped prompt's dimming fades in from the turn the prompt appears.
  if (!prompt_before && !state.world->stopped_reset_button.hidden) {
    state.code_inputs().stopped_at = now.seconds_since_start;
  }
  for (const world::WorldEvent& reported : events) handle_world_event(state, reported, links, now);
  const world::Level& level = state.level();
  if (!launched_before && robot_launched(level) && state.world->speed < world::k_max_world_speed &&
      on_normal_stage(level)) {
    play_cue(state, sound::Cue::Launch, links);
  }
  reference_turn(state, now.seconds_since_start);
}

}  // namespace tessarine::compute::loop
