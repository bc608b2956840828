// Text measuring for the compute side: the interface that entry layout, labels, reference pages
// and markup measure with, the glyph calculator that implements it over a font list with a
// per-section cache, and a fixed-pitch stand-in for tests that need no fonts. A measurer is used
// by one thread at a time (its owner's lock); the calculator's cache has a lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tessarine_compute_font/font.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::font {

// Measures and lays out text over a list of fonts. A font id past the list ends the thread.
class TextMeasurer {
 public:
  TextMeasurer() = default;
  TextMeasurer(const TextMeasurer&) = delete;
  TextMeasurer& operator=(const TextMeasurer&) = delete;
  virtual ~TextMeasurer() = default;

  // The layout of a section; equal sections may share one result.
  [[nodiscard]] virtual std::shared_ptr<const SectionLayout> lay_out(
      const TextSection& section) = 0;

  // How many fonts the measurer has.
  [[nodiscard]] virtual std::size_t font_count() const = 0;

  // A font's unscaled vertical metrics.
  [[nodiscard]] virtual FontMetrics font_metrics(FontId font) const = 0;

  // The glyph a font draws a character with; 0 when it has none.
  [[nodiscard]] virtual GlyphId glyph_id(FontId font, char32_t c) const = 0;

  // A glyph's unscaled advance and side bearing.
  [[nodiscard]] virtual GlyphMetrics glyph_metrics(FontId font, GlyphId glyph) const = 0;

  // The unscaled kerning between two glyphs of a font.
  [[nodiscard]] virtual std::int32_t kerning(FontId font, GlyphId left, GlyphId right) const = 0;

 protected:
  // Lays the section out over this measurer's metrics, without any cache.
  [[nodiscard]] SectionLayout lay_out_uncached(const TextSection& section) const;
};

// A font's metrics at a pixel scale, and the advance and side bearing of one sample character
// (the code editor's cell width comes from "x").
struct ScaledFontMetrics {
  float ascent = 0.0F;
  float descent = 0.0F;  // negative below the baseline
  float line_gap = 0.0F;
  float advance = 0.0F;
  float side_bearing = 0.0F;
};

// Scales a font's unscaled metrics: horizontal values by scale.x and vertical ones by scale.y,
// each divided by the font's height (ascent − descent).
[[nodiscard]] ScaledFontMetrics scaled_metrics(const TextMeasurer& measurer, FontId font,
                                               Scale scale, char32_t sample = U'x');

// The pixel box of one positioned glyph: see SectionLayout.
[[nodiscard]] common::PixelRect glyph_box(const TextMeasurer& measurer,
                                          const PositionedGlyph& glyph);

// The measurer over real fonts: lays sections out with the fonts' metrics and kerning and ICU's
// line breaking, and keeps each section's layout until the cache fills.
class GlyphCalculator final : public TextMeasurer {
 public:
  // A calculator over `fonts`; the index of a font in the list is its font id.
  explicit GlyphCalculator(FontList fonts);

  [[nodiscard]] std::shared_ptr<const SectionLayout> lay_out(const TextSection& section) override;
  [[nodiscard]] std::size_t font_count() const override { return fonts_.size(); }
  [[nodiscard]] FontMetrics font_metrics(FontId font) const override;
  [[nodiscard]] GlyphId glyph_id(FontId font, char32_t c) const override;
  [[nodiscard]] GlyphMetrics glyph_metrics(FontId font, GlyphId glyph) const override;
  [[nodiscard]] std::int32_t kerning(FontId font, GlyphId left, GlyphId right) const override;

  // The fonts, in font-id order.
  [[nodiscard]] const FontList& fonts() const noexcept { return fonts_; }

  // How many section layouts the cache holds.
  [[nodiscard]] std::size_t cached_sections() const;

 private:
  [[nodiscard]] const Font& font(FontId id) const;

  FontList fonts_;
  mutable std::mutex cache_mutex_;
  std::unordered_map<std::string, std::shared_ptr<const SectionLayout>> cache_;
  std::string key_scratch_;  // the key being looked up, kept between calls; under the lock
};

// A measurer without fonts for tests of code that measures text: every character but control
// characters maps to glyph 1 of the same advance, in every font id below the font count.
class FixedPitchMeasurer final : public TextMeasurer {
 public:
  // `metrics` and `advance` are unscaled; the defaults make a character half as wide as the
  // scale's height and a line exactly as high.
  explicit FixedPitchMeasurer(
      std::size_t font_count = 1,
      FontMetrics metrics = {.ascent = 800, .descent = -200, .line_gap = 0, .units_per_em = 1000},
      std::int32_t advance = 500);

  [[nodiscard]] std::shared_ptr<const SectionLayout> lay_out(const TextSection& section) override;
  [[nodiscard]] std::size_t font_count() const override { return font_count_; }
  [[nodiscard]] FontMetrics font_metrics(FontId font) const override;
  [[nodiscard]] GlyphId glyph_id(FontId font, char32_t c) const override;
  [[nodiscard]] GlyphMetrics glyph_metrics(FontId font, GlyphId glyph) const override;
  [[nodiscard]] std::int32_t kerning(FontId font, GlyphId left, GlyphId right) const override;

 private:
  void check_font(FontId font) const;

  std::size_t font_count_;
  FontMetrics metrics_;
  std::int32_t advance_;
};

}  // namespace tessarine::compute::font
