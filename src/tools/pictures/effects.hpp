// Light effects shared by the robot's and the probe's pictures: the beam a unit teleports in and
// out of, and the sparks that rise in it. Build host.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "paint_kit.hpp"

namespace tessarine::pictures::effects {

// Where a beam's lower end lies: on the floor, lit where it meets it, or in the air under a
// hovering unit, where it fades in as softly as it fades out at its top.
enum class BeamFoot : std::uint8_t { OnFloor, InAir };

// A beam of light standing at x, from `base` up `height`, `width` wide, of `strength` 0 to 1.
void beam(cairo_t* cr, double x, double base, double height, double width, double strength,
          BeamFoot foot);

// Sparks rising in a beam; `frame` picks where they are.
void sparks(cairo_t* cr, double x, double base, double height, double width, double strength,
            int frame);

}  // namespace tessarine::pictures::effects
