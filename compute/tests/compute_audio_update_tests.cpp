// The music choice: the piece for what is on screen, which track of its pair is heard, and the
// state's audio update over a hand-pulled output: menus, a solved level, the completion piece
// and a minimised window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "loop/audio_update.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_compute/state.hpp"
#include "world_step_test_support.hpp"

namespace tessarine::compute::loop {
namespace {

// The order of the rules matters as much as the tracks. The ending screen wins over the title, and
// a cutaway over the facility's own track 1. With no screen in front, the level's music value
// picks track 3, 5 or 9 for 0, 1 or 3.
TEST(MusicChoice, ThePieceFollowsWhatIsOnScreen) {
  struct Case {
    const char* name;
    MusicInputs inputs;
    MusicRequest wanted;
  };
  // Each case starts from default inputs with the clock at 100 s and changes only what it names,
  // so a failure points at that one change.
  const auto with = [](auto change) {
    MusicInputs inputs;
    inputs.now = 100.0;
    inputs.cutaway_fade = 0.25F;
    change(inputs);
    return inputs;
  };
  // Track 0 is silence. The ending and a playing completion piece both ask for it without stopping
  // the piece, unlike a cutaway, which asks for track 0 with StopPiece::yes.
  const MusicRequest slow_silence{0, sound::k_fade_slow, 0.0F, StopPiece::no};
  const std::vector<Case> cases = {
      {"vault", with([](MusicInputs& in) { in.screens.ending = true; }), slow_silence},
      {"vault over the title", with([](MusicInputs& in) {
         // The title alone would ask for track 11 and stop the piece, so silence here shows that
         // the ending is looked at first.
         in.screens.ending = true;
         in.screens.title = true;
       }),
       slow_silence},
      {"title",
       with([](MusicInputs& in) { in.screens.title = true; }),
       {11, sound::k_fade_slow, 0.0F, StopPiece::yes}},
      {"credits",
       with([](MusicInputs& in) { in.screens.credits = true; }),
       {11, sound::k_fade_slow, 0.0F, StopPiece::yes}},
      {"facility",
       with([](MusicInputs& in) { in.screens.facility = true; }),
       {1, sound::k_fade_slow, 0.0F, StopPiece::yes}},
      // A cutaway of 8 s from 95 s: its last 2 s begin at 101 s.
      {"cutaway before its end",
       with([](MusicInputs& in) {
         in.screens.facility = true;
         in.screens.facility_transition = FacilityTransition{95.0, 8.0};
       }),
       {0, sound::k_fade_slow, 0.0F, StopPiece::yes}},
      {"cutaway at the fade's start",
       with([](MusicInputs& in) {
         // The cutaway ends at 95 + 8 = 103 s, so this is exactly where its last 2 s begin. The
         // boundary itself still counts as before them and stays silent.
         in.now = 101.0;
         in.screens.facility = true;
         in.screens.facility_transition = FacilityTransition{95.0, 8.0};
       }),
       {0, sound::k_fade_slow, 0.0F, StopPiece::yes}},
      {"cutaway in its last part",
       with([](MusicInputs& in) {
         // Half a second past the boundary the request changes to track 2, with a fade that
         // follows a given rate instead of the slow one.
         in.now = 101.5;
         in.screens.facility = true;
         in.screens.facility_transition = FacilityTransition{95.0, 8.0};
       }),
       {2, sound::k_fade_at_rate, 0.1F, StopPiece::yes}},
      {"completion piece", with([](MusicInputs& in) { in.piece_playing = true; }), slow_silence},
      {"level music 0",
       with([](MusicInputs& in) { in.level_music = 0; }),
       {3, sound::k_fade_slow, 0.0F, StopPiece::no}},
      {"level music 1",
       with([](MusicInputs& in) { in.level_music = 1; }),
       {5, sound::k_fade_slow, 0.0F, StopPiece::no}},
      {"level music 3",
       with([](MusicInputs& in) { in.level_music = 3; }),
       {9, sound::k_fade_slow, 0.0F, StopPiece::no}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_music(c.inputs), c.wanted);
  }
}

// Dragging the slider gives the main track whatever else holds. Without it, either a wanted
// variant or an open menu is enough for the variant.
TEST(MusicChoice, TheSliderHoldsTheMainTrackAndAMenuOrASolvedLevelTheVariant) {
  struct Case {
    bool wanted;
    bool dragged;
    bool menu;
    PairPart part;
  };
  const std::vector<Case> cases = {
      {false, false, false, PairPart::Main},   {true, false, false, PairPart::Variant},
      {false, false, true, PairPart::Variant}, {false, true, true, PairPart::Main},
      {true, true, false, PairPart::Main},
  };
  for (const Case& c : cases) {
    // The three flags are printed as digits in the order wanted, dragged, menu, so "110" names the
    // last row.
    EXPECT_EQ(pair_part(c.wanted, c.dragged, c.menu), c.part) << c.wanted << c.dragged << c.menu;
  }
  // Each row holds the track asked for, the part and the track heard. Either member of a pair may
  // be passed in, so 4 stays 4 for the variant and becomes 3 for the main track. Tracks 0 and 13
  // come back unchanged.
  const std::vector<std::tuple<std::uint8_t, PairPart, std::uint8_t>> tracks = {
      {3, PairPart::Variant, 4},   {4, PairPart::Variant, 4}, {4, PairPart::Main, 3},
      {11, PairPart::Variant, 12}, {12, PairPart::Main, 11},  {0, PairPart::Variant, 0},
      {13, PairPart::Main, 13},
  };
  for (const auto& [track, part, heard] : tracks) {
    // A std::uint8_t would print as a character, so it is widened to show its number.
    EXPECT_EQ(pair_track(track, part), heard) << int{track};
  }
}

// The second argument counts only with the facility in front and the third only with the level in
// front. The title ignores a solved level.
TEST(MusicChoice, TheVariantIsWantedForAnUnreadMessageOrASolvedLevelInFront) {
  ScreensInFront facility;
  facility.facility = true;
  ScreensInFront title;
  title.title = true;
  EXPECT_TRUE(variant_wanted(facility, true, false));
  EXPECT_FALSE(variant_wanted(facility, false, true));
  EXPECT_TRUE(variant_wanted({}, false, true));
  EXPECT_FALSE(variant_wanted({}, true, false));
  EXPECT_FALSE(variant_wanted(title, false, true));
}

class AudioUpdateTest : public testing::Test {
 protected:
  // Puts one unsolved level in the world and makes it current. With no menu open, the tests expect
  // its main track, 3.
  AudioUpdateTest() {
    world::Level level = world::test_level("aaaa", {"x\ns"}, {}, {"robo_forward()"});
    level.area = 0;
    state_.world->levels = {std::move(level)};
    state_.world->current_level = 0;
    auto output = std::make_unique<audio::ManualOutput>();
    // The raw pointer has to be taken before the move below, which hands ownership to the sound
    // and leaves the local pointer null.
    output_ = output.get();
    // A fatal ASSERT returns from its function and so cannot be used in a constructor, which is
    // why this is an EXPECT.
    EXPECT_TRUE(state_.sound->init(std::move(output)));
    state_.sound->music_volume = 0.5F;
  }

