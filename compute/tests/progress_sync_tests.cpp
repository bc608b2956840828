// Copying the live game into the saved profile: new profiles and records, settings, the current
// level's record (branches, programs, flags, completion, best scores, summaries, counters), the
// reset of records whose level design changed, and the names of the branches that keep their
// best programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/codeinput/branch_select.hpp"
#include "tessarine_compute/progress/completions.hpp"
#include "tessarine_compute/progress/default_code.hpp"
#include "tessarine_compute/progress/sync.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::progress {
namespace {

using codeinput::Branch;
using robo_api::CodeableKind;
using world::StageOutcome;

// One fixed instant serves both as the fixture's wall clock and as the fetch time of score
// summaries, so expected times can be computed exactly.
constexpr UtcDateTime k_sync_utc_now{1'700'000'000, 0};

world::SharedCodeMap robot_code(std::vector<std::string> lines) {
  return world::make_code_map({{CodeableKind::Robot, std::move(lines)}});
}

// A missing Robot entry, a null program and an empty program all come back as an empty list. A
// test that cares whether the entry exists has to check that separately.
std::vector<std::string> robot_lines(const world::CodeMap& code) {
  const auto found = code.find(CodeableKind::Robot);
  return found != code.end() && found->second ? *found->second : std::vector<std::string>{};
}

// A level of `normal` one-tile-walk stages and `dark` dark ones; the stage text tells designs
// apart.
world::Level make_level(std::string id, std::size_t normal = 1, std::size_t dark = 0,
                        std::string_view stage = "s x") {
  world::LevelDefinition definition;
  definition.id = std::move(id);
  definition.stages.assign(normal, world::stage_from_text(stage));
  definition.dark_stages.assign(dark, world::stage_from_text(stage));
  definition.companies = {translation::CompanyId::Arrive};
  // The two lists differ in length so that a swap of their totals is noticed: a sync should record
  // 2 pre-scans and 3 scans.
  definition.pre_scan_unlocks = world::message_unlocks(2);
  definition.unlocks = world::message_unlocks(3);
  return world::Level::create(std::move(definition));
}

Branch user_branch(std::string_view name, world::SharedCodeMap code,
                   std::optional<world::CompletedInfo> info = std::nullopt) {
  return {Branch::User{world::SharedText(name), std::move(code), std::move(info)}};
}

// The user-named branches of an editor's branch list, as the game hands them over.
std::vector<LiveUserBranch> user_branches_of(std::span<const codeinput::BranchEntry> entries) {
  std::vector<LiveUserBranch> users;
  for (const codeinput::BranchEntry& entry : entries) {
    if (const auto* user = entry.branch.user())
      users.push_back({user->name, user->code, user->info});
  }
  return users;
}

// Keeps the live game as plain members that a test edits between syncs. Each sync() builds a new
// LiveGame from them, so consecutive syncs share the saved profiles and whatever members the test
// left unchanged, with no other state carried over.
class SyncTest : public testing::Test {
 protected:
  SyncTest() {
    // Every slot needs a profile, because current_profile is used as an index into this list by
    // the sync and by progress().
    for (std::uint64_t slot = 0; slot < k_profile_slots; ++slot) {
      profiles.profiles.push_back(Progress::create());
    }
    levels.push_back(make_level("ab12"));
  }

  // The result borrows from the fixture: shown_overlays and the editor's code are pointers to
  // members. Use it before those members are reset, as sync() does by passing it straight on.
  [[nodiscard]] LiveGame live() const {
    LiveGame game;
    game.settings = settings;
    game.profile = profile;
    game.profile.shown_overlays = &overlays;
    game.levels = levels;
    game.current_level = current_level;
    game.editor.branches = user_branches_of(branches);
    // Having no selection and having a built-in or best entry selected look the same to the sync:
    // editor.current stays empty in both cases.
    if (current_branch) {
      if (const auto* user = current_branch->user()) {
        game.editor.current = LiveUserBranch{user->name, user->code, user->info};
      }
    }
    game.editor.code = code ? &*code : nullptr;
    game.now = now;
    return game;
  }

  bool sync() { return Progress::update_from_world(profiles, live()); }

  // Looks the profile up on each call, so it follows a test that changes current_profile or
  // replaces the profile.
  Progress& progress() { return profiles.profiles[profiles.current_profile]; }

  // Searches anew each time, since a sync may append records. A missing id is reported as a
  // failure and the first record is returned just to have something to refer to, so the list must
  // not be empty.
  LevelProgress& record(std::string_view id) {
    for (LevelProgress& level : progress().levels) {
      if (level.id == std::string(id)) return level;
    }
    ADD_FAILURE() << "no record for " << id;
    return progress().levels.front();
  }

  Profiles profiles;
  std::vector<world::Level> levels;
  std::size_t current_level = 0;
  LiveSettings settings;
  LiveProfile profile;
  std::set<Overlay> overlays;
  std::vector<codeinput::BranchEntry> branches;
  std::optional<Branch> current_branch;
  std::optional<world::CodeMap> code;
  // Pairs second 1000 of the process clock with the fixed UTC instant. A completion at 900.0
  // therefore converts to 100 seconds before that instant, and one at 10.0 to 990 seconds before
  // it.
  world::Now now{1000.0, *to_system_time(k_sync_utc_now)};
};

// ---- New profiles and records ----

TEST(NewProfile, StartsWithNoLevelsAndTheCurrentSaveVersion) {
  const Progress progress = Progress::create();
  EXPECT_TRUE(progress.levels.empty());
  EXPECT_FALSE(progress.current_level_id.has_value());
  EXPECT_EQ(progress.preferred_world_speed, 1);
  EXPECT_TRUE(progress.viewing_facility);
  EXPECT_EQ(progress.version, 10u);
  EXPECT_TRUE(progress.migration_hash.has_value());
  EXPECT_TRUE(progress.choices.autocomplete_while_typing);
  // The id has the shape of a random UUID: the top four bits of byte 6 hold version 4, and the top
  // two bits of byte 8 hold the variant 10.
  EXPECT_EQ(progress.profile_id.bytes[6] >> 4, 4);
  EXPECT_EQ(progress.profile_id.bytes[8] >> 6, 0b10);
  EXPECT_NE(Progress::create().profile_id, progress.profile_id);
}

TEST(DefaultSolutions, HoldTheStartingProgramOfTheLevelOrNoLines) {
  struct Case {
    std::string_view id;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"8017",
       {"loop", "    var scan = robo_scan()", "    if scan is 1", "        robo_forward()"}},
      {"c434", {"robo_forward()", "if robo_scan() is -1", "    # todo", "    robo_forward()"}},
      {"dir1", {"robo_forward()", "robo_left()", "robo_forward()", "robo_use()"}},
      {"ab12", {}},
      {"", {}},
      {"8017 ", {}},  // ids match byte for byte
  };
  for (const Case& c : cases) {
    const world::SharedCodeMap solutions = default_solutions(c.id);
    // A level without a starting program still gets a map with one entry, the Robot's, holding no
    // lines. has_default_code is what tells the two cases apart.
    EXPECT_EQ(solutions->size(), 1u) << c.id;
    EXPECT_EQ(robot_lines(*solutions), c.lines) << c.id;
    EXPECT_EQ(has_default_code(c.id), !c.lines.empty()) << c.id;
  }
  const auto key = robot_lines(*default_solutions("key1"));
  ASSERT_EQ(key.size(), 9u);
  EXPECT_EQ(key[2], "");
  EXPECT_EQ(robot_lines(*default_solutions("psw1")).size(), 7u);
}

TEST(LevelMut, AppendsOneRecordPerIdWithZeroTotals) {
  Progress progress = Progress::create();
  LevelProgress& first = progress.level_mut("8017");
  // Comparing addresses shows that the second call found the existing record instead of appending
  // an equal one.
  EXPECT_EQ(&progress.level_mut("8017"), &first);
  ASSERT_EQ(progress.levels.size(), 1u);
  EXPECT_EQ(first.id, "8017");
  EXPECT_EQ(robot_lines(first.solutions).size(), 4u);
  // level_mut knows just the id, so the totals stay zero and the design hash stays unset until a
  // sync copies them from the level itself.
  EXPECT_EQ(first.total_scans, 0u);
  EXPECT_EQ(first.total_pre_scans, 0u);
  EXPECT_FALSE(first.design_hash.has_value());

  // A record without an id stands for the empty id.
  progress.levels.emplace_back();
  EXPECT_EQ(&progress.level_mut(""), &progress.levels.back());
  EXPECT_EQ(progress.levels.size(), 2u);
}

// No editor code is set here, so the solutions keep the starting program: four lines for "8017",
// none for "ab12". The level at index 0 is not current and must leave no record, hence the
// expected size of 1 in a profile that is replaced for each case.
TEST_F(SyncTest, FirstSyncAppendsTheCurrentLevelWithItsDesignAndStartingCode) {
  struct Case {
    std::string id;
    std::size_t lines;
  };
  for (const Case& c : {Case{"8017", 4}, Case{"ab12", 0}}) {
    progress() = Progress::create();
    levels = {make_level("zz99"), make_level(c.id)};
    current_level = 1;
    EXPECT_FALSE(sync());
    ASSERT_EQ(progress().levels.size(), 1u) << c.id;
    const LevelProgress& saved = progress().levels[0];
    EXPECT_EQ(saved.id, c.id);
    EXPECT_EQ(saved.design_hash, levels[1].design_hash.str());
    // Checked apart from the line count, because robot_lines gives an empty list for a missing
    // entry too.
    ASSERT_TRUE(saved.solutions.contains(CodeableKind::Robot));
    EXPECT_EQ(robot_lines(saved.solutions).size(), c.lines);
    EXPECT_EQ(progress().current_level_id, c.id);
  }
}

TEST_F(SyncTest, AnIndexPastTheLevelsMeansTheFirstLevel) {
  levels.push_back(make_level("cd34"));
  current_level = 7;
  sync();
  EXPECT_EQ(progress().current_level_id, "ab12");
}

// Slots run from 0 to 2, so index 3 is the first one out of range. Unlike a level index that is
// too large, which falls back to the first level, a bad profile index or an empty level list is
// fatal.
TEST_F(SyncTest, BrokenInvariantsStopTheThread) {
  profiles.current_profile = 3;
  EXPECT_THROW(sync(), platform::FatalError);
  profiles.current_profile = 0;
  levels.clear();
  // Catches by hand so that the message can be compared; both failures throw the same type, and
  // the message shows that it was the level check that fired.
  try {
    sync();
    ADD_FAILURE() << "no failure";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "World has no levels");
  }
}

