// The notice panel's looping sounds over scripted panel outcomes: the view asks the game's sound
// to start a loop when its flag turns on and to stop it when the flag turns off, during the scan
// and when the panel closes, and asks nothing while a flag stays as it was. The requests are
// read back from the game's own taker. Test thread.
#include <gtest/gtest.h>

#include <vector>

#include "tessarine_compute/sound/cue_requests.hpp"
#include "views/screens/panel_loops.hpp"

namespace tessarine::views::screens {
namespace {

using compute::reference::UnlockPanelOutcome;
using compute::sound::CueRequest;
using compute::sound::PanelLoop;
using compute::sound::StartLoop;
using compute::sound::StopLoop;
using Requests = std::vector<CueRequest>;

constexpr UnlockPanelOutcome k_scanning{.scanning = true};
constexpr UnlockPanelOutcome k_both{.scanning = false, .decoding = true, .fading_in = true};
constexpr UnlockPanelOutcome k_decoding{.scanning = false, .decoding = true, .fading_in = false};
constexpr UnlockPanelOutcome k_quiet{.scanning = false, .decoding = false, .fading_in = false};

TEST(PanelLoops, EachFlagAsksOnceWhenItTurnsOnAndOnceWhenItTurnsOff) {
  compute::sound::CueTaker taker;
  PanelLoops loops;
  const struct {
    const char* name;
    UnlockPanelOutcome outcome;
    Requests asked;
  } script[] = {
      {"scan", k_scanning, {}},
      {"reveal begins", k_both, {StartLoop{PanelLoop::Decoding}, StartLoop{PanelLoop::FadeIn}}},
      {"reveal goes on", k_both, {}},
      {"pictures done", k_decoding, {StopLoop{PanelLoop::FadeIn}}},
      {"all decoded", k_quiet, {StopLoop{PanelLoop::Decoding}}},
      {"decoding again restarts", k_decoding, {StartLoop{PanelLoop::Decoding}}},
      {"next notice scans", k_scanning, {StopLoop{PanelLoop::Decoding}}},
  };
  for (const auto& step : script) {
    SCOPED_TRACE(step.name);
    loops.follow(step.outcome, taker.handle());
    EXPECT_EQ(taker.take(), step.asked);
  }
}

TEST(PanelLoops, ClosingThePanelStopsWhatPlays) {
  compute::sound::CueTaker taker;
  PanelLoops loops;
  loops.follow(k_both, taker.handle());
  (void)taker.take();
  loops.stop_all(taker.handle());
  EXPECT_FALSE(loops.playing(PanelLoop::Decoding));
  EXPECT_FALSE(loops.playing(PanelLoop::FadeIn));
  EXPECT_EQ(taker.take(), (Requests{StopLoop{PanelLoop::Decoding}, StopLoop{PanelLoop::FadeIn}}));
  loops.stop_all(taker.handle());
  EXPECT_TRUE(taker.take().empty()) << "nothing plays any more";
}

}  // namespace
}  // namespace tessarine::views::screens
