// The compute loop driven turn by turn on a fake clock: start-up, the drain of messages, the
// minimised turns, publishing and its end, the restart request, the autosave at most once a
// second, the way out through the save writer, the measured turn rate, Steam (player, friends,
// language, achievements) through a scripted backend, the network threads' channel ends, and
// the camera following resizes and the wheel.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "loop/compute_loop.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "steam_test_support.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/sound/sound.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/camera.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;
using compute::common::ModifiersChanged;
using compute::common::WindowEvent;
using platform::PacingInstant;

// A clock that moves only when slept on (waking on time) or spun (a microsecond a turn).
class FakeClock final : public platform::PacingClock {
 public:
  PacingInstant now() const override { return now_; }
  void sleep_for(std::chrono::nanoseconds duration) override {
    sleeps.push_back(duration);
    now_ += duration;
  }
  void relax() override { now_ += 1us; }

  std::vector<std::chrono::nanoseconds> sleeps;

 private:
  PacingInstant now_{std::chrono::hours(1)};
};

// What the loop asked of its save writer, in order.
struct SaveLog {
  std::vector<progress::Profiles> saved;
  std::vector<std::string> calls;              // "save" and "shutdown"
  std::vector<progress::JobOutcome> outcomes;  // every job written at once
};

class RecordingSaveWriter final : public SaveWriter {
 public:
  explicit RecordingSaveWriter(std::shared_ptr<SaveLog> log) : log_(std::move(log)) {}
  void save(const progress::Profiles& profiles, std::uint64_t slot) override {
    log_->saved.push_back(profiles);
    log_->calls.emplace_back("save");
    log_->outcomes.push_back({slot, progress::JobResult::Written, {}, {}, {}});
  }
  std::vector<progress::JobOutcome> take_outcomes() override {
    return std::exchange(log_->outcomes, {});
  }
  void shutdown() override { log_->calls.emplace_back("shutdown"); }

 private:
  std::shared_ptr<SaveLog> log_;
};

// A level document of one small level.
constexpr std::string_view k_levels = "#!next id{ab12} api{robo_forward()}\nx n n\n. n s\n";