// ---- Settings and profile preferences ----

TEST_F(SyncTest, VolumesAndScaleAreSavedInThousandths) {
  constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Volumes volumes;
    std::optional<Volumes> before_mute;
    float ui_scale;
    std::uint32_t sound, music, scale;
  };
  // Muted volumes are replaced by the ones from before the mute, so {0, 0} with {800, 400} saves
  // 800 and 400. A negative or NaN scale becomes 0, and one that is too large stops at the 32-bit
  // maximum. The last scale stays below that limit but shows float rounding: 4294967 times 1000 is
  // 4294967000, where floats lie 256 apart, so the nearest one, 4294967040, is stored.
  const Case cases[] = {
      {{800, 400}, std::nullopt, 1.15F, 800, 400, 1150},
      {{0, 0}, Volumes{800, 400}, 1.0F, 800, 400, 1000},  // muted: not zero
      {{500, 63}, std::nullopt, 0.0625F, 500, 63, 63},    // 62.5 rounds away from zero
      {{0, 0}, std::nullopt, -1.0F, 0, 0, 0},
      {{1, 2}, std::nullopt, k_nan, 1, 2, 0},
      {{7, 8}, std::nullopt, 1e10F, 7, 8, 4294967295u},  // saturated
      {{4294967295u, 4294967295u}, std::nullopt, 4294967.0F, 4294967295u, 4294967295u, 4294967040u},
  };
  for (const Case& c : cases) {
    settings.saved.volumes = c.volumes;
    settings.volumes_before_mute = c.before_mute;
    settings.saved.ui_scale = to_thousandths(c.ui_scale);
    sync();
    // Matching the text as one piece also fixes the key names, their order, and that the values
    // are written as whole numbers.
    const std::string stored = "\"sound_vol\":" + std::to_string(c.sound) +
                               ",\"music_vol\":" + std::to_string(c.music) +
                               ",\"ui_scale\":" + std::to_string(c.scale);
    EXPECT_NE(profiles_to_json(profiles).find(stored), std::string::npos)
        << c.sound << " " << c.music << " " << c.ui_scale;
  }
}

