// The save writer thread: jobs written in order, every queued job written before shutdown
// returns, the rotation to the previous copy, failures reported to the error log, and the one
// writer allowed at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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
    profiles_.sound_vol = static_cast<std::uint32_t>(marker);
    profiles_.profiles[slot].preferred_world_speed = marker;
    saver.save(profiles_);
  }

  [[nodiscard]] static std::int32_t marker_in(const fs::path& path, std::uint64_t slot) {
    const auto progress = load_save(slot, path);
    EXPECT_TRUE(progress.has_value()) << path;
    return progress ? progress->preferred_world_speed : -1;
  }

  [[nodiscard]] static std::uint32_t settings_marker() {
    const auto settings = load_profiles();
    EXPECT_TRUE(settings.has_value());
    return settings ? settings->sound_vol : 0;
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

TEST_F(SaveWriterTest, AFailedCopyIsReportedAndTheSettingsStillWritten) {
  {
    Saver saver;
    queue(saver, 1, 7);
  }
  const std::string before = read_file(slot_path(1));
  fs::create_directories(old_slot_path(1));
  {
    Saver saver;
    queue(saver, 1, 8);
  }
  EXPECT_EQ(read_file(slot_path(1)), before);
  EXPECT_EQ(settings_marker(), 8u);
  const std::string log = read_file(base_ / "error.log");
  EXPECT_NE(log.find("(save-writer) Error writing save (1): "), std::string::npos) << log;
}

TEST_F(SaveWriterTest, AHeldSlotIsKeptAndReportedOnce) {
  // An unreadable slot file whose backup cannot be made: every backup name of the next seconds
  // is taken by a folder.
  fs::create_directories(save_dir());
  std::ofstream(slot_path(0), std::ios::binary) << "damaged";
  const UtcDateTime now = UtcDateTime::now();
  for (std::int64_t second = -1; second < 30; ++second) {
    fs::create_directories(save_dir() /
                           ("0-" + format_file_time({now.seconds + second, 0}) + ".save.backup"));
  }
  profiles_ = load_all_profiles();
  {
    Saver saver;
    for (std::int32_t job = 0; job < 3; ++job) queue(saver, 0, job);
  }
  EXPECT_EQ(read_file(slot_path(0)), "damaged");
  EXPECT_EQ(settings_marker(), 2u);
  const std::string log = read_file(base_ / "error.log");
  const std::string words = "(save-writer) Error writing save (0): ";
  const auto first = log.find(words);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(words, first + 1), std::string::npos) << log;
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
