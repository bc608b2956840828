// The save writer thread: jobs written in order, every queued job written before shutdown
// returns, the rotation to the previous copy and a previous copy that cannot be replaced,
// failures reported to the error log, a held slot written once its backup can be made, and the
// one writer allowed at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fatal.hpp"
#include "progress/io.hpp"
#include "progress/saver.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "test_support.hpp"

namespace tessarine::compute::progress {
namespace {

namespace fs = std::filesystem;

using platform::test_support::read_file;

// Points the save folder and the error log at a new temporary folder.
class SaveWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = data_home_.path();
    previous_directory_ = fs::current_path();
    fs::current_path(base_);
    profiles_ = load_all_profiles();
  }

  void TearDown() override { fs::current_path(previous_directory_); }

  // Queues a job for `slot` whose profile and settings carry `marker`.
  void queue(Saver& saver, std::uint64_t slot, std::int32_t marker) {
    profiles_.current_profile = slot;
    profiles_.settings.volumes.sound = static_cast<std::uint32_t>(marker);
    profiles_.profiles[slot].preferred_world_speed = marker;
    saver.save(profiles_);
  }

  [[nodiscard]] static std::int32_t marker_in(const fs::path& path, std::uint64_t slot) {
    const auto progress = load_save(slot, path);
    EXPECT_TRUE(progress.has_value()) << path;
    return progress ? progress->preferred_world_speed : -1;
  }

  // Waits until the writer has reported `count` more jobs, and returns their outcomes.
  static std::vector<JobOutcome> wait_for_outcomes(Saver& saver, std::size_t count) {
    std::vector<JobOutcome> taken;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken.size() < count && std::chrono::steady_clock::now() < give_up) {
      for (JobOutcome& outcome : saver.take_outcomes()) taken.push_back(std::move(outcome));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(taken.size(), count);
    return taken;
  }

  [[nodiscard]] static std::uint32_t settings_marker() {
    const auto settings = load_profiles();
    EXPECT_TRUE(settings.has_value());
    return settings ? settings->settings.volumes.sound : 0;
  }

  platform::test_support::ScopedDataHome data_home_;
  fs::path base_;
  fs::path previous_directory_;

  Profiles profiles_;
};

TEST_F(SaveWriterTest, ShutdownWritesEveryQueuedJobInOrder) {
  constexpr std::int32_t k_jobs = 12;
  {
    Saver saver;
    for (std::int32_t job = 0; job < k_jobs; ++job) {
      queue(saver, static_cast<std::uint64_t>(job % 3), 100 + job);
    }
  }
  // The last job of each slot is in its file, the one before it in the previous copy.
  for (std::uint64_t slot = 0; slot < 3; ++slot) {
    const auto last = static_cast<std::int32_t>(100 + k_jobs - 3 + slot);
    EXPECT_EQ(marker_in(slot_path(slot), slot), last);
    EXPECT_EQ(marker_in(old_slot_path(slot), slot), last - 3);
  }
  EXPECT_EQ(settings_marker(), static_cast<std::uint32_t>(100 + k_jobs - 1));
  EXPECT_FALSE(fs::exists(base_ / "error.log"));
}

TEST_F(SaveWriterTest, TheSecondJobMovesTheSlotFileToThePreviousCopy) {
  {
    Saver saver;
    queue(saver, 2, 7);
  }
  EXPECT_FALSE(fs::exists(old_slot_path(2)));
  const std::string first = read_file(slot_path(2));
  {
    Saver saver;  // a new writer once the first is gone
    queue(saver, 2, 8);
  }
  EXPECT_EQ(read_file(old_slot_path(2)), first);
  EXPECT_EQ(marker_in(slot_path(2), 2), 8);
}

