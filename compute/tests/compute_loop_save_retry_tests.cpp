// The compute loop's saves when the writer reports failed jobs: the data stays unsaved and is
// handed over again without any new change, the wait between attempts doubles up to a minute
// while failures go on, a success ends the wait, an earlier profile whose job failed goes out
// again after a profile switch, a held slot is tried again like a failed one, and quitting with
// unsaved or held progress says so. Driven turn by turn on a fake clock with a scripted writer.
// Test thread.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loop/compute_loop.hpp"
#include "platform/error_reporter.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "test_support.hpp"

namespace tessarine::compute::loop {
namespace {

using namespace std::chrono_literals;
using platform::PacingInstant;
using progress::JobOutcome;
using progress::JobResult;

// A clock that moves only when slept on, spun, or skipped ahead by the test.
class RetryClock final : public platform::PacingClock {
 public:
  PacingInstant now() const override { return now_; }
  void sleep_for(std::chrono::nanoseconds duration) override { now_ += duration; }
  void relax() override { now_ += 1us; }
  void skip(std::chrono::nanoseconds duration) { now_ += duration; }

 private:
  PacingInstant now_{std::chrono::hours(1)};
};

// One job the loop handed over: when and for which profile.
struct HandedOver {
  PacingInstant at;
  std::uint64_t slot;
  std::uint64_t steam_id;
};

// What the scripted writer does and saw. Each job takes the next result of `script` (the last
// one once the script runs out) for its slot file, and fails its settings while
// `settings_fail` is set; its outcome is there at the loop's next look.
struct Script {
  std::deque<JobResult> results;
  bool settings_fail = false;
  std::vector<HandedOver> jobs;
  std::vector<JobOutcome> outcomes;
  const RetryClock* clock = nullptr;
};

class ScriptedSaveWriter final : public SaveWriter {
 public:
  explicit ScriptedSaveWriter(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  void save(const progress::Profiles& profiles, std::uint64_t slot) override {
    script_->jobs.push_back({script_->clock->now(), slot, profiles.steam_id.value_or(0)});
    const JobResult result = script_->results.front();
    if (script_->results.size() > 1) script_->results.pop_front();
    script_->outcomes.push_back(
        {slot, result,
         result == JobResult::Written ? ""
                                      : "Error writing save (" + std::to_string(slot) + "): full",
         "", script_->settings_fail ? "Error writing profiles.json: full" : ""});
  }
  std::vector<JobOutcome> take_outcomes() override { return std::exchange(script_->outcomes, {}); }
  void shutdown() override {}

 private:
  std::shared_ptr<Script> script_;
};

class SaveRetryTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(home_.path());  // "error.log" lands here
    script_->clock = &clock_;
    auto [sender, receiver] = platform::make_channel<ComputeMessage>();
    auto [publisher, reader] = platform::make_watch<State>();
    sender_.emplace(std::move(sender));
    reader_.emplace(std::move(reader));
    ComputeServices services;
    services.clock = &clock_;
    services.start_save_writer = [script = script_] {
      return std::make_unique<ScriptedSaveWriter>(script);
    };
    services.load_profiles = [] {
      progress::Profiles settings;
      settings.last_splash = progress::UtcDateTime{1'700'000'000, 0};
      for (int slot = 0; slot < 3; ++slot) {
        settings.profiles.push_back(progress::Progress::create());
      }
      return settings;
    };
    services.utc_now = [] { return progress::UtcDateTime{1'700'000'000, 0}; };
    services.level_document = "#!next id{ab12} api{robo_forward()}\nx n n\n. n s\n";
    services.clipboard = std::make_shared<compute::common::MemoryClipboard>();
    loop_.emplace(State::create(800, 600, Fullscreen::yes), std::move(receiver),
                  std::move(publisher), false, std::move(services));
    loop_->start_up();
    // A solved level's play time stands still, so only the tests' own changes differ.
    loop_->state().world->current().succeeded = true;
    // The first turns bring the profile in line with the game; that save goes through.
    script_->results = {JobResult::Written};
    run_for(1500ms);
    script_->jobs.clear();
  }

  void TearDown() override { std::filesystem::current_path(previous_directory_); }

  // Runs turns a quarter of a second apart until `duration` of fake time has passed.
  void run_for(std::chrono::nanoseconds duration) {
    const PacingInstant end = clock_.now() + duration;
    while (clock_.now() < end) turn();
  }

  // Runs turns as above until `jobs` jobs were handed over, for at most `limit`.
  void run_until_jobs(std::size_t jobs, std::chrono::nanoseconds limit) {
    const PacingInstant end = clock_.now() + limit;
    while (script_->jobs.size() < jobs && clock_.now() < end) turn();
  }

  void turn() {
    ASSERT_FALSE(loop_->turn());
    clock_.skip(250ms);
  }

  void change() {
    auto& id = loop_->state().profiles->steam_id;
    id = id.value_or(0) + 1;
  }

  [[nodiscard]] std::string error_log() const {
    return platform::test_support::read_file(home_.path() / platform::k_error_log_name);
  }

  platform::test_support::TempDir home_;
  std::filesystem::path previous_directory_;
  RetryClock clock_;
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  std::optional<platform::Sender<ComputeMessage>> sender_;
  std::optional<StateReader> reader_;
  std::optional<ComputeLoop> loop_;
};

// A check comes a little over a second after the last; a wait is met at the first check after
// it ends.
constexpr auto k_check_slack = 1300ms;

TEST_F(SaveRetryTest, AFailedJobIsHandedOverAgainWithoutAnyNewChange) {
  script_->results = {JobResult::Failed, JobResult::Written};
  change();
  run_until_jobs(1, k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 1U);
  turn();
  EXPECT_TRUE(loop_->unsaved_slots()[0]);
  run_until_jobs(2, 1s + k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 2U);
  EXPECT_EQ(script_->jobs[1].steam_id, script_->jobs[0].steam_id);
  turn();
  EXPECT_FALSE(loop_->unsaved_slots()[0]);
  run_for(5s);
  EXPECT_EQ(script_->jobs.size(), 2U);  // written: nothing more to do
}

TEST_F(SaveRetryTest, FailuresInARowWaitTwiceAsLongEachUpToAMinute) {
  script_->results = {JobResult::Failed};
  change();
  run_for(400s);
  const std::chrono::seconds waits[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s, 60s};
  ASSERT_GE(script_->jobs.size(), std::size(waits) + 1);
  for (std::size_t index = 0; index < std::size(waits); ++index) {
    const auto gap = script_->jobs[index + 1].at - script_->jobs[index].at;
    EXPECT_GE(gap, waits[index]) << index;
    EXPECT_LT(gap, waits[index] + k_check_slack) << index;
  }
}

TEST_F(SaveRetryTest, ChangesDuringTheWaitGoOutWhenItEndsAndASuccessEndsIt) {
  script_->results = {JobResult::Failed, JobResult::Failed, JobResult::Written};
  change();
  run_until_jobs(2, 10s);  // two failures: the wait is now two seconds
  ASSERT_EQ(script_->jobs.size(), 2U);
  const PacingInstant failed_at = script_->jobs[1].at;
  // Changed at every turn, and still nothing is handed over before the wait ends.
  while (clock_.now() - failed_at < 1900ms) {
    change();
    turn();
  }
  EXPECT_EQ(script_->jobs.size(), 2U);
  run_until_jobs(3, k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 3U);
  EXPECT_EQ(script_->jobs[2].steam_id, loop_->state().profiles->steam_id.value_or(0));
  // With the failures over, a change is saved at the next check again.
  turn();
  change();
  run_until_jobs(4, k_check_slack);
  EXPECT_EQ(script_->jobs.size(), 4U);
}

TEST_F(SaveRetryTest, AnEarlierProfileWhoseJobFailedGoesOutAgainAfterASwitch) {
  script_->results = {JobResult::Failed, JobResult::Written};
  change();
  run_until_jobs(1, k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 1U);
  EXPECT_EQ(script_->jobs[0].slot, 0U);
  loop_->state().profiles->current_profile = 1;
  run_until_jobs(3, 1s + k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 3U);
  EXPECT_EQ(script_->jobs[1].slot, 0U);  // the earlier profile first, then the current one
  EXPECT_EQ(script_->jobs[2].slot, 1U);
  EXPECT_TRUE(loop_->unsaved_slots().none());
}

TEST_F(SaveRetryTest, AHeldSlotIsTriedAgainAndQuittingWhileStillHeldSaysSo) {
  script_->results = {JobResult::Held};
  change();
  run_for(10s);
  // Each job tries the backup the slot waits for again, backing off like failures.
  EXPECT_GE(script_->jobs.size(), 3U);
  EXPECT_LT(script_->jobs.size(), 6U);
  EXPECT_TRUE(loop_->unsaved_slots()[0]);
  loop_->shut_down(false);
  const std::string log = error_log();
  EXPECT_NE(log.find(std::string(k_unsaved_at_quit) +
                     ": profile 0 was kept unchanged: Error writing save (0): full"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("was not saved"), std::string::npos) << log;
}

TEST_F(SaveRetryTest, AHeldSlotWrittenLaterLeavesNothingToSayAtQuit) {
  script_->results = {JobResult::Held, JobResult::Held, JobResult::Written};
  change();
  run_until_jobs(3, 10s);
  ASSERT_EQ(script_->jobs.size(), 3U);
  turn();
  EXPECT_TRUE(loop_->unsaved_slots().none());
  loop_->shut_down(false);
  EXPECT_EQ(error_log(), "");
}

TEST_F(SaveRetryTest, QuittingTriesAgainAtOnceAndSaysWhenThatFailsToo) {
  script_->results = {JobResult::Failed};
  change();
  run_until_jobs(1, k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 1U);
  turn();
  loop_->shut_down(false);  // within the wait, and still tried
  EXPECT_EQ(script_->jobs.size(), 2U);
  const std::string log = error_log();
  EXPECT_NE(log.find(std::string(k_unsaved_at_quit) +
                     ": profile 0 was not saved: Error writing save (0): full"),
            std::string::npos)
      << log;
}

TEST_F(SaveRetryTest, SettingsThatFailedAloneAreHandedOverAgainAndNamedAloneAtQuit) {
  script_->results = {JobResult::Written};
  script_->settings_fail = true;
  change();
  run_until_jobs(2, 1s + 2 * k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 2U);
  EXPECT_EQ(script_->jobs[1].steam_id, script_->jobs[0].steam_id);
  turn();
  EXPECT_FALSE(loop_->unsaved_slots()[0]);
  EXPECT_TRUE(loop_->settings_unsaved());
  loop_->shut_down(false);
  const std::string log = error_log();
  EXPECT_NE(log.find(std::string(k_unsaved_at_quit) +
                     ": the settings were not saved (steam_id): Error writing profiles.json: full"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("profile 0"), std::string::npos) << log;
}

TEST_F(SaveRetryTest, SettingsThatFailedButMatchTheFileLoseNothingAtQuit) {
  script_->results = {JobResult::Written};
  script_->settings_fail = true;
  // A profile that is not current changes; the settings stay as the file holds them.
  loop_->state().profiles->profiles[1].preferred_world_speed += 1;
  run_until_jobs(1, k_check_slack);
  ASSERT_EQ(script_->jobs.size(), 1U);
  turn();
  EXPECT_TRUE(loop_->settings_unsaved());
  loop_->shut_down(false);
  EXPECT_EQ(error_log(), "");
}

TEST_F(SaveRetryTest, QuittingAfterASuccessfulLastAttemptSaysNothing) {
  script_->results = {JobResult::Failed, JobResult::Written};
  change();
  run_until_jobs(1, k_check_slack);
  loop_->shut_down(false);
  EXPECT_EQ(script_->jobs.size(), 2U);
  EXPECT_EQ(error_log(), "");
}

}  // namespace
}  // namespace tessarine::compute::loop