// Makes profile 1 current so that profile 0 shows what reaches the others: the language does, but
// no level record is added there.
TEST_F(SyncTest, SettingsAndPreferencesFollowTheLiveGame) {
  settings.saved = {.fullscreen = false,
                    .volumes = {.sound = 250, .music = 750},
                    .effects = FxResolution::High,
                    .snowfall = Snowfall::BackgroundOnly,
                    .vsync = true};
  settings.in_title_screen = true;
  settings.language = translation::Language::De;
  profile.choices.autocomplete_while_typing = false;
  profile.current_overlay = Overlay::PressPlay;
  profile.world_speed = 4;
  profile.viewing_facility = false;
  profile.seen_vault_cutaway = true;
  overlays = {Overlay::TypeHere, Overlay::AddSomeLines};
  profiles.current_profile = 1;
  sync();

  EXPECT_EQ(profiles.settings, settings.saved);
  EXPECT_TRUE(profiles.in_title_screen);
  for (const Progress& each : profiles.profiles) {
    EXPECT_EQ(each.language, translation::Language::De);  // every profile, not only the current
  }
  EXPECT_TRUE(profiles.profiles[0].levels.empty());
  const Progress& own = progress();
  EXPECT_FALSE(own.choices.autocomplete_while_typing);
  EXPECT_EQ(own.current_overlay, Overlay::PressPlay);
  EXPECT_EQ(own.preferred_world_speed, 4);
  EXPECT_FALSE(own.viewing_facility);
  EXPECT_TRUE(own.seen_vault_cutaway);
  EXPECT_EQ(own.shown_overlays, overlays);

  // An absent overlay is copied as well, so closing it in the game clears the saved one instead of
  // leaving the last value.
  profile.current_overlay.reset();
  sync();
  EXPECT_FALSE(progress().current_overlay.has_value());
}

