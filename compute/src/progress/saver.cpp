// The save writer thread and its handle. The handle runs on the compute thread; the body on
// "save-writer". They share only the two channels and the singleton flag.
#include "progress/saver.hpp"

#include <fmt/format.h>

#include <atomic>
#include <bitset>
#include <memory>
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

// Reports the writer's failures: a held slot once per run, any other text at most once per
// interval, with a count of the repeats held back in between.
class WriterReports {
 public:
  void report(const std::string& message) {
    if (auto text = repeated_.admit(message, platform::RepeatedReports::Clock::now())) {
      platform::report_error(std::move(*text));
    }
  }
  void report_held(std::uint64_t slot, const std::string& message) {
    if (held_reported_[slot]) return;
    held_reported_[slot] = true;
    platform::report_error(message);
  }
  // Reports the repeats still held back, so none goes unmentioned when the writer ends.
  void finish() {
    for (std::string& text : repeated_.take_held_back()) platform::report_error(std::move(text));
  }

 private:
  platform::RepeatedReports repeated_;
  std::bitset<k_profile_slots> held_reported_;
};

}  // namespace

Saver::Saver()
    : jobs_(platform::make_channel<SaveJob>().first),
      outcomes_(platform::make_channel<JobOutcome>().second),
      writer_done_(platform::make_channel<WriterDone>().second) {
  if (g_saver_exists.exchange(true)) {
    platform::fatal("Saver must be a singleton for exclusive save writes");
  }
  auto [job_sender, job_receiver] = platform::make_channel<SaveJob>();
  auto [outcome_sender, outcome_receiver] = platform::make_channel<JobOutcome>();
  auto [done_sender, done_receiver] = platform::make_channel<WriterDone>();
  auto ends = std::make_shared<WriterEnds>(
      WriterEnds{std::move(job_receiver), std::move(outcome_sender), std::move(done_sender)});
  jobs_ = std::move(job_sender);
  outcomes_ = std::move(outcome_receiver);
  writer_done_ = std::move(done_receiver);
  auto started =
      platform::spawn_detached(k_save_writer_thread_name, platform::k_system_stack_size, [ends] {
        save_writer_thread(std::move(ends->jobs), std::move(ends->outcomes), std::move(ends->done));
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
                        platform::Sender<WriterDone> done) {
  platform::install_failure_hook();
  WriterReports reports;
  while (auto job = jobs.recv()) {
    JobOutcome outcome{job->slot, JobResult::Written, {}};
    if (auto written = write_save(job->slot, job->progress_json); !written) {
      std::string message =
          fmt::format("Error writing save ({}): {}", job->slot, written.error().located());
      if (written.error().kind == SaveErrorKind::Held) {
        reports.report_held(job->slot, message);
        outcome.result = JobResult::Held;
      } else {
        reports.report(message);
        outcome.result = JobResult::Failed;
      }
      outcome.error = std::move(message);
    }
    if (auto written = write_profiles(job->profiles_json); !written) {
      std::string message =
          fmt::format("Error writing {}: {}", k_profiles_file_name, written.error().located());
      reports.report(message);
      // The settings can still be written by a later job, even for a held slot.
      outcome.result = JobResult::Failed;
      if (outcome.error.empty()) outcome.error = std::move(message);
    }
    (void)outcomes.send(std::move(outcome));
  }
  reports.finish();
  // Releasing the ends here, not when the thread's closure goes, lets shutdown return now.
  { auto released = std::move(outcomes); }
  { auto released = std::move(done); }
  { auto released = std::move(jobs); }
}

}  // namespace tessarine::compute::progress
