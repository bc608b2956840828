// The mixer: sinks, each a queue of sources with a volume and a pause flag, summed into 48 kHz
// stereo float frames. The audio thread calls `render`; any other thread adds sinks, queues
// sources and sets volumes. Those calls take only atomics and one short lock that `render` never
// waits for (it tries it and, when it is held, takes the new work at its next call), and the
// lock is never held while a stream is decoded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>

#include "tessarine_audio/source.hpp"

namespace tessarine::audio {

// The most sinks one mixer plays at once; more are refused, which bounds the work of a render.
inline constexpr std::size_t k_max_sinks = 64;

struct SinkState;
struct MixerCore;

// The owner's handle of one sink. Move-only. Dropping a handle stops its sink unless it was
// detached first, in which case the sink plays what it has queued to the end by itself. Any
// thread; one thread at a time per handle.
class SinkHandle {
 public:
  SinkHandle(SinkHandle&& other) noexcept;
  SinkHandle& operator=(SinkHandle&& other) noexcept;
  SinkHandle(const SinkHandle&) = delete;
  SinkHandle& operator=(const SinkHandle&) = delete;
  ~SinkHandle();

  // Queues `source` after what the sink already holds; it plays as 48 kHz stereo.
  void append(std::unique_ptr<Source> source);
  // Queues `delay` of silence (rounded to the nearest frame) and then `source`.
  void append_delayed(std::unique_ptr<Source> source, std::chrono::nanoseconds delay);

  // The sink's volume: 1.0 at first; set_volume clamps to 0..1 and takes NaN as 0.
  void set_volume(float volume);
  [[nodiscard]] float volume() const;

  // A paused sink keeps its place and is not mixed.
  void pause();
  void resume();
  [[nodiscard]] bool is_paused() const;

  // Whether nothing is queued: every appended source has played to its end.
  [[nodiscard]] bool empty() const;

  // Lets the sink play on after the handle is dropped; the mixer lets it go once it is empty.
  void detach();

  // Stops the sink at once and drops what it holds.
  void stop();

  // A number no other sink of the process shares, for checks.
  [[nodiscard]] std::uint64_t id() const;

 private:
  friend class Mixer;
  SinkHandle(std::shared_ptr<MixerCore> core, std::shared_ptr<SinkState> sink);
  void release();

  std::shared_ptr<MixerCore> core_;
  std::shared_ptr<SinkState> sink_;
};

// Sums its sinks into stereo frames.
class Mixer {
 public:
  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;
  ~Mixer();

  // A new empty sink at volume 1, playing; refused when the mixer already plays its limit.
  [[nodiscard]] std::expected<SinkHandle, AudioError> add_sink();

  // Lowers (or restores) how many sinks the mixer takes, for checks of a refusal.
  void set_sink_limit(std::size_t limit);

  // The sinks the mixer plays or will take at its next render.
  [[nodiscard]] std::size_t sink_count() const;

  // While a batch is held, what is added and queued waits, so that it all starts on the same
  // frame (the two tracks of a music pair).
  class Batch {
   public:
    explicit Batch(Mixer& mixer);
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch();

   private:
    std::unique_lock<std::recursive_mutex> lock_;
  };

  // Fills `out` (interleaved stereo, out.size() / 2 frames) with the sum of the playing sinks.
  // Audio thread only.
  void render(std::span<float> out);

 private:
  std::shared_ptr<MixerCore> core_;
};

}  // namespace tessarine::audio
