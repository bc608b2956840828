// Helpers shared by the platform tests and the tests of other libraries: private temporary
// folders, a failure hook that forwards every failure through a channel, and the capture of a
// logger's lines. Test thread.
#pragma once

#include <fmt/core.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/channel.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"

namespace tessarine::platform::test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            fmt::format("tessarine-platform-{}-{}-{:08x}", ::getpid(), counter++, random());
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A fresh temporary folder that the per-user data folder points into (through XDG_DATA_HOME) for
// as long as it lives; the previous setting comes back afterwards.
class ScopedDataHome {
 public:
  ScopedDataHome() {
    const char* previous = std::getenv("XDG_DATA_HOME");
    if (previous != nullptr) previous_ = previous;
    ::setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;
  ~ScopedDataHome() {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  // The folder XDG_DATA_HOME names.
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::optional<std::string> previous_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Installs a hook for the length of a test and removes it again afterwards.
class ScopedFailureHook {
 public:
  explicit ScopedFailureHook(FailureHook hook) { set_failure_hook(std::move(hook)); }
  ScopedFailureHook(const ScopedFailureHook&) = delete;
  ScopedFailureHook& operator=(const ScopedFailureHook&) = delete;
  ~ScopedFailureHook() { set_failure_hook(nullptr); }
};

// A hook that sends every failure it sees to the returned receiver.
struct FailureCatcher {
  Receiver<Failure> failures;
  ScopedFailureHook hook;

  FailureCatcher() : FailureCatcher(make_channel<Failure>()) {}

 private:
  explicit FailureCatcher(std::pair<Sender<Failure>, Receiver<Failure>> ends)
      : failures(std::move(ends.second)),
        hook([tx = std::move(ends.first)](const Failure& failure) mutable {
          (void)tx.send(failure);
        }) {}
};

// Collects the lines one module's logger writes while it lives, each as "{level} {message}"
// ("warning Post ... -> 404 Not Found"). Attach it before any thread that logs there starts: the
// logger's list of sinks is not guarded. The collected lines may be read from any thread.
class LogCapture {
 public:
  explicit LogCapture(std::string_view target)
      : logger_(logger(target)), sink_(std::make_shared<Sink>()) {
    sink_->set_pattern("%l %v");
    logger_->sinks().push_back(sink_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture() { std::erase(logger_->sinks(), sink_); }

  // The lines so far, oldest first.
  [[nodiscard]] std::vector<std::string> lines() const { return sink_->lines(); }
  // The lines so far, each ended by a line feed.
  [[nodiscard]] std::string text() const {
    std::string out;
    for (const std::string& line : lines()) out += line + "\n";
    return out;
  }

 private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<std::string> lines() {
      std::lock_guard lock(mutex_);
      return lines_;
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
      spdlog::memory_buf_t formatted;
      formatter_->format(message, formatted);
      std::string line(formatted.data(), formatted.size());
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines_.push_back(std::move(line));
    }
    void flush_() override {}

   private:
    std::vector<std::string> lines_;
  };

  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<Sink> sink_;
};

// Calls `step` with a real pause of `gap` after each until `done` holds: for what other threads
// bring about, such as a program's answer to the world. False when `patience` ran out first.
template <typename Step, typename Done>
bool step_until(Step step, Done done, std::chrono::steady_clock::duration patience,
                std::chrono::steady_clock::duration gap) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < give_up) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(gap);
  }
  return false;
}

}  // namespace tessarine::platform::test_support