// The wall-clock instant every start-up sees.
constexpr progress::UtcDateTime k_now{1'700'000'000, 500};

// Collects what the compute loop logs while it lives.
class LoopLog {
 public:
  LoopLog() { logger_->sinks().push_back(sink_); }
  LoopLog(const LoopLog&) = delete;
  LoopLog& operator=(const LoopLog&) = delete;
  ~LoopLog() { std::erase(logger_->sinks(), sink_); }

  std::vector<std::string> messages() const { return sink_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::logger> logger_ = platform::logger(k_compute_log_target);
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

class ComputeLoopTest : public testing::Test {
 protected:
  // A loop for an 800 x 600 window, its start-up done unless asked otherwise.
  ComputeLoop& start(bool launch_vsync = false, bool run_start_up = true) {
    auto [sender, receiver] = platform::make_channel<ComputeMessage>();
    auto [publisher, reader] = platform::make_watch<State>();
    sender_.emplace(std::move(sender));
    reader_.emplace(std::move(reader));
    ComputeServices services;
    services.clock = &clock_;
    services.start_save_writer = [log = saves_] {
      return std::make_unique<RecordingSaveWriter>(log);
    };
    services.load_profiles = [this] { return settings_; };
    services.utc_now = [] { return k_now; };
    services.level_document = levels_;
    services.clipboard = std::make_shared<compute::common::MemoryClipboard>();
    if (customise_) customise_(services);
    loop_.emplace(State::create(800, 600, Fullscreen::yes), std::move(receiver),
                  std::move(publisher), launch_vsync, std::move(services));
    if (run_start_up) loop_->start_up();
    return *loop_;
  }

  void send(ComputeMessage message) { ASSERT_TRUE(sender_->send(std::move(message))); }

  // The state published since the last look, if any.
  std::optional<State> published() {
    auto taken = reader_->take();
    if (!taken) return std::nullopt;
    return std::move(*taken);
  }

  // Runs turns until `duration` of fake time has passed, changing the settings before each
  // turn when `change` is set; false when the loop ended meanwhile.
  bool run_for(std::chrono::nanoseconds duration, bool change = false) {
    const PacingInstant end = clock_.now() + duration;
    while (clock_.now() < end) {
      if (change) {
        std::optional<std::uint64_t>& id = loop_->state().profiles->steam_id;
        id = id.value_or(0) + 1;
      }
      if (loop_->turn()) return false;
    }
    return true;
  }

  FakeClock clock_;
  std::shared_ptr<SaveLog> saves_ = std::make_shared<SaveLog>();
  // Splashed just now, so start-up changes nothing that needs saving.
  progress::Profiles settings_ = [] {
    progress::Profiles settings;
    settings.last_splash = k_now;
    settings.profiles.push_back(progress::Progress::create());
    return settings;
  }();
  std::string_view levels_ = k_levels;
  std::function<void(ComputeServices&)> customise_;
  std::optional<platform::Sender<ComputeMessage>> sender_;
  std::optional<StateReader> reader_;
  std::optional<ComputeLoop> loop_;
};

TEST_F(ComputeLoopTest, StartUpReadsTheLevelsStyleAndSettings) {
  settings_.settings.vsync = true;
  settings_.settings.effects = progress::FxResolution::High;
  settings_.settings.ui_scale = 2000;
  const State& state = start().state();
  ASSERT_EQ(state.world->levels.size(), 1U);
  EXPECT_EQ(state.level().id.view(), "ab12");
  EXPECT_EQ(state.style, [] {
    State styled = State::create(1, 1, Fullscreen::no);
    styled.apply_style();
    return styled.style;
  }());
  EXPECT_TRUE(state.menus.settings.vsync);
  EXPECT_EQ(state.menus.settings.effects, progress::FxResolution::High);
  EXPECT_FLOAT_EQ(state.ui_scale, 1.5F) << "a scale beyond the usable range is clamped";
  EXPECT_EQ(state.turns_per_second, 256U);
  EXPECT_TRUE(state.sound_disabled);
  EXPECT_EQ(saves_->calls, std::vector<std::string>{});
}

// Opens a hand-pulled output and keeps a pointer to it for the checks.
audio::OutputOpener manual_output(audio::ManualOutput*& kept, std::size_t sink_limit = 64) {
  return [&kept, sink_limit]() -> std::expected<std::unique_ptr<audio::Output>, audio::AudioError> {
    auto output = std::make_unique<audio::ManualOutput>();
    output->mixer().set_sink_limit(sink_limit);
    kept = output.get();
    return output;
  };
}

TEST_F(ComputeLoopTest, AnOutputTurnsSoundOnQueuesTheSplashChimeAndClosesOnTheWayOut) {
  audio::ManualOutput* output = nullptr;
  customise_ = [&](ComputeServices& services) { services.open_audio = manual_output(output); };
  // The same start with no splash due: the sinks the first turn after the window's first frame
  // opens besides the chime.
  settings_.last_splash = k_now;
  {
    ComputeLoop& quiet = start();
    send(GraphicsInfo{true});
    ASSERT_FALSE(quiet.turn());
  }
  ASSERT_NE(output, nullptr);
  const std::size_t without_chime = output->mixer().sink_count();
  loop_.reset();

  settings_.last_splash.reset();
  output = nullptr;
  ComputeLoop& loop = start();
  EXPECT_FALSE(loop.state().sound_disabled);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->mixer().sink_count(), 12U) << "the chime waits for the window's first frame";
  send(GraphicsInfo{true});
  ASSERT_FALSE(loop.turn());
  // The chime, waiting for the splash to fade in halfway, beside what the turn opened anyway.
  EXPECT_EQ(output->mixer().sink_count(), without_chime + 1);
  const float delay_ms = std::max(std::round(loop.state().style.splash_fade_s * 500.0F), 0.0F);
  const auto delay_frames = static_cast<std::size_t>(delay_ms) * 48;
  const std::vector<float> out = output->pull(delay_frames + 24'000);
  const auto first = std::ranges::find_if(out, [](float v) { return v != 0.0F; });
  ASSERT_NE(first, out.end());
  EXPECT_EQ(static_cast<std::size_t>(first - out.begin()) / 2, delay_frames);

  loop.shut_down(false);
  EXPECT_FALSE(loop.state().sound->has_output());
}

TEST_F(ComputeLoopTest, WithoutAnOutputSoundIsOffAndThatIsLoggedOnce) {
  const LoopLog log;
  customise_ = [](ComputeServices& services) {
    services.open_audio = []() -> std::expected<std::unique_ptr<audio::Output>, audio::AudioError> {
      return std::unexpected(audio::AudioError{audio::AudioErrorKind::Device, "no device"});
    };
  };
  ComputeLoop& loop = start();
  EXPECT_TRUE(loop.state().sound_disabled);
  const std::vector<std::string> messages = log.messages();
  EXPECT_EQ(std::ranges::count_if(messages,
                                  [](const std::string& m) {
                                    return m.find("Sound disabled: no device") != std::string::npos;
                                  }),
            1);
}

TEST_F(ComputeLoopTest, AnOutputThatRefusesTheTrackSinksIsClosedAgain) {
  audio::ManualOutput* output = nullptr;
  customise_ = [&](ComputeServices& services) { services.open_audio = manual_output(output, 3); };
  ComputeLoop& loop = start();
  EXPECT_TRUE(loop.state().sound_disabled);
  EXPECT_FALSE(loop.state().sound->has_output());
}

TEST_F(ComputeLoopTest, ADamagedLevelDocumentLeavesThePlaceholderLevelAndIsLogged) {
  LoopLog log;
  levels_ = "#!next id{ab12} api{robo_forward()}\n";
  const State& state = start().state();
  EXPECT_EQ(state.level().id.view(), world::k_placeholder_level_id);
  EXPECT_EQ(log.messages().size(), 1U);
}

TEST_F(ComputeLoopTest, TheSplashShowsWhenTheLastIsUnsetOrMoreThanTwoHoursOld) {
  const struct {
    const char* name;
    std::optional<progress::UtcDateTime> last;
    bool shows;
  } cases[] = {
      {"never shown", std::nullopt, true},
      {"exactly two hours ago", progress::UtcDateTime{k_now.seconds - 7200, k_now.nanos}, false},
      {"a nanosecond more", progress::UtcDateTime{k_now.seconds - 7200, k_now.nanos - 1}, true},
      {"a minute ago", progress::UtcDateTime{k_now.seconds - 60, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.last_splash = c.last;
    ComputeLoop& loop = start();
    EXPECT_EQ(loop.state().profiles->last_splash, c.shows ? k_now : c.last);
    EXPECT_FALSE(loop.state().splash_until.has_value()) << "no window shows yet";
    // Published as due, so that the window's frames show the splash's black first moment
    // until its time has begun.
    ASSERT_FALSE(loop.turn());
    const auto before = published();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->splash_due, c.shows);
    EXPECT_FALSE(before->splash_until.has_value());
    // The window sends its graphics information once it has presented its first frame: the
    // splash's time runs from then.
    const double shown = platform::seconds_since_start();
    send(GraphicsInfo{true});
    ASSERT_FALSE(loop.turn());
    const State& state = loop.state();
    EXPECT_FALSE(state.splash_due);
    ASSERT_EQ(state.splash_until.has_value(), c.shows);
    if (c.shows) {
      EXPECT_GE(*state.splash_until, shown + state.style.splash_s);
      EXPECT_LE(*state.splash_until, platform::seconds_since_start() + state.style.splash_s);
    }
    const std::optional<double> until = state.splash_until;
    send(GraphicsInfo{true});
    ASSERT_FALSE(loop.turn());
    EXPECT_EQ(loop.state().splash_until, until) << "once only";
    loop_.reset();
  }
}

TEST_F(ComputeLoopTest, MessagesAreHandledInTheTurnTheyArrive) {
  LoopLog log;
  ComputeLoop& loop = start();
  send(GraphicsInfo{true});
  send(WindowEvent{ModifiersChanged{{compute::common::Modifier::Ctrl}}});
  send(Resize{1024, 768});
  ASSERT_FALSE(loop.turn());
  EXPECT_TRUE(loop.graphics_info_seen());
  EXPECT_EQ(loop.state().menus.settings.effects, progress::FxResolution::Medium);
  EXPECT_EQ(loop.state().modifiers, compute::common::Modifiers{compute::common::Modifier::Ctrl});
  const auto state = published();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->width, 1024U);
  EXPECT_EQ(state->height, 768U);
  EXPECT_FALSE(state->profiles.has_value());
  EXPECT_TRUE(log.messages().empty());

  // Without acceleration the effects go down, every time the information arrives.
  for (int round = 0; round < 2; ++round) {
    loop.state().menus.settings.effects = progress::FxResolution::Max;
    send(GraphicsInfo{false});
    ASSERT_FALSE(loop.turn());
    EXPECT_EQ(loop.state().menus.settings.effects, progress::FxResolution::Low);
    EXPECT_EQ(loop.state().menus.settings.snowfall, progress::Snowfall::Off);
  }
  ASSERT_EQ(log.messages().size(), 2U);
  EXPECT_NE(log.messages()[0].find(k_no_acceleration_warning), std::string::npos);
}

TEST_F(ComputeLoopTest, TheWorldAdvancesOnlyOnTheWorldScreenOfAWindowWithASize) {
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  ASSERT_FALSE(loop.turn());
  EXPECT_GT(loop.turn_secs(), 0.0);
  EXPECT_EQ(loop.world_secs(), loop.turn_secs());
  loop.state().set_screen(MenuScreen::VideoMenu);
  ASSERT_FALSE(loop.turn());
  EXPECT_GT(loop.turn_secs(), 0.0);
  EXPECT_EQ(loop.world_secs(), 0.0);
}

TEST_F(ComputeLoopTest, MinimisedItPublishesOnceThenTurnsSlowlyUntilItHasASize) {
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  ASSERT_TRUE(published());

  send(Resize{0, 0});
  ASSERT_FALSE(loop.turn());
  const auto minimised = published();
  ASSERT_TRUE(minimised);
  EXPECT_EQ(minimised->width, 0U);

  for (int turn = 0; turn < 5; ++turn) {
    const PacingInstant before = clock_.now();
    ASSERT_FALSE(loop.turn());
    EXPECT_FALSE(published());
    EXPECT_EQ(loop.limiter().target_period(), k_minimised_period);
    EXPECT_GE(clock_.now() - before, 49ms);
  }

  send(Resize{640, 480});
  ASSERT_FALSE(loop.turn());
  const auto restored = published();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->width, 640U);
  EXPECT_EQ(loop.limiter().target_period(), k_idle_period);

  // Minimised again: again exactly one publish.
  send(Resize{0, 0});
  ASSERT_FALSE(loop.turn());
  ASSERT_TRUE(published());
  ASSERT_FALSE(loop.turn());
  EXPECT_FALSE(published());
}

TEST_F(ComputeLoopTest, MinimisedTheLoopEndsWhenTheMessageChannelCloses) {
  ComputeLoop& loop = start();
  send(Resize{0, 0});
  ASSERT_FALSE(loop.turn());
  ASSERT_FALSE(loop.turn());
  sender_.reset();
  EXPECT_EQ(loop.turn(), std::optional<bool>(false));
}

TEST_F(ComputeLoopTest, TheLoopEndsWithoutRestartOnceNobodyTakesTheSnapshots) {
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  reader_.reset();
  EXPECT_EQ(loop.turn(), std::optional<bool>(false));
}

TEST_F(ComputeLoopTest, AChangedVsyncRestartsOnlyOnceTheMenuIsClosed) {
  ComputeLoop& loop = start(/*launch_vsync=*/false);
  loop.state().set_screen(MenuScreen::VideoMenu);
  loop.state().menus.settings.vsync = true;
  ASSERT_FALSE(loop.turn());
  ASSERT_TRUE(published());
  loop.state().set_screen(MenuScreen::World);
  EXPECT_EQ(loop.turn(), std::optional<bool>(true));
  EXPECT_FALSE(published());
}

TEST_F(ComputeLoopTest, AutosaveComparesAtMostOnceASecond) {
  ComputeLoop& loop = start();
  // A solved level's play time stands still, so only the test's own changes differ.
  loop.state().world->current().succeeded = true;
  ASSERT_TRUE(run_for(3500ms, /*change=*/true));
  // Changed before every turn, the settings are saved once per second that passed.
  ASSERT_EQ(saves_->saved.size(), 3U);
  EXPECT_LT(saves_->saved[0].steam_id, saves_->saved[1].steam_id);
  EXPECT_LT(saves_->saved[1].steam_id, saves_->saved[2].steam_id);
  EXPECT_LT(saves_->saved[2].steam_id, loop.state().profiles->steam_id);

  // The changes made since the last save go out at the next comparison, then nothing does.
  ASSERT_TRUE(run_for(3s));
  ASSERT_EQ(saves_->saved.size(), 4U);
  EXPECT_EQ(saves_->saved.back(), *loop.state().profiles);
}

TEST_F(ComputeLoopTest, PlayTimeGrowsWhileTheLevelIsInPlayAndIsSaved) {
  settings_.in_title_screen = false;  // the level is in play from the first turn
  settings_.profiles.front().viewing_facility = false;
  ComputeLoop& loop = start();
  ASSERT_TRUE(run_for(2500ms));
  const world::Level& level = loop.state().level();
  EXPECT_GE(level.solve.secs, 2U);
  ASSERT_FALSE(saves_->saved.empty());
  const progress::Progress& saved = saves_->saved.back().profiles.at(0);
  const auto record = std::ranges::find_if(
      saved.levels, [&](const auto& each) { return each.id && *each.id == level.id.view(); });
  ASSERT_NE(record, saved.levels.end());
  EXPECT_GE(record->solve.secs, 1U);

  // Behind a menu it goes on growing.
  loop.state().set_screen(MenuScreen::GameMenu);
  const std::uint64_t before = level.solve.secs;
  ASSERT_TRUE(run_for(1500ms));
  EXPECT_GT(loop.state().level().solve.secs, before);
}

TEST_F(ComputeLoopTest, ShutDownSavesWhatChangedThenWaitsForTheWriter) {
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  loop.state().profiles->settings.volumes.music = 7;
  EXPECT_TRUE(loop.shut_down(true));
  EXPECT_EQ(saves_->calls, (std::vector<std::string>{"save", "shutdown"}));
  EXPECT_EQ(saves_->saved.back().settings.volumes.music, 7U);
  EXPECT_FALSE(loop.shut_down(false));  // once only
  EXPECT_EQ(saves_->calls.size(), 2U);
}

TEST_F(ComputeLoopTest, TutorialProgressSurvivesARestart) {
  using progress::Overlay;
  const std::set<Overlay> done = {Overlay::TypeHere, Overlay::AddSomeLines, Overlay::PressPlay};
  ComputeLoop& loop = start();
  // The player finished three overlays and has a fourth on screen; nothing here completes it.
  *loop.state().done_overlays = done;
  loop.state().overlay = overlay::CurrentOverlay{Overlay::ChangeSpeed, 0.0, "ab12"};
  ASSERT_TRUE(run_for(1500ms));
  loop.shut_down(false);
  ASSERT_FALSE(saves_->saved.empty());
  const progress::Progress& saved = saves_->saved.back().profiles.at(0);
  EXPECT_EQ(saved.shown_overlays, done);
  EXPECT_EQ(saved.current_overlay, Overlay::ChangeSpeed);

  // The next run starts from what was saved and keeps it through its own autosaves.
  settings_ = saves_->saved.back();
  loop_.reset();
  saves_->saved.clear();
  ComputeLoop& again = start();
  EXPECT_EQ(*again.state().done_overlays, done);
  ASSERT_TRUE(again.state().overlay);
  EXPECT_EQ(again.state().overlay->kind, Overlay::ChangeSpeed);
  EXPECT_EQ(again.state().overlay->level_id, "ab12");
  ASSERT_TRUE(run_for(1500ms, /*change=*/true));
  ASSERT_FALSE(saves_->saved.empty());
  EXPECT_EQ(saves_->saved.back().profiles.at(0).shown_overlays, done);
  EXPECT_EQ(saves_->saved.back().profiles.at(0).current_overlay, Overlay::ChangeSpeed);
}

TEST_F(ComputeLoopTest, ShutDownWithNothingChangedOnlyWaitsForTheWriter) {
  ComputeLoop& loop = start();
  // A solved level's play time stands still, so nothing changes once the profile is in line.
  loop.state().world->current().succeeded = true;
  // The first turns bring the profile in line with the game, and the autosave writes that.
  ASSERT_TRUE(run_for(1500ms));
  saves_->calls.clear();
  ASSERT_FALSE(loop.turn());
  EXPECT_FALSE(loop.shut_down(false));
  EXPECT_EQ(saves_->calls, std::vector<std::string>{"shutdown"});
}

TEST_F(ComputeLoopTest, RunGoesFromStartUpToTheWayOut) {
  settings_.last_splash.reset();
  start(/*launch_vsync=*/true, /*run_start_up=*/false);
  // The settings ask for vsync off: the first turn on the world screen asks for a restart.
  EXPECT_TRUE(loop_->run());
  // The new splash time is saved on the way out.
  EXPECT_EQ(saves_->calls, (std::vector<std::string>{"save", "shutdown"}));
}

TEST_F(ComputeLoopTest, IdleTurnsAreMeasuredAtAbout256ASecond) {
  ComputeLoop& loop = start();
  ASSERT_TRUE(run_for(2500ms));
  // Plain sleeps round up to whole milliseconds: 4 ms turns, 250 a second.
  EXPECT_GE(loop.state().turns_per_second, 200U);
  EXPECT_LE(loop.state().turns_per_second, 260U);
  EXPECT_EQ(loop.limiter().target_period(), k_idle_period);
  ASSERT_FALSE(clock_.sleeps.empty());
  EXPECT_EQ(clock_.sleeps.back(), 4ms);
}

TEST_F(ComputeLoopTest, SteamGivesThePlayerTheFriendsAndTheLanguageAtStartUp) {
  auto script = std::make_shared<online::steam::FakeSteamScript>();
  script->user = 42;
  script->friend_count = 1;
  script->friend_ids = {7};
  script->friend_names = {{7, "Bo"}};
  script->language = "german";
  std::vector<std::string> languages;
  std::optional<std::vector<std::string>> fetcher_friends;
  customise_ = [&](ComputeServices& services) {
    services.steam_backend = [script] {
      return std::make_unique<online::steam::FakeBackend>(script);
    };
    services.set_language = [&](std::string_view tag) { languages.emplace_back(tag); };
    services.start_summary_fetcher = [&](std::vector<std::string> ids) {
      fetcher_friends = std::move(ids);
      return compute::online::ScoreSummaryFetcher{};
    };
  };
  const State& state = start().state();
  EXPECT_EQ(state.profiles->steam_id, 42U);
  ASSERT_TRUE(state.player_name);
  EXPECT_EQ(*state.player_name, "Ada");
  EXPECT_EQ(*state.friends, (FriendNames{{"7", "Bo"}}));
  EXPECT_EQ(state.menus.language, translation::Language::De);
  EXPECT_EQ(languages, std::vector<std::string>{"de"});
  EXPECT_EQ(fetcher_friends, std::vector<std::string>{"7"});
}

TEST_F(ComputeLoopTest, TheProfilesSavedSettingsHoldFromTheFirstPublishedState) {
  settings_.profiles.front().language = translation::Language::Fr;
  settings_.profiles.front().choices.autocomplete_while_typing = false;
  settings_.settings.snowfall = progress::Snowfall::Off;
  std::vector<std::string> languages;
  customise_ = [&](ComputeServices& services) {
    services.set_language = [&](std::string_view tag) { languages.emplace_back(tag); };
  };
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  const std::optional<State> first = published();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->menus.language, translation::Language::Fr);
  EXPECT_FALSE(first->menus.choices.autocomplete_while_typing);
  EXPECT_EQ(first->menus.settings.snowfall, progress::Snowfall::Off);
  EXPECT_EQ(languages, std::vector<std::string>{"fr"}) << "the texts switch once, at start-up";
}

TEST_F(ComputeLoopTest, TheCreditsCountDownByTheTurnsAndThenTheMapOpens) {
  settings_.in_title_screen = false;
  settings_.profiles.front().viewing_facility = false;
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.state().title->showing);
  loop.state().credits_left = 1.0;
  ASSERT_TRUE(run_for(500ms));
  EXPECT_GT(loop.state().credits_left, 0.0);
  EXPECT_LT(loop.state().credits_left, 0.6);
  EXPECT_FALSE(loop.state().facility->viewing);
  ASSERT_TRUE(run_for(600ms));
  EXPECT_LE(loop.state().credits_left, 0.0);
  EXPECT_TRUE(loop.state().facility->viewing) << "after the credits the player is on the map";
}

