// The state update of one turn: the menu button, the gate of active play, the editor's turn and
// what it asks for, the unlock notices, the tutorial overlay, the splash and the progress sync;
// the menus' UI scale and cue volume. Compute thread.
#include "loop/state_update.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <utility>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "loop/audio_update.hpp"
#include "loop/compute_loop.hpp"
#include "loop/editor_runs.hpp"
#include "loop/facility_turn.hpp"
#include "loop/panel_turn.hpp"
#include "loop/screen_facts.hpp"
#include "loop/title_turn.hpp"
#include "loop/world_events.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute/overlay/tutorial_overlay.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/sync.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/ui_scale.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/level_stage.hpp"

namespace tessarine::compute::loop {

namespace {

// Whether the current stage is a dark one: it is none of the level's normal stages.
bool in_dark_stage(const world::Level& level) {
  return std::ranges::find(level.stages, level.bot.level) == level.stages.end();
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
  world::Level& level = state.world->current();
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
  world::Level& level = state.world->current();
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

// With no notice on screen and no run going, the unread entries of the level's unlock lists
// are shown: the opening list first, the completion list once the level owes it; both wait
// while a hint that must be read first is up or due, and for the level to come back when the way
// out has just opened the facility over it.
void show_unlock_notices(State& state, TurnLinks& links, double now) {
  if (state.info_panel->reading() || links.editor->any_run() ||
      !state.screens_in_front().in_active_play()) {
    return;
  }
  const world::Level& level = state.level();
  const std::size_t opening = offered_entries(level, level.pre_scan_unlocks, level.total_pre_scans);
  const bool opening_unread = level.pre_scans_read < opening;
  if (!opening_unread && !completion_notices_owed(level)) return;
  if (overlay::notices_wait(state.overlay, overlay_inputs(state))) return;
  if (opening_unread) {
    set_scan_progress(state, level.pre_scan_unlocks, ScanList::opening, level.pre_scans_read,
                      opening, now);
    return;
  }
  set_scan_progress(state, level.unlocks, ScanList::completion, level.scans_read,
                    owed_completion_entries(level), now);
}

// The statistics screen's live face shows no scores until a run starts.
void clear_live_scores(State& state) {
  state.live_stats_flag = false;
  state.live_scores = {};
}

// A level entered since the last turn shows its title from now, without the last one's scores.
// The level is entered when it comes into view: while the start-up splash, the title screen, the
// facility or the ending covers it, the player is not in it, and coming back to it, even to the
// same level, is a new entry.
void note_level_entry(State& state, double now) {
  const ScreensInFront front = state.screens_in_front();
  if (state.splash_due || state.splash_until || front.title || front.facility || front.ending) {
    state.title_level.clear();
    return;
  }
  const std::string_view id = state.level().id.view();
  if (state.title_level == id) return;
  state.title_level = id;
  state.title_time = now;
  clear_live_scores(state);
}

}  // namespace

EditorTurnInputs editor_turn_inputs(const State& state) {
  EditorTurnInputs inputs;
  inputs.start_pending = state.start_pending;
  inputs.world_ready = state.world->current_outcome().has_value();
  // Stepping comes with a revealed debugging entry among the reference's pages, as early as
  // the opening notices of the level that teaches it.
  inputs.step_allowed = state.reference->debugging_unlocked();
  inputs.run_allowed = !state.overlay || overlay::tutorial_hint(state.overlay->kind).holds_run ==
                                             overlay::HoldsRunButton::no;
  return inputs;
}

namespace {

// The part of a turn that plays the level: the editor's turn and what it asks for, the start of
// the runs, the world step, the camera and the network answers.
void play_turn(State& state, double dt_world, TurnLinks& links, const world::Now& now) {
  EditorRuns& editor = *links.editor;
  const double t = now.seconds_since_start;

  const EditorTurnInputs inputs = editor_turn_inputs(state);
  const bool level_decided =
      world::level_outcome(state.level()) != world::AggregateOutcome::Undecided;
  codeinput::CodeInputs& panel = state.code_inputs();
  panel.deliver_pastes(panel.edits_locked(state.start_pending, state.level().succeeded));
  codeinput::EditorUpdate turn = editor.update(inputs);

  std::optional<world::ExternalCallBarrier> barrier;
  bool robot_only = false;
  for (const codeinput::EditorEvent& raised : turn.events) {
    reference_request(state, raised, level_decided);
    std::visit(
        [&](const auto& e) {
          using Event = std::decay_t<decltype(e)>;
          using codeinput::EditorEvent;
          if constexpr (std::is_same_v<Event, EditorEvent::Reset>) {
            state.reset_runs(t);
            state.start_pending = false;
            clear_live_scores(state);
          } else if constexpr (std::is_same_v<Event, EditorEvent::Start>) {
            start_stage_run(state, t);
          } else if constexpr (std::is_same_v<Event, EditorEvent::Calls>) {
            barrier = e.barrier;
          } else if constexpr (std::is_same_v<Event, EditorEvent::AllFinished>) {
            robot_only = editor.robot_only();
          } else if constexpr (std::is_same_v<Event, EditorEvent::ReferenceClicked> ||
                               std::is_same_v<Event, EditorEvent::ArchiveClicked>) {
            stop_runs_next_turn(state, editor, t);
          } else if constexpr (std::is_same_v<Event, EditorEvent::RunError>) {
            play_cue(state, sound::Cue::Error, links);
          } else {
            static_assert(std::is_same_v<Event, EditorEvent::OpenReference>);
          }
        },
        raised.data);
  }
  if (turn.branch) load_branch(state, editor, std::move(*turn.branch));

  // The runs start once the camera has reached the stage they play on.
  if (state.start_pending && !state.zoomer->tween) {
    state.start_pending = false;
    if (!editor.any_run() &&
        !editor.start_all_runs(in_dark_stage(state.level()) ? codeinput::Pacing::unpaced
                                                            : codeinput::Pacing::paced)) {
      play_cue(state, sound::Cue::Error, links);
    }
  }

  if (editor.any_run()) {
    state.live_stats_flag = true;
    state.live_scores = state.world->run_scores(editor.run_stats());
  }

  const bool demo = info_panel_turn(state, t);
  process_world_events(state, dt_world, std::move(barrier), robot_only, demo, links, now);
  show_unlock_notices(state, links, t);
  carry_on_leaving(state, links, now);

  if (const auto position = state.zoomer->step(t)) state.set_camera(*position);
  if (links.score_uploader != nullptr) {
    (void)compute::online::poll_score_upload_result(*links.score_uploader, state.world->levels);
  }
  if (links.summaries != nullptr) {
    links.summaries->update(state.world->levels, state.world->current_level, now);
  }
}

// The language changed: the editor is loaded again so its texts follow, and a run in progress
// ends first, as the entries it ran from are replaced; the reference pages are built anew, the
// shown unlock notice is laid out again where it stands and the facility's inbox anew.
void change_language(State& state, EditorRuns& editor, double now) {
  if (running(state, editor)) {
    editor.reset_runs();
    state.reset_runs(now);
    state.start_pending = false;
  }
  state.load_editor_level();
  state.rebuild_reference();
  // The notice on screen is laid out again in the new language where it stands.
  state.info_panel->change_language(state.menus.language, state.width, state.height,
                                    state.ui_scale);
  state.place_inbox_column();
  state.facility->layout_labels(state.world->levels);
}

// What the menu's action asks of the rest of the state.
void apply_menu_action(State& state, const menu::MenuAction& action, EditorRuns& editor,
                       double now) {
  using menu::MenuActionKind;
  switch (action.kind) {
    case MenuActionKind::SaveAndQuit:
      if (!quit_waits_for_held_notice(state, now)) state.quit = true;
      break;
    case MenuActionKind::SoundVolume:
      set_sound_volume(state, static_cast<float>(action.value));
      break;
    case MenuActionKind::MusicVolume: {
      state.sound->set_volume(static_cast<float>(action.value));
      break;
    }
    case MenuActionKind::UiScale:
      set_ui_scale(state, action.value);
      break;
    case MenuActionKind::ExitLevel:
      // The menu presses the level's exit for the player: the world reports it this turn, and
      // the level is left the one way it is left by its button.
      state.world->exit_level_button.mark_clicked(0);
      break;
    case MenuActionKind::TitleScreen:
      state.title->showing = true;
      break;
    case MenuActionKind::LanguageChanged:
      change_language(state, editor, now);
      break;
    case MenuActionKind::Credits:
      start_credits_roll(state);
      break;
    // The menu applied these to its own settings or screens; the rest of the state reads them
    // from there.
    case MenuActionKind::Fullscreen:
    case MenuActionKind::Close:
    case MenuActionKind::OpenScreen:
    case MenuActionKind::Back:
    case MenuActionKind::Effects:
    case MenuActionKind::Snowfall:
    case MenuActionKind::Autocomplete:
    case MenuActionKind::Vsync:
      break;
  }
}

}  // namespace

void update_state(State& state, double dt_world, TurnLinks& links, const world::Now& now) {
  if (state.editor_level != state.level().id.view()) state.load_editor_level();
  // A click of the menu button switches screens and is all this turn does.
  if (state.menu_button.take_click()) {
    state.set_screen(state.screens_in_front().menu_target());
    return;
  }
  if (const std::optional<menu::MenuAction> action =
          menu::update(state, state.width, state.height)) {
    apply_menu_action(state, *action, *links.editor, now.seconds_since_start);
  }
  title_turn(state, now.seconds_since_start);
  facility_turn(state, now.seconds_since_start);
  if (state.screens_in_front().in_active_play()) play_turn(state, dt_world, links, now);
  if (auto done =
          overlay::advance_overlay(state.overlay, overlay_inputs(state), now.seconds_since_start)) {
    state.done_overlays->insert(*done);
  }
  state.follow_bar_lane(now.seconds_since_start);
  state.cursor_icon = turn_cursor_icon(state, links.pointer);
  vault_turn(state, now.seconds_since_start);
  if (state.splash_until && now.seconds_since_start > *state.splash_until) {
    state.splash_until.reset();
  }
  note_level_entry(state, now.seconds_since_start);
  sync_progress(state, now);
}

float sanitised_ui_scale(double scale) {
  if (std::isnan(scale)) return static_cast<float>(k_min_ui_scale);
  return static_cast<float>(std::clamp(scale, k_min_ui_scale, k_max_ui_scale));
}

void set_ui_scale(State& state, double scale) {
  state.menus.settings.ui_scale = progress::to_thousandths(sanitised_ui_scale(scale));
  state.follow_ui_scale();
  state.apply_style();
}

void set_sound_volume(State& state, float volume) {
  sound::Sound& sound = *state.sound;
  sound.effects_volume = sound::next_sound_volume(sound.effects_volume, volume);
}

void sync_progress(State& state, const world::Now& now) {
  if (!(now.seconds_since_start - state.last_progress_sync > k_progress_sync_interval_s)) return;
  const codeinput::CodeInputs& panel = state.code_inputs();
  const world::CodeMap code = panel.live_code();
  const progress::Progress& profile = state.current_profile();

  progress::LiveGame live;
  live.settings.saved = state.menus.settings;
  // A mute is not saved: the settings keep the volumes from before it.
  live.settings.volumes_before_mute = state.menus.muted_volumes;
  live.settings.in_title_screen = state.title->showing;
  live.settings.language = state.menus.language;
  live.profile.choices = state.menus.choices;
  live.profile.shown_overlays = &*state.done_overlays;
  if (state.overlay) live.profile.current_overlay = state.overlay->kind;
  live.profile.world_speed = state.world->speed;
  live.profile.viewing_facility = state.facility->viewing;
  live.profile.seen_vault_cutaway = profile.seen_vault_cutaway;
  live.levels = state.world->levels;
  live.current_level = state.world->current_level;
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
  screen.front = state.screens_in_front();
  screen.run_start_held = state.start_pending;
  screen.last_key_press = state.last_key_time;
  return overlay::OverlayInputs{*state.world, *state.done_overlays, std::move(editor), screen};
}

}  // namespace tessarine::compute::loop
