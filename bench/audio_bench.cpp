// The mixer on the game's own music and cues: ten seconds of a music pair and four cues mixed
// as the audio device pulls them, and the heap that streaming the two tracks takes. Goals: at
// most 0.3 s of one core for the ten seconds, at most 2 MiB of heap for the two streams.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "tessarine_audio/output.hpp"
#include "tessarine_audio/vorbis_source.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace {

using namespace tessarine;
using compute::sound::Cue;

constexpr std::size_t k_block_frames = 1024;  // the device's callback size
constexpr std::size_t k_seconds = 10;

// Bytes the process has taken from the heap (small blocks and mapped ones).
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

audio::SinkHandle sink_playing(audio::ManualOutput& output, std::span<const std::byte> bytes,
                               audio::Repeat repeat, float volume) {
  auto sink = output.new_sink();
  sink->set_volume(volume);
  sink->append(std::move(*audio::VorbisSource::open(bytes, repeat)));
  return std::move(*sink);
}

void BM_MixTenSecondsOfAPairAndFourCues(benchmark::State& state) {
  const std::size_t blocks = k_seconds * audio::k_sample_rate / k_block_frames;
  std::vector<float> out(k_block_frames * audio::k_channels);
  for (auto _ : state) {
    state.PauseTiming();
    audio::ManualOutput output;
    std::vector<audio::SinkHandle> sinks;
    sinks.push_back(
        sink_playing(output, compute::sound::music_track_bytes(3), audio::Repeat::Forever, 0.8F));
    sinks.push_back(
        sink_playing(output, compute::sound::music_track_bytes(4), audio::Repeat::Forever, 0.0F));
    for (const Cue cue : {Cue::Chime, Cue::Error, Cue::Facility, Cue::Launch}) {
      sinks.push_back(
          sink_playing(output, compute::sound::cue_bytes(cue), audio::Repeat::Once, 0.7F));
    }
    state.ResumeTiming();
    for (std::size_t block = 0; block < blocks; ++block) {
      output.mixer().render(out);
      benchmark::DoNotOptimize(out.data());
    }
    state.PauseTiming();
    sinks.clear();
    state.ResumeTiming();
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(
      static_cast<double>(k_seconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixTenSecondsOfAPairAndFourCues)->Unit(benchmark::kMillisecond);

void BM_HeapOfStreamingAPair(benchmark::State& state) {
  std::vector<float> out(k_block_frames * audio::k_channels);
  std::size_t added = 0;
  for (auto _ : state) {
    audio::ManualOutput output;
    (void)output.pull(k_block_frames);
    const std::size_t before = heap_in_use();
    {
      std::vector<audio::SinkHandle> sinks;
      sinks.push_back(sink_playing(output, compute::sound::music_track_bytes(11),
                                   audio::Repeat::Forever, 0.8F));
      sinks.push_back(sink_playing(output, compute::sound::music_track_bytes(12),
                                   audio::Repeat::Forever, 0.0F));
      for (std::size_t block = 0; block < 200; ++block) output.mixer().render(out);
      added = std::max(added, heap_in_use() - before);
    }
  }
  state.counters["heap_bytes"] = static_cast<double>(added);
}
BENCHMARK(BM_HeapOfStreamingAPair)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