// ---- The current level's record ----

TEST_F(SyncTest, SucceededIsSetOnlyWhenEveryStageSucceeded) {
  using O = std::optional<StageOutcome>;
  constexpr O S = StageOutcome::Success;
  struct Case {
    std::vector<O> normal, dark;
    bool succeeded;
  };
  // Each row lists the outcomes of the normal stages, then of the dark ones. A stage that was not
  // played counts against success just as a failed one does, while a list without stages does not.
  const Case cases[] = {
      {{S, S}, {}, true},  // an empty dark list counts as all successes
      {{S, S}, {S}, true},
      {{S, S}, {std::nullopt}, false},  // a dark stage not yet played
      {{S, StageOutcome::Fell}, {}, false},
      {{StageOutcome::Stopped, S}, {S}, false},
      {{S, S}, {StageOutcome::Fell}, false},
  };
  for (const Case& c : cases) {
    progress() = Progress::create();
    world::Level level = make_level("ab12", c.normal.size(), c.dark.size());
    // One index runs over both lists, normal stages first. With two normal stages and one dark
    // stage, index 2 is the first dark one.
    for (std::size_t index = 0; index < c.normal.size() + c.dark.size(); ++index) {
      const O outcome = index < c.normal.size() ? c.normal[index] : c.dark[index - c.normal.size()];
      if (!outcome) continue;
      // set_stage_outcome takes no index, so the stage has to be chosen by stage_run first. Stages
      // without an outcome are skipped before this and stay unplayed.
      level.stage_run(index);
      level.set_stage_outcome(*outcome);
    }
    levels = {level};
    sync();
    EXPECT_EQ(record("ab12").succeeded, c.succeeded) << c.normal.size() << "+" << c.dark.size();
    // Only ever set here: a fresh start of the level does not clear it.
    levels[0].reset_stage_runs();
    sync();
    EXPECT_EQ(record("ab12").succeeded, c.succeeded);
  }
}

// The cheesed flag of the level reaches the record once its requirement is satisfied. The first
// sync has an unmet requirement and saves neither flag; removing the requirement makes the same
// level pass. After that the saved flag stays, even when the level's own flag is cleared.
TEST_F(SyncTest, CheesedNeedsTheRequirementsMet) {
  levels = {make_level(std::string(world::k_level_testing_grounds))};  // has a syntax requirement
  levels[0].cheesed = true;
  sync();
  EXPECT_FALSE(record("8017").cheesed);
  EXPECT_FALSE(record("8017").satisfied_requirements);
  levels[0].requirement.reset();
  sync();
  EXPECT_TRUE(record("8017").cheesed);
  EXPECT_TRUE(record("8017").satisfied_requirements);
  levels[0].cheesed = false;
  sync();
  EXPECT_TRUE(record("8017").cheesed);  // never cleared here
}

