// The sound generator's instruments and effects. Build-time tool; any worker thread (no shared
// state besides the read-only sine table).
#include "make_sounds_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "platform/loudness.hpp"

namespace tessarine::tools::sounds {
namespace {

constexpr double k_two_pi = 2.0 * std::numbers::pi;

// How far a note dies away before its buffer ends: below this it is lost under anything else,
// and a note that ends above it is heard being cut.
constexpr double k_ring_db = 70.0;
// Decibels per neper: an envelope multiplied by 1/e falls by this.
constexpr double k_neper_db = 8.685889638;
// The longest a struck bell is rendered: a low bell with a long decay would ring on for tens of
// seconds under the music.
constexpr double k_longest_ring_s = 6.0;

// One cycle of a sine in a table, read with linear interpolation: the instruments call it tens of
// millions of times per piece.
constexpr std::size_t k_table_size = 4096;
const std::array<float, k_table_size + 1>& sine_table() {
  static const auto table = [] {
    std::array<float, k_table_size + 1> t{};
    for (std::size_t i = 0; i <= k_table_size; ++i) {
      t[i] = static_cast<float>(std::sin(k_two_pi * static_cast<double>(i) / k_table_size));
    }
    return t;
  }();
  return table;
}

// sin(2 pi x) for a phase x in cycles.
inline float sine(double cycles) {
  const double wrapped = cycles - std::floor(cycles);
  const double at = wrapped * k_table_size;
  const auto index = static_cast<std::size_t>(at);
  const auto frac = static_cast<float>(at - static_cast<double>(index));
  const auto& t = sine_table();
  return t[index] + (t[index + 1] - t[index]) * frac;
}

// Equal-power pan: -1 left, 0 centre, 1 right.
inline std::pair<float, float> pan_gains(float pan) {
  const double angle = (std::clamp(pan, -1.0F, 1.0F) + 1.0) * std::numbers::pi / 4.0;
  return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

inline std::size_t frames_of(double seconds) {
  return static_cast<std::size_t>(std::max(0.0, seconds) * k_rate + 0.5);
}

// A topology-preserving state-variable filter (low-pass and band-pass outputs).
class Svf {
 public:
  void set(double cutoff_hz, double resonance) {
    const double fc = std::clamp(cutoff_hz, 20.0, k_rate * 0.45);
    g_ = std::tan(std::numbers::pi * fc / k_rate);
    k_ = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.95);
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  }
  // Feeds one sample; returns (low, band).
  std::pair<double, double> step(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + g_ * a1_ * v3;
    const double v2 = ic2_ + g_ * v1;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1};
  }

 private:
  double g_ = 0.0;
  double k_ = 2.0;
  double a1_ = 1.0;
  double ic1_ = 0.0;
  double ic2_ = 0.0;
};

// The polyBLEP correction that takes the aliasing edge off a saw's jump.
inline double poly_blep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

}  // namespace

void Stereo::add(const Stereo& other, std::size_t at, float gain) {
  if (at >= frames()) return;
  const std::size_t n = std::min(other.frames(), frames() - at);
  for (std::size_t i = 0; i < n; ++i) {
    left[at + i] += other.left[i] * gain;
    right[at + i] += other.right[i] * gain;
  }
}

std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

double Rng::uniform() {
  return static_cast<double>(next() >> 11U) * 0x1.0p-53;
}

double midi_hz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

int note_number(std::string_view name) {
  static constexpr std::array<int, 7> k_steps{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
    std::fprintf(stderr, "make_sounds: bad note %.*s\n", static_cast<int>(name.size()),
                 name.data());
    std::exit(2);
  }
  int pitch = k_steps[static_cast<std::size_t>(name[0] - 'A')];
  std::size_t at = 1;
  while (at < name.size() && (name[at] == '#' || name[at] == 'b')) {
    pitch += name[at] == '#' ? 1 : -1;
    ++at;
  }
  if (at >= name.size()) {
    std::fprintf(stderr, "make_sounds: note without octave %.*s\n", static_cast<int>(name.size()),
                 name.data());
    std::exit(2);
  }
  const int octave = name[at] - '0';
  return 12 * (octave + 1) + pitch;
}

