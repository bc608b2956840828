// The audio state: cues, the music pairs and their fades, and the render side's requests.
// Compute thread.
#include "tessarine_compute/sound/sound.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "platform/error_reporter.hpp"
#include "platform/fatal.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_audio/vorbis_source.hpp"

namespace tessarine::compute::sound {
namespace {

// Fade speeds in volume units a second, by mode (mode 0 uses `fade_rate`).
constexpr float k_slow_fade_rate = 1.0F;
// Units are full volume per second, so a fade from 0 to 1 takes 0.2 s at this rate and 1 s at the
// slow one.
constexpr float k_quick_fade_rate = 5.0F;

// The code the audio update never asks for; a request of it is ignored.
constexpr std::uint8_t k_ignored_code = 13;

// Whether two volumes are equal within single precision's relative epsilon.
bool same_volume(float a, float b) {
  const float difference = std::abs(a - b);
  constexpr float k_epsilon = std::numeric_limits<float>::epsilon();
  // For volumes up to 1 the absolute test is the wider of the two; the relative one matters for
  // larger values.
  return difference <= k_epsilon || difference <= k_epsilon * std::max(std::abs(a), std::abs(b));
}

bool is_track(std::uint8_t code) {
  return code >= 1 && code <= k_track_count;
}

// Opens an embedded stream; the embedded streams always open, so a failure is a broken build.
std::unique_ptr<audio::VorbisSource> open_embedded(std::span<const std::byte> bytes,
                                                   audio::Repeat repeat) {
  auto source = audio::VorbisSource::open(bytes, repeat);
  if (!source) platform::fatal("embedded sound: " + source.error().message);
  return std::move(*source);
}

}  // namespace

// Pairs are an odd code and the even one after it: 3 gives 4 and 4 gives 3. This needs an even
// track count, or the last code would be paired with one past the end.
std::uint8_t partner_track(std::uint8_t code) {
  if (!is_track(code)) return k_no_track;
  return code % 2 == 1 ? static_cast<std::uint8_t>(code + 1) : static_cast<std::uint8_t>(code - 1);
}

float clamp_volume(float volume) {
  // Written as a negation so that NaN, which fails every comparison, also comes out as 0.
  if (!(volume > 0.0F)) return 0.0F;
  return std::min(volume, 1.0F);
}

float next_sound_volume(float stored, float wanted) {
  if (stored == wanted) return stored;
  const bool infinite = std::isinf(stored) || std::isinf(wanted);
  const float larger = std::max(std::fabs(stored), std::fabs(wanted));
  // Infinities are kept out because the tolerance would itself be infinite: a stored infinity
  // against a wanted 0.5 would pass as close enough and be kept.
  if (!infinite && std::fabs(stored - wanted) <= k_volume_epsilon * larger) return stored;
  return clamp_volume(wanted);
}

Sound::Sound() : clock([] { return platform::seconds_since_start(); }) {}

Sound::Sound(Sound&&) noexcept = default;
Sound& Sound::operator=(Sound&&) noexcept = default;

void Sound::take_requests() {
  for (const CueRequest& request : requests.take()) {
    if (const auto* once = std::get_if<PlayCue>(&request)) {
      play_detached(once->cue);
    } else if (const auto* start = std::get_if<StartLoop>(&request)) {
      // The old loop goes before the new one is tried, so a restart that cannot play, for instance
      // at volume 0, leaves no entry behind.
      loops.erase(start->loop);
      const Cue looped = start->loop == PanelLoop::Decoding ? Cue::Preview : Cue::InfoPanel;
      if (auto sink = play(looped)) {
        loops.insert_or_assign(start->loop, std::move(*sink));
      }
    } else {
      // std::get throws on any other alternative, so a new kind of request needs its own branch
      // above this one.
      loops.erase(std::get<StopLoop>(request).loop);
    }
  }
  // Done after the requests so that loops started just now and those already running both follow
  // the current effects volume.
  for (auto& [loop, sink] : loops) sink.set_volume(effects_volume);
}

Sound::~Sound() = default;

// Makes a full set of track sinks before touching the present state, so a failure part way keeps
// the old tracks and output. A null output takes the same failure path. The result tells whether
// an output is in place afterwards, not whether the new one was taken.
bool Sound::init(std::unique_ptr<audio::Output> new_output) {
  std::map<std::uint8_t, audio::SinkHandle> made;
  for (std::uint8_t code = 1; code <= k_track_count; ++code) {
    auto sink = new_output ? new_output->new_sink()
                           : std::expected<audio::SinkHandle, audio::AudioError>(
                                 std::unexpected(audio::AudioError{}));
    if (!sink) {
      platform::report_error(std::string(k_sink_failure));
      made.clear();
      return output != nullptr;
    }
    made.emplace(code, std::move(*sink));
  }
  // Replacing the tracks first drops the old sinks while the output they came from still exists.
  tracks = std::move(made);
  output = std::move(new_output);
  return true;
}

std::optional<audio::SinkHandle> Sound::new_sink() {
  if (!output) return std::nullopt;
  auto sink = output->new_sink();
  if (!sink) return std::nullopt;
  return std::move(*sink);
}

// Hands the filled sink to the caller, who must keep it or detach it. Nothing is returned when the
// volume is 0, the output is gone, the guard refuses or no sink can be made.
std::optional<audio::SinkHandle> Sound::play(Cue cue) {
  const CueRow& row = cue_row(cue);
  const float volume = cue_volume(row);
  if (volume <= 0.0F || !output) return std::nullopt;
  const bool guarded = row.guard == CueGuard::yes;
  // One time is shared by the guarded cues, so one of them can hold back another. A refused cue is
  // dropped, not queued.
  if (guarded && last_effect_time > clock() - k_cue_guard_s) return std::nullopt;
  const audio::Repeat repeat =
      row.repeat == CueRepeat::Forever ? audio::Repeat::Forever : audio::Repeat::Once;
  auto source = open_embedded(cue_bytes(cue), repeat);
  auto sink = new_sink();
  if (!sink) return std::nullopt;
  sink->set_volume(volume);
  sink->append(std::move(source));
  // Set only once the sink is filled, so a failed attempt does not hold back the next cue.
  if (guarded) last_effect_time = clock();
  return sink;
}

float Sound::cue_volume(const CueRow& row) const {
  return clamp_volume(row.volume == CueVolume::Music ? music_volume : effects_volume);
}

void Sound::play_detached(Cue cue) {
  // A detached loop would leave no handle to stop it with. The check comes before the volume is
  // looked at, so the mistake shows even when effects are muted.
  if (cue_row(cue).repeat == CueRepeat::Forever) {
    platform::fatal("a looping cue was asked to play to its end: " +
                    std::string(cue_row(cue).file));
  }
  if (auto sink = play(cue)) sink->detach();
}

// Neither consults nor updates the guard time. The volume is fixed at the call, since no sink is
// kept to change it later.
void Sound::play_delayed(Cue cue, std::chrono::nanoseconds delay) {
  const float volume = cue_volume(cue_row(cue));
  if (volume <= 0.0F) return;
  auto source = open_embedded(cue_bytes(cue), audio::Repeat::Once);
  auto sink = new_sink();
  if (!sink) return;
  sink->set_volume(volume);
  sink->append_delayed(std::move(source), delay);
  sink->detach();
}

void Sound::set_volume(float volume) {
  const float v = clamp_volume(volume);
  if (same_volume(v, music_volume)) return;
  // A settled fade at volume 0 pauses the pair, so it must run again before update_music can raise
  // it.
  for (const std::uint8_t code : {current_track, partner_track(current_track)}) {
    if (const auto found = tracks.find(code); found != tracks.end()) found->second.resume();
  }
  fade_mode = k_fade_volume;
  music_volume = v;
}

void Sound::request_music(std::uint8_t code, std::uint32_t mode, float rate) {
  if (code == current_track || code == k_ignored_code) return;
  // A pair counts as one piece of music: asking for 4 while 3 is current changes nothing.
  if (is_track(current_track) && code == partner_track(current_track)) return;
  // The outgoing pair is left running, so update_music can fade it out while the new track rises.
  for (auto& [track, sink] : tracks) {
    if (track == code || track == partner_track(code)) sink.resume();
  }
  current_track = code;
  fade_mode = mode;
  fade_rate = rate;
}

// Steps the fade, pauses what is not needed once it has settled, then refills a pair that has run
// dry. The order lets a fade that ends in this call pause the other tracks at once.
void Sound::update_music(double dt) {
  if (!output) return;
  if (fade_mode != k_fade_none) {
    float rate = k_slow_fade_rate;
    if (fade_mode == k_fade_at_rate) rate = fade_rate;
    if (fade_mode == k_fade_quick) rate = k_quick_fade_rate;
    const auto step = static_cast<float>(rate * dt);
    for (auto& [code, sink] : tracks) {
      const float f = sink.volume();
      if (code == current_track) {
        const bool rising = f < music_volume;
        const float next = std::max(rising ? f + step : f - step, 0.0F);
        // Landing on or past the target sets it exactly: from 0.98 with a step of 0.08 and a
        // target of 1, the sum 1.06 becomes 1. A sink already at the target counts as falling and
        // ends the fade here.
        if (rising ? next >= music_volume : next <= music_volume) {
          sink.set_volume(music_volume);
          fade_mode = k_fade_none;
        } else {
          sink.set_volume(next);
        }
      } else if (f > 0.0F) {
        sink.set_volume(std::max(f - step, 0.0F));
      }
    }
  }
  if (fade_mode == k_fade_none) {
    const bool silent = same_volume(music_volume, 0.0F);
    const std::uint8_t partner = partner_track(current_track);
    for (auto& [code, sink] : tracks) {
      // The partner keeps running at its own volume, so it stays in step with the current track.
      if (silent || (code != current_track && code != partner)) sink.pause();
    }
  }
  if (music_volume > 0.0F && is_track(current_track)) {
    const std::uint8_t partner = partner_track(current_track);
    // One empty sink of the two is enough to refill both, since replacing just one would put the
    // pair out of step.
    const bool runs_dry = std::ranges::any_of(tracks, [&](const auto& entry) {
      return (entry.first == current_track || entry.first == partner) && entry.second.empty();
    });
    if (runs_dry) refill();
  }
}

// Needs an output and a current code that is a track; update_music checks both before calling.
bool Sound::refill() {
  const std::uint8_t partner = partner_track(current_track);
  const std::array<std::uint8_t, 2> codes{std::min(current_track, partner),
                                          std::max(current_track, partner)};
  // Both streams are opened before the mixer is held, so the audio thread never waits on that.
  std::array<std::unique_ptr<audio::VorbisSource>, 2> sources;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A track repeats in place: it starts again on its first frame with no gap, and the two
    // tracks of a pair, equally long, stay in step however often they go round.
    sources[i] = open_embedded(track_bytes(codes[i]), audio::Repeat::Forever);
  }
  std::vector<std::pair<std::uint8_t, audio::SinkHandle>> made;
  bool refused = false;
  {
    // Held while both sinks are made and filled, so both start on the same frame.
    const audio::Mixer::Batch batch(output->mixer());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      auto sink = new_sink();
      if (!sink) {
        refused = true;
        break;
      }
      // With no fade under way the current track starts at full music volume; during a fade it
      // starts at 0 and update_music raises it. The partner starts at 0 either way.
      sink->set_volume(codes[i] == current_track && fade_mode == k_fade_none ? music_volume : 0.0F);
      sink->append(std::move(sources[i]));
      sink->resume();
      made.emplace_back(codes[i], std::move(*sink));
    }
  }
  // The batch has ended by here, as it must before close_output destroys the output whose mixer it
  // held.
  if (refused) {
    made.clear();
    // Sound is off from now on; the failure is reported once, as the output is gone after it.
    platform::report_error(std::string(k_sink_failure));
    close_output();
    return false;
  }
  // The old sinks are replaced after the mixer is released and only when both new ones exist, so a
  // pair is not left half replaced.
  for (auto& [code, sink] : made) tracks.insert_or_assign(code, std::move(sink));
  return true;
}

void Sound::stop_track(std::uint8_t code) {
  if (const auto found = tracks.find(code); found != tracks.end()) found->second.stop();
}

// Drops the sinks before their output. The current track and volumes stay, so a later successful
// init lets update_music load the pair again.
void Sound::close_output() {
  loops.clear();
  tracks.clear();
  output.reset();
}

}  // namespace tessarine::compute::sound
