// The compute loop: start-up, the turn, pacing, publishing, autosave and the way out. Compute
// thread.
#include "loop/compute_loop.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>
#include <variant>

#include "loop/facility_turn.hpp"
#include "platform/clock.hpp"
#include "platform/error_reporter.hpp"
#include "platform/log.hpp"
#include "platform/overloaded.hpp"
#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "progress/saver.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/online/friend_names.hpp"
#include "tessarine_compute/online/network_threads.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/world/achievements.hpp"
#include "tessarine_translation/language.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::loop {
namespace {

// The real save writer: the thread "save-writer".
class SaverWriter final : public SaveWriter {
 public:
  void save(const progress::Profiles& profiles, std::uint64_t slot) override {
    saver_.save(profiles, slot);
  }
  std::vector<progress::JobOutcome> take_outcomes() override { return saver_.take_outcomes(); }
  void shutdown() override { saver_.shutdown(); }

 private:
  progress::Saver saver_;
};

// The turn rate the limiter is built with, before the first report.
constexpr std::uint32_t k_initial_turns_per_second = 256;

}  // namespace

// Fills in the services for a normal run. The factories only capture what they need here; the save
// writer and the network threads start when start_up calls them.
ComputeServices ComputeServices::real(std::shared_ptr<compute::common::Clipboard> clipboard,
                                      audio::OutputOpener open_audio) {
  ComputeServices services;
  services.clock = &platform::steady_pacing_clock();
  services.start_save_writer = [] { return std::make_unique<SaverWriter>(); };
  // A large unreadable save file is copied aside behind the first frame, not before it.
  services.load_profiles = [] {
    return progress::load_all_profiles(progress::CopiesAside::OnAWorker);
  };
  services.utc_now = [] { return progress::UtcDateTime::now(); };
  services.level_document = world::embedded_level_document();
  services.clipboard = std::move(clipboard);
  services.open_audio = std::move(open_audio);
  services.steam_backend = [] { return online::steam::make_null_backend(); };
  services.set_language = [](std::string_view tag) { translation::set_language(tag); };
  // The network lambdas share this one configuration and the one thread registry below. Each
  // lambda holds a shared_ptr, so both live as long as any copy of the services does.
  const auto service = std::make_shared<const compute::online::ScoreService>(
      compute::online::ScoreService::from_environment());
  const auto threads = std::make_shared<compute::online::NetworkThreads>();
  services.start_score_uploader = [service, threads] {
    return compute::online::spawn_score_uploader(*service, *threads);
  };
  services.start_solve_uploader = [service, threads] {
    return compute::online::spawn_solve_uploader(*service, *threads);
  };
  services.start_summary_fetcher = [service, threads](std::vector<std::string> friend_ids) {
    return compute::online::ScoreSummaryFetcher::start(*service, std::move(friend_ids), *threads);
  };
  services.report_dark_fail = [service, threads](compute::online::DarkFailReport report) {
    compute::online::spawn_dark_fail_report(*service, std::move(report), *threads);
  };
  // Works on the same registry that the start functions above were given, so it covers the threads
  // they started. The result of the stop is dropped on purpose, as the loop ends either way.
  services.stop_network = [threads] { (void)threads->stop(); };
  return services;
}

// Members are initialised in the order the header declares them, and some of them rely on it:
// limiter_ and last_autosave_check_ read the clock through services_, and editor_ takes its panel
// from state_. services.clock must not be null, as it is dereferenced here.
ComputeLoop::ComputeLoop(State state, platform::Receiver<ComputeMessage> messages,
                         StatePublisher publisher, bool launch_vsync, ComputeServices services)
    : state_(std::move(state)),
      messages_(std::move(messages)),
      publisher_(std::move(publisher)),
      launch_vsync_(launch_vsync),
      services_(std::move(services)),
      limiter_(k_idle_period, k_rate_report_interval, *services_.clock),
      last_autosave_check_(services_.clock->now()),
      editor_(services_.editor ? services_.editor : std::make_shared<PanelRuns>(*state_.editor)) {
  // A loop without the system clipboard copies and pastes within the game.
  if (!services_.clipboard)
    services_.clipboard = std::make_shared<compute::common::MemoryClipboard>();
}