// The live completion has to be more than 0.5 seconds later than the saved one. Against a saved
// 900.0, a live 900.5 is exactly on the limit and is not written, while 900.501 is; 899.0 is older
// and leaves the record alone.
TEST_F(SyncTest, ACompletionIsWrittenOnlyWhenNewerThanTheSavedOneByHalfASecond) {
  // The record's completion was reached at 900 s on the process clock.
  const SavableCompletedInfo saved =
      SavableCompletedInfo::from_info(world::completion(900.0, 50, 3, 9), now);
  struct Case {
    double live;
    bool written;
  };
  for (const Case& c : {Case{900.0, false}, Case{900.5, false}, Case{899.0, false},
                        Case{900.501, true}, Case{1000.0, true}}) {
    // Put back for each case, because a case that writes replaces the completion the next one is
    // measured against.
    progress().level_mut("ab12").completed_info = saved;
    levels[0].completed_info = world::completion(c.live, 50, 3, 9);
    sync();
    const SavableCompletedInfo& kept = *record("ab12").completed_info;
    EXPECT_EQ(kept != saved, c.written) << c.live;
    if (c.written) {
      EXPECT_EQ(kept.completed, utc_from_process_time(c.live, now));
    }
  }
  // A record without a completion takes any.
  record("ab12").completed_info.reset();
  // A time before the clock's zero is valid: -5.0 converts to 1005 seconds before the fixture's
  // UTC instant. With nothing saved there is no threshold to pass.
  levels[0].completed_info = world::completion(-5.0, 50, 3, 9);
  sync();
  EXPECT_EQ(record("ab12").completed_info->completed, utc_from_process_time(-5.0, now));
}

// Changes one thing at a time and uses the tu entry's completion time as the tell-tale: it moves
// in the record exactly when the scores were converted again. A new time alone does not cause
// that; a changed program or upload state in one of the entries does.
TEST_F(SyncTest, BestScoresAreConvertedOnlyWhenTheirCodeOrUploadChanged) {
  world::BestScores best;
  for (world::UploadAwareCompletedInfo* entry : {&best.tu, &best.solution, &best.run}) {
    entry->info = world::completion(10.0, 50, 3, 9);
    entry->code = robot_code({"robo_forward()"});
  }
  levels[0].best_scores = best;
  sync();
  ASSERT_TRUE(record("ab12").best_scores.has_value());
  // Copied by value, since later syncs rewrite the record it comes from.
  const UtcDateTime first = record("ab12").best_scores->tu.info.completed;
  EXPECT_EQ(first, utc_from_process_time(10.0, now));

  // Same programs (equal lines in a new map) and upload states: left as saved.
  levels[0].best_scores->tu.info.completed = 20.0;
  // Equal lines in a separate map show that programs are compared by content, not by pointer. The
  // saved time therefore stays at the one converted from 10.0, although the live one is now 20.0.
  levels[0].best_scores->tu.code = robot_code({"robo_forward()"});
  sync();
  EXPECT_EQ(record("ab12").best_scores->tu.info.completed, first);

  // The entries are converted together: a new upload state on run also brings in the 20.0 that tu
  // has held since the previous step.
  levels[0].best_scores->run.uploaded = world::UploadState::Uploaded;
  sync();
  EXPECT_TRUE(record("ab12").best_scores->run.uploaded);
  EXPECT_EQ(record("ab12").best_scores->tu.info.completed, utc_from_process_time(20.0, now));

  // The same holds for a changed program: the solution entry triggers the conversion, and tu's
  // 30.0 comes along with it.
  levels[0].best_scores->solution.code = robot_code({"robo_left()"});
  levels[0].best_scores->tu.info.completed = 30.0;
  sync();
  EXPECT_EQ(record("ab12").best_scores->solution.code, levels[0].best_scores->solution.code);
  EXPECT_EQ(record("ab12").best_scores->tu.info.completed, utc_from_process_time(30.0, now));
}

TEST_F(SyncTest, ScoreSummariesCountersAndPlayTimeFollowTheLevel) {
  const world::UtcTime fetched = *to_system_time(k_sync_utc_now);
  levels[0].stat_summary = world::stat_summary_received(fetched);
  levels[0].pre_scans_read = 1;
  levels[0].scans_read = 2;
  levels[0].solve = world::SolveDuration{12, 500};
  sync();
  LevelProgress& saved = record("ab12");
  ASSERT_TRUE(saved.stat_summary);
  EXPECT_EQ(saved.stat_summary->parsed, fetched);
  EXPECT_EQ(saved.pre_scans_read, 1u);
  EXPECT_EQ(saved.scans_read, 2u);
  EXPECT_EQ(saved.total_pre_scans, 2u);  // the lengths of the lists
  EXPECT_EQ(saved.total_scans, 3u);
  EXPECT_EQ(saved.solve, (world::SolveDuration{12, 500}));

  // Equal summaries keep the saved copy; different ones replace it; none leaves it.
  const SharedStatSummaries kept = saved.stat_summary;
  levels[0].stat_summary = world::stat_summary_received(fetched);
  sync();
  EXPECT_EQ(record("ab12").stat_summary, kept);
  levels[0].stat_summary = world::stat_summary_received(fetched + std::chrono::seconds(5));
  sync();
  EXPECT_EQ(record("ab12").stat_summary->parsed, fetched + std::chrono::seconds(5));
  levels[0].stat_summary = world::StatSummaryPending{};
  sync();
  EXPECT_TRUE(record("ab12").stat_summary);
}

