// The program's entry with stand-in runs: the lock held across restarts and released at the
// end, fresh settings (the values that read, the defaults for the rest) for every run, the exit
// statuses, a data folder the game cannot use told in a message box (read through its seam)
// besides standard error and the error log, no display ending the game before any run, and the
// real program refused as a second instance while the lock is held and ending at once without a
// display. Test thread, and a child process that runs as another user where the test is root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_main.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "progress/io.hpp"
#include "progress/json_writer.hpp"
#include "progress/save_json.hpp"
#include "test_support.hpp"

extern char** environ;

namespace tessarine::app {
namespace {

using compute::progress::Profiles;
using platform::test_support::read_file;

// Whether a separate process could take the game lock right now.
bool lock_free_for_another_process() {
  const pid_t child = ::fork();
  if (child == 0) _exit(acquire_game_lock() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void write_settings(const Profiles& settings) {
  std::string text;
  compute::progress::JsonWriter writer(text);
  compute::progress::write_json(writer, settings);
  std::filesystem::create_directories(compute::progress::save_dir());
  ASSERT_TRUE(compute::progress::write_profiles(text));
}

// The exit status and standard error of the game program, run to its end.
struct Finished {
  int status = -1;
  std::string error_output;
};

// The environment of this process without the variables named in `dropped`.
std::vector<char*> environment_without(std::initializer_list<std::string_view> dropped) {
  std::vector<char*> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (std::ranges::find(dropped, name) == dropped.end()) kept.push_back(*entry);
  }
  kept.push_back(nullptr);
  return kept;
}

Finished run_program(const std::filesystem::path& program, char** environment = environ) {
  std::array<int, 2> pipe_fds{};
  EXPECT_EQ(::pipe2(pipe_fds.data(), O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::string path = program.string();
  std::array<char*, 2> argv{path.data(), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  Finished finished;
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    ADD_FAILURE() << "cannot start " << path;
    return finished;
  }
  std::array<char, 256> buffer{};
  ssize_t got = 0;
  while ((got = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0) {
    finished.error_output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

class GameMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(data_home_.path());  // "error.log" lands here
  }
  void TearDown() override { std::filesystem::current_path(previous_directory_); }

  platform::test_support::ScopedDataHome data_home_;
  std::filesystem::path previous_directory_;
};

TEST_F(GameMainTest, TheLockIsHeldAcrossRestartsAndReleasedAtTheEnd) {
  int runs = 0;
  const int status = run_game([&](Profiles) {
    ++runs;
    EXPECT_FALSE(lock_free_for_another_process()) << "run " << runs;
    return runs < 3;
  });
  EXPECT_EQ(status, k_exit_normal);
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(lock_free_for_another_process());
  const auto lock_file = data_home_.path() / "tessarine" / k_lock_file_name;
  EXPECT_TRUE(std::filesystem::exists(lock_file));
  EXPECT_EQ(std::filesystem::file_size(lock_file), 0U);
}

TEST_F(GameMainTest, EveryRunReadsTheSettingsAfreshAndFallsBackToTheDefaults) {
  std::vector<Profiles> seen;
  const int status = run_game([&](Profiles settings) {
    seen.push_back(settings);
    switch (seen.size()) {
      case 1: {  // no file yet: the defaults
        Profiles changed;
        changed.settings.vsync = true;
        changed.settings.effects = compute::progress::FxResolution::Max;
        write_settings(changed);
        return true;
      }
      case 2:
        std::ofstream(compute::progress::save_dir() / "profiles.json") << "{\"vsync\": tru";
        return true;
      default:
        return false;
    }
  });
  EXPECT_EQ(status, k_exit_normal);
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0], Profiles{});
  EXPECT_TRUE(seen[1].settings.vsync);
  EXPECT_EQ(seen[1].settings.effects, compute::progress::FxResolution::Max);
  EXPECT_EQ(seen[2], Profiles{});  // damaged: the defaults, silently
}

TEST_F(GameMainTest, ABadSettingCostsTheRunOnlyThatSetting) {
  std::filesystem::create_directories(compute::progress::save_dir());
  std::ofstream(compute::progress::save_dir() / "profiles.json")
      << R"({"fullscreen":false,"vsync":true,"ui_scale":-3,"current_profile":0})";
  std::optional<Profiles> seen;
  EXPECT_EQ(run_game([&](Profiles settings) {
              seen = std::move(settings);
              return false;
            }),
            k_exit_normal);
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->settings.fullscreen);
  EXPECT_TRUE(seen->settings.vsync);
  EXPECT_EQ(seen->settings.ui_scale, Profiles{}.settings.ui_scale);
}

TEST_F(GameMainTest, NoDisplayEndsTheGameBeforeAnyRunSayingHowToGetOne) {
  int runs = 0;
  testing::internal::CaptureStderr();
  const int status = run_game(
      [&](Profiles) {
        ++runs;
        return false;
      },
      [] { return std::optional<std::string>("No display found: here is how to get one"); });
  const std::string error_output = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, k_exit_no_display);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(error_output, "No display found: here is how to get one\n");
  EXPECT_TRUE(lock_free_for_another_process());

  EXPECT_EQ(run_game([&](Profiles) { return ++runs > 5; }, [] { return std::nullopt; }),
            k_exit_normal)
      << "a display found: the runs go on as before";
  EXPECT_EQ(runs, 1);
}

TEST_F(GameMainTest, TheGameProgramStartedWithoutADisplaySaysSoAndEnds) {
  std::vector<char*> environment =
      environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  const Finished finished = run_program(TESSARINE_GAME_PROGRAM, environment.data());
  EXPECT_EQ(finished.status, k_exit_no_display);
  EXPECT_TRUE(finished.error_output.starts_with("No display found")) << finished.error_output;
}

TEST_F(GameMainTest, ABrokenInvariantInARunIsReportedAndReleasesTheLock) {
  const int status = run_game([](Profiles) -> bool { platform::fatal("no window today"); });
  EXPECT_EQ(status, k_exit_failure);
  EXPECT_TRUE(lock_free_for_another_process());
  EXPECT_NE(read_file(data_home_.path() / "error.log").find("no window today"), std::string::npos);
}

// A lock that fails for another reason than a second instance: what is in the way.
struct LockFailure {
  const char* name;
  std::function<void(const std::filesystem::path& data_home)> block;
  const char* names;  // the file or folder the line must name
};

class GameLockFailureTest : public GameMainTest, public testing::WithParamInterface<LockFailure> {};

// The message boxes a run showed, as title and text.
struct ShownBoxes {
  std::vector<std::pair<std::string, std::string>> boxes;
  [[nodiscard]] ErrorBox box() {
    return [this](const std::string& title, const std::string& text) {
      boxes.emplace_back(title, text);
    };
  }
};

TEST_P(GameLockFailureTest, EndsAtOnceSayingWhatFailedAndWhere) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
  platform::logger(k_main_log_target)->sinks().push_back(sink);
  GetParam().block(data_home_.path());
  bool ran = false;
  ShownBoxes shown;
  testing::internal::CaptureStderr();
  const int status = run_game([&](Profiles) { return ran = true, false; }, {}, shown.box());
  const std::string error_output = testing::internal::GetCapturedStderr();
  std::erase(platform::logger(k_main_log_target)->sinks(), sink);