Stereo bell_note(double hz, float velocity, float pan, const BellTone& tone, std::uint64_t seed) {
  // Higher notes ring shorter, as a struck bar does. The note rings until it has fallen by
  // k_ring_db, or for k_longest_ring_s when that is longer, its last stretch then fading out as a
  // hand damps the bar.
  const double decay = tone.decay_s * std::clamp(std::pow(440.0 / hz, 0.35), 0.5, 1.6);
  const double rings_s = decay * k_ring_db / k_neper_db;
  const double length = std::min(rings_s, k_longest_ring_s);
  const std::size_t n = frames_of(length);
  Stereo out = Stereo::unset(n);
  const auto [gl, gr] = pan_gains(pan);
  Rng rng(seed);
  double carrier = 0.0;
  double modulator = 0.0;
  double upper = rng.uniform();
  const double dc = hz / k_rate;
  const double dm = hz * tone.ratio / k_rate;
  const double du = hz * 2.76 / k_rate;
  const double attack = 0.003;
  const double k_amp = std::exp(-1.0 / (decay * k_rate));
  const double k_index = std::exp(-1.0 / (decay * 0.3 * k_rate));
  const double k_upper = std::exp(-1.0 / (decay * 0.2 * k_rate));
  double amp = 1.0;
  double index = tone.index;
  double upper_amp = tone.shimmer;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / k_rate;
    const double rise = t < attack ? t / attack : 1.0;
    const double m = sine(modulator) * index;
    const double s = sine(carrier + m / k_two_pi * 1.0) + upper_amp * sine(upper);
    const auto v = static_cast<float>(s * amp * rise * velocity);
    out.left[i] = v * gl;
    out.right[i] = v * gr;
    carrier += dc;
    modulator += dm;
    upper += du;
    amp *= k_amp;
    index *= k_index;
    upper_amp *= k_upper;
  }
  fade_out(out, rings_s > length ? length * 0.4 : 0.05);
  return out;
}

Stereo pluck_note(double hz, float velocity, float pan, const PluckTone& tone, std::uint64_t seed) {
  // Loss per trip so that a 220 Hz note falls 60 dB in decay_s; higher notes fall faster. The
  // string rings until then.
  const double decay = tone.decay_s * std::clamp(std::pow(220.0 / hz, 0.5), 0.3, 1.5);
  const double loss = std::pow(10.0, -3.0 / (decay * hz));
  const std::size_t n = frames_of(decay * k_ring_db / 60.0 + 0.05);
  Stereo out = Stereo::unset(n);
  // Loop delay: the integer line, half a sample of the averaging filter, and the all-pass's
  // fractional part, which tunes the string exactly.
  const double period = k_rate / hz;
  const auto line = static_cast<std::size_t>(std::floor(period - 0.5 - 0.1));
  const double frac = period - 0.5 - static_cast<double>(line);
  const double c = (1.0 - frac) / (1.0 + frac);
  std::vector<double> delay(line, 0.0);
  // The excitation: a noise burst smoothed by the brightness and taken off its mean.
  Rng rng(seed);
  double smooth = 0.0;
  const double keep = 0.15 + 0.8 * (1.0 - tone.brightness);
  double mean = 0.0;
  for (double& d : delay) {
    smooth = keep * smooth + (1.0 - keep) * rng.noise();
    d = smooth;
    mean += smooth;
  }
  mean /= static_cast<double>(line);
  double peak = 1e-9;
  for (double& d : delay) {
    d -= mean;
    peak = std::max(peak, std::abs(d));
  }
  for (double& d : delay) d /= peak;
  const auto [gl, gr] = pan_gains(pan);
  double previous = 0.0;
  double ap_in = 0.0;
  double ap_out = 0.0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = delay[at];
    const double averaged = 0.5 * (x + previous) * loss;
    previous = x;
    const double tuned = c * averaged + ap_in - c * ap_out;
    ap_in = averaged;
    ap_out = tuned;
    delay[at] = tuned;
    at = at + 1 == line ? 0 : at + 1;
    const auto v = static_cast<float>(x * velocity);
    out.left[i] = v * gl;
    out.right[i] = v * gr;
  }
  fade_out(out, 0.05);
  return out;
}

