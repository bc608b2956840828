// The save files and their writer under failing file calls, injected by the fault injector that
// ctest preloads (fault_shim.cpp): every call of a job failing in turn, a damaged slot file
// whose previous copy is the good one, backups that cannot be made and are tried again, writes
// that take nothing, a full disk that floods nothing and whose end is told at once, folder
// flushes that fail after the rename, leftovers of killed writers, a random-fault soak, the
// compute loop trying a failed or held save again once the disk is free, and copies aside held
// up behind the first frame (whose title names the full path of the error log their entries go
// to) or cut off by a kill. Test thread, "save-writer" and "copy-aside".
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loop/compute_loop.hpp"
#include "platform/watch.hpp"
#include "progress/gzip.hpp"
#include "progress/io.hpp"
#include "progress/save_json.hpp"
#include "progress/saver.hpp"
#include "tessarine_compute/title/title.hpp"
#include "test_support.hpp"

namespace tessarine::compute::progress {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using loop::ComputeLoop;
using loop::ComputeMessage;
using loop::ComputeServices;
using loop::k_longest_save_retry;
using loop::k_unsaved_at_quit;
using loop::SaveWriter;
using platform::test_support::read_file;

// The fault injector's controls, when it was preloaded into this process.
class FaultShim {
 public:
  // How the calls under a folder fail; see fault_shim.cpp for the words.
  struct Fault {
    std::string calls{};   // empty: every kind of call
    std::string ending{};  // empty: calls on every path under the folder
    long nth = 0;          // the counted call that fails
    std::string errnos{};  // ENOSPC, EIO, short, zero ...
    double rate = 0.0;     // the share that fails at random
    unsigned seed = 1;
  };

  FaultShim()
      : configure_(
            reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "tessarine_fault_shim_configure"))),
        trace_(reinterpret_cast<std::size_t (*)(char*, std::size_t)>(
            ::dlsym(RTLD_DEFAULT, "tessarine_fault_shim_trace"))),
        holding_(
            reinterpret_cast<long (*)()>(::dlsym(RTLD_DEFAULT, "tessarine_fault_shim_holding"))),
        release_(
            reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "tessarine_fault_shim_release"))) {}

  [[nodiscard]] bool loaded() const {
    return configure_ != nullptr && trace_ != nullptr && holding_ != nullptr && release_ != nullptr;
  }

  // How many calls a "hold" fault keeps waiting now.
  [[nodiscard]] long holding() const { return holding_(); }

  // Lets the held calls go on.
  void release() { release_(); }

  // Counts the calls under `folder` from now on, failing them as `fault` says.
  void arm(const fs::path& folder, const Fault& fault) {
    ::setenv("TESSARINE_FAULT_PATH", folder.c_str(), 1);
    set_or_unset("TESSARINE_FAULT_CALLS", fault.calls);
    set_or_unset("TESSARINE_FAULT_ENDING", fault.ending);
    ::setenv("TESSARINE_FAULT_NTH", std::to_string(fault.nth).c_str(), 1);
    set_or_unset("TESSARINE_FAULT_ERRNO", fault.errnos);
    ::setenv("TESSARINE_FAULT_RATE", std::to_string(fault.rate).c_str(), 1);
    ::setenv("TESSARINE_FAULT_SEED", std::to_string(fault.seed).c_str(), 1);
    configure_();
  }

  // Lets every call pass again.
  void disarm() {
    for (const char* name :
         {"TESSARINE_FAULT_PATH", "TESSARINE_FAULT_ENDING", "TESSARINE_FAULT_CALLS",
          "TESSARINE_FAULT_NTH", "TESSARINE_FAULT_ERRNO", "TESSARINE_FAULT_RATE",
          "TESSARINE_FAULT_SEED"}) {
      ::unsetenv(name);
    }
    configure_();
  }

  // The calls counted since the last arm, one "call path" each.
  [[nodiscard]] std::vector<std::string> trace() const {
    std::string text(trace_(nullptr, 0) + 1, '\0');
    trace_(text.data(), text.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

 private:
  static void set_or_unset(const char* name, const std::string& value) {
    if (value.empty()) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }

  int (*configure_)();
  std::size_t (*trace_)(char*, std::size_t);
  long (*holding_)();
  int (*release_)();
};

// A data folder in memory when the system has one, so the many flushes to disk cost little.
class FastDataHome {
 public:
  FastDataHome() {
    static int counter = 0;
    std::error_code code;
    fs::path base = "/dev/shm";
    if (!fs::is_directory(base, code) || ::access(base.c_str(), W_OK) != 0) {
      base = fs::temp_directory_path();
    }
    path_ = base / ("tessarine-save-faults-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++));
    fs::create_directories(path_);
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
  }
  FastDataHome(const FastDataHome&) = delete;
  FastDataHome& operator=(const FastDataHome&) = delete;
  ~FastDataHome() {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::optional<std::string> previous_;
};

// A profile big enough that its compressed file takes several writes, told apart by `marker`.
Progress profile(std::int32_t marker) {
  static const std::vector<LevelProgress> levels = [] {
    std::mt19937 random(7);
    std::vector<LevelProgress> made;
    for (int index = 0; index < 100; ++index) {
      LevelProgress level;
      level.id = "l";
      level.id->append(std::to_string(index));
      std::vector<std::string> lines;
      for (int line = 0; line < 30; ++line) {
        lines.push_back("robo_forward() # " + std::to_string(random()) + std::to_string(random()));
      }
      level.solutions.emplace(robo_api::CodeableKind::Robot,
                              std::make_shared<const std::vector<std::string>>(std::move(lines)));
      made.push_back(std::move(level));
    }
    return made;
  }();
  Progress progress = Progress::create();
  progress.preferred_world_speed = marker;
  progress.levels = levels;
  return progress;
}

// Settings whose sound volume is `marker`, with every profile carrying it, current `slot`.
Profiles settings(std::int32_t marker, std::uint64_t slot = 0) {
  Profiles made;
  made.settings.volumes.sound = static_cast<std::uint32_t>(marker);
  made.current_profile = slot;
  for (int index = 0; index < 3; ++index) made.profiles.push_back(profile(marker));
  return made;
}

std::size_t count_of(const std::string& text, const std::string& words) {
  std::size_t count = 0;
  for (auto at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
    ++count;
  }
  return count;
}

class SaveFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!shim_.loaded()) {
      if (std::getenv("TESSARINE_FAULT_SHIM_REQUIRED") != nullptr) {
        FAIL() << "the fault injector was to be preloaded but is not in the process";
      }
      GTEST_SKIP() << "run through ctest: the fault injector is preloaded there";
    }
    previous_directory_ = fs::current_path();
    fs::current_path(home_.path());  // "error.log" lands here, outside the counted folder
    folder_ = home_.path() / "tessarine";
    fs::create_directories(folder_);
    // Every case is a run of its own: a slot held or damaged by an earlier case's load is
    // forgotten the way a start forgets it.
    (void)load_all_profiles();
  }

  void TearDown() override {
    if (!shim_.loaded()) return;
    shim_.disarm();
    fs::current_path(previous_directory_);
  }

  // Runs one job through a writer of its own and returns its outcome.
  static JobOutcome run_job(const Profiles& profiles, std::uint64_t slot) {
    Saver saver;
    saver.save(profiles, slot);
    saver.shutdown();
    const auto outcomes = saver.take_outcomes();
    EXPECT_EQ(outcomes.size(), 1U);
    return outcomes.empty() ? JobOutcome{} : outcomes.front();
  }

  // Waits until the writer has reported `count` more jobs, and returns their outcomes.
  static std::vector<JobOutcome> wait_for_outcomes(Saver& saver, std::size_t count) {
    std::vector<JobOutcome> taken;
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (taken.size() < count && std::chrono::steady_clock::now() < give_up) {
      for (JobOutcome& outcome : saver.take_outcomes()) taken.push_back(std::move(outcome));
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(taken.size(), count);
    return taken;
  }

  [[nodiscard]] std::string error_log() const { return read_file(home_.path() / "error.log"); }

  // Waits until `holds` is true, for at most `limit`; whether it came true.
  static bool wait_until(const std::function<bool()>& holds, std::chrono::seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // A wait for the writer's owed flush that times out only when the test opens it, however long
  // the machine stalls either side: the test says when the writer tries the flush again.
  class FlushRetryGate {
   public:
    [[nodiscard]] OwedFlushWait wait() const {
      return [opened = opened_](
                 platform::Receiver<SaveJob>& jobs) -> std::expected<SaveJob, platform::RecvError> {
        while (true) {
          auto job = jobs.recv_for(5ms);
          if (job || job.error() != platform::RecvError::Timeout) return job;
          if (opened->exchange(false)) return std::unexpected(platform::RecvError::Timeout);
        }
      };
    }
    // The writer's wait, now or next, times out once.
    void open() { opened_->store(true); }

   private:
    std::shared_ptr<std::atomic<bool>> opened_ = std::make_shared<std::atomic<bool>>(false);
  };

  // The ending that singles out the save folder itself among the paths under it.
  [[nodiscard]] std::string folder_itself() const { return "/" + folder_.filename().string(); }

  // How many calls of the trace are `call` on a path ending in `file`.
  [[nodiscard]] std::size_t calls_on(std::string_view call, std::string_view file) const {
    return static_cast<std::size_t>(std::ranges::count_if(shim_.trace(), [&](const auto& step) {
      return step.starts_with(call) && step.ends_with(file);
    }));
  }

  [[nodiscard]] std::vector<fs::path> files_ending(std::string_view ending) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename().string().ends_with(ending)) found.push_back(entry.path());
    }
    return found;
  }

  [[nodiscard]] std::int32_t marker_in(const fs::path& path) const {
    const auto loaded = load_save(0, path);
    EXPECT_TRUE(loaded.has_value()) << path << ": " << loaded.error().described();
    return loaded ? loaded->preferred_world_speed : -1;
  }

  void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  FaultShim shim_;
  FastDataHome home_;
  fs::path folder_;
  fs::path previous_directory_;
};

