// Silence, the stereo adapter, the linear resampler and `conform`. Audio thread (reads); any
// thread (construction).
#include "tessarine_audio/source.hpp"

#include <algorithm>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::audio {
namespace {

// Frames an adapter pulls from its inner source at a time; small enough to stay in cache.
constexpr std::size_t k_chunk_frames = 256;

}  // namespace

// Both counts are raised to at least 1, because `read` divides by channels_ and a resampler
// wrapped around this source divides by its rate in total_frames.
SilenceSource::SilenceSource(std::uint64_t frames, std::uint32_t channels,
                             std::uint32_t sample_rate)
    : frames_(frames),
      left_(frames),
      channels_(std::max<std::uint32_t>(channels, 1)),
      sample_rate_(std::max<std::uint32_t>(sample_rate, 1)) {}

std::size_t SilenceSource::read(std::span<float> out) {
  // The minimum is taken in 64 bits before the cast, so a left_ too large for size_t is still
  // compared whole.
  const std::size_t frames =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size() / channels_, left_));
  std::fill_n(out.begin(), frames * channels_, 0.0F);
  left_ -= frames;
  return frames;
}

StereoAdapter::StereoAdapter(std::unique_ptr<Source> inner) : inner_(std::move(inner)) {
  if (!inner_) platform::fatal("stereo adapter without a source");
  scratch_frames_ = k_chunk_frames;
  scratch_ = std::make_unique<float[]>(scratch_frames_ * inner_->channels());
}

std::size_t StereoAdapter::read(std::span<float> out) {
  const std::uint32_t channels = inner_->channels();
  const std::size_t wanted = out.size() / k_channels;
  std::size_t done = 0;
  while (done < wanted) {
    // Never asks for more than the scratch buffer holds: 300 frames are read as 256 and then 44. A
    // short read means that the inner source has ended, so the loop stops there.
    const std::size_t ask = std::min(wanted - done, scratch_frames_);
    const std::size_t got = inner_->read(std::span<float>(scratch_.get(), ask * channels));
    for (std::size_t i = 0; i < got; ++i) {
      const float* in = &scratch_[i * channels];
      float* to = &out[(done + i) * k_channels];
      to[0] = in[0];
      to[1] = channels == 1 ? in[0] : in[1];
    }
    done += got;
    if (got < ask) break;
  }
  return done;
}

LinearResampler::LinearResampler(std::unique_ptr<Source> inner, std::uint32_t rate)
    : inner_(std::move(inner)), rate_(std::max<std::uint32_t>(rate, 1)) {
  if (!inner_) platform::fatal("resampler without a source");
  channels_ = inner_->channels();
  step_num_ = inner_->sample_rate();
  frames_ = std::make_unique<float[]>(2 * static_cast<std::size_t>(channels_));
}

std::optional<std::uint64_t> LinearResampler::total_frames() const {
  const auto inner = inner_->total_frames();
  if (!inner) return std::nullopt;
  // Rounds up to agree with `read`, which plays each position before the end of the last input
  // frame: 3 frames taken from 32000 to 48000 give 4.5, so 5.
  return (*inner * rate_ + step_num_ - 1) / step_num_;
}

// The call that meets the end still returns true, with silence as the next frame, so a source of a
// single frame gets past priming in `read`.
bool LinearResampler::advance() {
  std::copy_n(&frames_[channels_], channels_, &frames_[0]);
  if (ended_) return false;
  if (inner_->read(std::span<float>(&frames_[channels_], channels_)) == 1) return true;
  // Past the last frame the line runs to silence, so the final frame still plays.
  std::fill_n(&frames_[channels_], channels_, 0.0F);
  ended_ = true;
  return true;
}

std::size_t LinearResampler::read(std::span<float> out) {
  if (!primed_) {
    primed_ = true;
    if (inner_->read(std::span<float>(&frames_[channels_], channels_)) != 1) return 0;
    std::copy_n(&frames_[channels_], channels_, &frames_[0]);
    // The first output frame is the first input frame exactly.
    if (!advance()) return 0;
  }
  const std::size_t wanted = out.size() / channels_;
  std::size_t done = 0;
  while (done < wanted) {
    // Whole input frames are stepped over here and the remainder stays in phase_ between calls, so
    // block sizes do not change the sound. From 44100 to 48000 the second output frame has phase
    // 44100 (t = 0.91875); the third reaches 88200, moves on one frame and keeps 40200 (t =
    // 0.8375).
    while (phase_ >= rate_) {
      // phase_ is left at or above rate_, so later reads stop here too.
      if (ended_) return done;
      phase_ -= rate_;
      advance();
    }
    const float t = static_cast<float>(phase_) / static_cast<float>(rate_);
    for (std::uint32_t c = 0; c < channels_; ++c) {
      const float a = frames_[c];
      const float b = frames_[channels_ + c];
      out[done * channels_ + c] = a + (b - a) * t;
    }
    ++done;
    phase_ += step_num_;
  }
  return done;
}

// Channels are adapted first, so the resampler works on two channels whatever the source had. Null
// comes back as null.
std::unique_ptr<Source> conform(std::unique_ptr<Source> source) {
  if (!source) return source;
  if (source->channels() != k_channels) {
    source = std::make_unique<StereoAdapter>(std::move(source));
  }
  if (source->sample_rate() != k_sample_rate) {
    source = std::make_unique<LinearResampler>(std::move(source), k_sample_rate);
  }
  return source;
}

}  // namespace tessarine::audio