Stereo pad_note(double hz, double gate_s, float velocity, const PadTone& tone, std::uint64_t seed) {
  // The release falls 40 dB in release_s and goes on until it has fallen by k_ring_db.
  const double length = gate_s + tone.release_s * k_ring_db / 40.0;
  const std::size_t n = frames_of(length);
  Stereo out = Stereo::unset(n);
  Rng rng(seed);
  constexpr int k_voices = 3;
  std::array<double, k_voices> phase{};
  std::array<double, k_voices> step{};
  std::array<float, k_voices> left_gain{};
  std::array<float, k_voices> right_gain{};
  for (int v = 0; v < k_voices; ++v) {
    const double cents = (v - 1) * tone.detune_cents + (rng.uniform() - 0.5) * 2.0;
    step[v] = hz * std::pow(2.0, cents / 1200.0) / k_rate;
    phase[v] = rng.uniform();
    const auto [l, r] = pan_gains(static_cast<float>((v - 1) * 0.7));
    left_gain[v] = l;
    right_gain[v] = r;
  }
  Svf filter_left;
  Svf filter_right;
  const double lfo_rate = 0.07 + rng.uniform() * 0.06;
  const double lfo_phase = rng.uniform();
  const double release_k = std::exp(-4.6 / (tone.release_s * k_rate));
  double release_amp = 1.0;
  const double vibrato_rate = 4.6 + rng.uniform() * 0.8;
  double bend = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / k_rate;
    double env = t < tone.attack_s ? 0.5 - 0.5 * sine(0.25 + 0.5 * t / tone.attack_s) : 1.0;
    if (t >= gate_s) {
      release_amp *= release_k;
      env *= release_amp;
    }
    if (tone.vibrato_cents != 0.0 && i % 32 == 0) {
      // The bow settles before the vibrato comes in.
      const double depth = std::clamp((t - tone.attack_s * 0.5) / 0.6, 0.0, 1.0);
      bend = std::exp2(tone.vibrato_cents * depth * sine(vibrato_rate * t) / 1200.0);
    }
    if (i % 32 == 0) {
      const double open = 0.35 + 0.65 * env;
      const double wobble = 1.0 + 0.12 * sine(lfo_phase + lfo_rate * t);
      const double cutoff = std::min(tone.cutoff_hz * open * wobble, hz * 14.0 + 300.0);
      filter_left.set(cutoff, tone.resonance);
      filter_right.set(cutoff, tone.resonance);
    }
    double left = 0.0;
    double right = 0.0;
    for (int v = 0; v < k_voices; ++v) {
      const double saw = 2.0 * phase[v] - 1.0 - poly_blep(phase[v], step[v]);
      left += saw * left_gain[v];
      right += saw * right_gain[v];
      phase[v] += step[v] * bend;
      if (phase[v] >= 1.0) phase[v] -= 1.0;
    }
    const double gain = env * velocity / k_voices;
    out.left[i] = static_cast<float>(filter_left.step(left).first * gain);
    out.right[i] = static_cast<float>(filter_right.step(right).first * gain);
  }
  return out;
}

Stereo reed_note(double hz, double gate_s, float velocity, float pan, const ReedTone& tone,
                 std::uint64_t seed) {
  const std::size_t n = frames_of(gate_s + tone.release_s * k_ring_db / k_neper_db);
  Stereo out = Stereo::unset(n);
  const auto [gl, gr] = pan_gains(pan);
  Rng rng(seed);
  double phase = rng.uniform();
  const double step = hz / k_rate;
  const double vibrato_rate = 4.8 + rng.uniform() * 0.8;
  const double release_k = std::exp(-1.0 / (tone.release_s * k_rate));
  double tail = 1.0;
  // The breath: noise through a band around the note's upper partials.
  Svf breath;
  breath.set(std::min(hz * 3.0, 6000.0), 0.4);
  // Odd partials give the hollow tone; they fade for high notes, where a flute turns pure.
  const double hollow = tone.hollow * std::clamp(1000.0 / hz, 0.2, 1.0);
  double bend = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / k_rate;
    double env = t < tone.attack_s ? std::sin(0.5 * std::numbers::pi * t / tone.attack_s) : 1.0;
    if (t >= gate_s) {
      tail *= release_k;
      env *= tail;
    }
    if (i % 32 == 0) {
      const double depth = std::clamp((t - 0.25) / 0.5, 0.0, 1.0);
      bend = std::exp2(tone.vibrato_cents * depth * sine(vibrato_rate * t) / 1200.0);
    }
    const double tone_part = sine(phase) +
                             hollow * (0.33 * sine(3.0 * phase) + 0.14 * sine(5.0 * phase)) +
                             0.08 * sine(2.0 * phase);
    // The breath is strongest while the note speaks.
    const double puff = tone.breath * (1.0 + 2.0 * std::exp(-t / 0.05));
    const double v = (tone_part + puff * breath.step(rng.noise()).second * 4.0) * env * velocity;
    out.left[i] = static_cast<float>(v * gl);
    out.right[i] = static_cast<float>(v * gr);
    phase += step * bend;
  }
  fade_out(out, 0.02);
  return out;
}

