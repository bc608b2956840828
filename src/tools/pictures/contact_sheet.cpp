// The contact sheet and PNG previews. Build host.
#include "contact_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessarine::pictures {
namespace {

// Lays thumbnails out in a grid, eight to a row, and writes the page or a single image as PNG.
// Straight-alpha pixels first pass through surface_of, which premultiplies them into a temporary
// cairo surface that its caller must destroy. write_contact_sheet draws each frame in turn under a
// saved cairo state, then puts the label beneath it once that state is restored.
constexpr int k_columns = 8;
constexpr int k_label_height = 22;
constexpr int k_gap = 6;
constexpr double k_checker = 12.0;

// A cairo surface holding `image` (premultiplied, as cairo wants it).
cairo_surface_t* surface_of(const Image& image) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.at(x, y);
      const std::uint32_t a = p[3];
      // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. The result never
      // exceeds the alpha, as cairo's format requires.
      const auto pre = [&](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

Image thumbnail_level(const std::vector<Image>& levels, std::uint32_t side) {
  // The first fit is the largest only if the levels run from large to small: for a side of 360,
  // widths 1024, 512, 256 yield 256. The list must not be empty, since the fallback takes its last
  // element.
  for (const Image& level : levels) {
    if (level.width <= side && level.height <= side) return level;
  }
  return levels.back();
}

bool write_png(const Image& image, const std::filesystem::path& path) {
  cairo_surface_t* surface = surface_of(image);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

bool write_contact_sheet(const std::vector<Thumbnail>& thumbnails,
                         const std::filesystem::path& path) {
  const int frame = static_cast<int>(k_thumbnail_side);
  // Rounds up, so 9 thumbnails take (9 + 7) / 8 = 2 rows.
  const int rows = (static_cast<int>(thumbnails.size()) + k_columns - 1) / k_columns;
  const int cell_w = frame + k_gap;
  const int cell_h = frame + k_label_height + k_gap;
  Canvas sheet(k_columns * cell_w + k_gap, rows * cell_h + k_gap);
  cairo_t* cr = sheet.cr();
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  for (std::size_t i = 0; i < thumbnails.size(); ++i) {
    const Thumbnail& thumb = thumbnails[i];
    const double x0 = k_gap + static_cast<double>(i % k_columns) * cell_w;
    const double y0 = k_gap + static_cast<double>(i / k_columns) * cell_h;
    // A checkerboard shows what is transparent.
    cairo_save(cr);
    cairo_rectangle(cr, x0, y0, frame, frame);
    // Keeps the checkerboard and the picture inside the frame, even if the checker size stops
    // dividing it evenly.
    cairo_clip(cr);
    for (int cy = 0; cy * k_checker < frame; ++cy) {
      for (int cx = 0; cx * k_checker < frame; ++cx) {
        const double shade = (cx + cy) % 2 == 0 ? 0.36 : 0.44;
        cairo_set_source_rgb(cr, shade, shade, shade);
        cairo_rectangle(cr, x0 + cx * k_checker, y0 + cy * k_checker, k_checker, k_checker);
        cairo_fill(cr);
      }
    }
    // The smaller ratio makes both sides fit, and small pictures are enlarged: 180 x 90 scales by
    // 2 to 360 x 180 and is then centred 90 pixels down.
    const double scale = std::min(frame / static_cast<double>(thumb.image.width),
                                  frame / static_cast<double>(thumb.image.height));
    cairo_surface_t* picture = surface_of(thumb.image);
    // Translating before scaling keeps the offset in sheet pixels.
    cairo_translate(cr, x0 + (frame - thumb.image.width * scale) * 0.5,
                    y0 + (frame - thumb.image.height * scale) * 0.5);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source is chosen.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    // Drops only this function's reference; the context keeps the surface alive while it is still
    // the source.
    cairo_surface_destroy(picture);
    // Lifts the clip and the scaling, without which the label below the frame would be cut away.
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_move_to(cr, x0 + 2, y0 + frame + 16);
    // The size shown is the catalog's, not that of the reduced level drawn above.
    const std::string label = std::string(thumb.picture->name) + "  " +
                              std::to_string(thumb.picture->width) + "x" +
                              std::to_string(thumb.picture->height);
    cairo_show_text(cr, label.c_str());
  }
  sheet.flush();
  return cairo_surface_write_to_png(sheet.surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace tessarine::pictures