TEST_F(ComputeLoopTest, WithoutSteamThePlayerStaysUnknownAndTheLanguageUnchanged) {
  std::vector<std::string> languages;
  customise_ = [&](ComputeServices& services) {
    services.set_language = [&](std::string_view tag) { languages.emplace_back(tag); };
  };
  const State& state = start().state();
  EXPECT_FALSE(state.profiles->steam_id);
  EXPECT_FALSE(state.player_name);
  EXPECT_TRUE(state.friends->empty());
  EXPECT_EQ(state.menus.language, translation::Language::En);
  EXPECT_TRUE(languages.empty());
  ASSERT_NE(loop_->steam(), nullptr);
  EXPECT_FALSE(loop_->steam()->running());
}

TEST_F(ComputeLoopTest, AnEarnedAchievementReachesSteamOnceAndSteamShutsDownOnTheWayOut) {
  levels_ = "#!next id{8017} api{robo_forward()}\nx n n\n. n s\n";
  auto script = std::make_shared<online::steam::FakeSteamScript>();
  customise_ = [&](ComputeServices& services) {
    services.steam_backend = [script] {
      return std::make_unique<online::steam::FakeBackend>(script);
    };
  };
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  EXPECT_GE(script->count("run_frame"), 1U) << "Steam's callbacks run every turn";
  EXPECT_EQ(script->count("set_achievement"), 0U) << "nothing earned yet";

  world::Level& level = loop.state().world->current();
  level.succeeded = true;
  level.requirement.reset();
  ASSERT_FALSE(loop.turn());
  ASSERT_FALSE(loop.turn());
  EXPECT_EQ(script->achievements_set, std::vector<std::string>{"DO_TESTING_GROUNDS"});
  EXPECT_EQ(script->count("store_stats"), 1U);

  loop.shut_down(false);
  EXPECT_EQ(script->calls.back(), "shut_down");
}

