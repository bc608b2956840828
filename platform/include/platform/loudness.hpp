// A loudness meter after the broadcast recommendation: K-weighting, mean square over 400 ms
// (momentary) and 3 s (short-term) blocks, the gated integrated loudness in LUFS and the
// loudness range in LU. Header only, so that the sound generator, which links nothing of ours,
// levels its music by the same measure the tests check it with. Any thread; no shared state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace tessarine::platform::loudness {

// Below this a block counts as silence and is left out of every mean.
inline constexpr double k_absolute_gate_lufs = -70.0;
// Blocks more than this far below the ungated mean are left out of the integrated loudness.
inline constexpr double k_integrated_relative_gate_lu = -10.0;
// Short-term blocks more than this far below their mean are left out of the range.
inline constexpr double k_range_relative_gate_lu = -20.0;
// The percentiles of short-term loudness whose distance is the loudness range.
inline constexpr double k_range_low_percentile = 0.10;
inline constexpr double k_range_high_percentile = 0.95;
// Block lengths and the step between blocks.
inline constexpr double k_momentary_s = 0.4;
inline constexpr double k_short_term_s = 3.0;
inline constexpr double k_block_step_s = 0.1;

// Loudness of a mean square of K-weighted samples (summed over the two channels).
[[nodiscard]] inline double lufs_of(double power) {
  return -0.691 + 10.0 * std::log10(std::max(power, 1e-20));
}

// The step of the running sums: every block starts and ends on it.
inline constexpr double k_grain_s = 0.01;

// The mean square of K-weighted stereo frames, summed over both channels, kept as running sums
// every 10 ms so that blocks of any length are read in constant time.
class KWeighted {
 public:
  // `left` and `right` of equal length at `rate` frames per second.
  KWeighted(std::span<const float> left, std::span<const float> right, double rate)
      : rate_(rate),
        grain_(static_cast<std::size_t>(std::lround(k_grain_s * rate))),
        frames_(left.size()) {
    // The two stages for any rate: a high shelf of +4 dB above about 1.7 kHz (the head's
    // effect), then a high-pass near 38 Hz.
    const double shelf_k = std::tan(std::numbers::pi * 1681.974450955533 / rate);
    const double shelf_q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double shelf_a0 = 1.0 + shelf_k / shelf_q + shelf_k * shelf_k;
    const Biquad shelf{(vh + vb * shelf_k / shelf_q + shelf_k * shelf_k) / shelf_a0,
                       2.0 * (shelf_k * shelf_k - vh) / shelf_a0,
                       (vh - vb * shelf_k / shelf_q + shelf_k * shelf_k) / shelf_a0,
                       2.0 * (shelf_k * shelf_k - 1.0) / shelf_a0,
                       (1.0 - shelf_k / shelf_q + shelf_k * shelf_k) / shelf_a0};
    const double pass_k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
    const double pass_q = 0.5003270373238773;
    const double pass_a0 = 1.0 + pass_k / pass_q + pass_k * pass_k;
    const Biquad pass{1.0, -2.0, 1.0, 2.0 * (pass_k * pass_k - 1.0) / pass_a0,
                      (1.0 - pass_k / pass_q + pass_k * pass_k) / pass_a0};
    State left_shelf;
    State left_pass;
    State right_shelf;
    State right_pass;
    sums_.push_back(0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) {
      const double l = left_pass.step(pass, left_shelf.step(shelf, left[i]));
      const double r = right_pass.step(pass, right_shelf.step(shelf, right[i]));
      sum += l * l + r * r;
      if ((i + 1) % grain_ == 0 || i + 1 == left.size()) sums_.push_back(sum);
    }
  }

  [[nodiscard]] std::size_t frames() const { return frames_; }
  [[nodiscard]] double rate() const { return rate_; }

  // The mean square of the block of `grains` steps of 10 ms from step `start` (time past the end
  // counts as silence, so a sound shorter than a block is measured over the whole block).
  [[nodiscard]] double block_power(std::size_t start, std::size_t grains) const {
    const std::size_t last_grain = sums_.size() - 1;
    const double total =
        sums_[std::min(start + grains, last_grain)] - sums_[std::min(start, last_grain)];
    return total / static_cast<double>(grains * grain_);
  }

  // The loudness of every block of `length_s` seconds, one every 100 ms (at least one block).
  [[nodiscard]] std::vector<double> blocks(double length_s) const {
    const auto grains = static_cast<std::size_t>(std::lround(length_s / k_grain_s));
    const auto step = static_cast<std::size_t>(std::lround(k_block_step_s / k_grain_s));
    const std::size_t whole = frames_ / grain_;
    std::vector<double> out;
    for (std::size_t start = 0; out.empty() || start + grains <= whole; start += step) {
      out.push_back(lufs_of(block_power(start, grains)));
    }
    return out;
  }

  // The gated integrated loudness in LUFS (-70 for silence).
  [[nodiscard]] double integrated() const {
    const std::vector<double> momentary = blocks(k_momentary_s);
    const double ungated = gated_mean(momentary, k_absolute_gate_lufs);
    return gated_mean(momentary,
                      std::max(k_absolute_gate_lufs, ungated + k_integrated_relative_gate_lu));
  }

  // The loudness range in LU: how far the loud passages lie above the quiet ones.
  [[nodiscard]] double range() const {
    const std::vector<double> short_term = blocks(k_short_term_s);
    const double ungated = gated_mean(short_term, k_absolute_gate_lufs);
    std::vector<double> kept;
    for (const double block : short_term) {
      if (block > k_absolute_gate_lufs && block > ungated + k_range_relative_gate_lu) {
        kept.push_back(block);
      }
    }
    if (kept.empty()) return 0.0;
    std::ranges::sort(kept);
    const auto at = [&kept](double percentile) {
      return kept[static_cast<std::size_t>(
          std::lround(percentile * static_cast<double>(kept.size() - 1)))];
    };
    return at(k_range_high_percentile) - at(k_range_low_percentile);
  }

  // The loudest momentary block, one every 10 ms: what a listener takes for a cue's loudness.
  [[nodiscard]] double max_momentary() const {
    const auto grains = static_cast<std::size_t>(std::lround(k_momentary_s / k_grain_s));
    double loudest = 0.0;
    for (std::size_t start = 0; start == 0 || start + 1 < sums_.size(); ++start) {
      loudest = std::max(loudest, block_power(start, grains));
    }
    return lufs_of(loudest);
  }

 private:
  struct Biquad {
    double b0, b1, b2, a1, a2;
  };
  struct State {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double step(const Biquad& f, double x) {
      const double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      return y;
    }
  };

  // The loudness of the mean power of the blocks above `gate`.
  static double gated_mean(const std::vector<double>& blocks, double gate) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const double block : blocks) {
      if (block > gate) {
        sum += std::pow(10.0, (block + 0.691) / 10.0);
        ++count;
      }
    }
    return count == 0 ? k_absolute_gate_lufs : lufs_of(sum / static_cast<double>(count));
  }

  double rate_;
  std::size_t grain_;         // frames per 10 ms
  std::size_t frames_;        // frames measured
  std::vector<double> sums_;  // running sum of the weighted squares at every 10 ms, from 0
};

}  // namespace tessarine::platform::loudness
