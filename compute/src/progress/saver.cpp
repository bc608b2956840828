// The save writer thread and its handle. The handle runs on the compute thread; the body on
// "save-writer". They share only the two channels and the singleton flag.
#include "progress/saver.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/error_reporter.hpp"
#include "platform/fatal.hpp"
#include "platform/thread.hpp"
#include "progress/io.hpp"
#include "progress/save_json.hpp"

namespace tessarine::compute::progress {

namespace {

// True while a Saver exists: only one thread may ever write the save files.
std::atomic<bool> g_saver_exists{false};

// Serialised records start with room for a small one.
constexpr std::size_t k_initial_json_bytes = 128;

// What the new thread takes over; std::function needs a copyable body, so the move-only channel
// ends travel behind a shared pointer.
struct WriterEnds {
  platform::Receiver<SaveJob> jobs;
  platform::Sender<JobOutcome> outcomes;
  platform::Sender<WriterDone> done;
};

// The files a job writes, as the writer counts their failures: the slot files by number, then
// "profiles.json".
constexpr std::size_t k_settings_file = k_profile_slots;
constexpr std::size_t k_job_files = k_profile_slots + 1;

// "1 failed attempt", "3 failed attempts".
std::string failed_attempts(std::size_t count) {
  return fmt::format("{} failed {}", count, count == 1 ? "attempt" : "attempts");
}

// Reports what the writer meets, each file on its own: a failure at once, the same failure again
// at most once per interval with a count of the repeats held back in between; a held slot once;
// and when a file is written after failed attempts, that it is saved again. Warnings about
// writes that took place are reported alike, and so is the end of each failure they tell of.
// The repeats held back are told, in the order they happened, before any newer line and when
// the writer ends: so the error log keeps time order, and its last line about each file says
// where that file stands.
class WriterReports {
 public:
  // A failed attempt at writing the file `file`.
  void failed(std::size_t file, const std::string& message) {
    ++failed_attempts_[file];
    admit(message, platform::ReportLevel::Error);
  }

  // A job refused because its slot is held: reported once per hold.
  void held(std::uint64_t slot, const std::string& message) {
    ++failed_attempts_[slot];
    if (held_reported_[slot]) return;
    held_reported_[slot] = true;
    tell(message, platform::ReportLevel::Error);
  }

  // The file `file`, named `name`, is in place. After failed attempts the repeats held back are
  // told now, not when the writer ends, followed by the line that saving works again.
  void written(std::size_t file, std::string_view name) {
    if (file < k_profile_slots) held_reported_[file] = false;
    const std::size_t attempts = std::exchange(failed_attempts_[file], 0);
    if (attempts == 0) return;
    tell(fmt::format("saved {} again after {}", name, failed_attempts(attempts)),
         platform::ReportLevel::Info);
  }

  // How replacing the previous copy of `slot` went, when the slot file was written: a failure
  // is told once until a copy is made again, and then that it works again.
  void previous_copy(std::uint64_t slot, const Written& written) {
    if (written.previous_copied) {
      const std::size_t attempts = std::exchange(failed_copies_[slot], 0);
      if (attempts == 0) return;
      tell(fmt::format("replaced the previous copy of save ({}) again after {}", slot,
                       failed_attempts(attempts)),
           platform::ReportLevel::Info);
      return;
    }
    if (!written.previous_copy) return;
    if (failed_copies_[slot]++ > 0) return;
    tell(fmt::format("Error replacing the previous copy of save ({}), the save itself was "
                     "written: {}",
                     slot, written.previous_copy->located()),
         platform::ReportLevel::Warning);
  }

  // A file was put in place but the folder could not be flushed after it.
  void unflushed(std::string_view name, const SaveError& failure) {
    ++failed_flushes_;
    admit(fmt::format("Wrote {}, but flushing the save folder failed; the flush is tried again: {}",
                      name, failure.located()),
          platform::ReportLevel::Warning);
  }

  // A flush tried again on its own failed too.
  void flush_failed_again(const SaveError& failure) {
    ++failed_flushes_;
    admit(fmt::format("Flushing the save folder failed again: {}", failure.located()),
          platform::ReportLevel::Warning);
  }