ComputeLoop::~ComputeLoop() = default;

// Turns run until one yields a result. That value passes through shut_down, so a restart and a
// plain exit both save and stop the threads in the same way.
bool ComputeLoop::run() {
  start_up();
  while (true) {
    if (const auto result = turn()) return shut_down(*result);
  }
}

// The order matters. Levels come before the profiles, because switch_level then acts on the loaded
// level set. Steam comes after the saved settings, so its language overrides theirs, and before
// the network, which needs its friends list.
void ComputeLoop::start_up() {
  save_writer_ = services_.start_save_writer();
  limiter_ = platform::FrameLimiter(k_idle_period, k_rate_report_interval, *services_.clock);
  state_.turns_per_second = k_initial_turns_per_second;
  open_audio();

  auto levels = world::parse_levels(services_.level_document);
  // A document that does not parse is not fatal: the error is logged and start-up goes on with
  // whatever levels the state already holds.
  if (levels) {
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    state_.focus_current_stage(platform::seconds_since_start());
    reset_facility(state_, platform::seconds_since_start());
  } else {
    platform::logger(k_compute_log_target)->error("{}", levels.error().message);
  }
  state_.apply_style();

  state_.profiles =
      compute::common::ComputeOnlyBoxed<progress::Profiles>(services_.load_profiles());
  // As read, before the start-up adds anything of its own.
  settings_on_disk_ = progress::profiles_to_json(*state_.profiles);
  // The saved settings and the profile's language hold from the first published frame.
  menu::load_settings(state_, *state_.profiles, services_.set_language);
  state_.switch_level(platform::seconds_since_start());
  start_steam();

  // This copy is the base for later change checks. It is taken after start_steam, so a Steam id
  // filled in there is not a change by itself, and before start_splash, so a new splash time is
  // one and goes out with an autosave.
  last_saved_ = *state_.profiles;
  last_autosave_check_ = services_.clock->now();
  start_splash();
  start_network();
}

// Must run before the first turn. A missing opener, an opener that fails and a sink that init
// refuses all end with sound_disabled set; only the failing opener is logged here.
void ComputeLoop::open_audio() {
  bool open = false;
  if (services_.open_audio) {
    auto output = services_.open_audio();
    if (output) {
      // A refused sink closes the output again inside init.
      open = state_.sound->init(std::move(*output));
    } else {
      platform::logger(k_compute_log_target)->warn("Sound disabled: {}", output.error().message);
    }
  }
  state_.sound_disabled = !open;
}

void ComputeLoop::start_steam() {
  // An empty steam_backend falls back to the null backend, so steam_ holds a value after this in
  // either case.
  steam_.emplace(online::steam::init(services_.steam_backend ? services_.steam_backend()
                                                             : online::steam::make_null_backend()));
  // Without a persona the saved Steam id, the player name and the friends list stay as they were.
  if (const auto persona = online::steam::persona(*steam_)) {
    state_.profiles->steam_id = persona->steam_id;
    state_.player_name = std::make_shared<const std::string>(persona->name);
    state_.friends = std::make_shared<const FriendNames>(online::steam::friends(*steam_));
  }
  const auto language = online::steam::game_language(*steam_);
  if (!language) return;
  // When Steam names the language already in use, the interface texts are not switched again.
  if (*language == state_.menus.language) return;
  state_.menus.language = *language;
  if (services_.set_language) services_.set_language(translation::language_tag(*language));
}

// An empty factory leaves its optional unset, and turn then passes a null link for that uploader.
// The friends are read once here, so start_steam must have run before.
void ComputeLoop::start_network() {
  if (services_.start_score_uploader) score_uploader_.emplace(services_.start_score_uploader());
  if (services_.start_solve_uploader) solve_uploader_.emplace(services_.start_solve_uploader());
  if (services_.start_summary_fetcher) {
    summaries_ = services_.start_summary_fetcher(online::friend_ids(*state_.friends));
  }
}

