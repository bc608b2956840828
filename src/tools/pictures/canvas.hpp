// Painting surfaces of the picture generator: a cairo image surface with direct access to its
// pixels, the straight-alpha RGBA image a picture becomes, and the frame that maps a sprite
// sheet's world units onto one cell. Build host; a canvas belongs to one thread.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "picture_catalog.hpp"
#include "platform/uninitialised_allocator.hpp"

namespace tessarine::pictures {

// A picture's pixels: straight (not premultiplied) sRGB RGBA, rows from the top. A new image's
// pixels are undefined until written (the buffer is always written in full, so it is not cleared).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t, platform::UninitialisedAllocator<std::uint8_t>> rgba;

  Image() = default;
  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4) {}

  [[nodiscard]] std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
    return rgba.data() + (std::size_t{y} * width + x) * 4;
  }
  [[nodiscard]] const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t{y} * width + x) * 4;
  }
};

// A cairo drawing surface with its context. Pixels are cairo's premultiplied native-endian
// ARGB words.
class Canvas {
 public:
  Canvas(int width, int height);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] cairo_t* cr() const { return cr_; }
  [[nodiscard]] cairo_surface_t* surface() const { return surface_; }

  // The pixel word at (x, y) (premultiplied ARGB); call flush() before and mark_dirty() after
  // writing pixels directly.
  [[nodiscard]] std::uint32_t* row(int y);
  void flush();
  void mark_dirty();

  // The pixels as straight-alpha RGBA.
  [[nodiscard]] Image to_image();
  // Copies this canvas's pixels into `image` at (x, y), unpremultiplied.
  void copy_into(Image& image, std::uint32_t x, std::uint32_t y);

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// One cell of a sprite sheet being painted, with the mapping from the sheet's world units
// (origin at the instance origin, y up) to the cell's pixels.
struct Cell {
  const PictureInfo* picture = nullptr;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint32_t index = 0;  // row * cols + col: the frame number in reading order
  std::uint32_t width = 0;  // in pixels
  std::uint32_t height = 0;
  bool flipped = false;  // stored upside down

  // Pixels per world unit across and down.
  [[nodiscard]] double scale_x() const;
  [[nodiscard]] double scale_y() const;
  // World units of one pixel (the mean of both directions): line widths and blurs use it.
  [[nodiscard]] double pixel() const;
  // The world position of the centre of pixel (x, y) of the cell.
  [[nodiscard]] std::array<double, 2> world_at(double x, double y) const;
  // Sets `cr`'s matrix to map world units onto the cell's pixels.
  void apply(cairo_t* cr) const;
  // The world rectangle the cell shows: left, bottom, right, top.
  [[nodiscard]] std::array<double, 4> world_rect() const;
};

}  // namespace tessarine::pictures
