// When a frame may leave the last drawn picture on screen: the screens known to stand still
// (the title, the facility map), the values that tell two of their frames apart, and the rule
// that compares a frame with the one drawn last. A software rasteriser spends every core it has
// on a frame, so a still screen drawn sixty times a second costs as much as a moving one. Pure
// functions over plain values; main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/frame.hpp"
#include "views/screens/facility_view.hpp"

namespace tessarine::views {

// How the picture of a frame depends on the clock.
enum class FrameClock : std::uint8_t {
  Moving,  // something fades, moves, counts down or is not known to stand still
  Slow,    // only a slow pulse changes (the facility's node markers and first-node hint)
  Still,   // equal keys draw the same picture
};

// What the title screen shows once it stands still.
struct TitleRest {
  compute::common::Button begin;
  std::array<compute::title::TitleSlot, compute::title::k_title_slots> slots{};
  std::string label;
  bool held_notice = false;
  std::string notice;

  friend bool operator==(const TitleRest&, const TitleRest&) = default;
};

// What the facility screen shows once it stands still.
struct FacilityRest {
  screens::FacilityStill facility;
  compute::common::Button inbox;  // the inbox toggle, lit while hovered

  friend bool operator==(const FacilityRest&, const FacilityRest&) = default;
};

// What a frame at rest shows, in values two frames compare by: equal keys draw the same
// picture, but for a Slow frame's pulse.
struct RestKey {
  std::array<std::uint16_t, 2> window{};
  compute::progress::FxResolution effects = compute::progress::FxResolution::Low;
  std::uint64_t pictures = 0;  // pictures uploaded so far: each may change what shows
  float ui_scale = 1.0F;       // the state's
  float graphics_ui_scale = 1.0F;
  translation::Language language = translation::Language::En;
  compute::common::Button menu_button;
  // The frame rate and the turn rate while the debug text shows them.
  std::optional<std::array<std::uint32_t, 2>> debug;
  std::variant<TitleRest, FacilityRest> screen;

  friend bool operator==(const RestKey&, const RestKey&) = default;
};

// What decides a frame's clock, read from the snapshot, the frame's time and the components.
struct RestInputs {
  bool loading = false;         // the renderer still makes components behind the splash
  bool splash_over = false;     // the splash draws nothing any more
  bool credits = false;         // the credits roll or run on
  bool menu_settled = false;    // no menu open, its closing over, no slider held
  bool tooltip_hover = false;   // a hover that shows a tooltip applies
  bool title_shown = false;     // the title screen shows, fully opaque
  bool title_gone = false;      // the title screen has faded out
  bool facility_still = false;  // the facility screen alone, its scroll, unveil and hovers still
  bool company_quiet = false;   // no mail, letter, cutaway or inbox shows or fades
  bool overlay = false;         // a tutorial overlay shows
  bool panel = false;           // the information panel reads out notices or the reference shows
  bool pulses = false;          // a node marker or the first-node hint pulses
};

// The clock of a frame: Moving unless the splash, the loading, the credits, the menu and the
// tooltips are all over and the title shows (Still) or the facility stands alone, without
// company screens, an overlay or the information panel (Slow while its markers pulse, else
// Still).
[[nodiscard]] FrameClock frame_clock(const RestInputs& inputs);

// Whether any node of a still facility frame pulses: an open node not yet done carries a
// pulsing marker, and the first node's hint pulses while the second is locked and the first
// is not hovered.
[[nodiscard]] bool facility_pulses(const screens::FacilityStill& still);

// Frames are drawn anyway this long after the last change, so the fades a view keeps to itself
// (a tooltip's fade-out, the UI-scale preview band, a button's hover light) run to their end.
inline constexpr double k_settle_seconds = 0.5;

// What the frame at `now` changes against the frame drawn last, whose key was `drawn` (none
// when it was not at rest); `changed_at` is when a frame last moved or showed another key.
[[nodiscard]] FrameChange frame_change(FrameClock clock, const std::optional<RestKey>& key,
                                       const std::optional<RestKey>& drawn, double now,
                                       double changed_at);

}  // namespace tessarine::views