world::Now ComputeLoop::turn_now() const {
  world::Now now;
  now.seconds_since_start = platform::seconds_since_start();
  // A wall-clock time that cannot be converted becomes a default UtcTime instead of ending the
  // turn.
  now.utc = progress::to_system_time(services_.utc_now()).value_or(world::UtcTime{});
  return now;
}

void ComputeLoop::start_splash() {
  const progress::UtcDateTime now = services_.utc_now();
  auto& settings = *state_.profiles;
  if (settings.last_splash) {
    const progress::UtcDateTime due{settings.last_splash->seconds + k_splash_interval.count(),
                                    settings.last_splash->nanos};
    // The comparison is strict. With the last splash at second 1000 the next is due at 8200: at
    // exactly 8200 with equal nanos it stays hidden, at 8201 it shows. A last splash that lies in
    // the future, after the clock was set back, also keeps it hidden.
    if (!(due < now)) return;
  }
  state_.splash_due = true;
  // Stored as soon as the splash is decided on, not when it appears, which happens later in
  // begin_splash.
  settings.last_splash = now;
}

void ComputeLoop::begin_splash() {
  if (!state_.splash_due) return;
  // Cleared first, so a further GraphicsInfo message neither restarts the splash nor repeats the
  // chime.
  state_.splash_due = false;
  state_.splash_until = platform::seconds_since_start() + state_.style.splash_s;
  // The chime starts as the splash has faded in halfway: splash_fade_s x 500 ms, rounded.
  const float delay_ms =
      std::max(std::round(static_cast<float>(state_.style.splash_fade_s) * 500.0F), 0.0F);
  state_.sound->play_delayed(sound::Cue::Chime,
                             std::chrono::milliseconds(static_cast<std::int64_t>(delay_ms)));
}

// Runs in a fixed order: time the turn, drain the messages, update the state, publish, save,
// sleep. A value ends the loop, true for a restart and false once the render side has gone; an
// empty result asks for another turn.
std::optional<bool> ComputeLoop::turn() {
  turn_secs_ = limiter_.start_period_secs();
  // Decided before the messages are drained, so a menu or a window size that arrives in this turn
  // changes it only from the next turn on.
  world_secs_ = !state_.screens_in_front().menu_open() && state_.has_size() ? turn_secs_ : 0.0;

  bool resized = false;
  bool channel_closed = false;
  while (true) {
    auto message = messages_.try_recv();
    if (!message) {
      // An empty channel and a closed one both end the drain. Closure is only passed on to
      // minimised_turn; a turn with a window size learns of a gone render side from a failed
      // publish.
      channel_closed = message.error() == platform::RecvError::Disconnected;
      break;
    }
    handle(std::move(*message), resized);
  }

  // A minimised turn leaves here, so the world update, the save reports and the autosave all pause
  // until the window has a size again or the loop shuts down.
  if (!state_.has_size()) return minimised_turn(channel_closed);
  // Rearmed here, so the next time the window is minimised one snapshot is published again.
  published_while_minimised_ = false;

  // The turn happens at one instant: the clock is read once for all of it.
  const world::Now now = turn_now();
  // Several size changes in one drain are handled once, with the last size.
  if (resized) {
    state_.apply_style();
    state_.refocus_after_resize(now.seconds_since_start);
  }
  count_down_credits(state_, turn_secs_, now.seconds_since_start);
  GameScreens screens(now.seconds_since_start);
  // The links are raw pointers to members and to the local screens object, so they hold only for
  // this turn and must not be kept by update_state.
  TurnLinks links;
  links.editor = editor_.get();
  links.score_uploader = score_uploader_ ? &*score_uploader_ : nullptr;
  links.solve_uploader = solve_uploader_ ? &*solve_uploader_ : nullptr;
  links.summaries = &summaries_;
  links.report_dark_fail = services_.report_dark_fail;
  links.pointer =
      world::Vec2{static_cast<float>(mouse_.pointer.x), static_cast<float>(mouse_.pointer.y)};
  links.screens = &screens;
  update_state(state_, world_secs_, links, now);
  // Runs after the update, so the mouse state follows the screen that the update left in front.
  input::follow_front_screen(mouse_, state_, now.seconds_since_start);
  if (graphics_info_seen_) {
    sync_sound_disabled();
    state_.update_audio(turn_secs_);
  }
  // The pacing clock is read once a turn too: play time, Steam, the publish throttle and the
  // autosave all take this instant.
  const platform::PacingInstant paced_at = services_.clock->now();
  play_time_.update(state_, state_.screens_in_front(), paced_at);
  if (steam_) {
    const std::vector<world::Achievement> earned = world::earned_achievements(
        state_.world->levels, state_.world->current_level, /*unlock_scan_running=*/false);
    online::steam::sync_achievements(*steam_, earned, paced_at);
  }

  // A changed vsync setting needs a restart, which waits until no menu is open, so the player is
  // not thrown out of the settings. Leaving here skips this turn's publish and autosave; shut_down
  // makes up for the save.
  if (!state_.screens_in_front().menu_open() && state_.menus.settings.vsync != launch_vsync_) {
    return true;
  }
  if (const auto rate = limiter_.report(platform::FrameLimiter::ReportDue::AfterInterval)) {
    state_.turns_per_second = platform::whole_rate(*rate);
  }

  const TurnPace pace = choose_pace(pace_inputs());
  limiter_.set_target_period(pace.period);
  // A fast turn still updates the world in full; only its snapshot is held back when the last fast
  // publish is too recent. The first fast turn has no such time and publishes at once.
  const bool throttled =
      pace.fast && last_fast_publish_ && paced_at - *last_fast_publish_ < k_fast_publish_interval;
  if (!throttled) {
    if (!publish()) return false;
    if (pace.fast) last_fast_publish_ = paced_at;
  }
  // Leaving the fast pace forgets the time, so the next fast stretch starts with a publish.
  if (!pace.fast) last_fast_publish_.reset();

  // The writer's reports are taken every turn, so a wait after a failure starts when it is known.
  take_save_outcomes(paced_at);
  // The check time moves on even when save_if_changed decides not to save, so the profiles are
  // compared about once a second and not every turn.
  if (paced_at - last_autosave_check_ > k_autosave_interval) {
    save_if_changed(SaveUrgency::Autosave, paced_at);
    last_autosave_check_ = paced_at;
  }

  switch (pace.sleep) {
    case TurnSleep::None:
      break;
    case TurnSleep::Plain:
      limiter_.sleep();
      break;
    case TurnSleep::Spin:
      limiter_.sleep_spin();
      break;
  }
  return std::nullopt;
}

