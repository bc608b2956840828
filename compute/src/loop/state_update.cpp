// The state update of one turn, the handling of the world's events, the tutorial overlay and
// the progress sync. Compute thread.
#include "loop/state_update.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "loop/compute_loop.hpp"
#include "loop/title_turn.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/sync.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::loop {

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
  links.report_dark_fail(compute::online::DarkFailReport{
      state.current_profile().profile_id, level.id, level.design_hash, links.editor->programs()});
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
    compute::online::queue_score_upload(level, *state.profiles, *links.score_uploader);
  }
  if ((solved.first_time || hint_met) && links.solve_uploader != nullptr) {
    compute::online::queue_solve_upload(*links.solve_uploader, level, state.current_profile());
  }
  // The editor's best branches and the branch being played show the new completion.
  codeinput::CodeInputs& panel = state.code_inputs();
  panel.on_level_complete(level.best_scores);
  panel.branch_select.set_current_info(level.completed_info);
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

// Whether a start waits for the camera or some entry holds a run.
bool running(const State& state, const EditorRuns& editor) {
  return state.start_pending || editor.any_run();
}

// The editor asks for a start: the world starts afresh on the stage under the camera (the first
// one when the camera is on the dark stages) and the camera moves to it; the programs start once
// it has arrived.
void start_stage_run(State& state, double now) {
  state.reset_world_runs();
  world::Level& level = state.world.current();
  const std::size_t under = world::Zoomer::stage_under_view(level, state.camera_y);
  level.stage_run(under < level.stages.size() ? under : 0);
  state.focus_current_stage(now);
  state.start_pending = true;
}

// Clicks the run button with Alt while a run goes on, so that the editor's next turn stops it.
void stop_runs_next_turn(State& state, const EditorRuns& editor, double now) {
  if (!running(state, editor)) return;
  common::Button& run = state.code_inputs().run_button;
  run.clicked = compute::common::Modifiers{compute::common::Modifier::Alt}.bits;
  run.click_time = now;
}

// Loads the code of the branch the editor chose; a run going on stops first.
void load_branch(State& state, EditorRuns& editor, codeinput::Branch branch) {
  if (running(state, editor)) {
    editor.reset_runs();
    state.reset_world_runs();
  }
  static const world::CodeMap k_no_code;
  const auto code_of = [](const world::SharedCodeMap& code) -> const world::CodeMap& {
    return code ? *code : k_no_code;
  };
  world::Level& level = state.world.current();
  codeinput::CodeInputs& panel = state.code_inputs();
  if (const auto* best = std::get_if<codeinput::Branch::Best>(&branch.data)) {
    if (!level.best_scores) return;
    const world::UploadAwareCompletedInfo& record = best->time       ? level.best_scores->tu
                                                    : best->solution ? level.best_scores->solution
                                                                     : level.best_scores->run;
    const world::SharedCodeMap code = record.code;
    panel.load_code(std::move(branch), code_of(code));
    if (level.completed_info) level.completed_info = record.info;
  } else if (const auto* user = std::get_if<codeinput::Branch::User>(&branch.data)) {
    if (level.completed_info) level.completed_info = user->info;
    const world::SharedCodeMap code = user->code;
    panel.load_code(std::move(branch), code_of(code));
  } else {
    const world::SharedCodeMap code = std::get<codeinput::Branch::Builtin>(branch.data).code;
    panel.load_code(std::nullopt, code_of(code));
  }
}

// The part of a turn that plays the level: the editor's turn and what it asks for, the start of
// the runs, the world step, the camera and the network answers.
void play_turn(State& state, double dt_world, TurnLinks& links, const world::Now& now) {
  EditorRuns& editor = *links.editor;
  const double t = now.seconds_since_start;

  EditorTurnInputs inputs;
  inputs.start_pending = state.start_pending;
  inputs.world_ready = state.world.current_outcome(/*world_in_front=*/true).has_value();
  inputs.step_allowed = stepping_unlocked(state.world);
  inputs.run_allowed =
      !state.overlay || state.overlay->kind != overlay::TutorialOverlay::StepThroughCode;
  codeinput::EditorUpdate turn = editor.update(inputs);

  std::optional<world::ExternalCallBarrier> barrier;
  bool robot_only = false;
  for (const codeinput::EditorEvent& raised : turn.events) {
    std::visit(
        [&](const auto& e) {
          using Event = std::decay_t<decltype(e)>;
          using codeinput::EditorEvent;
          if constexpr (std::is_same_v<Event, EditorEvent::Reset>) {
            state.reset_runs(t);
            state.start_pending = false;
          } else if constexpr (std::is_same_v<Event, EditorEvent::Start>) {
            start_stage_run(state, t);
          } else if constexpr (std::is_same_v<Event, EditorEvent::Calls>) {
            barrier = e.barrier;
          } else if constexpr (std::is_same_v<Event, EditorEvent::AllFinished>) {
            robot_only = editor.robot_only();
          } else if constexpr (std::is_same_v<Event, EditorEvent::ReferenceClicked> ||
                               std::is_same_v<Event, EditorEvent::ArchiveClicked>) {
            stop_runs_next_turn(state, editor, t);
          } else {
            // RunError's cue waits for sound in the state; OpenReference for the reference.
            static_assert(std::is_same_v<Event, EditorEvent::RunError> ||
                          std::is_same_v<Event, EditorEvent::OpenReference>);
          }
        },
        raised.data);
  }
  if (turn.branch) load_branch(state, editor, std::move(*turn.branch));

  // The runs start once the camera has reached the stage they play on.
  if (state.start_pending && !state.zoomer->tween) {
    state.start_pending = false;
    if (!editor.any_run()) (void)editor.start_all_runs(in_dark_stage(state.level()));
  }

  process_world_events(state, dt_world, std::move(barrier), robot_only, links, now);

  if (const auto position = state.zoomer->step(t)) state.set_camera(*position);
  if (links.score_uploader != nullptr) {
    (void)compute::online::poll_score_upload_result(*links.score_uploader, state.world.levels);
  }
  if (links.summaries != nullptr) {
    links.summaries->update(state.world.levels, state.world.current_level, now);
  }
}

}  // namespace

