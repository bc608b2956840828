// Sinks and the mixer. `render` runs on the audio thread; everything else on any thread.
#include "tessarine_audio/mixer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace tessarine::audio {
namespace {

// Frames mixed per pass; the scratch buffer holds one pass of one source.
constexpr std::size_t k_pass_frames = 1024;

std::atomic<std::uint64_t> g_next_sink_id{1};

// Volumes are fractions of full scale; anything else (NaN included) is brought into 0..1.
float clamp_volume(float volume) {
  if (!(volume > 0.0F)) return 0.0F;
  return std::min(volume, 1.0F);
}

}  // namespace

// One sink as the handle and the mixer share it.
struct SinkState {
  std::atomic<float> volume{1.0F};
  std::atomic<bool> paused{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> detached{false};
  std::atomic<std::uint32_t> queued{0};  // appended and not yet played out
  std::uint64_t id = g_next_sink_id.fetch_add(1, std::memory_order_relaxed);

  // Audio thread only: the sources taken over from the queue, and the volume of the last pass
  // (negative: none played, so the next pass starts at the volume set).
  std::deque<std::unique_ptr<Source>> playing;
  float applied = -1.0F;
};

// The mixer's state, which handles keep alive after the mixer itself is gone.
struct MixerCore {
  std::recursive_mutex mutex;  // guards the two lists below
  std::vector<std::shared_ptr<SinkState>> added;
  std::vector<std::pair<std::shared_ptr<SinkState>, std::unique_ptr<Source>>> appended;

  std::atomic<std::size_t> count{0};
  std::atomic<std::size_t> limit{k_max_sinks};

  // Audio thread only.
  std::vector<std::shared_ptr<SinkState>> active;
  std::vector<float> scratch = std::vector<float>(k_pass_frames * k_channels);

  // Forgets added sinks that were stopped before they ever played. Caller holds the mutex.
  void sweep_added() {
    const auto gone = std::ranges::remove_if(
        added, [](const auto& sink) { return sink->stopped.load(std::memory_order_relaxed); });
    count.fetch_sub(static_cast<std::size_t>(std::ranges::distance(gone)),
                    std::memory_order_relaxed);
    added.erase(gone.begin(), gone.end());
  }
};

SinkHandle::SinkHandle(std::shared_ptr<MixerCore> core, std::shared_ptr<SinkState> sink)
    : core_(std::move(core)), sink_(std::move(sink)) {}

SinkHandle::SinkHandle(SinkHandle&& other) noexcept = default;

SinkHandle& SinkHandle::operator=(SinkHandle&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
    sink_ = std::move(other.sink_);
  }
  return *this;
}

SinkHandle::~SinkHandle() {
  release();
}

void SinkHandle::release() {
  if (sink_ && !sink_->detached.load(std::memory_order_relaxed)) {
    sink_->stopped.store(true, std::memory_order_relaxed);
  }
  sink_.reset();
  core_.reset();
}

void SinkHandle::append(std::unique_ptr<Source> source) {
  if (!sink_ || !source) return;
  source = conform(std::move(source));
  const std::lock_guard lock(core_->mutex);
  sink_->queued.fetch_add(1, std::memory_order_relaxed);
  core_->appended.emplace_back(sink_, std::move(source));
}

void SinkHandle::append_delayed(std::unique_ptr<Source> source, std::chrono::nanoseconds delay) {
  if (!sink_ || !source) return;
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(delay.count(), 0));
  // Whole frames, rounded to the nearest: ns * rate / 1e9 in integers, split at whole seconds so
  // that long delays neither overflow nor lose frames.
  constexpr std::uint64_t k_ns_per_second = 1'000'000'000;
  const std::uint64_t frames =
      ns / k_ns_per_second * k_sample_rate +
      ((ns % k_ns_per_second) * k_sample_rate + k_ns_per_second / 2) / k_ns_per_second;
  const std::lock_guard lock(core_->mutex);
  append(std::make_unique<SilenceSource>(frames));
  append(std::move(source));
}

void SinkHandle::set_volume(float volume) {
  if (sink_) sink_->volume.store(clamp_volume(volume), std::memory_order_relaxed);
}

float SinkHandle::volume() const {
  return sink_ ? sink_->volume.load(std::memory_order_relaxed) : 0.0F;
}

void SinkHandle::pause() {
  if (sink_) sink_->paused.store(true, std::memory_order_relaxed);
}

void SinkHandle::resume() {
  if (sink_) sink_->paused.store(false, std::memory_order_relaxed);
}