std::optional<bool> ComputeLoop::minimised_turn(bool channel_closed) {
  // The first minimised turn publishes once, so the render side gets a snapshot of the minimised
  // state, and returns without sleeping. Later turns publish nothing and sleep with the long
  // period.
  if (!published_while_minimised_) {
    if (!publish()) return false;
    published_while_minimised_ = true;
    return std::nullopt;
  }
  // Nothing publishes now, so a gone render side shows only as a closed channel.
  if (channel_closed) return false;
  if (graphics_info_seen_) state_.update_audio(turn_secs_);
  limiter_.set_target_period(k_minimised_period);
  limiter_.sleep();
  return std::nullopt;
}

void ComputeLoop::handle(ComputeMessage message, bool& resized) {
  std::visit(platform::Overloaded{
                 [&](const GraphicsInfo& info) {
                   graphics_info_seen_ = true;
                   begin_splash();
                   if (info.hardware_accelerated) return;
                   platform::logger(k_compute_log_target)->warn("{}", k_no_acceleration_warning);
                   state_.menus.settings.effects = progress::FxResolution::Low;
                   state_.menus.settings.snowfall = progress::Snowfall::Off;
                 },
                 [&](const Resize& size) {
                   state_.width = size.width;
                   state_.height = size.height;
                   resized = true;
                 },
                 [&](const compute::common::WindowEvent& event) {
                   // Modifiers are stored in the state and go no further, so key and mouse events
                   // later in the same drain already see them.
                   if (const auto* held = std::get_if<compute::common::ModifiersChanged>(&event)) {
                     state_.modifiers = held->modifiers;
                     return;
                   }
                   const input::InputInstant now = std::chrono::duration_cast<input::InputInstant>(
                       std::chrono::steady_clock::now() - platform::start_instant());
                   input::handle_keyboard_input(held_keys_, state_, *services_.clipboard, event,
                                                state_.modifiers, now);
                   input::handle_mouse_input(mouse_, state_, event, state_.modifiers, now);
                 },
             },
             message);
}

