// The title screen inside a real game state with the embedded levels: a fresh profile opens on
// it, choosing a slot takes that profile over, deleting keeps the profile's identity, and a slot
// whose file is held, or whose newest save was kept aside unread, shows its notice once. Test
// thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "loop/editor_runs.hpp"
#include "loop/state_update.hpp"
#include "platform/clock.hpp"
#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_translation/language.hpp"
#include "test_support.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::title {
namespace {

namespace fs = std::filesystem;

// The full path of "error.log" in the current directory, where the reports of these tests go.
std::string error_log_here() {
  return (fs::current_path() / "error.log").string();
}

// The id of the embedded document's level at `index`.
std::string embedded_level_id(std::size_t index) {
  static const auto levels = world::parse_levels(world::embedded_level_document());
  return levels.value().at(index).id.str();
}

class TitleStateTest : public testing::Test {
 protected:
  // A state laid out at 1920 × 1080 with the embedded levels and `settings`, the current profile
  // taken over.
  void start(progress::Profiles settings) {
    auto levels = world::parse_levels(world::embedded_level_document());
    ASSERT_TRUE(levels.has_value());
    state_.world->set_levels(std::move(*levels), state_.width, state_.height);
    state_.apply_style();
    *state_.profiles = std::move(settings);
    state_.switch_level(platform::seconds_since_start());
    runs_ = std::make_unique<loop::PanelRuns>(*state_.editor);
    links_.editor = runs_.get();
  }

  // One turn of the state update, after the clicks the test made.
  void turn() {
    world::Now now = world::Now::current();
    // The progress sync runs every turn: more than its interval has passed since the last.
    now.seconds_since_start = state_.last_progress_sync + 1.0;
    loop::update_state(state_, 0.0, links_, now);
  }

  // Clicks the middle of `button`.
  void click(const common::Button& button) {
    const common::GlRect& r = button.rect;
    state_.title->click((r.left + r.right) / 2.0F, (r.top + r.bottom) / 2.0F, 0);
  }