TEST_F(SyncTest, TheSelectedUserBranchSavesTheEditorsCode) {
  const world::SharedCodeMap first = robot_code({"robo_left()"});
  const world::SharedCodeMap second = robot_code({"robo_forward()"});
  const world::SharedCodeMap edited = robot_code({"robo_forward()", "robo_use()"});
  // Mixes two user branches with a built-in and a best entry, so the saved count of 2 shows that
  // the other kinds are filtered out.
  branches = {{user_branch("a", first, world::completion(5.0, 50, 3, 9)), {}},
              {{Branch::Builtin{false, default_solutions("ab12")}}, {}},
              {user_branch("b", second), {}},
              {{Branch::Best{true, true, true, first}}, {}}};
  current_branch = branches[2].branch;
  // The editor's program differs from the one the branch list holds for "b". The saved "b" must
  // get the edited lines, while "a", which is not selected, keeps the map it has in the list.
  code = *edited;
  sync();
  LevelProgress& saved = record("ab12");
  ASSERT_EQ(saved.user_branches.size(), 2u);  // built-in and best entries are not saved
  EXPECT_EQ(saved.current_user_branch, "b");
  EXPECT_EQ(robot_lines(*saved.user_branches.at("b").code), robot_lines(*edited));
  EXPECT_EQ(saved.user_branches.at("a").code, first);  // shared, not copied
  ASSERT_TRUE(saved.user_branches.at("a").info.has_value());
  EXPECT_EQ(saved.user_branches.at("a").info->completed, utc_from_process_time(5.0, now));
  // Compares pointers: the program's lines are shared with the editor's code, not duplicated.
  EXPECT_EQ(saved.solutions.at(CodeableKind::Robot), edited->at(CodeableKind::Robot));

  // No branch selected: none is current and the list's code is saved.
  current_branch.reset();
  // The saved branches are rebuilt from the list on each sync. Without a selection nothing
  // overrides the list, so "b" goes back to its own program although the editor still holds the
  // edited one.
  sync();
  EXPECT_FALSE(record("ab12").current_user_branch.has_value());
  EXPECT_EQ(record("ab12").user_branches.at("b").code, second);

  // A built-in entry is not a user branch either.
  current_branch = branches[1].branch;
  sync();
  EXPECT_FALSE(record("ab12").current_user_branch.has_value());
}

TEST_F(SyncTest, ALaterBranchOfTheSameNameReplacesAnEarlierOne) {
  branches = {{user_branch("a", robot_code({"robo_left()"})), {}},
              {user_branch("a", robot_code({"robo_use()"})), {}}};
  // Calls the collecting step directly. Its result is keyed by name, so two entries called "a" end
  // up as one, holding the program of the later entry.
  const UserBranches saved = collect_saved_branches(user_branches_of(branches), now);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(robot_lines(*saved.at("a").code), std::vector<std::string>{"robo_use()"});
}

// The editor's code here covers the Robot kind alone. The sync replaces the kinds that the editor
// holds and leaves the others in the record, so the Probe program added beforehand survives.
TEST_F(SyncTest, ProgramsOfOtherKindsStayInTheSolutions) {
  progress().level_mut("ab12").solutions.emplace(
      CodeableKind::Probe,
      std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"probo_use()"}));
  code = *robot_code({"robo_left()"});
  sync();
  EXPECT_EQ(robot_lines(record("ab12").solutions), std::vector<std::string>{"robo_left()"});
  EXPECT_EQ(record("ab12").solutions.at(CodeableKind::Probe)->front(), "probo_use()");
}

// ---- Other records and design changes ----

class DesignChangeTest : public SyncTest {
 protected:
  // Prepares a record for "cd34" whose saved design cannot match its level, with every result
  // filled in so that a reset is visible. The current level stays "ab12" at index 0, so the tests
  // show that the design check reaches records other than the current one.
  DesignChangeTest() {
    levels.push_back(make_level("cd34", 2));
    LevelProgress& other = progress().level_mut("cd34");
    other.design_hash = "an earlier design";
    other.solutions = *robot_code({"robo_forward()"});
    other.completed_info = SavableCompletedInfo::from_info(world::completion(1.0, 50, 3, 9), now);
    other.succeeded = true;
    other.stat_summary = std::make_shared<const world::LevelStatSummaries>();
    other.user_branches.insert_or_assign(
        "mine", SavableUserBranch{"mine", robot_code({"robo_use()"}), other.completed_info});
    other.current_user_branch = world::SharedText("mine");
    other.scans_read = 2;
  }

