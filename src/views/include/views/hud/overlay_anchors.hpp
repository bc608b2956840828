// What the tutorial overlays read of a snapshot: the points their messages show, how their
// messages look, and what they keep clear of (the level title and the results, the code lines
// in view, the function summaries, the open reference and the open branch list). Texts are
// measured with the compute side's measurer over the fonts their own views draw them in. Main
// thread.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "tessarine_compute/state.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/hud/overlay_layout.hpp"

namespace tessarine::views::hud {

// The measurers of what the overlays keep clear of: over the statistics screen's fonts and over
// the function summaries' fonts.
struct KeepClearMeasurers {
  compute::font::TextMeasurer& stats;
  compute::font::TextMeasurer& summary;
};

// What the overlays keep clear of in `state` drawn in a `width` x `height` window.
[[nodiscard]] std::vector<KeepClear> overlay_keep_clear(const compute::State& state, float width,
                                                        float height,
                                                        const KeepClearMeasurers& measurers);

// What the placement of `kind` reads of `state` drawn in a `width` x `height` window at
// `ui_scale`; the exit tiles are looked up for the lessons that point at them only.
[[nodiscard]] OverlayAnchors overlay_anchors(const compute::State& state,
                                             std::optional<TutorialOverlay> kind, float width,
                                             float height, float ui_scale,
                                             const KeepClearMeasurers& measurers);

// How the messages look in `state` in a `width` x `height` window at `ui_scale`, with the
// handwriting face's `metrics`.
[[nodiscard]] MessageLook message_look(const compute::State& state, float width, float height,
                                       float ui_scale, compute::font::FontMetrics metrics);

}  // namespace tessarine::views::hud
