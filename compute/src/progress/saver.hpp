// The save writer: the compute thread serialises the settings and the current profile and
// queues them; a detached thread "save-writer" writes the jobs to disk one at a time, in order.
// `Saver` lives on the compute thread; the writer's body runs on "save-writer".
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel.hpp"
#include "tessarine_compute/progress/profiles.hpp"

namespace tessarine::compute::progress {

// The writer thread's name, which its error reports carry.
inline constexpr const char* k_save_writer_thread_name = "save-writer";

// One queued write: the settings for "profiles.json" and the current profile for its slot.
struct SaveJob {
  std::string profiles_json;
  std::uint64_t slot = 0;
  std::string progress_json;
};

// The message type of the completion channel: nothing is ever sent, it only closes.
struct WriterDone {};

// How the slot file of one job fared.
enum class JobResult : std::uint8_t {
  Written,  // the slot file is in place
  Failed,   // its write failed; the slot file is as the last good job left it
  Held,     // the slot file is held until its backup can be made, which failed again
};

// What the writer tells the compute thread after each job, in the order of the jobs. The slot
// file and "profiles.json" fare each on their own: either can be written while the other fails.
struct JobOutcome {
  std::uint64_t slot = 0;
  JobResult result = JobResult::Written;
  std::string error;           // why the slot file was not written, as reported
  std::string warning;         // what went wrong without undoing a write, as reported
  std::string settings_error;  // why "profiles.json" was not written, as reported; empty: it was

  // Whether both files of the job are in place.
  [[nodiscard]] bool written() const {
    return result == JobResult::Written && settings_error.empty();
  }
};

// How the writer waits for its next job while a folder flush is owed: the job, the queue's end,
// or a timeout, after which it tries the flush again. The game's waits k_folder_flush_retry; a
// test can give one that times out when the test says.
using OwedFlushWait =
    std::function<std::expected<SaveJob, platform::RecvError>(platform::Receiver<SaveJob>& jobs)>;

// While the save folder could not be flushed, the writer tries again this often between jobs.
inline constexpr std::chrono::seconds k_folder_flush_retry{10};

// The compute thread's handle of the save writer; at most one exists at a time.
class Saver {
 public:
  // Starts the writer thread, waiting `owed_flush_wait` while a flush is owed; a second Saver
  // while one exists is a broken invariant.
  explicit Saver(OwedFlushWait owed_flush_wait = {});
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;
  // Runs shutdown.
  ~Saver();

  // Queues the settings and the profile at `current_profile` and returns before anything is
  // written.
  void save(const Profiles& profiles);
  // The same for the profile of `slot`, current or not (a failed job of an earlier profile is
  // tried again this way).
  void save(const Profiles& profiles, std::uint64_t slot);

  // The outcomes of the jobs finished since the last call, oldest first; never waits. After
  // shutdown, the outcomes of every job.
  [[nodiscard]] std::vector<JobOutcome> take_outcomes();

  // Closes the job queue and waits until the writer has written every queued job and ended.
  void shutdown();

 private:
  // Both ends of one channel.
  template <class T>
  using Channel = std::pair<platform::Sender<T>, platform::Receiver<T>>;

  // Keeps the compute thread's end of each channel and starts the writer with the others.
  Saver(Channel<SaveJob> jobs, Channel<JobOutcome> outcomes, Channel<WriterDone> done,
        OwedFlushWait owed_flush_wait);

  platform::Sender<SaveJob> jobs_;
  platform::Receiver<JobOutcome> outcomes_;
  platform::Receiver<WriterDone> writer_done_;
  bool shut_down_ = false;
};

// The body of "save-writer": writes each job from `jobs` until the queue closes, reporting
// failures and sending each job's outcome, then releases `done`.
void save_writer_thread(platform::Receiver<SaveJob> jobs, platform::Sender<JobOutcome> outcomes,
                        platform::Sender<WriterDone> done, const OwedFlushWait& owed_flush_wait);

}  // namespace tessarine::compute::progress