// What each kind of fault says in the report.
struct FaultKind {
  const char* errnos;
  const char* words;
  bool writes_only;
};
constexpr FaultKind k_fault_kinds[] = {
    {"ENOSPC", "No space left on device (os error 28)", false},
    {"EIO", "Input/output error (os error 5)", false},
    {"short", "No space left on device (os error 28)", true},
    {"zero", "failed to write whole buffer", true},
};

TEST_F(SaveFaultsTest, AFaultAtAnyStepOfAJobKeepsTheLastGoodFilesAndIsReportedOnce) {
  // The state before the job: a slot file (marker 2), its previous copy (1) and the settings.
  ASSERT_TRUE(write_save(0, progress_to_json(profile(1))));
  ASSERT_TRUE(write_save(0, progress_to_json(profile(2))));
  ASSERT_TRUE(write_profiles(profiles_to_json(settings(2))));
  const std::string slot_bytes = read_file(slot_path(0));
  const std::string old_bytes = read_file(old_slot_path(0));
  const std::string settings_bytes = read_file(folder_ / "profiles.json");
  const auto restore = [&] {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
    fs::remove(home_.path() / "error.log");
    write_bytes(slot_path(0), slot_bytes);
    write_bytes(old_slot_path(0), old_bytes);
    write_bytes(folder_ / "profiles.json", settings_bytes);
    (void)load_all_profiles();  // a new start: nothing damaged or held
  };

  // Every call the job makes on the folder, in order, when nothing fails.
  restore();
  shim_.arm(folder_, {});
  ASSERT_EQ(run_job(settings(3), 0).result, JobResult::Written);
  const std::vector<std::string> steps = shim_.trace();
  shim_.disarm();
  const auto step_on = [&](std::string_view call, std::string_view file) {
    return std::ranges::any_of(steps, [&](const std::string& step) {
      return step.starts_with(call) && step.ends_with(file);
    });
  };
  EXPECT_TRUE(step_on("write", "/0.save.tmp"));
  EXPECT_TRUE(step_on("write", "/old-0.save.tmp"));
  EXPECT_TRUE(step_on("rename", "/0.save.tmp"));
  EXPECT_TRUE(step_on("fsync", "/tessarine"));
  EXPECT_TRUE(step_on("write", "/profiles.json.tmp"));
  ASSERT_GE(steps.size(), 20U);

  std::size_t cases = 0;
  std::size_t copy_warnings = 0;   // faults that left only the previous copy behind
  std::size_t flush_warnings = 0;  // faults of the folder flush after a rename
  std::size_t close_warnings = 0;  // faults of closing the folder after a good flush
  for (std::size_t step = 0; step < steps.size(); ++step) {
    for (const FaultKind& kind : k_fault_kinds) {
      if (kind.writes_only && !steps[step].starts_with("write ")) continue;
      SCOPED_TRACE(steps[step] + " fails with " + kind.errnos);
      ++cases;
      restore();
      shim_.arm(folder_, {.nth = static_cast<long>(step + 1), .errnos = kind.errnos});
      const JobOutcome outcome = run_job(settings(3), 0);
      shim_.disarm();

      // Nothing torn or left behind: every file loads whole, no temporary file remains.
      EXPECT_TRUE(files_ending(".tmp").empty());
      const std::int32_t slot_marker = marker_in(slot_path(0));
      const std::int32_t old_marker = marker_in(old_slot_path(0));
      const auto settings_read = load_profiles();
      ASSERT_TRUE(settings_read.has_value());
      EXPECT_TRUE(slot_marker == 2 || slot_marker == 3) << slot_marker;
      // The previous copy is the slot file before the job, or, before the rotation (or when
      // the rotation failed), the one before that.
      EXPECT_TRUE(old_marker == 1 || old_marker == 2) << old_marker;

      const std::string log = error_log();
      // Each file of the job says on its own whether it is in place.
      EXPECT_NE(outcome.result, JobResult::Held);
      EXPECT_EQ(outcome.result == JobResult::Written, slot_marker == 3);
      EXPECT_EQ(outcome.settings_error.empty(), settings_read->settings.volumes.sound == 3U);
      if (outcome.written()) {
        // The new files are in place. A copy that failed, or closing the folder after a good
        // flush, is one warning; a folder flush that failed after a rename is one warning and,
        // once a later flush works (the job's next one, or the writer's own before it ends),
        // one line saying so.
        EXPECT_EQ(outcome.error, "");
        const bool copy_failed = old_marker == 1;
        if (log.empty()) {
          EXPECT_FALSE(copy_failed);
          EXPECT_EQ(outcome.warning, "");
        } else {
          EXPECT_NE(log.find(kind.words), std::string::npos) << log;
          EXPECT_NE(log.find(folder_.string()), std::string::npos) << log;
          EXPECT_NE(outcome.warning.find(kind.words), std::string::npos) << outcome.warning;
          if (copy_failed) {
            ++copy_warnings;
            EXPECT_EQ(count_of(log, "\n"), 1U) << log;
            EXPECT_NE(log.find("Error replacing the previous copy of save (0), the save itself "
                               "was written: "),
                      std::string::npos)
                << log;
          } else if (log.find("but closing it failed") != std::string::npos) {
            ++close_warnings;
            EXPECT_EQ(count_of(log, "\n"), 1U) << log;
            EXPECT_NE(log.find("(save-writer) Flushed the save folder, but closing it failed; "
                               "nothing is tried again: "),
                      std::string::npos)
                << log;
          } else {
            ++flush_warnings;
            EXPECT_EQ(count_of(log, "\n"), 2U) << log;
            EXPECT_NE(log.find("but flushing the save folder failed"), std::string::npos) << log;
            EXPECT_TRUE(log.ends_with(
                "(save-writer) the save folder is flushed again after 1 failed attempt\n"))
                << log;
          }
        }
      } else {
        EXPECT_EQ(old_marker, slot_marker == 3 ? 2 : old_marker);
        EXPECT_EQ(count_of(log, "\n"), 1U) << log;
        EXPECT_EQ(count_of(log, "(save-writer) Error writing "), 1U) << log;
        EXPECT_NE(log.find(kind.words), std::string::npos) << log;
        EXPECT_NE(log.find(folder_.string()), std::string::npos) << log;
        EXPECT_NE((outcome.error + outcome.settings_error).find(kind.words), std::string::npos)
            << outcome.error << outcome.settings_error;
      }
      // The next start reads the slot file itself.
      EXPECT_EQ(load_all_profiles().profiles[0].preferred_world_speed, slot_marker);
    }
  }
  EXPECT_GE(cases, steps.size() * 2);
  EXPECT_GT(copy_warnings, 0U);
  EXPECT_GT(flush_warnings, 0U);
  EXPECT_GT(close_warnings, 0U);
}

