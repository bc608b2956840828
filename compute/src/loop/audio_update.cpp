// The music choice of a turn and the state's audio update. Compute thread.
#include "loop/audio_update.hpp"

#include <mutex>

#include "platform/clock.hpp"
#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::compute::loop {

namespace {

// The tracks of the pieces.
constexpr std::uint8_t k_facility_track = 1;
constexpr std::uint8_t k_facility_variant = 2;
constexpr std::uint8_t k_first_level_track = 3;  // music number n plays 3 + 2n
constexpr std::uint8_t k_level_music_numbers = 4;

// Silence is itself a request, for no track with the slow fade; the caller decides whether the
// completion piece is cut too.
MusicRequest silence(StopPiece stop_piece) {
  return {sound::k_no_track, sound::k_fade_slow, 0.0F, stop_piece};
}

}  // namespace

// The order of the tests is the precedence. The screens come before the completion piece, so the
// title, the credits and the facility get their own answer even while it plays.
MusicRequest choose_music(const MusicInputs& inputs) {
  const ScreensInFront& screens = inputs.screens;
  if (screens.ending) return silence(StopPiece::no);
  if (screens.title || screens.credits) {
    return {k_title_track, sound::k_fade_slow, 0.0F, StopPiece::yes};
  }
  if (screens.facility) {
    if (const auto& cutaway = screens.facility_transition) {
      // The facility's thinned piece rises slowly over the cutaway's last part.
      const double fade_from = cutaway->start + cutaway->duration -
                               static_cast<double>(inputs.cutaway_fade) * cutaway->duration;
      // With a start of 10, a duration of 4 and a fade part of 0.25, the piece comes in once `now`
      // passes 13; until then the cutaway is silent.
      if (inputs.now > fade_from) {
        return {k_facility_variant, sound::k_fade_at_rate, k_cutaway_music_rate, StopPiece::yes};
      }
      return silence(StopPiece::yes);
    }
    return {k_facility_track, sound::k_fade_slow, 0.0F, StopPiece::yes};
  }
  // While the completion piece plays the level's own music keeps quiet.
  if (inputs.piece_playing) return silence(StopPiece::no);
  // A number past the range falls back to 0, so the result is 3, 5, 7 or 9: always a main track,
  // as `pair_track` expects.
  const std::uint8_t music = inputs.level_music < k_level_music_numbers ? inputs.level_music : 0;
  return {static_cast<std::uint8_t>(k_first_level_track + 2 * music), sound::k_fade_slow, 0.0F,
          StopPiece::no};
}

PairPart pair_part(bool wanted, bool slider_dragged, bool menu_open) {
  // This test must come first: an open menu alone would choose the variant.
  if (slider_dragged) return PairPart::Main;
  return wanted || menu_open ? PairPart::Variant : PairPart::Main;
}

std::uint8_t pair_track(std::uint8_t track, PairPart part) {
  if (track == sound::k_no_track || track > sound::k_track_count) return track;
  // Mains are odd and each variant is the even number after its main: 7 becomes 8 for the variant,
  // and 8 becomes 7 for the main.
  const bool is_main = track % 2 == 1;
  if (part == PairPart::Main) return is_main ? track : static_cast<std::uint8_t>(track - 1);
  return is_main ? static_cast<std::uint8_t>(track + 1) : track;
}

bool variant_wanted(const ScreensInFront& screens, bool company_unread, bool level_succeeded) {
  if (screens.facility && company_unread) return true;
  return !screens.title && !screens.facility && !screens.ending && !screens.credits &&
         level_succeeded;
}

}  // namespace tessarine::compute::loop

namespace tessarine::compute {

void State::update_audio(double dt) {
  sound::Sound& player = *sound;
  player.take_requests();
  if (!has_size()) {
    player.request_music(sound::k_no_track, sound::k_fade_slow, 0.0F);
    player.update_music(dt);
    return;
  }
  // An emptied piece goes before `piece_playing` is read below; otherwise it would keep the
  // level's music silent this turn.
  if (player.piece && player.piece->empty()) player.piece.reset();

  const world::Level& current = level();
  loop::MusicInputs inputs;
  inputs.screens = screens_in_front();
  inputs.now = platform::seconds_since_start();
  inputs.cutaway_fade = style.cutaway_background_fade_s;
  inputs.piece_playing = player.piece.has_value();
  inputs.level_music = current.area;
  const loop::MusicRequest request = loop::choose_music(inputs);
  if (request.stop_piece == loop::StopPiece::yes) player.piece.reset();
  player.request_music(request.track, request.mode, request.rate);

  // A level without a company message counts as read.
  const bool company_unread = current.company && !current.company->read;
  const bool succeeded = world::level_outcome(current) == world::AggregateOutcome::Success;
  const loop::PairPart part = loop::pair_part(
      loop::variant_wanted(inputs.screens, company_unread, succeeded),
      menus.page(MenuScreen::AudioMenu)
          .slider(menu::entry_index(MenuScreen::AudioMenu, menu::MenuEntryId::Music))
          .grab.has_value(),
      inputs.screens.menu_open());
  // Starts from the track the player holds after the request, not from `request.track`.
  const std::uint8_t heard = loop::pair_track(player.current_track, part);
  // Only a real change sets the quick fade; otherwise the fade mode stays as the request left it.
  if (heard != player.current_track) {
    // The partner plays in step already: a quick cross-fade, which a request would refuse.
    player.current_track = heard;
    player.fade_mode = sound::k_fade_quick;
  }
  player.update_music(dt);
}

}  // namespace tessarine::compute
