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
  platform::Sender<WriterDone> done;
};

}  // namespace

Saver::Saver()
    : jobs_(platform::make_channel<SaveJob>().first),
      writer_done_(platform::make_channel<WriterDone>().second) {
  if (g_saver_exists.exchange(true)) {
    platform::fatal("Saver must be a singleton for exclusive save writes");
  }
  auto [job_sender, job_receiver] = platform::make_channel<SaveJob>();
  auto [done_sender, done_receiver] = platform::make_channel<WriterDone>();
  auto ends =
      std::make_shared<WriterEnds>(WriterEnds{std::move(job_receiver), std::move(done_sender)});
  jobs_ = std::move(job_sender);
  writer_done_ = std::move(done_receiver);
  auto started = platform::spawn_detached(
      k_save_writer_thread_name, platform::k_system_stack_size,
      [ends] { save_writer_thread(std::move(ends->jobs), std::move(ends->done)); });
  if (!started) {
    g_saver_exists.exchange(false);
    platform::fatal("saver-io: " + started.error());
  }
}

Saver::~Saver() {
  shutdown();
}

void Saver::save(const Profiles& profiles) {
  SaveJob job;
  job.profiles_json.reserve(k_initial_json_bytes);
  JsonWriter settings(job.profiles_json);
  write_json(settings, profiles);
  job.slot = profiles.current_profile;
  if (job.slot >= k_profile_slots) platform::fatal("Max 3 profiles");
  if (job.slot >= profiles.profiles.size()) {
    platform::fatal(fmt::format("current profile {} past the {} loaded profiles", job.slot,
                                profiles.profiles.size()));
  }
  job.progress_json.reserve(k_initial_json_bytes);
  JsonWriter progress(job.progress_json);
  write_json(progress, profiles.profiles[job.slot]);
  if (!jobs_.send(std::move(job))) platform::fatal("save writer is gone");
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

void save_writer_thread(platform::Receiver<SaveJob> jobs, platform::Sender<WriterDone> done) {
  platform::install_failure_hook();
  // A held slot is refused by every job; once reported is enough for the error log.
  std::bitset<k_profile_slots> held_reported;
  while (auto job = jobs.recv()) {
    if (auto written = write_save(job->slot, job->progress_json); !written) {
      const bool held = written.error().kind == SaveErrorKind::Held;
      if (!held || !held_reported[job->slot]) {
        platform::report_error(
            fmt::format("Error writing save ({}): {}", job->slot, written.error().message));
      }
      if (held) held_reported[job->slot] = true;
    }
    if (auto written = write_profiles(job->profiles_json); !written) {
      platform::report_error(
          fmt::format("Error writing {}: {}", k_profiles_file_name, written.error().message));
    }
  }
  // Releasing both ends here, not when the thread's closure goes, lets shutdown return now.
  { auto released = std::move(done); }
  { auto released = std::move(jobs); }
}

}  // namespace tessarine::compute::progress