PaceInputs ComputeLoop::pace_inputs() const {
  const world::Level& level = state_.level();
  PaceInputs inputs;
  inputs.program_running = editor_->any_run();
  inputs.world_screen = !state_.screens_in_front().menu_open();
  inputs.has_size = state_.has_size();
  // The stage is dark when the bot's level is not among the level's stages.
  inputs.dark_stage = std::ranges::find(level.stages, level.bot.level) == level.stages.end();
  inputs.level_has_probe = level.probe.has_value();
  return inputs;
}

void ComputeLoop::sync_sound_disabled() {
  state_.sound_disabled = !state_.sound->has_output();
}

bool ComputeLoop::publish() {
  return publisher_.publish(state_.snapshot()).has_value();
}

// Compares the live profiles with last_saved_ and queues jobs through hand_over_save. A Final save
// skips both autosave checks, the back-off and the wait for queued jobs, since no later turn could
// make up for it.
void ComputeLoop::save_if_changed(SaveUrgency urgency, platform::PacingInstant now) {
  // Empty until start_up has finished and again after shut_down, so nothing is saved outside that
  // span.
  if (!last_saved_) return;
  const bool changed = *state_.profiles != *last_saved_;
  if (!changed && unsaved_slots_.none() && !settings_unsaved_) return;
  if (urgency == SaveUrgency::Autosave) {
    if (next_save_after_failure_ && now < *next_save_after_failure_) return;
    // Unchanged data is tried again only once the jobs already queued have reported back.
    if (!changed && saves_in_flight_ > 0) return;
  }
  // Updated when the jobs are queued, not when they are written. A job that fails is therefore no
  // longer seen as a difference; unsaved_slots_ and settings_unsaved_ are what bring it back.
  last_saved_ = *state_.profiles;
  const std::uint64_t current = last_saved_->current_profile;
  for (std::uint64_t slot = 0; slot < unsaved_slots_.size(); ++slot) {
    // The current slot is skipped because it is always queued last, below. With slots 0 and 2
    // unsaved and 2 current, the jobs are 0, then 2.
    if (!unsaved_slots_[slot] || slot == current || slot >= last_saved_->profiles.size()) continue;
    hand_over_save(slot);
  }
  hand_over_save(current);
  // Queued again: an outcome marks them once more if this attempt fails too.
  unsaved_slots_.reset();
  settings_unsaved_ = false;
}

// The count and the settings queue must grow together, once per job, because take_save_outcomes
// pairs outcomes with queued settings purely by order.
void ComputeLoop::hand_over_save(std::uint64_t slot) {
  save_writer_->save(*last_saved_, slot);
  ++saves_in_flight_;
  settings_in_flight_.push_back(progress::profiles_to_json(*last_saved_));
}