Stereo organ_note(double hz, double gate_s, float velocity, const OrganTone& tone,
                  std::uint64_t seed) {
  const std::size_t n = frames_of(gate_s + tone.release_s * k_ring_db / k_neper_db);
  Stereo out = Stereo::unset(n);
  Rng rng(seed);
  std::array<double, 4> phase{};
  for (double& p : phase) p = rng.uniform();
  const double rotor = rng.uniform();
  const double release_k = std::exp(-1.0 / (tone.release_s * k_rate));
  double tail = 1.0;
  double level = 0.0;
  for (const double bar : tone.drawbars) level += bar;
  const double scale = 1.0 / std::max(level, 1e-6);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / k_rate;
    double env = std::min(1.0, t / tone.attack_s);
    if (t >= gate_s) {
      tail *= release_k;
      env *= tail;
    }
    double s = 0.0;
    for (std::size_t p = 0; p < 4; ++p) {
      s += tone.drawbars[p] * sine(phase[p]);
      phase[p] += hz * static_cast<double>(p + 1) / k_rate;
    }
    // The rotor sweeps the sound between the speakers.
    const double sweep = sine(rotor + tone.tremolo_hz * t);
    const double v = s * scale * env * velocity;
    out.left[i] = static_cast<float>(v * (0.8 + 0.2 * sweep));
    out.right[i] = static_cast<float>(v * (0.8 - 0.2 * sweep));
  }
  fade_out(out, 0.02);
  return out;
}

Stereo bass_note(double hz, double gate_s, float velocity, double brightness) {
  const double release = 0.12;
  const std::size_t n = frames_of(gate_s + release * k_ring_db / k_neper_db);
  Stereo out = Stereo::unset(n);
  double phase = 0.0;
  const double step = hz / k_rate;
  const double release_k = std::exp(-1.0 / (release * k_rate));
  double tail = 1.0;
  const double settle_k = std::exp(-1.0 / (0.25 * k_rate));
  double settle = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / k_rate;
    double env = std::min(1.0, t / 0.008) * (0.72 + 0.28 * settle);
    settle *= settle_k;
    if (t >= gate_s) {
      tail *= release_k;
      env *= tail;
    }
    const double s =
        sine(phase) + brightness * (0.3 * sine(2.0 * phase) + 0.12 * sine(3.0 * phase));
    const auto v = static_cast<float>(std::tanh(1.2 * s) / std::tanh(1.2) * env * velocity);
    out.left[i] = v;
    out.right[i] = v;
    phase += step;
  }
  fade_out(out, 0.01);
  return out;
}