  State state_ = State::create(1920, 1080, Fullscreen::yes);
  std::unique_ptr<loop::PanelRuns> runs_;
  loop::TurnLinks links_;
};

// A profile that has entered the first two levels and plays the second.
progress::Progress played(translation::Language language) {
  progress::Progress profile = progress::Progress::create();
  (void)profile.level_mut(embedded_level_id(0));
  (void)profile.level_mut(embedded_level_id(1));
  profile.current_level_id = embedded_level_id(1);
  profile.language = language;
  return profile;
}

TEST_F(TitleStateTest, AFreshProfileOpensOnTheTitleAndTheSlotsChangeAndResetProfiles) {
  progress::Profiles settings;
  settings.in_title_screen = false;
  progress::Progress fresh = progress::Progress::create();
  (void)fresh.level_mut(embedded_level_id(0));
  settings.profiles = {fresh, played(translation::Language::De), progress::Progress::create()};
  start(settings);
  // The player reads the game in German, which the profile keeps.
  state_.menus.language = translation::Language::De;

  EXPECT_TRUE(state_.title->showing);
  turn();
  EXPECT_EQ(state_.title->label, "Begin");
  EXPECT_TRUE(state_.profiles->in_title_screen);  // a player who quits here comes back here

  // Slot 1 holds a profile that played on: choosing it takes its level over.
  click(state_.title->slots[1].select);
  turn();
  EXPECT_EQ(state_.profiles->current_profile, 1U);
  EXPECT_EQ(state_.level().id.view(), embedded_level_id(1));
  EXPECT_EQ(state_.editor_level, embedded_level_id(1));
  EXPECT_TRUE(state_.title->showing);
  turn();
  EXPECT_EQ(state_.title->label, "Continue");
  EXPECT_TRUE(state_.title->slots[1].delete_button.active);

  // Deleting it starts the slot afresh with the same id and language.
  const progress::Uuid id = state_.current_profile().profile_id;
  click(state_.title->slots[1].delete_button);
  turn();
  click(state_.title->slots[1].confirm);
  turn();
  EXPECT_EQ(state_.profiles->current_profile, 1U);
  EXPECT_EQ(state_.current_profile().profile_id, id);
  EXPECT_EQ(state_.current_profile().language, translation::Language::De);
  EXPECT_EQ(state_.level().id.view(), embedded_level_id(0))
      << "levels: " << embedded_level_id(0) << " " << embedded_level_id(1) << " "
      << embedded_level_id(2);
  turn();
  EXPECT_TRUE(is_fresh(state_.current_profile()));
  EXPECT_EQ(state_.title->label, "Begin");
  EXPECT_FALSE(state_.title->slots[1].delete_button.active);

  // Begin closes the screen, and the settings remember that.
  click(state_.title->begin);
  turn();
  EXPECT_FALSE(state_.title->showing);
  turn();
  EXPECT_FALSE(state_.profiles->in_title_screen);
}

TEST_F(TitleStateTest, ChoosingASlotTakesItsLanguageOver) {
  progress::Profiles settings;
  settings.profiles = {played(translation::Language::En), played(translation::Language::Fr)};
  settings.in_title_screen = true;
  start(settings);
  ASSERT_TRUE(state_.title->showing);

  click(state_.title->slots[1].select);
  turn();
  const std::string tag = translation::with_current_language(
      [](std::string_view current) { return std::string(current); });
  translation::set_language("en");
  EXPECT_EQ(state_.profiles->current_profile, 1U);
  EXPECT_EQ(state_.menus.language, translation::Language::Fr);
  EXPECT_EQ(tag, "fr");
}

// The temporary file of every backup the next seconds could make is a folder, so backups fail.
void block_backups(const fs::path& folder, std::uint64_t slot) {
  const progress::UtcDateTime now = progress::UtcDateTime::now();
  for (std::int64_t second = -1; second < 30; ++second) {
    fs::create_directories(folder / (std::to_string(slot) + "-" +
                                     progress::format_file_time({now.seconds + second, 0}) +
                                     ".save.backup.tmp"));
  }
}

// Works inside `folder` for one scope.
class ScopedDirectory {
 public:
  explicit ScopedDirectory(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ScopedDirectory(const ScopedDirectory&) = delete;
  ScopedDirectory& operator=(const ScopedDirectory&) = delete;
  ~ScopedDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Slot 0 held: its file unreadable and its backup impossible, loaded the way the game starts.
class HeldSlotTitleTest : public TitleStateTest {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    std::ofstream(progress::slot_path(0), std::ios::binary) << "damaged";
    block_backups(folder_, 0);
    progress::Profiles settings = progress::load_all_profiles();
    ASSERT_TRUE(progress::is_slot_held(0));
    settings.in_title_screen = false;
    start(settings);
  }

  // Lets backups be made again.
  void unblock_backups() const {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.is_directory()) fs::remove(entry.path());
    }
  }

  const platform::test_support::ScopedDataHome home_;
  const fs::path folder_ = home_.path() / "tessarine";
  const ScopedDirectory inside_{home_.path()};  // "error.log" lands here
};

TEST_F(HeldSlotTitleTest, AHeldSlotOpensOnTheTitleWithItsNoticeOnce) {
  EXPECT_TRUE(state_.title->showing);
  EXPECT_TRUE(state_.title->held_notice);
  turn();
  EXPECT_EQ(state_.title->notice_label, notice_text(k_held_slot_notice, error_log_here()));
  click(state_.title->begin);
  turn();
  EXPECT_FALSE(state_.title->showing);
  EXPECT_FALSE(state_.title->held_notice);

  // Taken over again in the same run (as after a level's design changed) once the player has
  // read the level's message, it stays away.
  state_.current_profile().levels.front().company_message_read = true;
  state_.switch_level(platform::seconds_since_start());
  EXPECT_FALSE(state_.title->showing);
  EXPECT_FALSE(state_.title->held_notice);

  // The next load, once backups can be made again, lets the slot go.
  unblock_backups();
  (void)progress::load_all_profiles();
  EXPECT_FALSE(progress::is_slot_held(0));
}