  // The folder was flushed. After failed flushes the repeats held back are told now, followed
  // by the line that the flush works again, so nothing about a failure that is over waits for
  // the writer's end. A close that failed after the flush costs nothing and is only told.
  void flushed(const std::optional<SaveError>& close_failure) {
    if (const std::size_t attempts = std::exchange(failed_flushes_, 0); attempts > 0) {
      tell(fmt::format("the save folder is flushed again after {}", failed_attempts(attempts)),
           platform::ReportLevel::Info);
    }
    if (close_failure) {
      admit(fmt::format("Flushed the save folder, but closing it failed; nothing is tried "
                        "again: {}",
                        close_failure->located()),
            platform::ReportLevel::Warning);
    }
  }

  // Reports the repeats still held back, so none goes unmentioned when the writer ends.
  void finish() { tell_held_back(); }

 private:
  // A line that may be a repeat: held back and counted within its interval.
  void admit(const std::string& message, platform::ReportLevel level) {
    levels_.insert_or_assign(message, level);
    if (auto text = repeats_.admit(message, platform::RepeatedReports::Clock::now())) {
      tell(std::move(*text), level);
    }
  }

  // A line told at once, after the repeats held back before it.
  void tell(std::string text, platform::ReportLevel level) {
    tell_held_back();
    platform::report_entry(std::move(text), level);
  }

  void tell_held_back() {
    for (const platform::RepeatedReports::HeldBack& held : repeats_.take_held_back()) {
      const auto level = levels_.find(held.message);
      platform::report_entry(held.text(),
                             level == levels_.end() ? platform::ReportLevel::Error : level->second);
    }
  }