Stereo drum_hit(Drum drum, float velocity, float pan, std::uint64_t seed) {
  Rng rng(seed);
  const auto [gl, gr] = pan_gains(pan);
  double length = 0.3;
  switch (drum) {
    case Drum::Kick:
      length = 0.45;
      break;
    case Drum::Hat:
      length = 0.12;
      break;
    case Drum::OpenHat:
      length = 0.5;
      break;
    case Drum::Shaker:
      length = 0.15;
      break;
    case Drum::Rim:
      length = 0.3;
      break;
    case Drum::Snare:
      length = 0.45;
      break;
    case Drum::Brush:
      length = 0.4;
      break;
  }
  const std::size_t n = frames_of(length);
  Stereo out = Stereo::unset(n);
  Svf band;
  double phase = 0.0;
  double previous = 0.0;
  switch (drum) {
    case Drum::Hat:
    case Drum::OpenHat:
      band.set(7000.0, 0.3);
      break;
    case Drum::Shaker:
      band.set(5000.0, 0.5);
      break;
    case Drum::Rim:
      band.set(1900.0, 0.4);
      break;
    case Drum::Kick:
      band.set(3000.0, 0.0);
      break;
    case Drum::Snare:
      band.set(3400.0, 0.15);
      break;
    case Drum::Brush:
      band.set(4200.0, 0.35);
      break;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / k_rate;
    const double noise = rng.noise();
    double v = 0.0;
    switch (drum) {
      case Drum::Kick: {
        const double hz = 46.0 + 64.0 * std::exp(-t / 0.035);
        phase += hz / k_rate;
        v = sine(phase) * std::exp(-t / 0.16) * std::min(1.0, t / 0.002) +
            0.05 * band.step(noise).first * std::exp(-t / 0.004);
        break;
      }
      case Drum::Hat:
      case Drum::OpenHat: {
        const double high = noise - previous;  // first difference: a gentle high-pass
        previous = noise;
        const double decay = drum == Drum::Hat ? 0.035 : 0.16;
        v = 0.6 * band.step(high).second * std::exp(-t / decay) * std::min(1.0, t / 0.001);
        break;
      }
      case Drum::Shaker: {
        const double env = std::min(1.0, t / 0.012) * std::exp(-std::max(0.0, t - 0.012) / 0.035);
        v = 0.8 * band.step(noise).second * env;
        break;
      }
      case Drum::Rim: {
        phase += 185.0 / k_rate;
        v = 0.9 * band.step(noise).second * std::exp(-t / 0.07) +
            0.35 * sine(phase) * std::exp(-t / 0.04);
        break;
      }
      case Drum::Snare: {
        // A skin that drops in pitch under the wires' wide band of noise.
        phase += (175.0 + 60.0 * std::exp(-t / 0.02)) / k_rate;
        const double high = noise - previous;
        previous = noise;
        v = (0.8 * band.step(high).second * std::exp(-t / 0.09) +
             0.45 * sine(phase) * std::exp(-t / 0.045)) *
            std::min(1.0, t / 0.0015);
        break;
      }
      case Drum::Brush: {
        // Bristles drawn across the skin: a swish that swells in and sighs away.
        const double env = std::min(1.0, t / 0.02) * std::exp(-std::max(0.0, t - 0.02) / 0.1);
        v = 0.9 * band.step(noise).second * env;
        break;
      }
    }
    const auto s = static_cast<float>(v * velocity);
    out.left[i] = s * gl;
    out.right[i] = s * gr;
  }
  fade_out(out, 0.01);
  return out;
}

Stereo whoosh(double length_s, double from_hz, double peak_hz, double to_hz, std::uint64_t seed) {
  const std::size_t n = frames_of(length_s);
  Stereo out = Stereo::unset(n);
  Rng rng(seed);
  Svf left_band;
  Svf right_band;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(n);
    // The band rises over the first 40% and falls after it; the level swells with it.
    const double hz = x < 0.4 ? from_hz * std::pow(peak_hz / from_hz, x / 0.4)
                              : peak_hz * std::pow(to_hz / peak_hz, (x - 0.4) / 0.6);
    if (i % 16 == 0) {
      left_band.set(hz, 0.55);
      right_band.set(hz * 1.04, 0.55);
    }
    const double env = std::pow(std::sin(std::numbers::pi * std::pow(x, 0.7)), 2.0);
    const double pan = -0.8 + 1.6 * x;
    const auto [gl, gr] = pan_gains(static_cast<float>(pan));
    const double l = left_band.step(rng.noise()).second;
    const double r = right_band.step(rng.noise()).second;
    out.left[i] = static_cast<float>((0.8 * l + 0.2 * r) * env * gl);
    out.right[i] = static_cast<float>((0.2 * l + 0.8 * r) * env * gr);
  }
  return out;
}

namespace {

// A low-pass feedback comb of the reverb.
class Comb {
 public:
  explicit Comb(std::size_t size) : buffer_(size, 0.0F) {}
  float step(float input, float feedback, float damp) {
    const float out = buffer_[at_];
    store_ = out * (1.0F - damp) + store_ * damp;
    buffer_[at_] = input + store_ * feedback;
    at_ = at_ + 1 == buffer_.size() ? 0 : at_ + 1;
    return out;
  }

 private:
  std::vector<float> buffer_;
  float store_ = 0.0F;
  std::size_t at_ = 0;
};

// A diffusing all-pass of the reverb.
class AllPass {
 public:
  explicit AllPass(std::size_t size) : buffer_(size, 0.0F) {}
  float step(float input) {
    const float held = buffer_[at_];
    const float out = held - input;
    buffer_[at_] = input + held * 0.5F;
    at_ = at_ + 1 == buffer_.size() ? 0 : at_ + 1;
    return out;
  }

 private:
  std::vector<float> buffer_;
  std::size_t at_ = 0;
};

}  // namespace