TEST_F(SaveFaultsTest, ADamagedSlotFileIsNeverCopiedOverTheGoodPreviousCopy) {
  write_bytes(slot_path(0), "damaged");
  write_bytes(old_slot_path(0), gzip_compress(progress_to_json(profile(1))));
  const std::string good = read_file(old_slot_path(0));
  ASSERT_EQ(load_all_profiles().profiles[0].preferred_world_speed, 1);
  // The damaged file is kept aside, whatever the previous copy gives.
  const std::vector<fs::path> copies = files_ending(".save.backup");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_EQ(read_file(copies[0]), "damaged");

  // A job that fails once the new file is being written leaves both files as they were.
  shim_.arm(folder_, {.calls = "write", .nth = 1, .errnos = "ENOSPC"});
  EXPECT_EQ(run_job(settings(3), 0).result, JobResult::Failed);
  shim_.disarm();
  EXPECT_EQ(read_file(old_slot_path(0)), good);
  EXPECT_EQ(read_file(slot_path(0)), "damaged");
  EXPECT_EQ(load_all_profiles().profiles[0].preferred_world_speed, 1);

  // A job that succeeds replaces the damaged file and still keeps the good copy...
  EXPECT_EQ(run_job(settings(4), 0).result, JobResult::Written);
  EXPECT_EQ(read_file(old_slot_path(0)), good);
  EXPECT_EQ(marker_in(slot_path(0)), 4);
  // ...and from then on the slot file rotates as usual.
  EXPECT_EQ(run_job(settings(5), 0).result, JobResult::Written);
  EXPECT_EQ(marker_in(old_slot_path(0)), 4);
  EXPECT_EQ(marker_in(slot_path(0)), 5);
}

