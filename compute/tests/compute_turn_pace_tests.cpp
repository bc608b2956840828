// The compute loop's pace: which inputs make a turn plain, spinning or fast, and its period.
#include <gtest/gtest.h>

#include "loop/turn_pace.hpp"

namespace tessarine::compute::loop {
namespace {

// A program running on the world screen of a window with a size, at a paused rate.
PaceInputs running() {
  // Flags not set here keep their defaults, so a case below differs from this run only in what it
  // changes.
  PaceInputs inputs;
  inputs.program_running = true;
  inputs.world_screen = true;
  inputs.has_size = true;
  return inputs;
}

TEST(TurnPace, ChosenFromTheRunTheScreenAndTheSpeeds) {
  // Paces shared by several rows. The full-speed and dark-stage rows spell out their own, both
  // with TurnSleep::None and a last member of true.
  const TurnPace idle{k_idle_period, TurnSleep::Plain, false};
  const TurnPace paced{k_paced_period, TurnSleep::Spin, false};
  const TurnPace probe{k_probe_period, TurnSleep::Spin, false};
  const struct {
    const char* name;
    PaceInputs inputs;
    TurnPace pace;
  } cases[] = {
      {"nothing runs", PaceInputs{}, idle},
      {"nothing runs, everything else set",
       {false, true, true, true, true, true, true, true},
       idle},
      {"runs at the paused rate", running(), idle},
      {"runs unpaused",
       [] {
         auto i = running();
         i.rate_unpaused = true;
         return i;
       }(),
       paced},
      {"steps while paused",
       [] {
         // The rate stays paused here, so stepping by itself is enough to lift the turn from the
         // idle to the paced period.
         auto i = running();
         i.stepping = true;
         return i;
       }(),
       paced},
      {"runs unpaused with a probe",
       [] {
         auto i = running();
         i.rate_unpaused = true;
         // Compared with the unpaused row, the probe changes just the period; the turn still
         // spins.
         i.level_has_probe = true;
         return i;
       }(),
       probe},
      {"runs unpaused behind a menu",
       [] {
         auto i = running();
         i.rate_unpaused = true;
         i.world_screen = false;
         return i;
       }(),
       idle},
      {"runs unpaused while minimised",
       [] {
         auto i = running();
         i.rate_unpaused = true;
         i.has_size = false;
         return i;
       }(),
       idle},
      {"runs at full speed",
       [] {
         auto i = running();
         i.rate_unpaused = true;
         // Full speed keeps the paced period but drops the sleep.
         i.full_speed = true;
         return i;
       }(),
       {k_paced_period, TurnSleep::None, true}},
      {"full speed behind a menu",
       [] {
         auto i = running();
         i.full_speed = true;
         i.world_screen = false;
         return i;
       }(),
       idle},
      {"a dark stage, even behind a menu and minimised",
       [] {
         auto i = running();
         // The dark stage outranks the missing world screen and size, yet still needs a running
         // program: the second row sets all the other inputs and stays idle.
         i.dark_stage = true;
         i.world_screen = false;
         i.has_size = false;
         return i;
       }(),
       {k_idle_period, TurnSleep::None, true}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, since all rows share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_pace(c.inputs), c.pace);
  }
}

}  // namespace
}  // namespace tessarine::compute::loop
