// The notice panel's looping sounds over scripted panel outcomes, with sinks of a real mixer and
// a start that can refuse: one sink per key while its flag stays on, a restart after the flag
// turned off, silence during the scan and after closing, and a retry after a refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tessarine_audio/mixer.hpp"
#include "views/screens/panel_loops.hpp"

namespace tessarine::views::screens {
namespace {

using compute::reference::UnlockPanelOutcome;

constexpr UnlockPanelOutcome k_scanning{.scanning = true};
constexpr UnlockPanelOutcome k_both{.scanning = false, .decoding = true, .fading_in = true};
constexpr UnlockPanelOutcome k_decoding{.scanning = false, .decoding = true, .fading_in = false};
constexpr UnlockPanelOutcome k_quiet{.scanning = false, .decoding = false, .fading_in = false};

class PanelLoopsTest : public testing::Test {
 protected:
  PanelLoops::Start start() {
    return [this](std::uint8_t key) -> std::optional<audio::SinkHandle> {
      starts.push_back(key);
      if (refuse) return std::nullopt;
      auto sink = mixer.add_sink();
      if (!sink) return std::nullopt;
      return std::move(*sink);
    };
  }

  audio::Mixer mixer;
  PanelLoops loops;
  std::vector<std::uint8_t> starts;
  bool refuse = false;
};

TEST_F(PanelLoopsTest, EachFlagKeepsOneLoopWhileItStaysOn) {
  const struct {
    const char* name;
    UnlockPanelOutcome outcome;
    bool decoding;
    bool fading_in;
    std::size_t starts;  // loops started so far
  } script[] = {
      {"scan", k_scanning, false, false, 0},
      {"reveal begins", k_both, true, true, 2},
      {"reveal goes on", k_both, true, true, 2},
      {"pictures done", k_decoding, true, false, 2},
      {"all decoded", k_quiet, false, false, 2},
      {"decoding again restarts", k_decoding, true, false, 3},
      {"next notice scans", k_scanning, false, false, 3},
  };
  for (const auto& step : script) {
    SCOPED_TRACE(step.name);
    loops.follow(step.outcome, start());
    EXPECT_EQ(loops.playing(k_decoding_loop), step.decoding);
    EXPECT_EQ(loops.playing(k_fade_in_loop), step.fading_in);
    EXPECT_EQ(starts.size(), step.starts);
  }
}

TEST_F(PanelLoopsTest, TheVolumeReachesEveryLoopAndClosingStopsThem) {
  loops.follow(k_both, start());
  loops.set_volume(0.25F);
  ASSERT_NE(loops.sink(k_decoding_loop), nullptr);
  EXPECT_FLOAT_EQ(loops.sink(k_decoding_loop)->volume(), 0.25F);
  EXPECT_FLOAT_EQ(loops.sink(k_fade_in_loop)->volume(), 0.25F);
  loops.stop_all();
  EXPECT_FALSE(loops.playing(k_decoding_loop));
  EXPECT_FALSE(loops.playing(k_fade_in_loop));
}

TEST_F(PanelLoopsTest, ARefusedStartIsTriedAgainNextFrame) {
  refuse = true;
  loops.follow(k_decoding, start());
  EXPECT_FALSE(loops.playing(k_decoding_loop));
  refuse = false;
  loops.follow(k_decoding, start());
  EXPECT_TRUE(loops.playing(k_decoding_loop));
  EXPECT_EQ(starts, (std::vector<std::uint8_t>{k_decoding_loop, k_decoding_loop}));
}

}  // namespace
}  // namespace tessarine::views::screens