TEST_F(HeldSlotTitleTest, QuittingWithTheSlotHeldShowsTheNoticeFirstUntilTheSlotIsWritten) {
  click(state_.title->begin);
  turn();
  ASSERT_FALSE(state_.title->showing);

  // Save and Quit from the level's menu: the game stays, the menu closes and the title says
  // why the slot's progress would be lost.
  const auto save_and_quit = [&](MenuScreen screen, std::size_t entry) {
    state_.menus.screen = screen;
    state_.menus.page(screen).button(entry).mark_clicked(0);
    turn();
  };
  save_and_quit(MenuScreen::LevelMenu, 5);
  EXPECT_FALSE(state_.quit);
  EXPECT_EQ(state_.menus.screen, MenuScreen::World);
  EXPECT_TRUE(state_.title->showing);
  EXPECT_TRUE(state_.title->held_notice);
  EXPECT_EQ(state_.title->notice_label, notice_text(k_held_slot_notice, error_log_here()));
  // Quitting again, from the title's menu, goes ahead.
  save_and_quit(MenuScreen::TitleMenu, 5);
  EXPECT_TRUE(state_.quit);

  // Another run of the same slot: once a job has made the backup and written the slot, the
  // notice goes from the title and quitting goes ahead at once.
  state_.quit = false;
  state_.title->held_slots_noticed_at_quit = 0;
  unblock_backups();
  ASSERT_TRUE(progress::write_save(0, "{}").has_value());
  EXPECT_FALSE(progress::is_slot_held(0));
  turn();
  EXPECT_FALSE(state_.title->held_notice);
  EXPECT_EQ(state_.title->notice_label, "");
  save_and_quit(MenuScreen::TitleMenu, 5);
  EXPECT_TRUE(state_.quit);
}

// Slot 1's files as the game finds them on starting, slot 1 current and the title to be skipped.
class UnreadSlotTitleTest : public TitleStateTest {
 protected:
  // A profile with progress: the title would not open for it by itself.
  static progress::Progress played() {
    progress::Progress profile = progress::Progress::create();
    progress::LevelProgress first;
    first.id = embedded_level_id(0);
    first.company_message_read = true;
    profile.levels.push_back(std::move(first));
    return profile;
  }

  // The profiles loaded the way the game starts, and slot 1 taken over.
  void load_and_start() {
    progress::Profiles settings = progress::load_all_profiles();
    ASSERT_NE(progress::saves_kept_aside(1), progress::SavesKeptAside::None);
    ASSERT_EQ(progress::saves_kept_aside(0), progress::SavesKeptAside::None);
    settings.in_title_screen = false;
    settings.current_profile = 1;
    start(settings);
  }

  const platform::test_support::ScopedDataHome home_;
  const fs::path folder_ = home_.path() / "tessarine";
  const ScopedDirectory inside_{home_.path()};  // "error.log" lands here
};

// Slot 1's newest save does not read and its previous copy does.
class KeptAsideTitleTest : public UnreadSlotTitleTest {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    ASSERT_TRUE(progress::write_save(1, progress::progress_to_json(played())).has_value());
    fs::rename(progress::slot_path(1), progress::old_slot_path(1));
    std::ofstream(progress::slot_path(1), std::ios::binary) << "damaged";
    load_and_start();
  }
};