bool SinkHandle::is_paused() const {
  return sink_ && sink_->paused.load(std::memory_order_relaxed);
}

bool SinkHandle::empty() const {
  return !sink_ || sink_->queued.load(std::memory_order_acquire) == 0;
}

void SinkHandle::detach() {
  if (sink_) sink_->detached.store(true, std::memory_order_relaxed);
}

void SinkHandle::stop() {
  if (!sink_) return;
  sink_->stopped.store(true, std::memory_order_relaxed);
  // A stopped sink holds nothing any more.
  sink_->queued.store(0, std::memory_order_release);
}

std::uint64_t SinkHandle::id() const {
  return sink_ ? sink_->id : 0;
}

Mixer::Mixer() : core_(std::make_shared<MixerCore>()) {}

Mixer::~Mixer() = default;

std::expected<SinkHandle, AudioError> Mixer::add_sink() {
  const std::lock_guard lock(core_->mutex);
  core_->sweep_added();
  if (core_->count.load(std::memory_order_relaxed) >=
      core_->limit.load(std::memory_order_relaxed)) {
    return std::unexpected(AudioError{AudioErrorKind::Refused, "the mixer plays its most sinks"});
  }
  auto sink = std::make_shared<SinkState>();
  core_->count.fetch_add(1, std::memory_order_relaxed);
  core_->added.push_back(sink);
  return SinkHandle(core_, std::move(sink));
}

void Mixer::set_sink_limit(std::size_t limit) {
  core_->limit.store(limit, std::memory_order_relaxed);
}

std::size_t Mixer::sink_count() const {
  return core_->count.load(std::memory_order_relaxed);
}

Mixer::Batch::Batch(Mixer& mixer) : lock_(mixer.core_->mutex) {}

Mixer::Batch::~Batch() = default;

void Mixer::render(std::span<float> out) {
  MixerCore& core = *core_;
  std::fill(out.begin(), out.end(), 0.0F);
  {
    // Never wait here: work queued while another thread holds the lock starts next time.
    const std::unique_lock lock(core.mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      for (auto& sink : core.added) core.active.push_back(std::move(sink));
      core.added.clear();
      for (auto& [sink, source] : core.appended) sink->playing.push_back(std::move(source));
      core.appended.clear();
    }
  }

  const std::size_t frames = out.size() / k_channels;
  for (auto& sink_ptr : core.active) {
    SinkState& sink = *sink_ptr;
    if (sink.stopped.load(std::memory_order_relaxed)) continue;
    if (sink.paused.load(std::memory_order_relaxed)) {
      sink.applied = -1.0F;
      continue;
    }
    const float target = sink.volume.load(std::memory_order_relaxed);
    bool played = false;
    std::size_t position = 0;
    while (position < frames && !sink.playing.empty()) {
      const std::size_t pass = std::min(frames - position, k_pass_frames);
      const std::size_t got =
          sink.playing.front()->read(std::span<float>(core.scratch.data(), pass * k_channels));
      // The volume glides from the last pass's to the new one across the pass, so fades and
      // volume steps do not click.
      const float from = sink.applied < 0.0F ? target : sink.applied;
      const float step = (target - from) / static_cast<float>(pass);
      float* to = &out[position * k_channels];
      for (std::size_t i = 0; i < got; ++i) {
        const float gain = from + step * static_cast<float>(i + 1);
        to[i * 2] += core.scratch[i * 2] * gain;
        to[i * 2 + 1] += core.scratch[i * 2 + 1] * gain;
      }
      if (got > 0) {
        sink.applied = target;
        played = true;
      }
      position += got;
      if (got < pass) {
        sink.playing.pop_front();
        // Never below zero: stop() may have emptied the count meanwhile.
        std::uint32_t queued = sink.queued.load(std::memory_order_relaxed);
        while (queued > 0 &&
               !sink.queued.compare_exchange_weak(queued, queued - 1, std::memory_order_release)) {
        }
      }
    }
    if (!played) sink.applied = -1.0F;
  }

  // Let go of stopped sinks, and of detached ones that have played everything.
  const auto gone = std::ranges::remove_if(core.active, [](const auto& sink) {
    return sink->stopped.load(std::memory_order_relaxed) ||
           (sink->detached.load(std::memory_order_relaxed) &&
            sink->queued.load(std::memory_order_acquire) == 0);
  });
  core.count.fetch_sub(static_cast<std::size_t>(std::ranges::distance(gone)),
                       std::memory_order_relaxed);
  core.active.erase(gone.begin(), gone.end());
}

}  // namespace tessarine::audio