TEST_F(SaveFaultsTest, ABackupThatCannotBeWrittenLeavesNoPartialFileAndSaysWhy) {
  write_bytes(slot_path(0), "damaged");
  shim_.arm(folder_, {.calls = "write", .nth = 1, .errnos = "ENOSPC"});
  const Profiles loaded = load_all_profiles();
  shim_.disarm();
  EXPECT_EQ(loaded.profiles[0].preferred_world_speed, 1);  // a new profile
  EXPECT_TRUE(files_ending(".save.backup").empty());
  EXPECT_TRUE(files_ending(".tmp").empty());
  ASSERT_TRUE(is_slot_held(0));
  const std::string reason = held_slot_reason(0).value_or("");
  EXPECT_NE(reason.find(slot_path(0).string()), std::string::npos) << reason;
  EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
  EXPECT_NE(reason.find(".save.backup.tmp"), std::string::npos) << reason;
  // One line says what did not read, that no copy could be made and what that means.
  const std::string log = error_log();
  EXPECT_EQ(count_of(log, "\n"), 1U) << log;
  EXPECT_NE(log.find("Error reading profile-0: " + quoted(slot_path(0)) +
                     " could not be read (invalid gzip data"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("; it could not be copied aside (No space left on device (os error 28); "
                     "writing \""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("; profile 0 starts anew; profile 0 is not saved until it can be copied "
                     "aside\n"),
            std::string::npos)
      << log;
}

TEST_F(SaveFaultsTest, ASlotFileThatFailsToReadOnceIsKeptAsideBeforeTheOlderCopyIsSaved) {
  // A read of the slot file fails (a bad sector, say); the copy aside reads it whole.
  write_bytes(slot_path(0), gzip_compress(progress_to_json(profile(2))));
  write_bytes(old_slot_path(0), gzip_compress(progress_to_json(profile(1))));
  const std::string newest = read_file(slot_path(0));
  shim_.arm(folder_, {.calls = "read", .ending = "/0.save", .nth = 1, .errnos = "EIO"});
  const Profiles loaded = load_all_profiles();
  shim_.disarm();
  EXPECT_EQ(loaded.profiles[0].preferred_world_speed, 1);
  const std::vector<fs::path> copies = files_ending(".save.backup");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_EQ(read_file(copies[0]), newest);
  const std::string log = error_log();
  EXPECT_EQ(count_of(log, "\n"), 1U) << log;
  EXPECT_NE(log.find("Error reading profile-0: " + quoted(slot_path(0)) +
                     " could not be read (Input/output error (os error 5)); it is kept as " +
                     quoted(copies[0]) + "; the previous copy, one save older, was loaded from " +
                     quoted(old_slot_path(0)) + "\n"),
            std::string::npos)
      << log;

  // Saving the older profile replaces the slot file; what it held is still there in full.
  EXPECT_EQ(run_job(settings(3), 0).result, JobResult::Written);
  EXPECT_EQ(run_job(settings(4), 0).result, JobResult::Written);
  EXPECT_EQ(marker_in(slot_path(0)), 4);
  EXPECT_EQ(marker_in(copies[0]), 2);
}

TEST_F(SaveFaultsTest, ASettingsFileThatCannotBeCopiedAsideIsNotReplacedUntilItCanBe) {
  write_bytes(folder_ / "profiles.json", "not json");
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  (void)load_all_profiles();
  EXPECT_NE(error_log().find("so it stays as it is and the settings are not saved until it can be"),
            std::string::npos)
      << error_log();
  shim_.arm(folder_,
            {.calls = "write", .ending = ".json.backup.tmp", .errnos = "ENOSPC", .rate = 1.0});
  JobOutcome outcome = run_job(settings(3), 0);
  EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
  EXPECT_NE(outcome.settings_error.find("the settings file is kept unchanged until its backup can "
                                        "be made: "),
            std::string::npos)
      << outcome.settings_error;
  EXPECT_EQ(read_file(folder_ / "profiles.json"), "not json");

  // Room again: the next job makes the copy, then writes the settings.
  shim_.disarm();
  outcome = run_job(settings(4), 0);
  EXPECT_TRUE(outcome.written()) << outcome.settings_error;
  const std::vector<fs::path> copies = files_ending(".json.backup");
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_EQ(read_file(copies[0]), "not json");
  EXPECT_EQ(load_profiles().value().settings.volumes.sound, 4U);
}

TEST_F(SaveFaultsTest, AHeldSlotTriesItsBackupWithEveryJobAndIsWrittenOnceItIsMade) {
  write_bytes(slot_path(0), "damaged");
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  (void)load_all_profiles();
  ASSERT_TRUE(is_slot_held(0));
  const std::string reason = held_slot_reason(0).value_or("");

  // While the disk stays full every job tries the backup, leaves the file alone and says why
  // once.
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  Saver saver;
  saver.save(settings(3), 0);
  saver.save(settings(4), 0);
  for (const JobOutcome& outcome : wait_for_outcomes(saver, 2)) {
    EXPECT_EQ(outcome.result, JobResult::Held);
  }
  EXPECT_EQ(calls_on("write", ".save.backup.tmp"), 2U);
  EXPECT_EQ(read_file(slot_path(0)), "damaged");
  EXPECT_TRUE(files_ending(".save.backup").empty());
  EXPECT_TRUE(files_ending(".tmp").empty());
  EXPECT_EQ(count_of(error_log(),
                     "Error writing save (0): the save file is kept unchanged until its backup "
                     "can be made: " +
                         reason),
            1U)
      << error_log();

  // Room again: the next job makes the backup, then writes the slot, and says so at once.
  shim_.disarm();
  saver.save(settings(5), 0);
  const std::vector<JobOutcome> outcomes = wait_for_outcomes(saver, 1);
  ASSERT_EQ(outcomes.size(), 1U);
  EXPECT_EQ(outcomes[0].result, JobResult::Written) << outcomes[0].error;
  EXPECT_FALSE(is_slot_held(0));
  const std::vector<fs::path> backups = files_ending(".save.backup");
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_EQ(read_file(backups[0]), "damaged");
  EXPECT_EQ(marker_in(slot_path(0)), 5);
  // The damaged file was no save: it is not rotated over the previous copy.
  EXPECT_FALSE(fs::exists(old_slot_path(0)));
  EXPECT_NE(error_log().find("(save-writer) saved 0.save again after 2 failed attempts"),
            std::string::npos)
      << error_log();
  saver.shutdown();
}

TEST_F(SaveFaultsTest, AMigratedProfileWhoseBackupFailsIsHeldWithItsCauseInTheErrorLog) {
  write_bytes(slot_path(0),
              gzip_compress(read_file(fs::path(TESSARINE_SAVE_FIXTURES) / "unversioned.json")));
  shim_.arm(folder_, {.calls = "write", .nth = 1, .errnos = "EDQUOT"});
  const Profiles loaded = load_all_profiles();
  shim_.disarm();
  EXPECT_EQ(loaded.profiles[0].current_level_id, "4c71");
  ASSERT_TRUE(is_slot_held(0));
  const std::string log = error_log();
  EXPECT_NE(log.find("Profile 0 is kept unchanged until its backup can be made: "),
            std::string::npos);
  EXPECT_NE(log.find(slot_path(0).string()), std::string::npos) << log;
  EXPECT_NE(log.find("older save version"), std::string::npos) << log;
  EXPECT_NE(log.find("Disk quota exceeded"), std::string::npos) << log;
  EXPECT_TRUE(files_ending(".save.backup").empty());
}

TEST_F(SaveFaultsTest, AWriteThatTakesNothingEndsTheJobAndShutdownReturns) {
  ASSERT_TRUE(write_save(0, progress_to_json(profile(2))));
  shim_.arm(folder_, {.calls = "write", .errnos = "zero", .rate = 1.0});
  const JobOutcome outcome = run_job(settings(3), 0);
  shim_.disarm();
  EXPECT_EQ(outcome.result, JobResult::Failed);
  EXPECT_NE(outcome.error.find("failed to write whole buffer"), std::string::npos);
  EXPECT_TRUE(files_ending(".tmp").empty());
  EXPECT_EQ(marker_in(slot_path(0)), 2);
}

TEST_F(SaveFaultsTest, AFullDiskReportsEachCauseOnceWithACountOfTheRepeats) {
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  std::vector<JobOutcome> outcomes;
  {
    Saver saver;
    for (std::int32_t job = 0; job < 5; ++job) saver.save(settings(job), 0);
    saver.shutdown();
    outcomes = saver.take_outcomes();
  }
  shim_.disarm();
  ASSERT_EQ(outcomes.size(), 5U);
  for (const JobOutcome& outcome : outcomes) EXPECT_EQ(outcome.result, JobResult::Failed);
  const std::string log = error_log();
  // The first of each at once, then one line with the count when the writer ends.
  EXPECT_EQ(count_of(log, "Error writing save (0): No space left on device"), 2U) << log;
  EXPECT_EQ(count_of(log, "Error writing profiles.json: No space left on device"), 2U) << log;
  EXPECT_EQ(count_of(log, "(and 4 more times since it was last reported)"), 2U) << log;
  EXPECT_EQ(count_of(log, "\n"), 4U) << log;
}

TEST_F(SaveFaultsTest, ASuccessAfterFailuresTellsTheRepeatsAtOnceAndThatSavingWorksAgain) {
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  Saver saver;
  for (std::int32_t job = 0; job < 5; ++job) saver.save(settings(job), 0);
  for (const JobOutcome& outcome : wait_for_outcomes(saver, 5)) {
    EXPECT_EQ(outcome.result, JobResult::Failed);
  }
  shim_.disarm();
  saver.save(settings(5), 0);
  const std::vector<JobOutcome> outcomes = wait_for_outcomes(saver, 1);
  ASSERT_EQ(outcomes.size(), 1U);
  EXPECT_EQ(outcomes[0].result, JobResult::Written);

  // Before the writer ends, the log holds the count of each held-back failure, then the line
  // that each file is saved again, in that order.
  const std::string log = error_log();
  EXPECT_EQ(count_of(log, "(and 4 more times since it was last reported)"), 2U) << log;
  const auto repeats = log.find("Error writing save (0): No space left on device",
                                log.find("Error writing save (0)") + 1);
  const auto again = log.find("(save-writer) saved 0.save again after 5 failed attempts\n");
  ASSERT_NE(repeats, std::string::npos) << log;
  ASSERT_NE(again, std::string::npos) << log;
  EXPECT_LT(repeats, again) << log;
  EXPECT_EQ(count_of(log, "saved profiles.json again after 5 failed attempts\n"), 1U) << log;
  EXPECT_EQ(count_of(log, "\n"), 6U) << log;
  // Nothing is left for the writer's end.
  saver.shutdown();
  EXPECT_EQ(error_log(), log);
}

TEST_F(SaveFaultsTest, AFailedFolderFlushAfterTheRenameIsAWrittenJobThatClearsTheDamage) {
  write_bytes(slot_path(0), "damaged");
  write_bytes(old_slot_path(0), gzip_compress(progress_to_json(profile(1))));
  const std::string good = read_file(old_slot_path(0));
  ASSERT_EQ(load_all_profiles().profiles[0].preferred_world_speed, 1);
  // The load said what became of the damaged file; what follows is the writer's.
  ASSERT_NE(error_log().find("Error reading profile-0: "), std::string::npos);
  fs::remove(home_.path() / "error.log");

  // A damaged slot is not rotated: the job's first flush is the new file's, then comes its
  // rename and the folder's flush after it.
  shim_.arm(folder_, {.calls = "fsync,rename", .nth = 3, .errnos = "EIO"});
  const JobOutcome outcome = run_job(settings(3), 0);
  EXPECT_EQ(calls_on("fsync", "/tessarine"), 2U) << "the slot's and the settings' renames";
  EXPECT_EQ(calls_on("rename", "/0.save.tmp"), 1U) << "the slot file is not written again";
  shim_.disarm();
  EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
  EXPECT_NE(outcome.warning.find("Input/output error (os error 5); flushing the folder"),
            std::string::npos)
      << outcome.warning;
  EXPECT_EQ(marker_in(slot_path(0)), 3);
  EXPECT_EQ(read_file(old_slot_path(0)), good);
  // The settings' flush right after makes it good, and says so.
  const std::string log = error_log();
  EXPECT_EQ(count_of(log, "\n"), 2U) << log;
  EXPECT_NE(log.find("(save-writer) Wrote 0.save, but flushing the save folder failed; the flush "
                     "is tried again: Input/output error (os error 5)"),
            std::string::npos)
      << log;
  EXPECT_TRUE(
      log.ends_with("(save-writer) the save folder is flushed again after 1 failed "
                    "attempt\n"))
      << log;

  // The slot file written, its damage is over: the next job rotates it as usual.
  EXPECT_EQ(run_job(settings(4), 0).result, JobResult::Written);
  EXPECT_EQ(marker_in(old_slot_path(0)), 3);
  EXPECT_EQ(marker_in(slot_path(0)), 4);
}

TEST_F(SaveFaultsTest, AFolderFlushThatFailsLastIsTriedAgainWithoutWritingAnythingAgain) {
  ASSERT_TRUE(write_save(0, progress_to_json(profile(1))));
  ASSERT_TRUE(write_save(0, progress_to_json(profile(2))));
  // The flushes of a job on a slot with a previous copy, the last being the folder's after
  // "profiles.json" is renamed.
  shim_.arm(folder_, {.calls = "fsync"});
  ASSERT_EQ(run_job(settings(2), 0).result, JobResult::Written);
  const std::vector<std::string> flushes = shim_.trace();
  ASSERT_FALSE(flushes.empty());
  ASSERT_TRUE(flushes.back().ends_with("/tessarine")) << flushes.back();

  shim_.arm(folder_, {.calls = "fsync", .nth = static_cast<long>(flushes.size()), .errnos = "EIO"});
  const JobOutcome outcome = run_job(settings(3), 0);
  const std::vector<std::string> seen = shim_.trace();
  shim_.disarm();
  EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
  EXPECT_NE(outcome.warning, "");
  // One flush more than the job makes: the writer's own, before it ends; no file again.
  ASSERT_EQ(seen.size(), flushes.size() + 1);
  EXPECT_TRUE(seen.back().ends_with("/tessarine")) << seen.back();
  const std::string log = error_log();
  EXPECT_EQ(count_of(log, "\n"), 2U) << log;
  EXPECT_NE(log.find("Wrote profiles.json, but flushing the save folder failed"), std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("the save folder is flushed again after 1 failed attempt\n")) << log;
  EXPECT_EQ(load_profiles()->settings.volumes.sound, 3U);
}

TEST_F(SaveFaultsTest, AnOwedFolderFlushThatWorksAgainSaysSoAtOnceAndLeavesNothingForTheEnd) {
  // Every flush of the folder itself fails while its files' flushes work: each job's two
  // renames leave a warning each, the second job's held back as repeats.
  shim_.arm(folder_, {.calls = "fsync", .ending = folder_itself(), .errnos = "EIO", .rate = 1.0});
  FlushRetryGate retry;
  Saver saver(retry.wait());
  saver.save(settings(1), 0);
  saver.save(settings(2), 0);
  for (const JobOutcome& outcome : wait_for_outcomes(saver, 2)) {
    EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
  }
  EXPECT_EQ(count_of(error_log(), "\n"), 2U) << error_log();

  // The folder flushes again: the writer's own retry, with no job to write, does it and says so
  // then, after the repeats held back since.
  shim_.arm(folder_, {.calls = "fsync", .ending = folder_itself()});
  retry.open();
  ASSERT_TRUE(wait_until([&] { return calls_on("fsync", folder_itself()) > 0; }, 60s));
  const std::string again =
      "(save-writer) the save folder is flushed again after 4 failed attempts\n";
  EXPECT_TRUE(wait_until([&] { return error_log().ends_with(again); }, 60s)) << error_log();
  const std::string log = error_log();
  const std::string path = std::string("; flushing the folder \"") + folder_.string() + "\"";
  for (const char* name : {"0.save", "profiles.json"}) {
    EXPECT_EQ(count_of(log, std::string("(save-writer) Wrote ") + name +
                                ", but flushing the save folder failed; the flush is tried "
                                "again: Input/output error (os error 5)" +
                                path + " (and 1 more time since it was last reported)\n"),
              1U)
        << log;
  }
  EXPECT_EQ(count_of(log, "\n"), 5U) << log;

  // The failure is over: the writer's end adds nothing about it.
  saver.shutdown();
  EXPECT_EQ(error_log(), log);
}

TEST_F(SaveFaultsTest, ClosingTheFolderAfterAGoodFlushFailsWithoutOwingAFlush) {
  // The folder is flushed and closed after each of the job's two renames; the last close fails.
  shim_.arm(folder_,
            {.calls = "fsync,close", .ending = folder_itself(), .nth = 4, .errnos = "EIO"});
  const JobOutcome outcome = run_job(settings(3), 0);
  const std::vector<std::string> seen = shim_.trace();
  shim_.disarm();
  EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
  EXPECT_EQ(load_profiles()->settings.volumes.sound, 3U);
  // The flush had worked: nothing is flushed again, not even when the writer ends.
  const std::string flush = "fsync " + folder_.string();
  const std::string close = "close " + folder_.string();
  EXPECT_EQ(seen, (std::vector<std::string>{flush, close, flush, close}));
  const std::string log = error_log();
  EXPECT_EQ(log.find("flushing the save folder failed"), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "\n"), 1U) << log;
  EXPECT_TRUE(
      log.ends_with("(save-writer) Flushed the save folder, but closing it failed; nothing "
                    "is tried again: Input/output error (os error 5); closing the folder "
                    "\"" +
                    folder_.string() + "\"\n"))
      << log;
}

// The error log's last line: the newest of what the writer met, never a count of older repeats.
TEST_F(SaveFaultsTest, RepeatsOfAFolderFlushThatNeverWorksComeBeforeItsLatestFailure) {
  shim_.arm(folder_, {.calls = "fsync", .ending = folder_itself(), .errnos = "EIO", .rate = 1.0});
  {
    Saver saver;
    saver.save(settings(1), 0);
    saver.save(settings(2), 0);
    saver.shutdown();
  }
  shim_.disarm();
  const std::string log = error_log();
  const std::size_t last_line = log.rfind('\n', log.size() - 2) + 1;
  EXPECT_NE(log.find("(save-writer) Flushing the save folder failed again: Input/output error",
                     last_line),
            std::string::npos)
      << log;
  // Every repeat is counted once, before it.
  for (const char* name : {"0.save", "profiles.json"}) {
    const std::string repeats = std::string("(save-writer) Wrote ") + name +
                                ", but flushing the save folder failed; the flush is tried again";
    EXPECT_EQ(count_of(log, repeats), 2U) << log;
    EXPECT_LT(log.rfind(repeats), last_line) << log;
  }
}

TEST_F(SaveFaultsTest, RepeatsOfAFailedFolderCloseComeBeforeALaterFailedSave) {
  // Closing the folder fails after every flush: told once, then held back.
  shim_.arm(folder_, {.calls = "close", .ending = folder_itself(), .errnos = "EIO", .rate = 1.0});
  Saver saver;
  saver.save(settings(1), 0);
  saver.save(settings(2), 0);
  ASSERT_EQ(wait_for_outcomes(saver, 2).size(), 2U);
  // Then the disk is full: the newest state of both files is that they were not saved.
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  saver.save(settings(3), 0);
  ASSERT_EQ(wait_for_outcomes(saver, 1).size(), 1U);
  saver.shutdown();
  shim_.disarm();
  const std::string log = error_log();
  const std::string close = "Flushed the save folder, but closing it failed";
  EXPECT_EQ(count_of(log, close), 2U) << log;
  const std::size_t repeats = log.rfind(close);
  EXPECT_NE(log.find(" more times since it was last reported)\n", repeats), std::string::npos)
      << log;
  const std::size_t slot_failure = log.find("(save-writer) Error writing save (0): No space left");
  ASSERT_NE(slot_failure, std::string::npos) << log;
  EXPECT_LT(repeats, slot_failure) << log;
  const std::size_t last_line = log.rfind('\n', log.size() - 2) + 1;
  EXPECT_NE(log.find("(save-writer) Error writing profiles.json: No space left", last_line),
            std::string::npos)
      << log;
}

TEST_F(SaveFaultsTest, APreviousCopyThatCanBeReplacedAgainSaysSo) {
  ASSERT_TRUE(write_save(0, progress_to_json(profile(1))));
  // The previous copy cannot be written: two jobs save the slot file without it, told once.
  shim_.arm(old_slot_path(0), {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  Saver saver;
  saver.save(settings(2), 0);
  saver.save(settings(3), 0);
  for (const JobOutcome& outcome : wait_for_outcomes(saver, 2)) {
    EXPECT_EQ(outcome.result, JobResult::Written) << outcome.error;
  }
  EXPECT_FALSE(fs::exists(old_slot_path(0)));
  EXPECT_EQ(count_of(error_log(), "\n"), 1U) << error_log();
  EXPECT_NE(error_log().find("(save-writer) Error replacing the previous copy of save (0), the "
                             "save itself was written: No space left on device (os error 28); "
                             "writing \"" +
                             old_slot_path(0).string() + ".tmp\"\n"),
            std::string::npos)
      << error_log();

  // Room again: the next job makes the copy, and the error log's last line says so.
  shim_.disarm();
  saver.save(settings(4), 0);
  ASSERT_EQ(wait_for_outcomes(saver, 1).size(), 1U);
  saver.shutdown();
  EXPECT_EQ(marker_in(old_slot_path(0)), 3);
  EXPECT_EQ(marker_in(slot_path(0)), 4);
  const std::string log = error_log();
  EXPECT_EQ(count_of(log, "\n"), 2U) << log;
  EXPECT_TRUE(
      log.ends_with("(save-writer) replaced the previous copy of save (0) again after 2 failed "
                    "attempts\n"))
      << log;
}

TEST_F(SaveFaultsTest, TemporaryFilesOfUnfinishedWritesAreRemovedAtStart) {
  const std::vector<std::string> leftovers = {"0.save.tmp", "old-2.save.tmp", "profiles.json.tmp",
                                              "1-2024-03-05T14-07-09.save.backup.tmp"};
  const std::vector<std::string> kept = {"notes.tmp", "3.save.tmp", "0.save", "x-0.save.tmp"};
  for (const auto& name : leftovers) write_bytes(folder_ / name, "partial");
  for (const auto& name : kept) write_bytes(folder_ / name, "keep");
  (void)load_all_profiles();
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(folder_ / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
}

// Jobs for the three slots in turn with a share of all file calls failing at random, in rounds
// after each of which the game starts anew (a clean load with nothing failing): what was
// written by the last successful job of each slot, or by a later one, must load.
TEST_F(SaveFaultsTest, ARandomFaultSoakNeverLosesASuccessfulJob) {
  const char* asked = std::getenv("TESSARINE_SAVE_SOAK_JOBS");
  const int jobs = asked ? std::atoi(asked) : 300;
  constexpr int k_round_jobs = 100;
  constexpr std::int32_t k_first_marker = 10;
  std::array<std::optional<std::int32_t>, 3> written{};  // the last successful job per slot
  std::optional<std::int32_t> settings_written;
  int failed = 0;
  int held = 0;
  for (int first = 0; first < jobs; first += k_round_jobs) {
    const int round_end = std::min(jobs, first + k_round_jobs);
    shim_.arm(folder_, {.errnos = "ENOSPC,EIO,EDQUOT,EACCES,short,zero",
                        .rate = 0.15,
                        .seed = static_cast<unsigned>(first + 1)});
    std::vector<JobOutcome> outcomes;
    {
      Saver saver;
      for (int job = first; job < round_end; ++job) {
        const std::int32_t marker = k_first_marker + job;
        saver.save(settings(marker, static_cast<std::uint64_t>(job % 3)));
      }
      saver.shutdown();
      outcomes = saver.take_outcomes();
    }
    shim_.disarm();
    ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(round_end - first));
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
      const auto marker = static_cast<std::int32_t>(k_first_marker + first + index);
      const JobOutcome& outcome = outcomes[index];
      if (outcome.result == JobResult::Written) {
        written[outcome.slot] = marker;
      } else {
        ++(outcome.result == JobResult::Held ? held : failed);
      }
      if (outcome.settings_error.empty()) settings_written = marker;
    }

    const Profiles loaded = load_all_profiles();
    EXPECT_TRUE(files_ending(".tmp").empty());
    for (std::uint64_t slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE("slot " + std::to_string(slot) + " after job " + std::to_string(round_end));
      EXPECT_FALSE(is_slot_held(slot));
      const std::int32_t found = loaded.profiles[slot].preferred_world_speed;
      if (written[slot]) {
        EXPECT_GE(found, *written[slot]);
      }
      if (found != 1) {  // 1: nothing of this slot written yet
        EXPECT_EQ((found - k_first_marker) % 3, static_cast<std::int32_t>(slot)) << found;
        EXPECT_LT(found, k_first_marker + round_end);
      }
    }
    if (settings_written) {
      EXPECT_GE(loaded.settings.volumes.sound, static_cast<std::uint32_t>(*settings_written));
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(held, 0);
  EXPECT_GT(failed, 0);
  std::cout << "soak: " << jobs << " jobs, " << failed << " failed, " << jobs - failed
            << " written; the last successful job of every slot survived\n";
}

// ---- The compute loop with the real writer ----

// A clock that moves only when slept on, spun, or skipped ahead by the test.
class SteppedClock final : public platform::PacingClock {
 public:
  platform::PacingInstant now() const override { return now_; }
  void sleep_for(std::chrono::nanoseconds duration) override { now_ += duration; }
  void relax() override { now_ += 1us; }
  void skip(std::chrono::nanoseconds duration) { now_ += duration; }

 private:
  platform::PacingInstant now_{std::chrono::hours(1)};
};

// The real writer, waiting after each job until it has reported back, so that turns on the
// stepped clock meet the writer's outcomes at predictable times.
class WaitingSaveWriter final : public SaveWriter {
 public:
  void save(const Profiles& profiles, std::uint64_t slot) override {
    saver_.save(profiles, slot);
    while (true) {
      auto taken = saver_.take_outcomes();
      if (!taken.empty()) {
        outcomes_.insert(outcomes_.end(), taken.begin(), taken.end());
        return;
      }
      std::this_thread::sleep_for(1ms);
    }
  }
  std::vector<JobOutcome> take_outcomes() override { return std::exchange(outcomes_, {}); }
  void shutdown() override { saver_.shutdown(); }

 private:
  Saver saver_;
  std::vector<JobOutcome> outcomes_;
};

class SaveFaultsLoopTest : public SaveFaultsTest {
 protected:
  void SetUp() override {
    SaveFaultsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ComputeServices services =
        ComputeServices::real(std::make_shared<compute::common::MemoryClipboard>());
    services.clock = &clock_;
    services.start_save_writer = [] { return std::make_unique<WaitingSaveWriter>(); };
    services.utc_now = [] { return UtcDateTime{1'700'000'000, 0}; };
    services.level_document = "#!next id{ab12} api{robo_forward()}\nx n n\n. n s\n";
    services.start_score_uploader = {};
    services.start_solve_uploader = {};
    services.start_summary_fetcher = {};
    services.report_dark_fail = {};
    before_start(services);
    if (HasFatalFailure()) return;
    auto [sender, receiver] = platform::make_channel<ComputeMessage>();
    auto [publisher, reader] = platform::make_watch<State>();
    sender_.emplace(std::move(sender));
    reader_.emplace(std::move(reader));
    loop_.emplace(State::create(800, 600, Fullscreen::yes), std::move(receiver),
                  std::move(publisher), false, std::move(services));
    loop_->start_up();
  }

  void TearDown() override {
    if (loop_) loop_->shut_down(false);
    SaveFaultsTest::TearDown();
  }

  // What a case sets up before the loop starts.
  virtual void before_start(ComputeServices& /*services*/) {}

  // Runs turns for `duration` of stepped time, a tenth of a second apart.
  void run_for(std::chrono::milliseconds duration) {
    const auto end = clock_.now() + duration;
    while (clock_.now() < end) {
      ASSERT_FALSE(loop_->turn());
      clock_.skip(100ms);
    }
  }

  [[nodiscard]] static std::optional<std::uint64_t> steam_id_on_disk() {
    const auto read = load_profiles();
    return read ? read->steam_id : std::nullopt;
  }

  SteppedClock clock_;
  std::optional<platform::Sender<ComputeMessage>> sender_;
  std::optional<platform::WatchReader<State>> reader_;
  std::optional<ComputeLoop> loop_;
};

TEST_F(SaveFaultsLoopTest, AfterAFullDiskIsFreedTheNextAutosaveWritesTheChange) {
  run_for(1500ms);  // the start-up's own change (the splash time) is written
  ASSERT_TRUE(fs::exists(slot_path(0)));

  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  loop_->state().profiles->steam_id = 4242;
  run_for(20s);
  EXPECT_NE(steam_id_on_disk(), std::optional<std::uint64_t>(4242));
  EXPECT_TRUE(loop_->unsaved_slots()[0]);
  EXPECT_NE(error_log().find("No space left on device"), std::string::npos);

  // The disk has room again; nothing changes in the game, and yet the change is written, no
  // later than the longest wait between attempts.
  shim_.disarm();
  const auto freed = clock_.now();
  while (steam_id_on_disk() != std::optional<std::uint64_t>(4242) &&
         clock_.now() - freed < k_longest_save_retry + 2s) {
    run_for(100ms);
  }
  EXPECT_EQ(steam_id_on_disk(), std::optional<std::uint64_t>(4242));
  EXPECT_FALSE(loop_->unsaved_slots()[0]);
  EXPECT_EQ(marker_in(slot_path(0)), loop_->state().profiles->profiles[0].preferred_world_speed);
  loop_->shut_down(false);
  EXPECT_EQ(error_log().find(k_unsaved_at_quit), std::string::npos);
}

TEST_F(SaveFaultsLoopTest, AHeldSlotIsSavedByTheNextAutosaveOnceItsBackupCanBeMade) {
  run_for(1500ms);
  ASSERT_TRUE(fs::exists(slot_path(0)));
  // The slot file turns out unreadable, and its backup cannot be made on a full disk.
  write_bytes(slot_path(0), "damaged");
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  (void)load_all_profiles();
  ASSERT_TRUE(is_slot_held(0));
  loop_->state().profiles->steam_id = 99;
  run_for(5s);
  EXPECT_TRUE(loop_->unsaved_slots()[0]);
  EXPECT_EQ(read_file(slot_path(0)), "damaged");

  shim_.disarm();
  const auto freed = clock_.now();
  while (is_slot_held(0) && clock_.now() - freed < k_longest_save_retry + 2s) run_for(100ms);
  run_for(200ms);
  EXPECT_FALSE(is_slot_held(0));
  EXPECT_FALSE(loop_->unsaved_slots()[0]);
  EXPECT_EQ(steam_id_on_disk(), std::optional<std::uint64_t>(99));
  EXPECT_EQ(files_ending(".save.backup").size(), 1U);
  EXPECT_NE(error_log().find("saved 0.save again after "), std::string::npos) << error_log();
  loop_->shut_down(false);
  EXPECT_EQ(error_log().find(k_unsaved_at_quit), std::string::npos) << error_log();
}

TEST_F(SaveFaultsLoopTest, QuittingWhileTheSlotIsStillHeldSaysItsProgressWasKeptOut) {
  run_for(1500ms);
  write_bytes(slot_path(0), "damaged");
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  (void)load_all_profiles();
  loop_->state().profiles->steam_id = 5;
  loop_->shut_down(false);
  EXPECT_NE(error_log().find(std::string(k_unsaved_at_quit) +
                             ": profile 0 was kept unchanged: Error writing save (0): the save "
                             "file is kept unchanged until its backup can be made: "),
            std::string::npos)
      << error_log();
  EXPECT_EQ(read_file(slot_path(0)), "damaged");
}

TEST_F(SaveFaultsLoopTest, QuittingOnAFullDiskTriesOnceMoreAndSaysTheProgressIsUnsaved) {
  run_for(1500ms);
  shim_.arm(folder_, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  loop_->state().profiles->steam_id = 7;
  loop_->shut_down(false);
  const std::string log = error_log();
  EXPECT_NE(log.find(std::string(k_unsaved_at_quit) +
                     ": profile 0 was not saved: Error "
                     "writing save (0): No space left on device (os error 28); writing \"" +
                     (folder_ / "0.save.tmp").string() + "\""),
            std::string::npos)
      << log;
}

// Which files of the save folder a case keeps from being written, and what quitting then names.
struct UnsavedAtQuit {
  const char* name;
  const char* failing;  // the start of the names under the folder that cannot be written
  bool profile_named;
  bool settings_named;
};

class QuittingWithUnsavedFilesTest : public SaveFaultsLoopTest,
                                     public testing::WithParamInterface<UnsavedAtQuit> {};

TEST_P(QuittingWithUnsavedFilesTest, NamesOnlyWhatWasNotWritten) {
  const UnsavedAtQuit& item = GetParam();
  run_for(1500ms);
  shim_.arm(folder_ / item.failing, {.calls = "write", .errnos = "ENOSPC", .rate = 1.0});
  loop_->state().profiles->steam_id = 31;  // a setting changes, the profile does not
  loop_->shut_down(false);
  const std::string log = error_log();
  const std::string full = "No space left on device (os error 28); writing ";
  const std::string profile = std::string(k_unsaved_at_quit) +
                              ": profile 0 was not saved: Error writing save (0): " + full +
                              quoted(folder_ / "0.save.tmp") + "\n";
  const std::string settings = std::string(k_unsaved_at_quit) +
                               ": the settings were not saved (steam_id): Error writing "
                               "profiles.json: " +
                               full + quoted(folder_ / "profiles.json.tmp") + "\n";
  EXPECT_EQ(log.find(profile) != std::string::npos, item.profile_named) << log;
  EXPECT_EQ(log.find(settings) != std::string::npos, item.settings_named) << log;
  EXPECT_EQ(count_of(log, std::string(k_unsaved_at_quit)),
            std::size_t{item.profile_named} + std::size_t{item.settings_named})
      << log;
  EXPECT_EQ(steam_id_on_disk() == std::optional<std::uint64_t>(31), !item.settings_named);
}

// A start over a slot file that does not read, whose copy aside waits at its first write until
// the case lets it go on; the writer is the game's own, which waits for nobody.
class CopyAsideLoopTest : public SaveFaultsLoopTest {
 protected:
  void before_start(ComputeServices& services) override {
    services.start_save_writer = ComputeServices::real(nullptr).start_save_writer;
    // A few megabytes a newer game might have written: no gzip member this game reads.
    unreadable_ = std::string(3 << 20, '\x7f');
    write_bytes(slot_path(0), unreadable_);
    shim_.arm(folder_,
              {.calls = "write", .ending = ".save.backup.tmp", .nth = 1, .errnos = "hold"});
  }

  void TearDown() override {
    shim_.release();
    SaveFaultsLoopTest::TearDown();
  }

  std::string unreadable_;
};

TEST_F(CopyAsideLoopTest, TheFirstFrameComesBeforeTheCopyAsideAndTheSlotIsWrittenOnlyAfterIt) {
  // The start returned with the copy still under way, and the first turn publishes a frame.
  ASSERT_TRUE(wait_until([&] { return shim_.holding() == 1; }, 60s));
  ASSERT_FALSE(loop_->turn());
  EXPECT_TRUE(reader_->take().has_value());
  EXPECT_EQ(saves_kept_aside(0), SavesKeptAside::OnlySave);
  EXPECT_FALSE(is_slot_held(0));

  // Quitting saves the profile; the writer waits for the copy and touches nothing meanwhile.
  loop_->state().profiles->steam_id = 606;
  std::thread quit([&] { loop_->shut_down(false); });
  EXPECT_TRUE(wait_until([] { return waiting_for_copies_aside() == 1; }, 60s));
  EXPECT_EQ(read_file(slot_path(0)), unreadable_);
  EXPECT_EQ(steam_id_on_disk(), std::nullopt);
  EXPECT_TRUE(files_ending(".save.backup").empty());
  shim_.release();
  quit.join();

  // The copy is whole, and the slot and the settings were written after it.
  const std::vector<fs::path> kept = files_ending(".save.backup");
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(read_file(kept.front()), unreadable_);
  EXPECT_TRUE(load_save(0, slot_path(0)).has_value());
  EXPECT_EQ(steam_id_on_disk(), std::optional<std::uint64_t>(606));
  EXPECT_NE(error_log().find("it is kept as " + quoted(kept.front())), std::string::npos)
      << error_log();
  EXPECT_EQ(error_log().find(k_unsaved_at_quit), std::string::npos) << error_log();
}

TEST_F(CopyAsideLoopTest, TheFirstFrameNamesTheFullPathOfTheErrorLogItsEntryWillBeIn) {
  ASSERT_TRUE(wait_until([&] { return shim_.holding() == 1; }, 60s));
  ASSERT_FALSE(loop_->turn());
  const auto frame = reader_->take();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(error_log().find("Error reading profile-0: "), std::string::npos)
      << "the entry waits for the copy it tells of";
  // The slot had no other save: its profile starts anew, and the title says so.
  const fs::path log = home_.path() / "error.log";
  EXPECT_EQ(frame->title->notice_label,
            title::notice_text(title::k_only_save_kept_aside_notice, log.string()));

  shim_.release();
  wait_for_copies_aside();
  EXPECT_NE(read_file(log).find("Error reading profile-0: "), std::string::npos);
}

TEST_F(SaveFaultsTest, AStartKilledWhileCopyingAsideLeavesTheUnreadableFileForTheNextStart) {
  const std::string unreadable(3 << 20, '\x7f');
  write_bytes(slot_path(0), unreadable);
  shim_.arm(folder_, {.calls = "write", .ending = ".save.backup.tmp", .nth = 1, .errnos = "hold"});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As the game starts and saves at once: the write waits for the held copy.
    const Profiles loaded = load_all_profiles(CopiesAside::OnAWorker);
    (void)write_save(0, progress_to_json(loaded.profiles[0]));
    ::_exit(0);
  }
  // The child is killed once its copy has begun.
  const bool began = wait_until([&] { return !files_ending(".save.backup.tmp").empty(); }, 60s);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(began);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);
  shim_.disarm();
  EXPECT_EQ(read_file(slot_path(0)), unreadable);
  EXPECT_TRUE(files_ending(".save.backup").empty());

  // The next start removes the unfinished copy and makes it whole.
  (void)load_all_profiles();
  EXPECT_TRUE(files_ending(".tmp").empty());
  const std::vector<fs::path> kept = files_ending(".save.backup");
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(read_file(kept.front()), unreadable);
}

INSTANTIATE_TEST_SUITE_P(Files, QuittingWithUnsavedFilesTest,
                         testing::Values(UnsavedAtQuit{"Settings", "profiles.json", false, true},
                                         UnsavedAtQuit{"SlotFile", "0.save", true, false},
                                         UnsavedAtQuit{"Both", "", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tessarine::compute::progress