Stereo reverb(const Stereo& input, const ReverbTone& tone, double tail_s) {
  // Comb and all-pass lengths (at 44.1 kHz, scaled to our rate); the right side's are a little
  // longer, which spreads the tail.
  static constexpr std::array<int, 8> k_combs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr std::array<int, 4> k_allpasses{556, 441, 341, 225};
  constexpr int k_spread = 23;
  const double scale = k_rate / 44100.0;
  std::vector<Comb> combs_left;
  std::vector<Comb> combs_right;
  for (const int c : k_combs) {
    combs_left.emplace_back(static_cast<std::size_t>(c * scale));
    combs_right.emplace_back(static_cast<std::size_t>((c + k_spread) * scale));
  }
  std::vector<AllPass> passes_left;
  std::vector<AllPass> passes_right;
  for (const int a : k_allpasses) {
    passes_left.emplace_back(static_cast<std::size_t>(a * scale));
    passes_right.emplace_back(static_cast<std::size_t>((a + k_spread) * scale));
  }
  const auto feedback = static_cast<float>(tone.room * 0.28 + 0.7);
  const auto damp = static_cast<float>(tone.damping * 0.4);
  const auto wet1 = static_cast<float>(tone.width / 2.0 + 0.5);
  const auto wet2 = static_cast<float>((1.0 - tone.width) / 2.0);
  const std::size_t predelay = frames_of(tone.predelay_s);
  const std::size_t n = input.frames() + frames_of(tail_s);
  Stereo out(n);
  constexpr float k_input_gain = 0.015F;
  for (std::size_t i = 0; i + predelay < n; ++i) {
    const float in_l = i < input.frames() ? input.left[i] : 0.0F;
    const float in_r = i < input.frames() ? input.right[i] : 0.0F;
    const float mono = (in_l + in_r) * k_input_gain;
    float l = 0.0F;
    float r = 0.0F;
    for (std::size_t c = 0; c < combs_left.size(); ++c) {
      l += combs_left[c].step(mono, feedback, damp);
      r += combs_right[c].step(mono, feedback, damp);
    }
    for (std::size_t a = 0; a < passes_left.size(); ++a) {
      l = passes_left[a].step(l);
      r = passes_right[a].step(r);
    }
    out.left[i + predelay] = l * wet1 + r * wet2;
    out.right[i + predelay] = r * wet1 + l * wet2;
  }
  return out;
}

void low_pass(Stereo& signal, double cutoff_hz) {
  const auto a = static_cast<float>(1.0 - std::exp(-k_two_pi * cutoff_hz / k_rate));
  for (Samples* channel : {&signal.left, &signal.right}) {
    float state = 0.0F;
    for (float& v : *channel) {
      state += a * (v - state);
      v = state;
    }
  }
}

void high_pass(Stereo& signal, double cutoff_hz) {
  const auto a = static_cast<float>(std::exp(-k_two_pi * cutoff_hz / k_rate));
  for (Samples* channel : {&signal.left, &signal.right}) {
    float previous_in = 0.0F;
    float previous_out = 0.0F;
    for (float& v : *channel) {
      const float out = a * (previous_out + v - previous_in);
      previous_in = v;
      previous_out = out;
      v = out;
    }
  }
}

void high_pass_steep(Stereo& signal, double cutoff_hz) {
  // The bilinear transform of s^2 / (s^2 + sqrt(2) s + 1).
  const double k = std::tan(std::numbers::pi * cutoff_hz / k_rate);
  const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
  const double b0 = norm;
  const double a1 = 2.0 * (k * k - 1.0) * norm;
  const double a2 = (1.0 - std::numbers::sqrt2 * k + k * k) * norm;
  for (Samples* channel : {&signal.left, &signal.right}) {
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    for (float& v : *channel) {
      const double x = v;
      const double y = b0 * (x - 2.0 * x1 + x2) - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      v = static_cast<float>(y);
    }
  }
}

void fold_loop(Stereo& signal, std::size_t loop_frames) {
  for (std::size_t i = loop_frames; i < signal.frames(); ++i) {
    signal.left[i % loop_frames] += signal.left[i];
    signal.right[i % loop_frames] += signal.right[i];
  }
  signal.left.resize(loop_frames);
  signal.right.resize(loop_frames);
}