  // Not a plain getter: every call runs one audio update of 0.01 and then reads the track, so the
  // number of calls is part of a test.
  std::uint8_t heard() {
    state_.update_audio(0.01);
    return state_.sound->current_track;
  }

  State state_ = State::create(1920, 1080, Fullscreen::yes);
  audio::ManualOutput* output_ = nullptr;
};

TEST_F(AudioUpdateTest, AMenuSwitchesTheLevelsTrackToItsVariantAndBack) {
  EXPECT_EQ(heard(), 3);
  state_.menus.screen = MenuScreen::AudioMenu;
  EXPECT_EQ(heard(), 4);
  // Changing between the two tracks of a pair fades quickly, although the music choice itself asks
  // for a slow fade for level music.
  EXPECT_EQ(state_.sound->fade_mode, sound::k_fade_quick);
  state_.menus.screen = MenuScreen::World;
  EXPECT_EQ(heard(), 3);
}

TEST_F(AudioUpdateTest, ASolvedLevelPlaysTheVariant) {
  EXPECT_EQ(heard(), 3);
  state_.world->current().mark_succeeded();
  EXPECT_EQ(heard(), 4);
}

// The sound keeps the handle of the playing piece, and the audio update reads it to decide between
// silence and the level's music.
TEST_F(AudioUpdateTest, TheCompletionPieceSilencesTheLevelUntilItEnds) {
  EXPECT_EQ(heard(), 3);
  state_.sound->piece = state_.sound->play(sound::Cue::CompletionPiece);
  ASSERT_TRUE(state_.sound->piece.has_value());
  EXPECT_EQ(heard(), 0);
  // A second update shows that the silence lasts while the piece plays and is not just the effect
  // of its first update.
  EXPECT_EQ(heard(), 0);
  // Stopping the handle stands for a piece that has reached its end. The next update both brings
  // track 3 back and clears the handle.
  state_.sound->piece->stop();
  EXPECT_EQ(heard(), 3);
  EXPECT_FALSE(state_.sound->piece.has_value()) << "a piece that has played out is let go";
}

TEST_F(AudioUpdateTest, AMinimisedWindowAsksForSilence) {
  EXPECT_EQ(heard(), 3);
  // A width of zero is how the state shows a minimised window. The level is still current, so the
  // silence comes from the size alone.
  state_.width = 0;
  EXPECT_EQ(heard(), 0);
}

}  // namespace
}  // namespace tessarine::compute::loop