  // Best scores whose time and run entries hold `fast` and whose solution entry holds `small`.
  void set_best(const world::SharedCodeMap& fast, const world::SharedCodeMap& small) {
    // Taken by value, as it is used four times to fill the same record it comes from.
    const SavableCompletedInfo run = *record("cd34").completed_info;
    record("cd34").best_scores =
        SavableBestScores{{run, true, fast}, {run, false, small}, {run, false, fast}, run,
                          std::nullopt,      std::nullopt};
  }

  // The name depends on the program's lines, not on the map that holds them, so equal programs get
  // the same name.
  static std::string name_of(const world::SharedCodeMap& program) {
    return old_branch_name(program_digest(*program));
  }

  // Compares the hash with levels[1], so "cd34" has to stay at that index. Branches lose their
  // completion but not their program, since the results belong to the old design.
  void expect_results_cleared() {
    const LevelProgress& reset = record("cd34");
    EXPECT_EQ(reset.design_hash, levels[1].design_hash.str());
    EXPECT_FALSE(reset.completed_info.has_value());
    EXPECT_FALSE(reset.succeeded);
    EXPECT_FALSE(reset.stat_summary);
    EXPECT_FALSE(reset.best_scores.has_value());
    for (const auto& [name, branch] : reset.user_branches) {
      EXPECT_FALSE(branch.info.has_value()) << name.view();
    }
    // Programs, the current branch and the counters stay.
    EXPECT_EQ(robot_lines(reset.solutions), std::vector<std::string>{"robo_forward()"});
    EXPECT_EQ(reset.current_user_branch, "mine");
    EXPECT_EQ(reset.scans_read, 2u);
  }
};

// The same program fills the time and run entries yet yields one branch, and the small one equals
// the record's solutions and yields none. Together with "mine" that makes two branches. The true
// result reports that a record was reset.
TEST_F(DesignChangeTest, BestProgramsTheSolutionsLackBecomeOneOldBranch) {
  const world::SharedCodeMap fast = robot_code({"robo_left()", "robo_forward()"});
  set_best(fast, robot_code({"robo_forward()"}));
  EXPECT_TRUE(sync());
  expect_results_cleared();
  const UserBranches& kept = record("cd34").user_branches;
  ASSERT_EQ(kept.size(), 2u);
  const SavableUserBranch& old = kept.at(name_of(fast));
  EXPECT_EQ(old.name, name_of(fast));
  EXPECT_EQ(old.code, fast);
  EXPECT_TRUE(name_of(fast).starts_with("old-"));

  // The record now carries the level's design: the next sync resets nothing.
  EXPECT_FALSE(sync());
  EXPECT_EQ(record("cd34").user_branches.size(), 2u);
}

// The best programs sit in maps of their own but have the same lines as the solutions, so a
// comparison by pointer would wrongly add a branch here.
TEST_F(DesignChangeTest, BestProgramsTheSolutionsHoldAddNoBranch) {
  set_best(robot_code({"robo_forward()"}), robot_code({"robo_forward()"}));
  EXPECT_TRUE(sync());
  expect_results_cleared();
  EXPECT_EQ(record("cd34").user_branches.size(), 1u);
}

// Covers both outcomes when an old name is already in use. If the branch holds a different
// program, a numbered suffix is tried, starting at -2, until a name is free; if it holds the same
// program, nothing is added.
TEST_F(DesignChangeTest, AnOldNameTakenByAnotherProgramIsNotOverwritten) {
  const world::SharedCodeMap fast = robot_code({"robo_left()"});
  const world::SharedCodeMap small = robot_code({"robo_use()", "robo_use()"});
  set_best(fast, small);
  // Names the player or an earlier reset gave to different programs.
  const world::SharedCodeMap theirs = robot_code({"robo_scan()"});
  record("cd34").user_branches.insert_or_assign(name_of(fast),
                                                SavableUserBranch{name_of(fast), theirs, {}});
  record("cd34").user_branches.insert_or_assign(
      name_of(fast) + "-2", SavableUserBranch{name_of(fast) + "-2", theirs, {}});
  record("cd34").user_branches.insert_or_assign(name_of(small),
                                                SavableUserBranch{name_of(small), small, {}});
  EXPECT_TRUE(sync());
  const UserBranches& kept = record("cd34").user_branches;
  // Four branches exist before the sync: "mine", the two that hold their program, and the one for
  // small. Since the plain name and -2 are taken, fast is added under -3, which makes five.
  EXPECT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.at(name_of(fast)).code, theirs);
  EXPECT_EQ(kept.at(name_of(fast) + "-2").code, theirs);
  EXPECT_EQ(kept.at(name_of(fast) + "-3").code, fast);
  EXPECT_EQ(kept.at(name_of(fast) + "-3").name, name_of(fast) + "-3");
  EXPECT_EQ(kept.at(name_of(small)).code, small);  // the same program keeps its one branch
}

