// The sound state over a hand-pulled output and a clock of the test's own: the cue guard, the
// volumes, the music requests and fades, pausing, refills, and a refused sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/fatal.hpp"
#include "tessarine_audio/output.hpp"
#include "tessarine_audio/vorbis_source.hpp"
#include "tessarine_compute/sound/sound.hpp"

namespace tessarine::compute::sound {
namespace {

// Drives the sound state by hand: the fixture gives it a clock read from now_ and an output that
// moves on only when a test pulls from it. Results are read from the mixer's sink count, the
// volume and paused state of sinks, and the count of opened Vorbis sources. Time passes in three
// separate ways: adding to now_ for the cue guard, passing seconds to update_music for fades, and
// pulling frames for playback. The music tests mostly call settle, then request_music, then
// update_music in small steps. The last two tests need no output and check plain functions.
class SoundTest : public testing::Test {
 protected:
  SoundTest() {
    sound_.clock = [this] { return now_; };
    auto output = std::make_unique<audio::ManualOutput>();
    // Taken before the move, which leaves the unique_ptr empty. output_ does not own the object,
    // so it is usable only while the sound state keeps its output.
    output_ = output.get();
    EXPECT_TRUE(sound_.init(std::move(output)));
    // play refuses cues at an effects volume of zero, so the fixture sets one that lets them
    // through.
    sound_.effects_volume = 1.0F;
  }

  // The state after start-up: every track faded out and paused, the music volume at `music`.
  void settle(float music) {
    // Written straight to the field, since set_volume would also start a volume fade and the tests
    // want to begin with settled tracks.
    sound_.music_volume = music;
    for (auto& [code, sink] : sound_.tracks) {
      sink.set_volume(0.0F);
      sink.pause();
    }
  }

  [[nodiscard]] std::size_t sinks() const { return output_->mixer().sink_count(); }

