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

// The measurers of what the overlays keep clear of: over the statistics screen's fonts, the
// function summaries' fonts and the reference page's fonts.
struct KeepClearMeasurers {
  compute::font::TextMeasurer& stats;
  compute::font::TextMeasurer& summary;
  compute::font::TextMeasurer& page;
};

// The camera over the world of `state` drawn in a `width` x `height` window, where it comes to
// rest: the end of its glide, or where it stands. The overlays keep off the world as it will be
// seen, so that a glide between stages moves no lesson.
[[nodiscard]] OverlayCamera resting_camera(const compute::State& state, float width, float height);

// What the overlays keep clear of in `state` drawn in a `width` x `height` window: what the
// player reads (the level title, the results and their graphs, the code lines in view, the
// function summaries, the open branch list, the open reference and the text of its page) and
// the controls (the run and step buttons, the world's reset icon or cog, the editor's edge).
// Nothing of the world screen while a full screen covers it.
[[nodiscard]] std::vector<KeepClear> overlay_keep_clear(const compute::State& state, float width,
                                                        float height,
                                                        const KeepClearMeasurers& measurers);

// Where the play field the player watches shows in a `width` x `height` window once the camera
// rests, in window pixels: the start and each exit with its glow of every stage in view,
// whichever the robot is on, the robot and the probe. None while the reference or a full screen
// covers it.
[[nodiscard]] std::vector<compute::common::PixelRect> field_boxes(const compute::State& state,
                                                                  float width, float height);

// Where the floor of the stage under view shows in a `width` x `height` window once the camera
// rests, in window pixels: two boxes for each of its triangles, the half along its base and the
// narrower half towards its point (none of a dark stage's). None while the reference or a full
// screen covers it.
[[nodiscard]] std::vector<compute::common::PixelRect> tile_boxes(const compute::State& state,
                                                                 float width, float height);

// Where the text, pictures and framed code of the open reference page show, clipped to the part of
// the window the page is drawn in; none while the reference is closed.
[[nodiscard]] std::vector<compute::common::PixelRect> reference_page_boxes(
    const compute::State& state, float width, float height, compute::font::TextMeasurer& page);

// Where the frames of the open reference page's code boxes show, clipped as the page is; none
// while the reference is closed.
[[nodiscard]] std::vector<compute::common::PixelRect> reference_code_frames(
    const compute::State& state, float width, float height);

// Where the function summaries' lines of text show.
[[nodiscard]] std::vector<compute::common::PixelRect> summary_line_boxes(
    const compute::State& state, compute::font::TextMeasurer& summary);

// The middle of the row of the robot's code being evaluated, in window pixels; none without a
// run of the robot's program or with the row out of view.
[[nodiscard]] std::optional<float> evaluation_row_y(const compute::State& state, float width,
                                                    float height);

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
