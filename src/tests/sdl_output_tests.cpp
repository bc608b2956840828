// The SDL audio device on SDL's dummy driver: the sound state plays a cue and loops a music pair
// through it; and an unknown driver leaves the game without sound, said once.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio/sdl_output.hpp"
#include "loop/compute_loop.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::audio {
namespace {

using namespace std::chrono_literals;
using compute::sound::Cue;
using compute::sound::Sound;

// Sets an environment variable for the life of the object.
class ScopedDriver {
 public:
  explicit ScopedDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
  ScopedDriver(const ScopedDriver&) = delete;
  ScopedDriver& operator=(const ScopedDriver&) = delete;
  ~ScopedDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

TEST(SdlOutput, TheDummyDevicePlaysACueAndLoopsAPairForASecond) {
  const ScopedDriver driver("dummy");
  const AudioSession session;
  ASSERT_TRUE(session.ready()) << session.error();
  auto output = sdl_output_opener(session)();
  ASSERT_TRUE(output.has_value()) << output.error().message;

  Sound sound;
  ASSERT_TRUE(sound.init(std::move(*output)));
  sound.effects_volume = 0.8F;
  sound.set_volume(0.5F);
  sound.request_music(3, compute::sound::k_fade_slow, 0.0F);
  auto cue = sound.play(Cue::Error);
  ASSERT_TRUE(cue.has_value());
  // A second of game time in 50 turns: the fade counts turns, not the wall clock, so a busy
  // machine plays the same second.
  for (int turn = 0; turn < 50; ++turn) {
    sound.update_music(0.02);
    std::this_thread::sleep_for(20ms);
  }
  // The device pulls the 0.3 s cue to its end however slowly it is scheduled; the deadline only
  // guards against a device that never pulls.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!cue->empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  // The device pulled the cue to its end, while the pair keeps going round.
  EXPECT_TRUE(cue->empty());
  ASSERT_TRUE(sound.has_output());
  EXPECT_FALSE(sound.tracks.at(3).empty());
  EXPECT_FALSE(sound.tracks.at(4).empty());
  EXPECT_FALSE(sound.tracks.at(3).is_paused());
  EXPECT_FLOAT_EQ(sound.tracks.at(3).volume(), 0.5F);
  EXPECT_EQ(sound.tracks.at(4).volume(), 0.0F);
  sound.close_output();
}

TEST(SdlOutput, AnUnknownDriverStartsTheLoopWithoutSoundAndSaysSoOnce) {
  const ScopedDriver driver("no-such-driver");
  const AudioSession session;
  EXPECT_FALSE(session.ready());

  const auto logger = platform::logger(compute::loop::k_compute_log_target);
  const auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
  logger->sinks().push_back(sink);
  {
    auto [sender, receiver] = platform::make_channel<compute::loop::ComputeMessage>();
    auto [publisher, reader] = platform::make_watch<compute::State>();
    compute::loop::ComputeServices services = compute::loop::ComputeServices::real(
        std::make_shared<compute::common::MemoryClipboard>(), sdl_output_opener(session));
    compute::loop::ComputeLoop loop(compute::State::create(640, 480, compute::Fullscreen::no),
                                    std::move(receiver), std::move(publisher), false,
                                    std::move(services));
    loop.open_audio();
    EXPECT_TRUE(loop.state().sound_disabled);
    EXPECT_FALSE(loop.state().sound->has_output());
  }
  const auto lines = sink->last_formatted();
  EXPECT_EQ(std::ranges::count_if(lines,
                                  [](const std::string& line) {
                                    return line.find("Sound disabled") != std::string::npos;
                                  }),
            1);
  std::erase(logger->sinks(), sink);
}

}  // namespace
}  // namespace tessarine::audio
