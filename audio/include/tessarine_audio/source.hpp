// Sources: what a sink plays, one after another. A source hands out interleaved float frames at
// its own rate and channel count; the mixer puts every source through `conform` so that it
// plays as 48 kHz stereo. Sources are made on any thread and read on the audio thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tessarine::audio {

// The mixer's frame rate: every sink is mixed at this rate.
inline constexpr std::uint32_t k_sample_rate = 48000;
// The mixer's channels: left and right, interleaved.
inline constexpr std::uint32_t k_channels = 2;

// What went wrong in the audio layer: a kind to branch on and a text to log.
enum class AudioErrorKind : std::uint8_t {
  NotVorbis,  // the bytes are no Ogg Vorbis stream the decoder can open
  Refused,    // the mixer takes no more sinks
  Device,     // the system's audio device could not be opened
};

// An audio failure: its kind and the text a person reads.
struct AudioError {
  AudioErrorKind kind = AudioErrorKind::Device;
  std::string message;
};

// Whether a stream plays once or starts again from its first frame each time it ends.
enum class Repeat : std::uint8_t { Once, Forever };

// A stream of frames. Read on the audio thread only.
class Source {
 public:
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  virtual ~Source() = default;

  // Interleaved channels per frame (1 or more).
  [[nodiscard]] virtual std::uint32_t channels() const = 0;
  // Frames per second.
  [[nodiscard]] virtual std::uint32_t sample_rate() const = 0;
  // Writes up to out.size() / channels() whole frames into `out` and returns how many it wrote;
  // fewer than asked only when the source has ended.
  virtual std::size_t read(std::span<float> out) = 0;
  // The length in frames, when the source knows it (an endless source reports none).
  [[nodiscard]] virtual std::optional<std::uint64_t> total_frames() const { return std::nullopt; }
};

// Silence of a stored length: the delay before a delayed start, or a placeholder item.
class SilenceSource final : public Source {
 public:
  // `frames` frames of `channels` channels at `sample_rate` frames per second.
  SilenceSource(std::uint64_t frames, std::uint32_t channels = k_channels,
                std::uint32_t sample_rate = k_sample_rate);

  [[nodiscard]] std::uint32_t channels() const override { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const override { return sample_rate_; }
  std::size_t read(std::span<float> out) override;
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const override { return frames_; }

 private:
  std::uint64_t frames_;
  std::uint64_t left_;
  std::uint32_t channels_;
  std::uint32_t sample_rate_;
};

// Plays a source of any channel count as stereo: one channel goes to both sides, more than two
// keep their first two.
class StereoAdapter final : public Source {
 public:
  // Wraps `inner`, which must not be null.
  explicit StereoAdapter(std::unique_ptr<Source> inner);

  [[nodiscard]] std::uint32_t channels() const override { return k_channels; }
  [[nodiscard]] std::uint32_t sample_rate() const override { return inner_->sample_rate(); }
  std::size_t read(std::span<float> out) override;
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const override {
    return inner_->total_frames();
  }

 private:
  std::unique_ptr<Source> inner_;
  std::unique_ptr<float[]> scratch_;
  std::size_t scratch_frames_ = 0;
};

// Plays a source at another frame rate by linear interpolation between neighbouring frames.
class LinearResampler final : public Source {
 public:
  // Wraps `inner` (not null) so that it plays at `rate` frames per second.
  LinearResampler(std::unique_ptr<Source> inner, std::uint32_t rate);

  [[nodiscard]] std::uint32_t channels() const override { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const override { return rate_; }
  std::size_t read(std::span<float> out) override;
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const override;

 private:
  // Moves the input window one frame on; false once the inner source has ended.
  bool advance();

  std::unique_ptr<Source> inner_;
  std::uint32_t rate_;
  std::uint32_t channels_;
  std::uint64_t step_num_;           // input frames per output frame, as step_num_ / rate_
  std::uint64_t phase_ = 0;          // position between the two held frames, in 1 / rate_ steps
  std::unique_ptr<float[]> frames_;  // the two held frames: previous, then next
  bool primed_ = false;
  bool ended_ = false;
};

// The source as the mixer plays it: stereo at k_sample_rate, adapting channels and rate only
// where they differ.
[[nodiscard]] std::unique_ptr<Source> conform(std::unique_ptr<Source> source);

}  // namespace tessarine::audio
