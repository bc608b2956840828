// The rule of frames at rest as tables: which inputs make a frame's clock still, slow or
// moving, which facility frames pulse, and what a frame changes against the one drawn last.
// Test thread.
#include <gtest/gtest.h>

#include <string>

#include "views/frame_rest.hpp"

namespace tessarine::views {
namespace {

// A title screen with everything around it over.
RestInputs title_at_rest() {
  // Sets only what a resting title needs. The facility's and the company's flags keep their
  // defaults, so the title's row also shows that it rests without them.
  RestInputs in;
  in.splash_over = true;
  in.menu_settled = true;
  in.title_shown = true;
  return in;
}

// The facility alone with everything around it over.
RestInputs facility_at_rest() {
  // Unlike the title, the facility rests only once the title is gone and the company is quiet;
  // rows below take these away one at a time.
  RestInputs in;
  in.splash_over = true;
  in.menu_settled = true;
  in.title_gone = true;
  in.facility_still = true;
  in.company_quiet = true;
  return in;
}

// Apart from the two resting screens and the empty inputs, each row changes a single flag of a
// resting screen, so a wrong clock points to that flag. The empty inputs must give Moving: a state
// nobody has filled in may never freeze the picture.
TEST(FrameClock, OnlyATitleOrALoneStillFacilityWithNothingAroundThemRests) {
  const struct {
    std::string name;
    RestInputs inputs;
    FrameClock clock;
  } cases[] = {
      {"title", title_at_rest(), FrameClock::Still},
      {"facility", facility_at_rest(), FrameClock::Still},
      {"pulsing facility",
       [] {
         RestInputs in = facility_at_rest();
         // A pulse alone slows the clock and does not set it moving.
         in.pulses = true;
         return in;
       }(),
       FrameClock::Slow},
      {"world screen",
       [] {
         RestInputs in = facility_at_rest();
         in.facility_still = false;
         return in;
       }(),
       FrameClock::Moving},
      {"loading",
       [] {
         RestInputs in = title_at_rest();
         in.loading = true;
         return in;
       }(),
       FrameClock::Moving},
      {"splash",
       [] {
         RestInputs in = title_at_rest();
         in.splash_over = false;
         return in;
       }(),
       FrameClock::Moving},
      {"credits",
       [] {
         RestInputs in = title_at_rest();
         in.credits = true;
         return in;
       }(),
       FrameClock::Moving},
      {"menu",
       [] {
         RestInputs in = facility_at_rest();
         in.menu_settled = false;
         return in;
       }(),
       FrameClock::Moving},
      {"tooltip",
       [] {
         RestInputs in = title_at_rest();
         in.tooltip_hover = true;
         return in;
       }(),
       FrameClock::Moving},
      {"title fading out",
       [] {
         RestInputs in = facility_at_rest();
         in.title_gone = false;
         return in;
       }(),
       FrameClock::Moving},
      {"mail",
       [] {
         RestInputs in = facility_at_rest();
         in.company_quiet = false;
         return in;
       }(),
       FrameClock::Moving},
      {"overlay on the facility",
       [] {
         RestInputs in = facility_at_rest();
         // The same flag gives two answers: an overlay keeps the facility moving, but the title
         // still rests with one behind it.
         in.overlay = true;
         return in;
       }(),
       FrameClock::Moving},
      {"overlay behind the title",
       [] {
         RestInputs in = title_at_rest();
         in.overlay = true;
         return in;
       }(),
       FrameClock::Still},
      {"nothing known", RestInputs{}, FrameClock::Moving},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_clock(c.inputs), c.clock) << c.name;
}

screens::NodeStill node(bool locked, bool done) {
  screens::NodeStill n;
  n.locked = locked;
  n.done = done;
  return n;
}

// Only the first `unveiled` nodes count: the open second node pulses at 2 and not at 1. The third
// and fourth rows differ in the second node's lock alone, and it is the locked one that brings the
// hint.
TEST(FacilityPulses, AnOpenNodeNotDoneOrTheFirstNodesHintPulses) {
  const struct {
    std::string name;
    std::uint64_t unveiled;
    std::vector<screens::NodeStill> nodes;
    bool hovered_first;
    bool pulses;
  } cases[] = {
      {"open node not done", 2, {node(false, true), node(false, false)}, false, true},
      {"all done", 2, {node(false, true), node(false, true)}, false, false},
      {"open node still veiled", 1, {node(false, true), node(false, false)}, false, false},
      {"hint under the first node", 1, {node(false, true), node(true, false)}, false, true},
      {"hint hidden by the hover", 1, {node(false, true), node(true, false)}, true, false},
  };
  for (const auto& c : cases) {
    screens::FacilityStill still;
    still.shown = true;
    still.unveiled = c.unveiled;
    still.nodes = c.nodes;
    // Having a hover time at all is what hides the hint. Each row has two nodes, so the index is
    // valid.
    if (c.hovered_first) still.nodes[0].hovered_since = 1.0;
    EXPECT_EQ(facility_pulses(still), c.pulses) << c.name;
  }
  EXPECT_FALSE(facility_pulses(screens::FacilityStill{})) << "nothing shown";
}

// A picture is left alone only if the clock is still, its key equals the drawn one and the
// settling time has passed; each later row breaks one of these.
TEST(FrameChange, AnEqualKeyAfterTheSettlingTimeLeavesThePicture) {
  RestKey key;
  key.screen = TitleRest{};
  RestKey other = key;
  // One differing field is enough to make the keys unequal.
  other.pictures = 1;
  const double now = 10.0;
  // Exactly the settling time ago, so the first row also pins the limit itself as settled. A
  // change 0.1 seconds ago, in the last row, is still too recent, even with equal keys.
  const double settled = now - k_settle_seconds;
  const struct {
    std::string name;
    FrameClock clock;
    // Empty for a frame that moves, as `drawn` is when the last one did. With no key to compare,
    // the frame counts as changed.
    std::optional<RestKey> key;
    std::optional<RestKey> drawn;
    double changed_at;
    FrameChange change;
  } cases[] = {
      {"same still picture", FrameClock::Still, key, key, settled, FrameChange::None},
      {"slow pulse", FrameClock::Slow, key, key, settled, FrameChange::SlowClock},
      {"moving", FrameClock::Moving, std::nullopt, key, settled, FrameChange::Changed},
      {"another key", FrameClock::Still, other, key, settled, FrameChange::Changed},
      {"last frame moved", FrameClock::Still, key, std::nullopt, settled, FrameChange::Changed},
      {"still settling", FrameClock::Still, key, key, now - 0.1, FrameChange::Changed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_change(c.clock, c.key, c.drawn, now, c.changed_at), c.change) << c.name;
  }
}

}  // namespace
}  // namespace tessarine::views