void process_world_events(State& state, double dt_world,
                          std::optional<world::ExternalCallBarrier> barrier, bool robot_only,
                          TurnLinks& links, const world::Now& now) {
  const world::WorldEvents events = state.world.step(
      dt_world, std::move(barrier), robot_only ? world::StopStage::Yes : world::StopStage::No,
      world::ScanTick::No);
  for (const world::WorldEvent& reported : events) handle(state, reported, links, now);
}

void update_state(State& state, double dt_world, TurnLinks& links, const world::Now& now) {
  if (state.editor_level != state.level().id.view()) state.load_editor_level();
  title_turn(state, now.seconds_since_start);
  if (state.menus.screen == MenuScreen::World && !state.title.showing) {
    play_turn(state, dt_world, links, now);
  }
  if (auto done =
          overlay::advance_overlay(state.overlay, overlay_inputs(state), now.seconds_since_start)) {
    state.done_overlays->insert(*done);
  }
  sync_progress(state, now);
}

void sync_progress(State& state, const world::Now& now) {
  if (!(now.seconds_since_start - state.last_progress_sync > k_progress_sync_interval_s)) return;
  const codeinput::CodeInputs& panel = state.code_inputs();
  const world::CodeMap code = panel.live_code();
  const progress::Progress& profile = state.current_profile();

  progress::LiveGame live;
  live.settings.fullscreen = state.menus.fullscreen;
  live.settings.effects = state.menus.effects;
  live.settings.snowfall = state.menus.snowfall;
  live.settings.volumes = {state.menus.sound_volume, state.menus.music_volume};
  live.settings.ui_scale = state.ui_scale;
  live.settings.in_title_screen = state.title.showing;
  live.settings.vsync = state.menus.vsync;
  live.settings.language = translation::Language{state.menus.language};
  live.profile.autocomplete_while_typing = state.menus.autocomplete;
  live.profile.shown_overlays = &*state.done_overlays;
  if (state.overlay) live.profile.current_overlay = state.overlay->kind;
  live.profile.world_speed = state.world.speed;
  live.profile.viewing_facility = profile.viewing_facility;
  live.profile.seen_vault_cutaway = profile.seen_vault_cutaway;
  live.levels = state.world.levels;
  live.current_level = state.world.current_level;
  for (const codeinput::BranchEntry& entry : panel.branch_select.entries) {
    if (const auto* user = entry.branch.user()) {
      live.editor.branches.push_back({user->name, user->code, user->info});
    }
  }
  if (panel.branch_select.current) {
    if (const auto* user = panel.branch_select.current->user()) {
      live.editor.current = progress::LiveUserBranch{user->name, user->code, user->info};
    }
  }
  live.editor.code = &code;
  live.now = now;

  const bool reset = progress::Progress::update_from_world(*state.profiles, live);
  if (reset) state.switch_level(now.seconds_since_start);
  state.last_progress_sync = now.seconds_since_start;
}

overlay::OverlayInputs overlay_inputs(const State& state) {
  const codeinput::CodeInputs& panel = state.code_inputs();
  overlay::EditorFacts editor;
  for (const auto& [kind, entry] : panel.entries) {
    overlay::EntryFacts facts;
    facts.kind = kind;
    if (entry.phase) facts.phase_id = entry.phase->phase_id;
    facts.lines = entry.text.lines.share();
    facts.identifiers = entry.location_names;
    editor.entries.push_back(std::move(facts));
  }
  editor.rate = panel.rate;
  editor.running_unpaused = panel.any_run() && panel.rate != codeinput::k_paused_rate;
  editor.last_run_action = panel.run_pressed_at;
  editor.last_pause_click =
      std::max(panel.step_button.click_time, panel.first_step_button.click_time);
  const codeinput::BranchSelect& selector = panel.branch_select;
  editor.branch_selector.shown = !selector.bar.hidden;
  for (const codeinput::BranchEntry& row : selector.entries) {
    editor.branch_selector.entries.push_back(std::visit(
        [](const auto& branch) {
          using Kind = std::decay_t<decltype(branch)>;
          if constexpr (std::is_same_v<Kind, codeinput::Branch::Best>) {
            return overlay::BranchKind::BestSolution;
          } else if constexpr (std::is_same_v<Kind, codeinput::Branch::User>) {
            return overlay::BranchKind::UserBranch;
          } else {
            return overlay::BranchKind::StartingCode;
          }
        },
        row.branch.data));
  }
  editor.branch_selector.button_clicks = {selector.bar.click_time, selector.toggle.click_time};

  overlay::ScreenFacts screen;
  screen.run_start_held = state.start_pending;
  screen.last_key_press = state.last_key_time;
  return overlay::OverlayInputs{state.world, *state.done_overlays, std::move(editor), screen};
}

bool stepping_unlocked(const world::World& world) {
  const auto debugging = [](const world::UnlockList& list) {
    return list && std::ranges::any_of(*list, [](const world::LevelUnlock& entry) {
             return std::holds_alternative<world::unlock::Debugging>(entry.kind);
           });
  };
  return std::ranges::any_of(world.levels, [&](const world::Level& level) {
    return level.succeeded && (debugging(level.unlocks) || debugging(level.pre_scan_unlocks));
  });
}

}  // namespace tessarine::compute::loop
