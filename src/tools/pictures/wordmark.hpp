// The game's wordmark: "Tessarine" set from the outlines of a Debian font (Cabin Bold), spaced,
// with the dot of its i replaced by the robot's round orange light. Painters place it as a path
// and fill it their own way. Build host; any thread (font access is serialised inside).
#pragma once

#include <cairo.h>

namespace tessarine::pictures {

// The wordmark's outline as a cairo path, `cap_height` units tall from its baseline at y = 0 (y
// down, as cairo's text runs), starting at x = 0, and the centre and radius of the light that
// stands in for the dot of the i.
struct Wordmark {
  cairo_path_t* letters = nullptr;  // owned; release with cairo_path_destroy
  double width = 0.0;
  double light_x = 0.0;
  double light_y = 0.0;
  double light_radius = 0.0;
};

// The wordmark at `cap_height`; its path is made in `cr`'s current user space.
[[nodiscard]] Wordmark make_wordmark(cairo_t* cr, double cap_height);

}  // namespace tessarine::pictures
