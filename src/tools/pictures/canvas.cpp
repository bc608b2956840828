// Cairo surfaces and cell frames of the picture generator. Build host.
#include "canvas.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tessarine::pictures {

// Wraps a cairo image surface and its context for painting, and converts the painted words to
// straight RGBA. The constructor ends the process when no surface can be made, so later methods
// run without checking. Drawing goes through the context; to_image then sizes an Image and has
// copy_into flush, read each row and convert it. Cell's methods derive their mapping from
// world_rect and the two scales, so world_at and apply agree about where a world point falls.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot make a %d x %d canvas\n", width, height);
    std::exit(1);
  }
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::uint32_t* Canvas::row(int y) {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // The stride counts bytes, so the offset is added before the cast to 32-bit words.
  return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
}

void Canvas::flush() {
  cairo_surface_flush(surface_);
}

void Canvas::mark_dirty() {
  cairo_surface_mark_dirty(surface_);
}

// The image must already have room for the whole canvas at (x0, y0); nothing is clipped here.
void Canvas::copy_into(Image& image, std::uint32_t x0, std::uint32_t y0) {
  flush();
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* source = row(y);
    std::uint8_t* out = image.at(x0, y0 + static_cast<std::uint32_t>(y));
    for (int x = 0; x < width_; ++x, out += 4) {
      const std::uint32_t p = source[x];
      const std::uint32_t a = p >> 24;
      // Zero alpha has no colour to recover, and leaving here keeps the division below from
      // dividing by zero.
      if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      if (a == 255) {
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = 255;
        continue;
      }
      // Unpremultiply with rounding.
      const auto channel = [&](std::uint32_t c) {
        // With alpha 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128. The cap keeps a channel
        // larger than its alpha from wrapping in the byte.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>((c * 255 + a / 2) / a, 255));
      };
      out[0] = channel(p >> 16 & 0xFF);
      out[1] = channel(p >> 8 & 0xFF);
      out[2] = channel(p & 0xFF);
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
}

Image Canvas::to_image() {
  Image image(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
  copy_into(image, 0, 0);
  return image;
}

double Cell::scale_x() const {
  return width / static_cast<double>(picture->geometry.width);
}

double Cell::scale_y() const {
  return height / static_cast<double>(picture->geometry.height);
}

double Cell::pixel() const {
  // Scales of 90 and 110 pixels per unit give 2 / 200 = 0.01 units.
  return 2.0 / (scale_x() + scale_y());
}

std::array<double, 4> Cell::world_rect() const {
  const SheetGeometry& g = picture->geometry;
  // x_offset places the middle of the rectangle, while y_offset places its bottom edge.
  const double left = g.x_offset - g.width * 0.5;
  const double bottom = g.y_offset;
  return {left, bottom, left + g.width, bottom + g.height};
}

std::array<double, 2> Cell::world_at(double x, double y) const {
  const auto [left, bottom, right, top] = world_rect();
  const double wx = left + (x + 0.5) / scale_x();
  const double wy = flipped ? bottom + (y + 0.5) / scale_y() : top - (y + 0.5) / scale_y();
  (void)right;
  return {wx, wy};
}

void Cell::apply(cairo_t* cr) const {
  const auto [left, bottom, right, top] = world_rect();
  (void)right;
  cairo_matrix_t matrix;
  if (flipped) {
    cairo_matrix_init(&matrix, scale_x(), 0, 0, scale_y(), -left * scale_x(), -bottom * scale_y());
  } else {
    cairo_matrix_init(&matrix, scale_x(), 0, 0, -scale_y(), -left * scale_x(), top * scale_y());
  }
  // Replaces the context's whole matrix, so a transform set earlier is lost. Unflipped, world top
  // lands on pixel row 0 and bottom on row `height`.
  cairo_set_matrix(cr, &matrix);
}

}  // namespace tessarine::pictures