  // In seconds. The clock lambda reads it at each call, so a test moves time by changing this
  // field.
  double now_ = 100.0;
  Sound sound_;
  audio::ManualOutput* output_ = nullptr;
};

TEST_F(SoundTest, InitMakesOneSinkPerTrack) {
  EXPECT_TRUE(sound_.has_output());
  ASSERT_EQ(sound_.tracks.size(), 12U);
  EXPECT_EQ(sound_.tracks.begin()->first, 1);
  EXPECT_EQ(sound_.tracks.rbegin()->first, 12);
  EXPECT_EQ(sinks(), 12U);
}

TEST_F(SoundTest, ARefusedSinkAtInitLeavesSoundOff) {
  Sound fresh;
  auto output = std::make_unique<audio::ManualOutput>();
  // Twelve tracks need twelve sinks, so a limit of five makes init fail part way; tracks must then
  // end up empty, not partly filled.
  output->mixer().set_sink_limit(5);
  EXPECT_FALSE(fresh.init(std::move(output)));
  EXPECT_FALSE(fresh.has_output());
  EXPECT_TRUE(fresh.tracks.empty());
  fresh.effects_volume = 1.0F;
  EXPECT_FALSE(fresh.play(Cue::Chime).has_value());
}

TEST_F(SoundTest, WithoutEffectsVolumeNoCueIsDecodedOrStarted) {
  // NaN is in the list because it compares false with everything: a plain "volume <= 0" check
  // would let it through.
  for (const float volume : {0.0F, -0.5F, std::numeric_limits<float>::quiet_NaN()}) {
    sound_.effects_volume = volume;
    // The count belongs to the class, so it is compared with a reading taken just before, not with
    // zero. An unchanged count shows that a silent cue costs no decoding.
    const std::uint64_t opened = audio::VorbisSource::open_count();
    EXPECT_FALSE(sound_.play(Cue::Chime).has_value()) << volume;
    EXPECT_FALSE(sound_.play(Cue::Preview).has_value()) << volume;
    sound_.play_delayed(Cue::Chime, std::chrono::milliseconds(10));
    EXPECT_EQ(audio::VorbisSource::open_count(), opened) << volume;
    EXPECT_EQ(sinks(), 12U) << volume;
  }
}

TEST_F(SoundTest, CuesLessThanTenMillisecondsApartPlayOnlyTheFirstWhateverTheCue) {
  // Seconds after the first cue at which a second one is asked for, and whether it plays.
  const std::pair<double, bool> cases[] = {{0.005, false}, {0.0099, false}, {0.011, true}};
  for (const auto& [after, plays] : cases) {
    // A whole second clears the guard left by the pass before, so the first cue of this pass
    // plays.
    now_ += 1.0;
    auto first = sound_.play(Cue::Chime);
    ASSERT_TRUE(first.has_value());
    EXPECT_FLOAT_EQ(first->volume(), 1.0F);
    EXPECT_EQ(sound_.last_effect_time, now_);
    now_ += after;
    // A different cue from the first, which shows that one guard time is shared: Error is refused
    // 5 ms after Chime and plays 11 ms after it.
    EXPECT_EQ(sound_.play(Cue::Error).has_value(), plays) << after;
  }
}

TEST_F(SoundTest, LoopsAndPiecesSkipTheGuardAndTakeTheirVolumes) {
  sound_.effects_volume = 0.6F;
  sound_.music_volume = 0.3F;
  ASSERT_TRUE(sound_.play(Cue::Chime).has_value());
  // The clock has not moved since the chime, so a guarded cue would be refused here.
  auto loop = sound_.play(Cue::InfoPanel);
  auto piece = sound_.play(Cue::CompletionPiece);
  ASSERT_TRUE(loop && piece);
  EXPECT_FLOAT_EQ(loop->volume(), 0.6F);
  EXPECT_FLOAT_EQ(piece->volume(), 0.3F);
  // A looping cue never runs dry.
  for (int i = 0; i < 15; ++i) (void)output_->pull(48'000);
  // Fifteen pulls of 48,000 frames are 15 seconds of sound, and the loop's sink still has more to
  // play.
  EXPECT_FALSE(loop->empty());
}

TEST_F(SoundTest, EveryCueTakesTheVolumeAndTheGuardOfItsRow) {
  sound_.effects_volume = 0.6F;
  sound_.music_volume = 0.3F;
  for (const CueRow& row : k_cue_table) {
    now_ += 1.0;
    ASSERT_TRUE(sound_.play(Cue::Launch).has_value());
    // Launch has just played at this same instant, so the row's cue gets a sink only if its row
    // opts out of the guard. The second later lets every row play, so that its volume can be read.
    EXPECT_EQ(sound_.play(row.cue).has_value(), row.guard == CueGuard::no) << row.file;
    now_ += 1.0;
    const auto sink = sound_.play(row.cue);
    ASSERT_TRUE(sink.has_value()) << row.file;
    EXPECT_FLOAT_EQ(sink->volume(), row.volume == CueVolume::Music ? 0.3F : 0.6F) << row.file;
  }
}

TEST_F(SoundTest, ALoopingCueIsNeverLeftToPlayOutByItself) {
  EXPECT_THROW(sound_.play_detached(Cue::Preview), platform::FatalError);
  // The fatal error must come before a sink is added, or an endless loop would stay in the mixer.
  EXPECT_EQ(sinks(), 12U);
  sound_.play_detached(Cue::NewMail);
  EXPECT_EQ(sinks(), 13U);
}

TEST_F(SoundTest, TheRenderSidesRequestsPlayCuesAndKeepTheLoopsAtTheEffectsVolume) {
  const CueRequests requests = sound_.requests.handle();
  requests.post(PlayCue{Cue::NewMail});
  requests.post(StartLoop{PanelLoop::Decoding});
  requests.post(StartLoop{PanelLoop::FadeIn});
  EXPECT_EQ(sinks(), 12U) << "nothing plays before the audio update takes the requests";
  sound_.take_requests();
  // Twelve tracks plus three requests make 15.
  EXPECT_EQ(sinks(), 15U) << "the mail's cue and both loops";
  ASSERT_TRUE(sound_.loops.contains(PanelLoop::Decoding));
  sound_.effects_volume = 0.25F;
  requests.post(StopLoop{PanelLoop::FadeIn});
  sound_.take_requests();
  EXPECT_FALSE(sound_.loops.contains(PanelLoop::FadeIn));
  // Decoding started at volume 1; taking requests also brings running loops to the current effects
  // volume, here 0.25.
  EXPECT_FLOAT_EQ(sound_.loops.at(PanelLoop::Decoding).volume(), 0.25F);
  // A loop asked for again starts afresh on a sink of its own.
  requests.post(StartLoop{PanelLoop::Decoding});
  sound_.take_requests();
  // Loops are keyed by their PanelLoop, so a repeated start replaces the entry instead of adding a
  // second one.
  EXPECT_EQ(sound_.loops.size(), 1U);
  sound_.close_output();
  EXPECT_TRUE(sound_.loops.empty());
}

TEST_F(SoundTest, ADelayedCuePlaysOutByItself) {
  sound_.play_delayed(Cue::Error, std::chrono::milliseconds(250));
  EXPECT_EQ(sinks(), 13U);
  const std::vector<float> out = output_->pull(24'000);
  const auto first = std::ranges::find_if(out, [](float v) { return v != 0.0F; });
  ASSERT_NE(first, out.end());
  // Samples are interleaved stereo, so half the index is the frame: 250 ms at 48,000 frames a
  // second is frame 12,000.
  EXPECT_EQ(static_cast<std::size_t>(first - out.begin()) / 2, 12'000U);
  (void)output_->pull(48'000);
  // One more second lets the cue run out, and the mixer drops its sink without being told.
  EXPECT_EQ(sinks(), 12U);
}

TEST_F(SoundTest, SettingTheSameMusicVolumeAgainStartsNoFade) {
  sound_.set_volume(0.5F);
  EXPECT_EQ(sound_.fade_mode, k_fade_volume);
  EXPECT_FLOAT_EQ(sound_.music_volume, 0.5F);
  // Cleared by hand, so that any fade started by the calls below would show. The second value is
  // the next float above 0.5, which counts as the same volume.
  sound_.fade_mode = k_fade_none;
  for (const float again : {0.5F, std::nextafter(0.5F, 1.0F)}) {
    sound_.set_volume(again);
    EXPECT_EQ(sound_.fade_mode, k_fade_none) << again;
  }
  // Above 1 is 1; NaN is 0.
  sound_.set_volume(3.0F);
  EXPECT_EQ(sound_.music_volume, 1.0F);
  sound_.set_volume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(sound_.music_volume, 0.0F);
}

TEST_F(SoundTest, RequestsOfTheCurrentTrackItsPartnerOrThirteenAreIgnored) {
  settle(0.8F);
  sound_.request_music(1, k_fade_slow, 0.0F);
  EXPECT_EQ(sound_.current_track, 1);
  for (const std::uint8_t code : {1, 2, 13}) {
    // The first request left a fade running; without this reset an ignored request could not be
    // told from an accepted one.
    sound_.fade_mode = k_fade_none;
    sound_.request_music(code, k_fade_at_rate, 0.3F);
    EXPECT_EQ(sound_.current_track, 1) << int{code};
    EXPECT_EQ(sound_.fade_mode, k_fade_none) << int{code};
  }
}

TEST_F(SoundTest, RequestingThreeResumesThePairAndFadesThreeIn) {
  settle(0.8F);
  sound_.request_music(3, k_fade_slow, 0.0F);
  EXPECT_FALSE(sound_.tracks.at(3).is_paused());
  EXPECT_FALSE(sound_.tracks.at(4).is_paused());
  EXPECT_TRUE(sound_.tracks.at(5).is_paused());
  float last = -1.0F;
  int updates = 0;
  // The bound of 100 ends the loop if the fade does not.
  while (sound_.fade_mode != k_fade_none && updates < 100) {
    sound_.update_music(0.1);
    const float volume = sound_.tracks.at(3).volume();
    EXPECT_GE(volume, last);
    last = volume;
    // Track 4 runs along with its partner but stays silent.
    EXPECT_EQ(sound_.tracks.at(4).volume(), 0.0F);
    ++updates;
  }
  EXPECT_FLOAT_EQ(sound_.tracks.at(3).volume(), 0.8F);
  // Reaching 0.8 in 8 to 10 updates of 0.1 seconds means a slow fade of 0.8 to 1 second.
  EXPECT_GE(updates, 8);
  EXPECT_LE(updates, 10);
  EXPECT_FALSE(sound_.tracks.at(3).empty());
  EXPECT_FALSE(sound_.tracks.at(4).empty());
  // Every other track is paused once the fade has ended.
  for (const auto& [code, sink] : sound_.tracks) {
    EXPECT_EQ(sink.is_paused(), code != 3 && code != 4) << int{code};
  }
}

TEST_F(SoundTest, MusicVolumeZeroPausesAllTwelveAfterTheFadeAndNeverRefills) {
  settle(0.8F);
  sound_.request_music(3, k_fade_quick, 0.0F);
  for (int i = 0; i < 20; ++i) sound_.update_music(0.05);
  ASSERT_EQ(sound_.fade_mode, k_fade_none);
  sound_.set_volume(0.0F);
  for (int i = 0; i < 20; ++i) sound_.update_music(0.1);
  EXPECT_EQ(sound_.fade_mode, k_fade_none);
  std::vector<std::uint64_t> ids;
  for (const auto& [code, sink] : sound_.tracks) {
    EXPECT_TRUE(sink.is_paused()) << int{code};
    // A refill gives a track a sink with a new id, so unchanged ids later on show that nothing was
    // refilled.
    ids.push_back(sink.id());
  }
  ASSERT_EQ(ids.size(), 12U);
  const std::uint64_t opened = audio::VorbisSource::open_count();
  sound_.tracks.at(3).stop();  // ran dry: still no refill while the music is silent
  for (int i = 0; i < 20; ++i) sound_.update_music(0.1);
  EXPECT_EQ(audio::VorbisSource::open_count(), opened);
  std::size_t at = 0;
  for (const auto& [code, sink] : sound_.tracks) EXPECT_EQ(sink.id(), ids[at++]);
}

TEST_F(SoundTest, AStoppedTrackStartsItsPairAgainTogether) {
  settle(0.8F);
  sound_.request_music(11, k_fade_quick, 0.0F);
  for (int i = 0; i < 10; ++i) sound_.update_music(0.05);
  const std::uint64_t eleven = sound_.tracks.at(11).id();
  const std::uint64_t twelve = sound_.tracks.at(12).id();
  // Only track 11 is stopped, yet both ids must change: restarting one alone would leave the pair
  // at different positions.
  sound_.stop_track(11);
  sound_.update_music(0.01);
  EXPECT_NE(sound_.tracks.at(11).id(), eleven);
  EXPECT_NE(sound_.tracks.at(12).id(), twelve);
  EXPECT_FLOAT_EQ(sound_.tracks.at(11).volume(), 0.8F);
  EXPECT_EQ(sound_.tracks.at(12).volume(), 0.0F);
}

TEST_F(SoundTest, ASinkRefusedDuringARefillTurnsSoundOffForGood) {
  settle(0.8F);
  // The tracks already hold twelve sinks, so the first new one that the refill asks for is
  // refused.
  output_->mixer().set_sink_limit(12);
  sound_.request_music(5, k_fade_slow, 0.0F);
  sound_.update_music(0.1);
  EXPECT_FALSE(sound_.has_output());
  EXPECT_TRUE(sound_.tracks.empty());
  // Rules out the cue guard as the reason for the refusal below.
  now_ += 1.0;
  EXPECT_FALSE(sound_.play(Cue::Chime).has_value());
  sound_.update_music(0.1);
  EXPECT_FALSE(sound_.has_output());
}

TEST(SoundTracks, PartnersPairOddWithTheNextEven) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0},  {1, 2},   {2, 1},   {9, 10},
                                                         {10, 9}, {11, 12}, {12, 11}, {13, 0}};
  // Odd codes pair upwards and even ones downwards, as 9 with 10; 0 and 13 lie outside the tracks
  // 1 to 12 and give 0.
  for (const auto& [code, partner] : cases) EXPECT_EQ(partner_track(code), partner) << int{code};
  EXPECT_TRUE(music_track_bytes(0).empty());
  EXPECT_TRUE(music_track_bytes(13).empty());
  EXPECT_FALSE(music_track_bytes(12).empty());
}

TEST(SoundVolume, AChosenCueVolumeWithinRoundingOfTheStoredOneLeavesIt) {
  constexpr float k_inf = std::numeric_limits<float>::infinity();
  constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
  const float stored = 0.6F;
  const struct {
    float stored;
    float wanted;
    float kept;
  } cases[] = {
      {stored, stored, stored},
      {stored, std::nextafter(stored, 1.0F), stored},
      {stored, std::nextafter(stored, 0.0F), stored},
      {stored, 0.7F, 0.7F},
      {stored, 1.7F, 1.0F},
      {stored, -0.5F, 0.0F},
      {stored, k_inf, 1.0F},
      {stored, -k_inf, 0.0F},
      {stored, k_nan, 0.0F},
      {k_inf, 0.3F, 0.3F},
      {k_nan, 0.3F, 0.3F},
  };
  for (const auto& c : cases) {
    // Compared exactly, because EXPECT_FLOAT_EQ would also accept the neighbouring float that must
    // not replace the stored one. A stored infinity or NaN must still give way to 0.3.
    EXPECT_EQ(next_sound_volume(c.stored, c.wanted), c.kept) << c.stored << " -> " << c.wanted;
  }
}

}  // namespace
}  // namespace tessarine::compute::sound
