// The Steam layer against a scripted fake backend: the game's null backend and the start, the
// persona and friends with their names made valid, the game language, the callback pump, and how
// achievements are set, stored and offered again while Steam refuses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "steam_test_support.hpp"
#include "tessarine_compute/online/steam.hpp"
#include "test_support.hpp"

namespace tessarine::compute::online::steam {
namespace {

using platform::test_support::LogCapture;
using translation::Language;
using Clock = std::chrono::steady_clock;

// The backend shares the script with the test, so the calls can still be read after the Steam
// object is gone.
struct Started {
  std::shared_ptr<FakeSteamScript> script;
  Steam steam;
};

// The default argument is evaluated at each call, so a test that passes nothing gets a new script.
// The backend takes its own share first; moving the script into the result comes after that.
Started start_fake(std::shared_ptr<FakeSteamScript> script = std::make_shared<FakeSteamScript>()) {
  Steam steam = init(std::make_unique<FakeBackend>(script));
  return {std::move(script), std::move(steam)};
}

// A made-up time from which the tests count on, so the one-second wait is tested without sleeping.
const Clock::time_point k_t0{std::chrono::seconds(1000)};

TEST(Steam, NullBackendGivesNothingAndWarnsOnce) {
  // The capture has to be in place before init, which is where the warning is logged. The calls
  // that follow must add no line of their own.
  const LogCapture log(k_steam_log);
  Steam steam = init();
  EXPECT_FALSE(steam.running());
  EXPECT_EQ(persona(steam), std::nullopt);
  EXPECT_TRUE(friends(steam).empty());
  EXPECT_EQ(game_language(steam), std::nullopt);
  sync_achievements(steam, std::vector{Achievement::Fin}, k_t0);
  EXPECT_TRUE(steam.stored_achievements().empty());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning failed to init the steamworks API"});
}

TEST(Steam, WithoutSteamNoCallIsMadeAfterTheFailedStart) {
  auto script = std::make_shared<FakeSteamScript>();
  script->starts = false;
  // A callback is waiting, so a pump that ran in spite of the failed start would show up among the
  // calls.
  script->pending.push_back(Callback{});
  {
    // The inner block ends the Steam object before the calls are compared, so a shutdown made by
    // its destructor would be seen.
    auto [shared, steam] = start_fake(script);
    EXPECT_EQ(persona(steam), std::nullopt);
    EXPECT_TRUE(friends(steam).empty());
    EXPECT_EQ(game_language(steam), std::nullopt);
    for (int turn = 0; turn < 3; ++turn) {
      sync_achievements(steam, std::vector{Achievement::DoArc1}, k_t0);
    }
  }
  // Neither the pump, nor achievements, nor a shutdown of a library that never started.
  EXPECT_EQ(script->calls, std::vector<std::string>{"start"});
}

TEST(Steam, StartAsksForStatsAndDropShutsDownOnce) {
  auto script = std::make_shared<FakeSteamScript>();
  {
    auto [shared, steam] = start_fake(script);
    EXPECT_TRUE(steam.running());
    // Two objects are destroyed at the end of this block, but the moved-from one no longer owns a
    // running library, so shut_down appears once.
    Steam moved = std::move(steam);
    EXPECT_TRUE(moved.running());
    EXPECT_FALSE(steam.running());  // NOLINT(bugprone-use-after-move): the moved-from state
  }
  EXPECT_EQ(script->calls,
            (std::vector<std::string>{"start", "request_current_stats", "shut_down"}));
}

TEST(Steam, PersonaNameIsMadeValidUtf8) {
  auto script = std::make_shared<FakeSteamScript>();
  // The bytes C3 AB are a valid two-byte character and must stay. FF can't occur in UTF-8, so it
  // becomes the replacement character, EF BF BD.
  script->persona = "Zo\xC3\xAB \xFF!";
  auto [shared, steam] = start_fake(script);
  EXPECT_EQ(persona(steam), (Persona{76561197960287930u, "Zo\xC3\xAB \xEF\xBF\xBD!"}));
}

TEST(Steam, FriendsByDecimalIdLaterNameWins) {
  auto script = std::make_shared<FakeSteamScript>();
  script->friend_count = 4;
  // The same id twice shows that four friends give three names. The last id is the largest 64-bit
  // unsigned value, which a signed conversion would print as -1.
  script->friend_ids = {76561197960287931u, 42u, 42u, 18446744073709551615u};
  // Two kinds of broken text: FE is a byte that UTF-8 does not use, and E2 82 is the start of a
  // three-byte character without its end.
  script->friend_names = {
      {76561197960287931u, "Bo"}, {42u, "Cy\xFE"}, {18446744073709551615u, "cut\xE2\x82"}};
  auto [shared, steam] = start_fake(script);
  // The fake gives the same name twice for 42; the map holds it once, made valid. A cut-off
  // sequence is one replacement.
  const FriendNames names = friends(steam);
  EXPECT_EQ(names, (FriendNames{{"18446744073709551615", "cut\xEF\xBF\xBD"},
                                {"42", "Cy\xEF\xBF\xBD"},
                                {"76561197960287931", "Bo"}}));
  EXPECT_EQ(friend_ids(names).size(), 3u);
  EXPECT_TRUE(friend_ids({}).empty());
  // The repeated id is not skipped in advance: each of the four indices is asked for.
  EXPECT_EQ(script->count("friend_by_index"), 4u);
}

TEST(Steam, UnknownFriendCountGivesNoFriends) {
  auto script = std::make_shared<FakeSteamScript>();
  // A negative count must be caught before it is used as a loop bound or turned into an unsigned
  // number, where it would become huge.
  script->friend_count = -1;
  auto [shared, steam] = start_fake(script);
  EXPECT_TRUE(friends(steam).empty());
  EXPECT_EQ(script->count("friend_by_index"), 0u);
}

TEST(Steam, GameLanguageByExactName) {
  // The match is on the whole name and its case: "Brazilian" and "english " with a trailing space
  // give nothing, and neither does a name without a language here, nor an empty one.
  const std::pair<std::string, std::optional<Language>> cases[] = {
      {"brazilian", Language::PtBr}, {"Brazilian", std::nullopt},  {"portuguese", Language::Pt},
      {"schinese", Language::ZhCn},  {"tchinese", Language::ZhTw}, {"greek", Language::El},
      {"english", Language::En},     {"japanese", std::nullopt},   {"", std::nullopt},
      {"english ", std::nullopt},
  };
  for (const auto& [name, language] : cases) {
    auto script = std::make_shared<FakeSteamScript>();
    script->language = name;
    auto [shared, steam] = start_fake(script);
    EXPECT_EQ(game_language(steam), language) << name;
  }
}

TEST(Steam, PumpFetchesFinishedCallsAndFreesEveryCallback) {
  auto script = std::make_shared<FakeSteamScript>();
  // One of the three reports a completed call, so one result is fetched, while all three are taken
  // and freed.
  script->pending = {
      Callback{.kind = 1101},
      Callback{.kind = 703, .api_call_completed = true, .api_call = 9, .result_size = 24},
      Callback{.kind = 304}};
  auto [shared, steam] = start_fake(script);
  sync_achievements(steam, {}, k_t0);
  EXPECT_EQ(script->taken, 3);
  EXPECT_EQ(script->freed, 3);
  EXPECT_EQ(script->fetched, 1);
  // Each callback has to be freed before the next is taken, and none freed twice; these two flags
  // of the fake would show a slip in either.
  EXPECT_FALSE(script->outstanding);
  EXPECT_FALSE(script->freed_while_none);
  // The frame runs before the callbacks are taken; with nothing earned nothing is set.
  EXPECT_EQ(script->calls[2], "run_frame");
  EXPECT_EQ(script->count("set_achievement"), 0u);
  EXPECT_EQ(script->count("store_stats"), 0u);
}

// The layer remembers the list it last stored and acts when the earned list differs from it,
// whether it grew or shrank.
TEST(Steam, NewAchievementSetsAllEarnedAgainThenStoresOnce) {
  auto [script, steam] = start_fake();
  const std::vector first{Achievement::DoTestingGrounds};
  sync_achievements(steam, first, k_t0);
  EXPECT_EQ(script->achievements_set, std::vector<std::string>{"DO_TESTING_GROUNDS"});
  EXPECT_EQ(steam.stored_achievements(), first);

  // Unchanged: only the pump runs.
  sync_achievements(steam, first, k_t0 + std::chrono::milliseconds(4));
  EXPECT_EQ(script->count("set_achievement"), 1u);
  EXPECT_EQ(script->count("store_stats"), 1u);

  const std::vector second{Achievement::DoTestingGrounds, Achievement::DoArc1, Achievement::Fin};
  // Only 8 milliseconds after the first store, and it goes through: the wait of a second applies
  // after a refusal, not after a success. The second of these two calls finds the list stored and
  // sets nothing.
  sync_achievements(steam, second, k_t0 + std::chrono::milliseconds(8));
  sync_achievements(steam, second, k_t0 + std::chrono::milliseconds(12));
  EXPECT_EQ(
      script->achievements_set,
      (std::vector<std::string>{"DO_TESTING_GROUNDS", "DO_TESTING_GROUNDS", "DO_ARC1", "FIN"}));
  EXPECT_EQ(script->count("store_stats"), 2u);
  EXPECT_EQ(steam.stored_achievements(), second);

  // A profile with fewer: set and stored again, nothing cleared.
  sync_achievements(steam, first, k_t0 + std::chrono::milliseconds(16));
  EXPECT_EQ(script->achievements_set.back(), "DO_TESTING_GROUNDS");
  // 1 for the first list, 3 for the second, which sets the one already stored again, and 1 for the
  // shorter list: 5 calls, with one store for each list.
  EXPECT_EQ(script->count("set_achievement"), 5u);
  EXPECT_EQ(script->count("store_stats"), 3u);
  EXPECT_EQ(steam.stored_achievements(), first);
}

struct RefusalCase {
  std::string name;
  // Answers are used up in order. A script with none left accepts, as the StoreRefused case shows:
  // it gives no set answers and all four calls go through.
  std::deque<bool> set_answers;
  std::deque<bool> store_answers;
  std::size_t set_calls_first;  // set_achievement calls of the refused attempt
  std::size_t store_calls_first;
};

class SteamRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(SteamRefusal, StopsThereAndRetriesAboutASecondLater) {
  const RefusalCase& c = GetParam();
  auto script = std::make_shared<FakeSteamScript>();
  script->set_answers = c.set_answers;
  script->store_answers = c.store_answers;
  auto [shared, steam] = start_fake(script);
  // Four achievements, so that a refusal can fall on the first, on one in the middle and on the
  // last.
  const std::vector earned{Achievement::DoTestingGrounds, Achievement::DoArc1, Achievement::DoArc2,
                           Achievement::DoMeltingPot};

