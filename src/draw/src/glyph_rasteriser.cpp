// Rasterising glyphs with FreeType on oneTBB's workers, one set of faces per worker thread.
// Called from the main thread.
#include "glyph_rasteriser.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/fatal.hpp"

namespace tessarine::draw {
namespace {

// Faces are opened at this size and scaled by the transform: an integer size, so fonts that ask
// for whole-pixel sizes do not round the drawn scale.
constexpr FT_UInt k_base_pixels = 64;

// A glyph larger than this each way is not cached: no cache could hold it.
constexpr std::uint32_t k_max_glyph_side = 2048;

}  // namespace

// The FreeType library and the faces of one worker thread, opened on first use.
struct GlyphRasteriser::ThreadFaces {
  FT_Library library = nullptr;
  std::vector<FT_Face> faces;

  ThreadFaces() = default;
  ThreadFaces(const ThreadFaces&) = delete;
  ThreadFaces& operator=(const ThreadFaces&) = delete;
  ~ThreadFaces() {
    for (FT_Face face : faces) {
      if (face != nullptr) FT_Done_Face(face);
    }
    if (library != nullptr) FT_Done_FreeType(library);
  }

  FT_Face face(const font::FontList& fonts, font::FontId id) {
    if (library == nullptr) {
      if (FT_Init_FreeType(&library) != 0) platform::fatal("FreeType did not start");
      faces.assign(fonts.size(), nullptr);
    }
    FT_Face& slot = faces[id];
    if (slot == nullptr) {
      const auto bytes = fonts[id]->bytes();
      if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                             static_cast<FT_Long>(bytes.size()), font::Font::k_face_index,
                             &slot) != 0 ||
          FT_Set_Pixel_Sizes(slot, 0, k_base_pixels) != 0) {
        platform::fatal(fmt::format("FreeType could not open font {}", id));
      }
    }
    return slot;
  }
};

struct GlyphRasteriser::Impl {
  Impl(font::FontList font_list, TextBrushSettings brush_settings)
      : fonts(std::move(font_list)), settings(brush_settings) {}

  font::FontList fonts;
  TextBrushSettings settings;
  tbb::enumerable_thread_specific<ThreadFaces> faces;

  RasterGlyph rasterise(const GlyphKey& key) {
    RasterGlyph out;
    if (key.font >= fonts.size())
      platform::fatal(fmt::format("Text names font {} of {}", key.font, fonts.size()));
    const font::FontMetrics& metrics = fonts[key.font]->metrics();
    const float scale_x = key_scale(key.scale_x, settings.scale_tolerance);
    const float scale_y = key_scale(key.scale_y, settings.scale_tolerance);
    // Nothing that large fits a cache: left out before FreeType sizes a bitmap for it.
    if (metrics.height() <= 0 || key.scale_x == 0 || key.scale_y == 0 ||
        scale_x > static_cast<float>(k_max_glyph_side) ||
        scale_y > static_cast<float>(k_max_glyph_side)) {
      return out;
    }
    FT_Face face = faces.local().face(fonts, key.font);
    // Pixels per em that map the font's height onto the key's scale.
    const double em_per_height =
        static_cast<double>(metrics.units_per_em) / static_cast<double>(metrics.height());
    const double ppem_x = scale_x * em_per_height;
    const double ppem_y = scale_y * em_per_height;
    FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(ppem_x / k_base_pixels * 65536.0)), 0, 0,
                     static_cast<FT_Fixed>(std::lround(ppem_y / k_base_pixels * 65536.0))};
    // Offsets move the outline right and down on the screen; FreeType's y points up.
    FT_Vector delta{
        static_cast<FT_Pos>(std::lround(key.offset_x * settings.position_tolerance * 64.0)),
        -static_cast<FT_Pos>(std::lround(key.offset_y * settings.position_tolerance * 64.0))};
    FT_Set_Transform(face, &matrix, &delta);
    if (FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      return out;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.width > k_max_glyph_side ||
        bitmap.rows > k_max_glyph_side) {
      return out;
    }
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.width = bitmap.width;
    out.height = bitmap.rows;
    out.coverage.resize(std::size_t{out.width} * out.height);
    for (std::uint32_t row = 0; row < out.height; ++row) {
      const unsigned char* source =
          bitmap.pitch >= 0
              ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
              : bitmap.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - row) * -bitmap.pitch;
      std::memcpy(out.coverage.data() + std::size_t{row} * out.width, source, out.width);
    }
    return out;
  }
};

GlyphRasteriser::GlyphRasteriser(font::FontList fonts, TextBrushSettings settings)
    : impl_(std::make_unique<Impl>(std::move(fonts), settings)) {}

GlyphRasteriser::~GlyphRasteriser() = default;

void GlyphRasteriser::rasterise(std::span<const GlyphKey> keys, std::span<RasterGlyph> out) {
  // A handful of glyphs is quicker on this thread than handed out.
  constexpr std::size_t k_grain = 16;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, keys.size(), k_grain),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        out[i] = impl_->rasterise(keys[i]);
                      }
                    });
}

}  // namespace tessarine::draw