  EXPECT_EQ(status, k_exit_no_data_folder);
  EXPECT_NE(status, k_exit_normal);
  EXPECT_FALSE(ran);
  // Started from a desktop, the player reads it in a box: the folder, what failed, where the
  // error log holds the same.
  const std::string folder = (data_home_.path() / "tessarine").string();
  const std::string where = (data_home_.path() / GetParam().names).string();
  ASSERT_EQ(shown.boxes.size(), 1U);
  EXPECT_EQ(shown.boxes[0].first, k_start_failed_title);
  const std::string& text = shown.boxes[0].second;
  EXPECT_NE(text.find("\n\n" + folder + "\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find(where + ": "), std::string::npos) << text;
  const std::filesystem::path log = data_home_.path() / "error.log";
  EXPECT_TRUE(text.ends_with("This is also written in " + log.string())) << text;
  EXPECT_NE(read_file(log).find(std::string(k_lock_not_taken) + ": "), std::string::npos);
  // Only a lock held by another instance says the game is running.
  EXPECT_EQ(error_output.find(k_already_running), std::string::npos) << error_output;
  // The log's own line may come first; the player's line stands on its own.
  const std::string line_start = std::string(k_lock_not_taken) + ": ";
  EXPECT_TRUE(error_output.starts_with(line_start) ||
              error_output.find("\n" + line_start) != std::string::npos)
      << error_output;
  EXPECT_TRUE(error_output.ends_with("\n")) << error_output;
  EXPECT_NE(error_output.find(where), std::string::npos) << error_output;
  ASSERT_EQ(sink->last_formatted().size(), 1U);
  EXPECT_NE(sink->last_formatted()[0].find(where), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Blocked, GameLockFailureTest,
                         testing::Values(
                             // The data folder would have to be made inside a file.
                             LockFailure{"FolderIsAFile",
                                         [](const std::filesystem::path& home) {
                                           std::ofstream(home / "tessarine") << "in the way";
                                         },
                                         "tessarine"},
                             // The lock file's name is taken by a folder.
                             LockFailure{"LockFileIsAFolder",
                                         [](const std::filesystem::path& home) {
                                           std::filesystem::create_directories(home / "tessarine" /
                                                                               k_lock_file_name);
                                         },
                                         "tessarine/game.lck"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A data folder whose permissions keep the player's user out, and what the line then says.
struct ClosedFolder {
  const char* name;
  mode_t mode;              // of the data folder
  bool lock_file_writable;  // "game.lck" is there, writable by everyone
  std::string_view line;    // how the line begins
  const char* failure;      // the system's words in it
};

class ClosedDataFolderTest : public GameMainTest,
                             public testing::WithParamInterface<ClosedFolder> {};

// Runs the game's entry in a child process, as the unprivileged user "nobody" when this test
// runs as root (whom no permission keeps out), with a stand-in box; its exit status and the
// box's text come back.
TEST_P(ClosedDataFolderTest, TheStartShowsABoxNamingTheFolderAndWhy) {
  const ClosedFolder& item = GetParam();
  const std::filesystem::path folder = data_home_.path() / "tessarine";
  std::filesystem::create_directories(folder);
  if (item.lock_file_writable) {
    std::ofstream(folder / k_lock_file_name).close();
    ::chmod((folder / k_lock_file_name).c_str(), 0666);
  }
  ::chmod(folder.c_str(), item.mode);
  // The error log lands in the working folder, which the child can write.
  const std::filesystem::path work = data_home_.path() / "work";
  std::filesystem::create_directories(work);
  ::chmod(work.c_str(), 0777);
  std::filesystem::current_path(work);

  std::array<int, 2> pipe_fds{};
  ASSERT_EQ(::pipe(pipe_fds.data()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    constexpr uid_t k_nobody = 65534;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(k_nobody) != 0 || ::setuid(k_nobody) != 0)) {
      ::_exit(90);
    }
    std::string text;
    const int status =
        run_game([](Profiles) { return false; }, {},
                 [&](const std::string&, const std::string& shown) { text = shown; });
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  std::string text;
  std::array<char, 512> buffer{};
  ssize_t got = 0;
  while ((got = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), k_exit_no_data_folder);
  EXPECT_NE(text.find("\n\n" + folder.string() + "\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find(item.failure), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("This is also written in " + (work / "error.log").string())) << text;
  const std::string log = read_file(work / "error.log");
  EXPECT_NE(log.find(std::string(item.line) + ": "), std::string::npos) << log;
  EXPECT_NE(log.find(folder.string()), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, ClosedDataFolderTest,
                         testing::Values(
                             // Nothing in it can be reached: the lock file cannot even be opened.
                             ClosedFolder{"NoAccess", 0000, false, k_lock_not_taken,
                                          "Permission denied"},
                             // The lock is taken, but no save could be written beside it.
                             ClosedFolder{"ReadOnly", 0555, true, k_data_folder_unusable,
                                          "cannot read and write in the folder"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GameMainTest, ASecondInstanceIsRefusedWhileTheFirstHoldsTheLock) {
  auto held = acquire_game_lock();
  ASSERT_TRUE(held) << held.error().message;
  const Finished second = run_program(TESSARINE_GAME_PROGRAM);
  EXPECT_EQ(second.status, k_exit_already_running);
  EXPECT_EQ(second.error_output, std::string(k_already_running) + "\n");
  held->release();
}

}  // namespace
}  // namespace tessarine::app
