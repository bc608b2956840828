// Where the guidance over the world stays from frame to frame. A lesson is placed when it comes
// up and keeps its place and its wrapping for as long as it shows: it is placed again only when
// something it keeps clear of comes into its place, or what it points at moves, at most once a
// fade, and then it fades out where it was and in where it goes. A new window size, UI scale or
// language, or a screen that hides or shows it, places it anew at once. A message that points at
// the row being evaluated or into the world follows what it points at. The lessons that stop
// being current fade out where they were. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/hud/overlay_anchors.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/overlay_rules.hpp"

namespace tessarine::views::hud {

// One piece of guidance, a lesson or the coding hint, placed and kept while it shows.
class KeptGuidance {
 public:
  // What an update did with the plan: kept it (its followers moved along), placed it because the
  // guidance or how it shows changed, or placed it again because something came into it or what
  // it points at moved, leaving the old plan behind.
  enum class Change : std::uint8_t { kept, placed, replaced };

  // The plan of lesson `kind` (none: the coding hint `coding_hint`) in `in` with `look` at `now`,
  // placed with `measurer` where it must be.
  Change update(std::optional<TutorialOverlay> kind, std::string_view coding_hint,
                const OverlayAnchors& in, const MessageLook& look,
                compute::font::TextMeasurer& measurer, double now);

  // The plan in the world as the camera will rest on it, at full alpha.
  [[nodiscard]] const OverlayPlan& plan() const { return plan_; }
  // The plan the last replacement left behind, at full alpha.
  [[nodiscard]] const OverlayPlan& left_behind() const { return left_; }
  // The alpha at `now` of message `i` of the plan as it fades in where the last replacement put
  // it; 1 for a message that stayed, or was placed as its guidance came up or showed again.
  [[nodiscard]] float fade_in(std::size_t i, double now) const;

 private:
  // What the plan was placed for: a change of any places it anew at once.
  struct Shown {
    std::optional<TutorialOverlay> kind;
    std::string_view coding_hint;
    MessageLook look;
    bool hidden = false;
    bool reference_open = false;
    bool code = false;
    std::uint8_t anchored = 0;  // the messages with something to point at, a bit each

    friend bool operator==(const Shown&, const Shown&) = default;
  };

  void place(const Shown& shown, const OverlayAnchors& in, compute::font::TextMeasurer& measurer,
             double now);

  std::optional<Shown> shown_;
  OverlayPlan plan_;
  OverlayPlan left_;
  // How much of what each message keeps clear of lay under it when it was placed: only more
  // coming into it places it again.
  std::array<float, compute::overlay::k_hint_messages> under_{};
  double placed_at_ = -std::numeric_limits<double>::infinity();
  double replaced_at_ = -std::numeric_limits<double>::infinity();
  std::array<bool, compute::overlay::k_hint_messages> moved_{};  // by the last replacement
};

// A plan fading out where it was drawn: a lesson that stopped being current, or the place a
// lesson left for another.
struct FadingPlan {
  FadingOverlay overlay;
  OverlayPlan plan;  // at this frame's alphas
};

// The guidance over the world frame by frame: the coding hint of a solved level, or the current
// lesson fading in, and the plans fading out.
class GuidanceKeeper {
 public:
  // The frame of `state` in a `width` x `height` window at `ui_scale` at `now`, with the messages'
  // `look`, measured with `overlay` over the overlay's fonts and `measurers` over those of what
  // they keep clear of.
  void update(const compute::State& state, float width, float height, float ui_scale, double now,
              const MessageLook& look, compute::font::TextMeasurer& overlay,
              const KeepClearMeasurers& measurers);

  // The coding hint or the current lesson, at this frame's alphas, where it is drawn.
  [[nodiscard]] const OverlayPlan& current() const { return current_; }
  // The plans fading out, oldest first.
  [[nodiscard]] std::span<const FadingPlan> fading() const { return fading_; }

 private:
  KeptGuidance kept_;
  std::vector<FadingPlan> fading_;
  std::optional<TutorialOverlay> last_kind_;  // the lesson drawn as current in the last frame
  HeldFadeIns held_;                          // the current lesson's messages' waits
  OverlayPlan current_;
  std::vector<FadingBox> fading_boxes_;  // where this frame's fading messages lie
};

}  // namespace tessarine::views::hud