TEST_F(ComputeLoopTest, TheNetworkThreadsGetTheirEndsAtStartUpAndLoseThemOnTheWayOut) {
  auto scores = platform::make_channel<compute::online::ScoreUpload>();
  auto results = platform::make_channel<compute::online::ScoreUploadResult>();
  auto solves = platform::make_channel<compute::online::SolveUpload>();
  auto requests = platform::make_channel<compute::online::LevelSummariesRequest>();
  auto summaries = platform::make_channel<compute::online::ScoreSummaryFetchResult>();
  settings_.in_title_screen = false;  // the level is in play from the first turn
  settings_.profiles.front().viewing_facility = false;
  int stops = 0;
  bool closed_at_stop = false;
  customise_ = [&](ComputeServices& services) {
    services.start_score_uploader = [&] {
      return compute::online::ScoreUploader{std::move(scores.first), std::move(results.second)};
    };
    services.start_solve_uploader = [&] { return std::move(solves.first); };
    services.start_summary_fetcher = [&](std::vector<std::string> /*ids*/) {
      return compute::online::ScoreSummaryFetcher{std::move(requests.first),
                                                  std::move(summaries.second)};
    };
    // The threads are stopped and waited for once their channels are closed, so each can end.
    services.stop_network = [&] {
      ++stops;
      closed_at_stop = requests.second.try_recv().error() == platform::RecvError::Disconnected &&
                       scores.second.try_recv().error() == platform::RecvError::Disconnected &&
                       solves.second.try_recv().error() == platform::RecvError::Disconnected;
    };
  };
  ComputeLoop& loop = start();
  ASSERT_FALSE(loop.turn());
  const auto asked = requests.second.try_recv();
  ASSERT_TRUE(asked) << "the current level's summary is due at once";
  EXPECT_EQ(asked->level.view(), "ab12");

  loop.shut_down(false);
  EXPECT_EQ(requests.second.try_recv().error(), platform::RecvError::Disconnected);
  EXPECT_EQ(scores.second.try_recv().error(), platform::RecvError::Disconnected);
  EXPECT_EQ(solves.second.try_recv().error(), platform::RecvError::Disconnected);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(closed_at_stop);
  loop.shut_down(false);
  EXPECT_EQ(stops, 1) << "a second shut-down stops nothing again";
}