void ComputeLoop::take_save_outcomes(platform::PacingInstant now) {
  if (!save_writer_) return;
  for (progress::JobOutcome& outcome : save_writer_->take_outcomes()) {
    if (saves_in_flight_ > 0) --saves_in_flight_;
    std::string settings;
    // Outcomes come back oldest first, so the front entry belongs to this one.
    if (!settings_in_flight_.empty()) {
      settings = std::move(settings_in_flight_.front());
      settings_in_flight_.pop_front();
    }
    // An outcome with a slot out of range still counts as finished, so it is skipped only after
    // the count and the queue were updated, and before it could index the slot arrays.
    if (outcome.slot >= progress::k_profile_slots) continue;
    // Every job carries the settings, so the latest outcome decides: a later success clears an
    // earlier failure.
    settings_unsaved_ = !outcome.settings_error.empty();
    if (settings_unsaved_) {
      settings_error_ = std::move(outcome.settings_error);
    } else if (!settings.empty()) {
      settings_on_disk_ = std::move(settings);
    }
    if (outcome.result == progress::JobResult::Written) {
      unsaved_slots_.reset(outcome.slot);
      held_slots_.reset(outcome.slot);
      save_errors_[outcome.slot].clear();
    } else {
      // A held slot is tried again too: its next job tries the backup it waits for again.
      unsaved_slots_.set(outcome.slot);
      held_slots_.set(outcome.slot, outcome.result == progress::JobResult::Held);
      save_errors_[outcome.slot] = std::move(outcome.error);
    }
    // Both the profile and the settings must be written to end the back-off; a written profile
    // with failed settings still counts as a failure.
    if (outcome.result == progress::JobResult::Written && !settings_unsaved_) {
      failed_saves_in_a_row_ = 0;
      next_save_after_failure_.reset();
      continue;
    }
    ++failed_saves_in_a_row_;
    // The waits run 1, 2, 4, 8, 16 and 32 s, then 64 s cut to 60. The cap of 6 also keeps the
    // shift small however long the failures go on. Failures count per job, so two failed jobs
    // taken together already give 2 s.
    const unsigned doublings = std::min(failed_saves_in_a_row_ - 1, 6u);
    const auto wait = std::min<std::chrono::nanoseconds>(k_first_save_retry * (1u << doublings),
                                                         k_longest_save_retry);
    next_save_after_failure_ = now + wait;
  }
}

void ComputeLoop::report_unsaved_at_quit() {
  for (std::uint64_t slot = 0; slot < progress::k_profile_slots; ++slot) {
    // A held slot is also marked unsaved, so it is tested first and gets one report with its own
    // wording.
    if (held_slots_[slot]) {
      platform::report_error(fmt::format("{}: profile {} was kept unchanged: {}", k_unsaved_at_quit,
                                         slot, save_errors_[slot]));
    } else if (unsaved_slots_[slot]) {
      platform::report_error(fmt::format("{}: profile {} was not saved: {}", k_unsaved_at_quit,
                                         slot, save_errors_[slot]));
    }
  }
  if (!settings_unsaved_) return;
  // What the next start reads in place of the settings now: those on disk, or the defaults when
  // the file does not read (as the start itself does).
  const progress::Profiles on_disk =
      progress::profiles_from_json(settings_on_disk_).value_or(progress::Profiles{});
  // Compared with the live settings, so a failed write that left nothing different from the disk
  // is not reported.
  const std::vector<std::string_view> lost = progress::changed_settings(on_disk, *state_.profiles);
  if (lost.empty()) return;
  platform::report_error(fmt::format("{}: the settings were not saved ({}): {}", k_unsaved_at_quit,
                                     fmt::join(lost, ", "), settings_error_));
}

bool ComputeLoop::shut_down(bool result) {
  // A second call changes nothing and only hands back its own argument.
  if (shut_down_) return result;
  shut_down_ = true;
  if (save_writer_) {
    const platform::PacingInstant now = services_.clock->now();
    // Taken before the final save, so jobs that failed since the last turn are marked and tried
    // once more by it.
    take_save_outcomes(now);
    save_if_changed(SaveUrgency::Final, now);
  }
  // The fetcher and both uploaders are closed before stop_network, which expects their channels
  // closed when it waits for the threads.
  summaries_.close();
  solve_uploader_.reset();
  score_uploader_.reset();
  if (services_.stop_network) services_.stop_network();
  last_saved_.reset();
  steam_.reset();
  { state_.sound->close_output(); }
  if (save_writer_) {
    // The writer must have ended before its last outcomes are taken; otherwise jobs still being
    // written would be missing from the report.
    save_writer_->shutdown();
    take_save_outcomes(services_.clock->now());
    report_unsaved_at_quit();
    save_writer_.reset();
  }
  return result;
}

// Owns the loop for the whole life of the thread: the loop is a local, so its state and services
// are destroyed before the caller gets the result.
bool compute_thread(State state, platform::Receiver<ComputeMessage> messages,
                    StatePublisher publisher, bool launch_vsync, ComputeServices services) {
  platform::install_failure_hook();
  ComputeLoop loop(std::move(state), std::move(messages), std::move(publisher), launch_vsync,
                   std::move(services));
  return loop.run();
}

}  // namespace tessarine::compute::loop