namespace {

// The short-term level the music is held to: RMS over this long, every k_level_step_s. The ride
// itself follows the level over k_ride_window_s: when that rises by no more than the limit
// within a second, so does any longer level, which sums such windows.
constexpr double k_short_term_s = 3.0;
constexpr double k_ride_window_s = 1.0;
constexpr double k_level_step_s = 0.01;
// Passes of the level ride at most: each one takes off most of what the last left over, since a
// gain that moves within a window moves its level by less than itself.
constexpr int k_level_ride_passes = 12;
// The ride aims a little under the limit, which the passes then reach from below; where an entry
// too sudden for one pass leaves a rise over the limit, each further pass aims lower, since a
// gain that moves within a window holds that window by less than itself.
constexpr double k_ride_margin = 0.85;
constexpr double k_ride_margin_step = 0.1;
constexpr double k_least_ride_margin = 0.3;

// The level (dB) of the windows of `window` frames starting every `step` frames round the loop.
std::vector<double> window_levels(const Stereo& loop, std::size_t step, std::size_t window) {
  const std::size_t n = loop.frames();
  std::vector<double> running(n + window + 1, 0.0);
  for (std::size_t i = 0; i < n + window; ++i) {
    const std::size_t at = i % n;
    running[i + 1] = running[i] + 0.5 * (static_cast<double>(loop.left[at]) * loop.left[at] +
                                         static_cast<double>(loop.right[at]) * loop.right[at]);
  }
  std::vector<double> levels((n + step - 1) / step);
  for (std::size_t p = 0; p < levels.size(); ++p) {
    const double mean = (running[p * step + window] - running[p * step]) / window;
    levels[p] = 10.0 * std::log10(std::max(mean, 1e-20));
  }
  return levels;
}

// The steepest rise of `levels` (a point every k_level_step_s round the loop) within a second.
double steepest_rise(const std::vector<double>& levels) {
  const auto lag = static_cast<std::size_t>(std::lround(1.0 / k_level_step_s));
  double steepest = 0.0;
  for (std::size_t p = 0; p < levels.size(); ++p) {
    steepest = std::max(steepest, levels[(p + lag) % levels.size()] - levels[p]);
  }
  return steepest;
}

}  // namespace

void ease_level_rises(Stereo& loop, double most_db_per_s) {
  const std::size_t step = frames_of(k_level_step_s);
  const std::size_t short_term = frames_of(k_short_term_s);
  const std::size_t ride = frames_of(k_ride_window_s);
  const auto lag = static_cast<std::size_t>(std::lround(1.0 / k_level_step_s));
  for (int pass = 0; pass < k_level_ride_passes; ++pass) {
    if (steepest_rise(window_levels(loop, step, short_term)) <= most_db_per_s) return;
    // The highest level each window may have: no more than the limit above the window a second
    // before it, round the loop (twice, so that the seam settles too).
    const std::vector<double> levels = window_levels(loop, step, ride);
    const double margin = std::max(k_least_ride_margin, k_ride_margin - k_ride_margin_step * pass);
    const std::size_t points = levels.size();
    std::vector<double> allowed = levels;
    for (std::size_t k = lag; k < 2 * points; ++k) {
      const std::size_t p = k % points;
      allowed[p] = std::min(allowed[p], allowed[(k - lag) % points] + margin * most_db_per_s);
    }
    // The gain that holds each window there, at its middle, smoothed over a tenth of a second.
    const std::size_t middle = ride / 2 / step;
    constexpr std::size_t k_smooth = 10;
    std::vector<float> gains(points);
    for (std::size_t p = 0; p < points; ++p) {
      double db = 0.0;
      for (std::size_t k = 0; k < k_smooth; ++k) {
        const std::size_t q = (p + 2 * points - middle - k_smooth / 2 + k) % points;
        db += (allowed[q] - levels[q]) / k_smooth;
      }
      gains[p] = static_cast<float>(std::pow(10.0, db / 20.0));
    }
    for (std::size_t i = 0; i < loop.frames(); ++i) {
      const std::size_t p = i / step;
      const float x = static_cast<float>(i % step) / static_cast<float>(step);
      const float gain = gains[p] + (gains[(p + 1) % points] - gains[p]) * x;
      loop.left[i] *= gain;
      loop.right[i] *= gain;
    }
  }
}

