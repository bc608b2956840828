// The art of every picture: one painter per picture of the catalog. A flat picture's painter
// makes the whole image; a sprite sheet's painter paints one cell at a time in world units
// (the cell's frame is set on the canvas), so the generator can paint cells in parallel.
// Build host; painters are called from any thread and share nothing mutable.
#pragma once

#include <functional>

#include "canvas.hpp"
#include "picture_catalog.hpp"

namespace tessarine::pictures {

// Paints a whole flat picture of the catalog's size.
using FlatPainter = std::function<Image(const PictureInfo&)>;
// Paints one cell of a sprite sheet onto a canvas of the cell's size whose matrix maps world
// units onto it.
using CellPainter = std::function<void(Canvas&, const Cell&)>;

// A picture's painter: exactly one of the two is set.
struct Art {
  FlatPainter flat;
  CellPainter cell;
};

// The painter of a picture.
[[nodiscard]] Art art_for(PictureId id);

}  // namespace tessarine::pictures