  platform::RepeatedReports repeats_;
  // The level each message that may be held back is reported at.
  std::map<std::string, platform::ReportLevel, std::less<>> levels_;
  std::array<std::size_t, k_job_files> failed_attempts_{};
  std::size_t failed_flushes_ = 0;  // since the folder was last flushed
  std::bitset<k_profile_slots> held_reported_;
  std::array<std::size_t, k_profile_slots> failed_copies_{};  // since the last copy was made
};

// The text a job's outcome carries for a warning: the first one is enough for the loop.
void note_warning(JobOutcome& outcome, std::string text) {
  if (outcome.warning.empty()) outcome.warning = std::move(text);
}

// Writes one job, reporting as it goes; `flush_pending` says afterwards whether the folder still
// owes a flush.
JobOutcome write_job(const SaveJob& job, WriterReports& reports, bool& flush_pending) {
  JobOutcome outcome{job.slot, JobResult::Written, {}, {}, {}};
  // A flush that works covers every rename before it, an earlier job's included: the last one
  // decides whether a flush is still owed.
  const auto note_flush = [&](std::string_view name, const Written& written) {
    flush_pending = written.unflushed.has_value();
    if (!written.unflushed) {
      reports.flushed(written.folder_close);
      if (written.folder_close) note_warning(outcome, written.folder_close->located());
      return;
    }
    reports.unflushed(name, *written.unflushed);
    note_warning(outcome, written.unflushed->located());
  };

  const std::string slot_name = slot_path(job.slot).filename().string();
  if (auto written = write_save(job.slot, job.progress_json); !written) {
    std::string message =
        fmt::format("Error writing save ({}): {}", job.slot, written.error().located());
    if (written.error().kind == SaveErrorKind::Held) {
      reports.held(job.slot, message);
      outcome.result = JobResult::Held;
    } else {
      reports.failed(job.slot, message);
      outcome.result = JobResult::Failed;
    }
    outcome.error = std::move(message);
  } else {
    reports.previous_copy(job.slot, *written);
    if (written->previous_copy) note_warning(outcome, written->previous_copy->located());
    note_flush(slot_name, *written);
    reports.written(job.slot, slot_name);
  }

  // The settings are written whatever became of the slot file, even for a held slot.
  if (auto written = write_profiles(job.profiles_json); !written) {
    outcome.settings_error =
        fmt::format("Error writing {}: {}", k_profiles_file_name, written.error().located());
    reports.failed(k_settings_file, outcome.settings_error);
  } else {
    note_flush(k_profiles_file_name, *written);
    reports.written(k_settings_file, k_profiles_file_name);
  }
  return outcome;
}

// Flushes the folder again after a failed flush; whether it is still owed.
bool retry_folder_flush(WriterReports& reports) {
  auto flushed = flush_save_dir();
  if (!flushed) {
    reports.flush_failed_again(flushed.error());
    return true;
  }
  reports.flushed(flushed->close_failure);
  return false;
}

}  // namespace

Saver::Saver(OwedFlushWait owed_flush_wait)
    : Saver(platform::make_channel<SaveJob>(), platform::make_channel<JobOutcome>(),
            platform::make_channel<WriterDone>(), std::move(owed_flush_wait)) {}

Saver::Saver(Channel<SaveJob> jobs, Channel<JobOutcome> outcomes, Channel<WriterDone> done,
             OwedFlushWait owed_flush_wait)
    : jobs_(std::move(jobs.first)),
      outcomes_(std::move(outcomes.second)),
      writer_done_(std::move(done.second)) {
  if (g_saver_exists.exchange(true)) {
    platform::fatal("Saver must be a singleton for exclusive save writes");
  }
  if (!owed_flush_wait) {
    owed_flush_wait = [](platform::Receiver<SaveJob>& queue) {
      return queue.recv_for(k_folder_flush_retry);
    };
  }
  auto ends = std::make_shared<WriterEnds>(
      WriterEnds{std::move(jobs.second), std::move(outcomes.first), std::move(done.first)});
  auto started = platform::spawn_detached(k_save_writer_thread_name, platform::k_system_stack_size,
                                          [ends, wait = std::move(owed_flush_wait)] {
                                            save_writer_thread(std::move(ends->jobs),
                                                               std::move(ends->outcomes),
                                                               std::move(ends->done), wait);
                                          });
  if (!started) {
    g_saver_exists.exchange(false);
    platform::fatal("saver-io: " + started.error());
  }
}

Saver::~Saver() {
  shutdown();
}

void Saver::save(const Profiles& profiles) {
  save(profiles, profiles.current_profile);
}

void Saver::save(const Profiles& profiles, std::uint64_t slot) {
  SaveJob job;
  job.profiles_json.reserve(k_initial_json_bytes);
  JsonWriter settings(job.profiles_json);
  write_json(settings, profiles);
  job.slot = slot;
  if (job.slot >= k_profile_slots) platform::fatal("Max 3 profiles");
  if (job.slot >= profiles.profiles.size()) {
    platform::fatal(
        fmt::format("profile {} past the {} loaded profiles", job.slot, profiles.profiles.size()));
  }
  job.progress_json.reserve(k_initial_json_bytes);
  JsonWriter progress(job.progress_json);
  write_json(progress, profiles.profiles[job.slot]);
  if (!jobs_.send(std::move(job))) platform::fatal("save writer is gone");
}

std::vector<JobOutcome> Saver::take_outcomes() {
  std::vector<JobOutcome> taken;
  for (JobOutcome& outcome : outcomes_.try_recv_all()) taken.push_back(std::move(outcome));
  return taken;
}

void Saver::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // Dropping the only sender closes the queue; the writer drains it and ends.
  jobs_ = platform::make_channel<SaveJob>().first;
  while (writer_done_.recv()) {
  }
  g_saver_exists.exchange(false);
}

void save_writer_thread(platform::Receiver<SaveJob> jobs, platform::Sender<JobOutcome> outcomes,
                        platform::Sender<WriterDone> done, const OwedFlushWait& owed_flush_wait) {
  platform::install_failure_hook();
  WriterReports reports;
  bool flush_pending = false;  // a rename is in place but the folder flush after it failed
  while (true) {
    // While a flush is owed, the wait for the next job is cut short to try it again.
    auto job = flush_pending ? owed_flush_wait(jobs) : jobs.recv();
    if (!job) {
      if (job.error() != platform::RecvError::Timeout) break;
      flush_pending = retry_folder_flush(reports);
      continue;
    }
    (void)outcomes.send(write_job(*job, reports, flush_pending));
  }
  if (flush_pending) (void)retry_folder_flush(reports);
  reports.finish();
  // Releasing the ends here, not when the thread's closure goes, lets shutdown return now.
  { auto released = std::move(outcomes); }
  { auto released = std::move(done); }
  { auto released = std::move(jobs); }
}

}  // namespace tessarine::compute::progress