Stereo half_rate_loop(const Stereo& signal) {
  // A Blackman-windowed sinc at 10 kHz (of 48 kHz), 63 taps, unity gain at DC.
  constexpr int k_taps = 63;
  constexpr int k_half = k_taps / 2;
  constexpr double k_cutoff = 10000.0 / k_rate;
  std::array<float, k_taps> taps{};
  double sum = 0.0;
  for (int i = 0; i < k_taps; ++i) {
    const int m = i - k_half;
    const double sinc =
        m == 0 ? 2.0 * k_cutoff : std::sin(k_two_pi * k_cutoff * m) / (std::numbers::pi * m);
    const double window = 0.42 - 0.5 * std::cos(k_two_pi * i / (k_taps - 1)) +
                          0.08 * std::cos(2.0 * k_two_pi * i / (k_taps - 1));
    taps[static_cast<std::size_t>(i)] = static_cast<float>(sinc * window);
    sum += sinc * window;
  }
  for (float& t : taps) t = static_cast<float>(t / sum);
  const std::size_t n = signal.frames();
  Stereo out = Stereo::unset(n / 2);
  for (std::size_t o = 0; o < n / 2; ++o) {
    float l = 0.0F;
    float r = 0.0F;
    const std::size_t first = 2 * o + n - k_half;  // the first tap's frame, plus n
    if (first >= n && first - n + k_taps <= n) {
      // Away from the ends: the taps read straight along the signal.
      const float* left = &signal.left[first - n];
      const float* right = &signal.right[first - n];
      for (std::size_t i = 0; i < k_taps; ++i) {
        l += left[i] * taps[i];
        r += right[i] * taps[i];
      }
    } else {
      for (std::size_t i = 0; i < k_taps; ++i) {
        const std::size_t at = (first + i) % n;
        l += signal.left[at] * taps[i];
        r += signal.right[at] * taps[i];
      }
    }
    out.left[o] = l;
    out.right[o] = r;
  }
  return out;
}

double rms_dbfs(const Stereo& signal) {
  double sum = 0.0;
  for (std::size_t i = 0; i < signal.frames(); ++i) {
    sum += static_cast<double>(signal.left[i]) * signal.left[i] +
           static_cast<double>(signal.right[i]) * signal.right[i];
  }
  const double mean = sum / std::max<double>(1.0, 2.0 * static_cast<double>(signal.frames()));
  return 10.0 * std::log10(std::max(mean, 1e-20));
}

double peak_dbfs(const Stereo& signal) {
  float peak = 0.0F;
  for (std::size_t i = 0; i < signal.frames(); ++i) {
    peak = std::max({peak, std::abs(signal.left[i]), std::abs(signal.right[i])});
  }
  return 20.0 * std::log10(std::max<double>(peak, 1e-10));
}

double loudness_lufs(const Stereo& signal, int rate) {
  return platform::loudness::KWeighted(signal.left, signal.right, rate).integrated();
}

double loudness_range_lu(const Stereo& signal, int rate) {
  return platform::loudness::KWeighted(signal.left, signal.right, rate).range();
}

double max_momentary_lufs(const Stereo& signal) {
  return platform::loudness::KWeighted(signal.left, signal.right, k_rate).max_momentary();
}

namespace {

// Scales by `gain` dB and rounds off the peaks above `ceiling_db` dBFS with a soft knee.
void scale_with_ceiling(Stereo& signal, double gain_db, double ceiling_db) {
  const double gain = std::pow(10.0, gain_db / 20.0);
  const double ceiling = std::pow(10.0, ceiling_db / 20.0);
  const double knee = ceiling * 0.7;
  for (Samples* channel : {&signal.left, &signal.right}) {
    for (float& v : *channel) {
      const double x = static_cast<double>(v) * gain;
      const double magnitude = std::abs(x);
      if (magnitude <= knee) {
        v = static_cast<float>(x);
        continue;
      }
      const double over = (magnitude - knee) / (ceiling - knee);
      const double shaped = knee + (ceiling - knee) * std::tanh(over);
      v = static_cast<float>(x < 0.0 ? -shaped : shaped);
    }
  }
}

}  // namespace

void level_loudness(Stereo& signal, double lufs, double ceiling_db) {
  // The first pass sets the loudness; the second makes up what the knee took.
  scale_with_ceiling(signal, lufs - loudness_lufs(signal), ceiling_db);
  scale_with_ceiling(signal, lufs - loudness_lufs(signal), ceiling_db);
}

void level_momentary(Stereo& signal, double lufs, double ceiling_db) {
  scale_with_ceiling(signal, lufs - max_momentary_lufs(signal), ceiling_db);
  scale_with_ceiling(signal, lufs - max_momentary_lufs(signal), ceiling_db);
}

void fade_out(Stereo& signal, double seconds) {
  const std::size_t n = std::min(frames_of(seconds), signal.frames());
  const std::size_t start = signal.frames() - n;
  for (std::size_t i = 0; i < n; ++i) {
    const auto g = static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * (i + 1) / n));
    signal.left[start + i] *= g;
    signal.right[start + i] *= g;
  }
}

}  // namespace tessarine::tools::sounds
