// The measurers: the glyph calculator over real fonts with its per-section cache, and the
// fixed-pitch stand-in. The calculator's cache is guarded by its own lock; any thread.
#include <cstring>
#include <string>
#include <utility>

#include "font_limits.hpp"
#include "line_breaks.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::font {

namespace {

template <typename T>
void append_raw(std::string& key, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  key.append(bytes, sizeof(T));
}

// Everything a layout depends on, as bytes: colours and depths are left out, since they do not
// move a glyph.
// Written into `key` (cleared first), so that a buffer kept between calls stops allocating.
void cache_key(const TextSection& section, std::string& key) {
  key.clear();
  append_raw(key, section.position);
  append_raw(key, section.bounds);
  append_raw(key, section.layout);
  for (const TextRun& run : section.texts) {
    append_raw(key, run.font);
    append_raw(key, run.scale);
    append_raw(key, run.text.size());
    key.append(run.text);
  }
}

[[noreturn]] void font_past_list(FontId font, std::size_t count) {
  platform::fatal("Font id " + std::to_string(font) + " past the font list of " +
                  std::to_string(count));
}

}  // namespace

GlyphCalculator::GlyphCalculator(FontList fonts) : fonts_(std::move(fonts)) {
  for (const FontHandle& handle : fonts_) {
    if (!handle) platform::fatal("Glyph calculator given an empty font handle");
  }
}

const Font& GlyphCalculator::font(FontId id) const {
  if (id >= fonts_.size()) font_past_list(id, fonts_.size());
  return *fonts_[id];
}

std::shared_ptr<const SectionLayout> GlyphCalculator::lay_out(const TextSection& section) {
  std::string key;
  {
    // A hit, the steady case of text drawn every frame, allocates nothing.
    const std::lock_guard lock(cache_mutex_);
    cache_key(section, key_scratch_);
    if (const auto found = cache_.find(key_scratch_); found != cache_.end()) return found->second;
    key = key_scratch_;
  }
  auto layout = std::make_shared<const SectionLayout>(lay_out_uncached(section));
  const std::lock_guard lock(cache_mutex_);
  if (cache_.size() >= k_max_cached_sections) cache_.clear();
  return cache_.try_emplace(std::move(key), std::move(layout)).first->second;
}

std::size_t GlyphCalculator::cached_sections() const {
  const std::lock_guard lock(cache_mutex_);
  return cache_.size();
}

FontMetrics GlyphCalculator::font_metrics(FontId id) const {
  return font(id).metrics();
}

GlyphId GlyphCalculator::glyph_id(FontId id, char32_t c) const {
  return font(id).glyph_id(c);
}

GlyphMetrics GlyphCalculator::glyph_metrics(FontId id, GlyphId glyph) const {
  return font(id).glyph_metrics(glyph);
}

std::int32_t GlyphCalculator::kerning(FontId id, GlyphId left, GlyphId right) const {
  return font(id).kerning(left, right);
}

FixedPitchMeasurer::FixedPitchMeasurer(std::size_t font_count, FontMetrics metrics,
                                       std::int32_t advance)
    : font_count_(font_count), metrics_(metrics), advance_(advance) {}

void FixedPitchMeasurer::check_font(FontId font) const {
  if (font >= font_count_) font_past_list(font, font_count_);
}

std::shared_ptr<const SectionLayout> FixedPitchMeasurer::lay_out(const TextSection& section) {
  return std::make_shared<const SectionLayout>(lay_out_uncached(section));
}

FontMetrics FixedPitchMeasurer::font_metrics(FontId font) const {
  check_font(font);
  return metrics_;
}

GlyphId FixedPitchMeasurer::glyph_id(FontId font, char32_t c) const {
  check_font(font);
  return takes_no_glyph(c) ? 0 : 1;
}

GlyphMetrics FixedPitchMeasurer::glyph_metrics(FontId font, GlyphId /*glyph*/) const {
  check_font(font);
  return GlyphMetrics{advance_, 0};
}

std::int32_t FixedPitchMeasurer::kerning(FontId font, GlyphId /*left*/, GlyphId /*right*/) const {
  check_font(font);
  return 0;
}

}  // namespace tessarine::compute::font
