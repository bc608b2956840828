// Rasterising glyphs for the text brush's cache with FreeType: every worker thread opens its own
// faces over the shared font files, so a batch of glyphs is rasterised in parallel without a
// lock. Called from the main thread; the work runs on oneTBB's workers and is joined.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "draw/text_brush.hpp"

namespace tessarine::draw {

// One rasterised glyph: coverage rows from the top and where they sit relative to the whole
// pixel of the pen origin (left to the right, top above the baseline).
struct RasterGlyph {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> coverage;  // width x height bytes
};

// Rasterises glyphs of one font list.
class GlyphRasteriser {
 public:
  GlyphRasteriser(font::FontList fonts, TextBrushSettings settings);
  GlyphRasteriser(const GlyphRasteriser&) = delete;
  GlyphRasteriser& operator=(const GlyphRasteriser&) = delete;
  ~GlyphRasteriser();

  // Rasterises keys[i] into out[i], in parallel. A glyph FreeType cannot load comes back empty.
  void rasterise(std::span<const GlyphKey> keys, std::span<RasterGlyph> out);

 private:
  struct ThreadFaces;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessarine::draw