TEST_F(ComputeLoopTest, TheCameraFramesTheLevelAtStartUpAndAfterAResize) {
  ComputeLoop& loop = start();
  // The camera is on its way to the framed view of the current stage, or already there.
  const auto expect_framing = [&] {
    const State& state = loop.state();
    const world::CameraPosition focus = world::focus_view(state.camera_view(), state.level(), 0);
    if (const auto target = state.zoomer->target_centre()) {
      EXPECT_FLOAT_EQ(target->x, focus.x);
      EXPECT_FLOAT_EQ(target->y, focus.y);
      EXPECT_FLOAT_EQ(*state.zoomer->target_zoom(), focus.zoom);
    } else {
      EXPECT_FLOAT_EQ(state.camera_x, focus.x);
      EXPECT_FLOAT_EQ(state.camera_y, focus.y);
      EXPECT_FLOAT_EQ(state.zoom, focus.zoom);
    }
  };
  ASSERT_TRUE(loop.state().zoomer->tween) << "start-up glides to the current stage";
  expect_framing();

  send(Resize{1600, 600});
  ASSERT_FALSE(loop.turn());
  EXPECT_EQ(loop.state().width, 1600U);
  expect_framing();
}

TEST_F(ComputeLoopTest, TheWheelOverTheWorldZoomsTheCameraAndOverTheEditorDoesNot) {
  // The level is in play: the title screen or the facility in front would keep the wheel from
  // the world.
  settings_.in_title_screen = false;
  settings_.profiles.front().viewing_facility = false;
  ComputeLoop& loop = start();
  State& state = loop.state();
  state.zoomer->tween.reset();
  state.enable_user_zoom = true;
  state.zoom = world::k_closest_zoom;
  const compute::common::MouseWheel towards_player{compute::common::WheelUnit::Lines, 0.0, -1.0};
  send(WindowEvent{compute::common::CursorMoved{100.0, 300.0}});
  send(WindowEvent{towards_player});
  ASSERT_FALSE(loop.turn());
  EXPECT_FALSE(state.zoomer->tween) << "the editor's half takes the wheel";

  send(WindowEvent{compute::common::CursorMoved{700.0, 300.0}});
  send(WindowEvent{towards_player});
  ASSERT_FALSE(loop.turn());
  ASSERT_TRUE(state.zoomer->tween);
  EXPECT_FLOAT_EQ(*state.zoomer->target_zoom(), world::k_zoom_steps[1]);
}

}  // namespace
}  // namespace tessarine::compute::loop