  sync_achievements(steam, earned, k_t0);
  EXPECT_EQ(script->count("set_achievement"), c.set_calls_first);
  EXPECT_EQ(script->count("store_stats"), c.store_calls_first);
  // Nothing counts as stored until both the setting and the store have gone through, even if three
  // of four were accepted.
  EXPECT_TRUE(steam.stored_achievements().empty());

  // Turns within the second pump callbacks only.
  for (int turn = 1; turn < 100; ++turn) {
    // The last of these turns is at 99 * 9 = 891 milliseconds, still inside the second.
    sync_achievements(steam, earned, k_t0 + std::chrono::milliseconds(turn * 9));
  }
  EXPECT_EQ(script->count("set_achievement"), c.set_calls_first);
  // The refused attempt and the 99 turns after it: the callbacks are pumped in each, whatever
  // happens to the achievements.
  EXPECT_EQ(script->count("run_frame"), 100u);
  EXPECT_TRUE(steam.stored_achievements().empty());

  // A second on, the whole list is offered again, in order, and stored.
  sync_achievements(steam, earned, k_t0 + std::chrono::seconds(1));
  // The retry begins at the first achievement, not at the refused one. With the third call refused
  // that makes 3 + 4 = 7.
  EXPECT_EQ(script->count("set_achievement"), c.set_calls_first + earned.size());
  EXPECT_EQ(script->count("store_stats"), c.store_calls_first + 1);
  // The fake lists refused names as well, so the retry is read from the last four entries.
  const std::vector<std::string> in_order(script->achievements_set.end() - 4,
                                          script->achievements_set.end());
  EXPECT_EQ(in_order, (std::vector<std::string>{"DO_TESTING_GROUNDS", "DO_ARC1", "DO_ARC2",
                                                "DO_MELTING_POT"}));
  EXPECT_EQ(steam.stored_achievements(), earned);
}

// A refused set call ends the attempt before the store, hence 0 stores in the first three cases.
// In the last, all 4 are set and the store itself is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SteamRefusal,
    testing::Values(RefusalCase{"FirstCallRefused", {false}, {}, 1, 0},
                    RefusalCase{"ThirdCallRefused", {true, true, false}, {}, 3, 0},
                    RefusalCase{"LastCallRefused", {true, true, true, false}, {}, 4, 0},
                    RefusalCase{"StoreRefused", {}, {false}, 4, 1}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Steam, SetAchievementsReportsTheFirstRefusal) {
  auto script = std::make_shared<FakeSteamScript>();
  FakeBackend backend(script);
  // The result is true when a call was refused, so an empty list, with nothing to refuse, gives
  // false.
  EXPECT_FALSE(set_achievements({}, backend));
  // The third answer would be an acceptance, but it is not reached: the second name is the last
  // one offered.
  script->set_answers = {true, false, true};
  EXPECT_TRUE(set_achievements(
      std::vector{Achievement::Optimizer, Achievement::SerialOptimizer, Achievement::DoRoboPinball},
      backend));
  EXPECT_EQ(script->achievements_set, (std::vector<std::string>{"OPTIMIZER", "SERIAL_OPTIMIZER"}));
}

}  // namespace
}  // namespace tessarine::compute::online::steam