// A reset needs both a saved design hash and a level to compare it with. "cd34" lacks the hash and
// "gone" has no level, so both keep their results, and the sync does not fill in the missing hash.
TEST_F(DesignChangeTest, RecordsWithoutADesignOrALevelAreLeftAlone) {
  record("cd34").design_hash.reset();
  LevelProgress& gone = progress().level_mut("gone");
  gone.design_hash = "whatever";
  gone.company_message_read = true;
  gone.succeeded = true;
  // Copies, not references, because the sync appends a record for "ab12" and the comparison needs
  // the state from before it.
  const LevelProgress without_design = record("cd34");
  const LevelProgress without_level = gone;
  levels[1].company->read = true;

  EXPECT_FALSE(sync());
  EXPECT_TRUE(record("cd34").company_message_read);  // taken from its level
  // Undoes the one expected change, so that the comparison of the whole record proves nothing else
  // was touched.
  record("cd34").company_message_read = false;
  EXPECT_EQ(record("cd34"), without_design);
  EXPECT_EQ(record("gone"), without_level);
}

// ---- Old branch names ----

TEST(OldBranchName, WritesEachByteInHexWithoutLeadingZeros) {
  struct Case {
    std::array<std::uint8_t, 4> digest;
    std::string_view name;
  };
  // The zero is dropped per byte, not for the whole number, so a name has four to eight digits and
  // is not unique: the bytes 01 23 45 67 and 12 03 45 67 both give "old-1234567". The reset
  // therefore compares programs when a name is already taken.
  const Case cases[] = {
      {{0x00, 0x0a, 0xff, 0x10}, "old-0aff10"},
      {{0x00, 0x00, 0x00, 0x00}, "old-0000"},
      {{0x12, 0x34, 0xab, 0xcd}, "old-1234abcd"},
      {{0x01, 0x02, 0x03, 0xf0}, "old-123f0"},
  };
  for (const Case& c : cases) EXPECT_EQ(old_branch_name(c.digest), c.name);
}

// The lines are hashed without separators, so "abc" and "a" followed by "bc" get the same digest.
// The kinds are hashed in a fixed order, so moving a line from one kind to another can change the
// digest.
TEST(OldBranchName, DigestsEveryLineOfEveryKindWithFourByteBlake2s) {
  using Digest = std::array<std::uint8_t, 4>;
  struct Case {
    std::vector<std::string> robot, probe;
    Digest digest;  // BLAKE2s with a 4-byte digest length of the lines' bytes run together
  };
  const Case cases[] = {
      {{"abc"}, {}, {0xdf, 0x71, 0x01, 0xd3}},  // not the head of the 32-byte digest 508c5e8c
      {{"a", "bc"}, {}, {0xdf, 0x71, 0x01, 0xd3}},
      {{"ab"}, {"c"}, {0xdf, 0x71, 0x01, 0xd3}},  // Robot first
      {{"c"}, {"ab"}, {0x56, 0xb4, 0xd9, 0x20}},
      {{}, {}, {0x36, 0xe9, 0xd2, 0x46}},
      {{"robo_forward()", "robo_left()"}, {}, {0xc1, 0x21, 0x09, 0xae}},
  };
  for (const Case& c : cases) {
    std::map<CodeableKind, std::vector<std::string>> programs{{CodeableKind::Robot, c.robot}};
    // The Robot entry exists even when it has no lines, while Probe is added just for the cases
    // that use it. The case with two empty lists therefore hashes no bytes at all.
    if (!c.probe.empty()) programs.emplace(CodeableKind::Probe, c.probe);
    EXPECT_EQ(program_digest(*world::make_code_map(programs)), c.digest)
        << testing::PrintToString(c.robot);
  }
}

}  // namespace
}  // namespace tessarine::compute::progress