TEST_F(SaveWriterTest, APreviousCopyThatCannotBeReplacedIsToldOnceAndTheSlotIsStillWritten) {
  {
    Saver saver;
    queue(saver, 1, 7);
  }
  // A folder takes the previous copy's name: no copy can replace it.
  fs::create_directories(old_slot_path(1));
  std::vector<JobOutcome> outcomes;
  {
    Saver saver;
    for (std::int32_t job = 8; job < 11; ++job) queue(saver, 1, job);
    saver.shutdown();
    outcomes = saver.take_outcomes();
  }
  ASSERT_EQ(outcomes.size(), 3U);
  for (const JobOutcome& outcome : outcomes) {
    EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
    EXPECT_NE(outcome.warning.find(old_slot_path(1).string()), std::string::npos);
  }
  EXPECT_EQ(marker_in(slot_path(1), 1), 10);
  EXPECT_TRUE(fs::is_directory(old_slot_path(1)));
  EXPECT_EQ(settings_marker(), 10u);
  const std::string log = read_file(base_ / "error.log");
  const std::string words =
      "(save-writer) Error replacing the previous copy of save (1), the save itself was "
      "written: Is a directory (os error 21); renaming \"" +
      (save_dir() / "old-1.save.tmp").string() + "\" to \"" + old_slot_path(1).string() + "\"\n";
  EXPECT_NE(log.find(words), std::string::npos) << log;
  EXPECT_EQ(log.find(words, log.find(words) + 1), std::string::npos) << log;
  EXPECT_TRUE(std::ranges::none_of(fs::directory_iterator(save_dir()), [](const auto& entry) {
    return entry.path().extension() == ".tmp";
  }));
}

TEST_F(SaveWriterTest, AHeldSlotIsKeptAndReportedOnceUntilItsBackupCanBeMade) {
  // An unreadable slot file whose backup cannot be made: the temporary file of every backup of
  // the next seconds is taken by a folder.
  fs::create_directories(save_dir());
  std::ofstream(slot_path(0), std::ios::binary) << "damaged";
  const UtcDateTime now = UtcDateTime::now();
  for (std::int64_t second = -1; second < 60; ++second) {
    fs::create_directories(
        save_dir() / ("0-" + format_file_time({now.seconds + second, 0}) + ".save.backup.tmp"));
  }
  profiles_ = load_all_profiles();
  Saver saver;
  for (std::int32_t job = 0; job < 3; ++job) queue(saver, 0, job);
  const std::vector<JobOutcome> held = wait_for_outcomes(saver, 3);
  for (const JobOutcome& outcome : held) EXPECT_EQ(outcome.result, JobResult::Held);
  EXPECT_EQ(read_file(slot_path(0)), "damaged");
  EXPECT_EQ(settings_marker(), 2u);
  const std::string log = read_file(base_ / "error.log");
  const std::string words = "(save-writer) Error writing save (0): ";
  const auto first = log.find(words);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(words, first + 1), std::string::npos) << log;

  // Once the names are free again the next job makes the backup and writes the slot.
  for (const auto& entry : fs::directory_iterator(save_dir())) {
    if (entry.is_directory()) fs::remove(entry.path());
  }
  queue(saver, 0, 3);
  const std::vector<JobOutcome> written = wait_for_outcomes(saver, 1);
  ASSERT_EQ(written.size(), 1U);
  EXPECT_EQ(written[0].result, JobResult::Written) << written[0].error;
  saver.shutdown();
  EXPECT_FALSE(is_slot_held(0));
  EXPECT_EQ(marker_in(slot_path(0), 0), 3);
  EXPECT_TRUE(std::ranges::any_of(fs::directory_iterator(save_dir()), [](const auto& entry) {
    return entry.path().string().ends_with(".save.backup") && read_file(entry.path()) == "damaged";
  }));
  EXPECT_NE(read_file(base_ / "error.log").find("saved 0.save again after 3 failed attempts\n"),
            std::string::npos)
      << read_file(base_ / "error.log");
}

TEST_F(SaveWriterTest, OnlyOneWriterAtATime) {
  std::optional<Saver> first(std::in_place);
  try {
    Saver second;
    ADD_FAILURE() << "a second writer started";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "Saver must be a singleton for exclusive save writes");
  }
  first.reset();
  Saver again;
  queue(again, 0, 3);
  again.shutdown();
  EXPECT_EQ(marker_in(slot_path(0), 0), 3);
}

}  // namespace
}  // namespace tessarine::compute::progress