TEST_F(KeptAsideTitleTest, TheProfileOpensOnTheTitleSayingItsNewestSaveWasKeptAside) {
  EXPECT_TRUE(state_.title->showing);
  EXPECT_TRUE(state_.title->kept_aside_notice);
  turn();
  EXPECT_EQ(state_.title->notice_label, notice_text(k_kept_aside_notice, error_log_here()));
  EXPECT_TRUE(state_.current_profile().levels.front().company_message_read)
      << "the previous copy was loaded";

  // Another slot taken over on the title says nothing of slot 1; taken over again, slot 1 does
  // not repeat itself within the run.
  click(state_.title->slots[0].select);
  turn();
  EXPECT_EQ(state_.profiles->current_profile, 0U);
  EXPECT_FALSE(state_.title->kept_aside_notice);
  EXPECT_EQ(state_.title->notice_label, "");
  click(state_.title->slots[1].select);
  turn();
  EXPECT_EQ(state_.profiles->current_profile, 1U);
  EXPECT_FALSE(state_.title->kept_aside_notice);
  EXPECT_EQ(state_.title->notice_label, "");
}

TEST_F(KeptAsideTitleTest, BeginClosesTheNotice) {
  turn();
  click(state_.title->begin);
  turn();
  EXPECT_FALSE(state_.title->showing);
  EXPECT_FALSE(state_.title->kept_aside_notice);
  EXPECT_EQ(state_.title->notice_label, "");
  state_.switch_level(platform::seconds_since_start());
  EXPECT_FALSE(state_.title->showing);
  EXPECT_FALSE(state_.title->kept_aside_notice);
}

// Slot 1's newest save was written by a newer game and its previous copy is cut short: neither
// reads, and the slot takes a new profile.
class NeitherReadTitleTest : public UnreadSlotTitleTest {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    const progress::Progress profile = played();
    const std::string text = progress::progress_to_json(profile);
    ASSERT_TRUE(progress::write_save(1, text).has_value());
    const std::string version = "\"version\":" + std::to_string(profile.version);
    std::string newer = text;
    const auto at = newer.find(version);
    ASSERT_NE(at, std::string::npos);
    newer.replace(at, version.size(), "\"version\":" + std::to_string(profile.version + 1));
    // The good save becomes the previous copy, then is cut short.
    ASSERT_TRUE(progress::write_save(1, newer).has_value());
    fs::resize_file(progress::old_slot_path(1), fs::file_size(progress::old_slot_path(1)) / 2);
    load_and_start();
  }
};

TEST_F(NeitherReadTitleTest, TheTitleSaysNeitherCopyReadBothAreKeptAsideAndTheProfileStartsAnew) {
  EXPECT_TRUE(state_.title->showing);
  turn();
  const std::string log = error_log_here();
  ASSERT_TRUE(fs::exists(log)) << "the load reported to the error log here";
  EXPECT_EQ(state_.title->notice_label, notice_text(k_neither_read_notice, log));
  EXPECT_NE(state_.title->notice_label.find(log), std::string::npos) << "it names the log's path";
  EXPECT_TRUE(is_fresh(state_.current_profile())) << "the profile starts anew";
  std::size_t copies = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().extension() == ".backup") ++copies;
  }
  EXPECT_EQ(copies, 2U) << "both files lie copied aside";
}

// Slot 1's only save is cut short and there is no previous copy: the slot takes a new profile.
class OnlySaveKeptAsideTitleTest : public UnreadSlotTitleTest {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    ASSERT_TRUE(progress::write_save(1, progress::progress_to_json(played())).has_value());
    fs::resize_file(progress::slot_path(1), fs::file_size(progress::slot_path(1)) / 2);
    load_and_start();
  }
};

TEST_F(OnlySaveKeptAsideTitleTest, TheTitleSaysTheSaveWasKeptAsideAndTheProfileStartsAnew) {
  EXPECT_TRUE(state_.title->showing);
  turn();
  EXPECT_EQ(state_.title->notice_label,
            notice_text(k_only_save_kept_aside_notice, error_log_here()));
  EXPECT_NE(state_.title->notice_label.find("the profile starts anew"), std::string::npos);
  EXPECT_EQ(state_.title->label, "Begin");
  EXPECT_TRUE(is_fresh(state_.current_profile()));
}

}  // namespace
}  // namespace tessarine::compute::title
