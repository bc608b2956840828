// The layout of a text section over a measurer's metrics: characters to glyphs, words between
// line-break opportunities, words to lines (wrapping at the bounds' width), lines stacked and
// aligned, glyphs clipped to the bounds. Runs on the thread that measures.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "font_limits.hpp"
#include "line_breaks.hpp"
#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::font {

namespace {

constexpr float k_infinity = std::numeric_limits<float>::infinity();

// Unscaled units to pixels for one run: its font's metrics at its scale.
struct RunScale {
  float sx = 0.0F;
  float sy = 0.0F;
  float ascent = 0.0F;
  float descent = 0.0F;
  float line_gap = 0.0F;
};

RunScale run_scale(const TextMeasurer& measurer, const TextRun& run) {
  const FontMetrics metrics = measurer.font_metrics(run.font);
  std::int32_t height = metrics.height();
  if (height <= 0) height = std::max(metrics.units_per_em, 1);  // a damaged font still scales
  const float sx = run.scale.x / static_cast<float>(height);
  const float sy = run.scale.y / static_cast<float>(height);
  return RunScale{sx, sy, static_cast<float>(metrics.ascent) * sy,
                  static_cast<float>(metrics.descent) * sy,
                  static_cast<float>(metrics.line_gap) * sy};
}

// One character of the section, with its glyph and where it came from.
struct Char {
  char32_t c = 0;
  std::uint32_t run = 0;
  std::uint32_t byte_index = 0;
  bool drawn = false;  // control characters take no glyph and no room
  bool blank = false;  // white space: placed, but left out of a line's width
  GlyphId glyph = 0;
  float advance = 0.0F;
};

// A line while it is being filled, in coordinates relative to its own start and top.
struct OpenLine {
  float ascent = -k_infinity;
  float descent = k_infinity;
  float line_gap = -k_infinity;
  float caret = 0.0F;
  float content_width = 0.0F;  // to the end of its last glyph that is not white space
  std::size_t first_glyph = 0;
  bool has_chars = false;
  std::uint32_t last_run = 0;
  GlyphId last_glyph = 0;
  bool has_last_glyph = false;

  void take_metrics(const RunScale& scale) {
    ascent = std::max(ascent, scale.ascent);
    descent = std::min(descent, scale.descent);
    line_gap = std::max(line_gap, scale.line_gap);
    has_chars = true;
  }
};

class LineFiller {
 public:
  LineFiller(const TextMeasurer& measurer, const TextSection& section,
             const std::vector<RunScale>& scales)
      : measurer_(measurer), section_(section), scales_(scales) {}

  // Places the characters [begin, end) as one word: on the current line when it fits (or the
  // line is empty), else on a new one.
  void place_word(const std::vector<Char>& chars, std::size_t begin, std::size_t end) {
    if (section_.layout.wrap && line_.has_chars && line_.caret > 0.0F) {
      const float width = word_width(chars, begin, end);
      if (line_.caret + width > section_.bounds.width) close_line();
    }
    for (std::size_t i = begin; i < end; ++i) place(chars[i]);
  }

  // Places the characters [begin, end), whose soft breaks lie within a phrase: on the current
  // line when the whole phrase fits there (or the line is empty), else from a new line, word by
  // word, so that a phrase wider than a line still breaks between its words.
  void place_phrase(const std::vector<Char>& chars, const std::vector<BreakKind>& breaks,
                    std::size_t begin, std::size_t end) {
    if (section_.layout.wrap && line_.has_chars && line_.caret > 0.0F &&
        line_.caret + word_width(chars, begin, end) > section_.bounds.width) {
      close_line();
    }
    std::size_t word_start = begin;
    for (std::size_t i = begin; i + 1 < end; ++i) {
      if (breaks[i] != BreakKind::Soft) continue;
      place_word(chars, word_start, i + 1);
      word_start = i + 1;
    }
    place_word(chars, word_start, end);
  }

  // Ends the current line even when it holds nothing but the break.
  void close_line() {
    if (!line_.has_chars) return;
    const float top = next_top_;
    const float baseline = top + line_.ascent;
    const float bottom = baseline - line_.descent;
    lines_.push_back(LineBox{
        .box = common::PixelRect{0.0F, top, line_.content_width, bottom},
        .baseline = baseline,
        .first_glyph = static_cast<std::uint32_t>(line_.first_glyph),
        .glyph_count = static_cast<std::uint32_t>(glyphs_.size() - line_.first_glyph),
    });
    for (std::size_t g = line_.first_glyph; g < glyphs_.size(); ++g) {
      glyphs_[g].position.y = baseline;
    }
    next_top_ = bottom + line_.line_gap;
    line_ = OpenLine{};
    line_.first_glyph = glyphs_.size();
  }

  // Aligns the lines to the section's position, clips the glyphs to its bounds and measures
  // what is left.
  SectionLayout finish() && {
    close_line();
    SectionLayout layout;
    if (lines_.empty()) return layout;

    const common::PixelRect clip = clip_rect();
    const float height = lines_.back().box.bottom;
    const float dy = section_.position.y - aligned_offset(height, section_.layout.vertical);
    layout.glyphs.reserve(glyphs_.size());
    for (LineBox line : lines_) {
      const float width = line.box.right;
      const float dx = section_.position.x - aligned_offset(width, section_.layout.horizontal);
      line.box = common::PixelRect{dx, line.box.top + dy, dx + width, line.box.bottom + dy};
      line.baseline += dy;
      if (line.box.bottom <= clip.top || line.box.top >= clip.bottom) continue;
      const std::size_t first = layout.glyphs.size();
      for (std::uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
        PositionedGlyph glyph = glyphs_[g];
        glyph.position.x += dx;
        glyph.position.y += dy;
        const common::PixelRect box = glyph_box(measurer_, glyph);
        if (box.right < clip.left || box.left > clip.right || box.bottom <= clip.top ||
            box.top >= clip.bottom) {
          continue;
        }
        layout.bounds = layout.bounds ? union_of(*layout.bounds, box) : box;
        layout.glyphs.push_back(glyph);
      }
      line.first_glyph = static_cast<std::uint32_t>(first);
      line.glyph_count = static_cast<std::uint32_t>(layout.glyphs.size() - first);
      layout.lines.push_back(line);
    }
    return layout;
  }

 private:
  // How far left (or up) of the position an extent of `size` begins under an alignment.
  static float aligned_offset(float size, HorizontalAlign align) {
    return align == HorizontalAlign::Left     ? 0.0F
           : align == HorizontalAlign::Center ? size / 2.0F
                                              : size;
  }

  static float aligned_offset(float size, VerticalAlign align) {
    return align == VerticalAlign::Top ? 0.0F : align == VerticalAlign::Center ? size / 2.0F : size;
  }

  // The rectangle the bounds span from the position, placed as the alignment places the text.
  common::PixelRect clip_rect() const {
    const Size bounds = section_.bounds;
    const float left =
        section_.position.x - aligned_offset(bounds.width, section_.layout.horizontal);
    const float top = section_.position.y - aligned_offset(bounds.height, section_.layout.vertical);
    // An unbounded side spans everything, whichever way the alignment shifts it.
    return common::PixelRect{std::isinf(bounds.width) ? -k_infinity : left,
                             std::isinf(bounds.height) ? -k_infinity : top,
                             std::isinf(bounds.width) ? k_infinity : left + bounds.width,
                             std::isinf(bounds.height) ? k_infinity : top + bounds.height};
  }

  // The pen distance from the current caret to the end of the word's last glyph that is not
  // white space, kerning included.
  float word_width(const std::vector<Char>& chars, std::size_t begin, std::size_t end) const {
    float pen = 0.0F;
    float width = 0.0F;
    bool has_previous = line_.has_last_glyph;
    std::uint32_t previous_run = line_.last_run;
    GlyphId previous_glyph = line_.last_glyph;
    for (std::size_t i = begin; i < end; ++i) {
      const Char& ch = chars[i];
      if (!ch.drawn) continue;
      pen += kerning_before(has_previous, previous_run, previous_glyph, ch);
      pen += ch.advance;
      if (!ch.blank) width = pen;
      has_previous = true;
      previous_run = ch.run;
      previous_glyph = ch.glyph;
    }
    return width;
  }

  // Kerning applies between neighbours of one font at one scale.
  float kerning_before(bool has_previous, std::uint32_t previous_run, GlyphId previous_glyph,
                       const Char& ch) const {
    if (!has_previous) return 0.0F;
    const TextRun& previous = section_.texts[previous_run];
    const TextRun& current = section_.texts[ch.run];
    if (previous.font != current.font || previous.scale != current.scale) return 0.0F;
    const std::int32_t units = measurer_.kerning(current.font, previous_glyph, ch.glyph);
    return units == 0 ? 0.0F : static_cast<float>(units) * scales_[ch.run].sx;
  }

  void place(const Char& ch) {
    line_.take_metrics(scales_[ch.run]);
    if (!ch.drawn) return;
    line_.caret += kerning_before(line_.has_last_glyph, line_.last_run, line_.last_glyph, ch);
    const TextRun& run = section_.texts[ch.run];
    glyphs_.push_back(PositionedGlyph{
        .glyph = ch.glyph,
        .font = run.font,
        .scale = run.scale,
        .position = Point{line_.caret, 0.0F},
        .text_index = ch.run,
        .byte_index = ch.byte_index,
        .character = ch.c,
    });
    line_.caret += ch.advance;
    if (!ch.blank) line_.content_width = line_.caret;
    line_.has_last_glyph = true;
    line_.last_run = ch.run;
    line_.last_glyph = ch.glyph;
  }

  const TextMeasurer& measurer_;
  const TextSection& section_;
  const std::vector<RunScale>& scales_;
  std::vector<PositionedGlyph> glyphs_;
  std::vector<LineBox> lines_;
  OpenLine line_;
  float next_top_ = 0.0F;
};

}  // namespace

common::PixelRect union_of(const common::PixelRect& a, const common::PixelRect& b) noexcept {
  return common::PixelRect{std::min(a.left, b.left), std::min(a.top, b.top),
                           std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

ScaledFontMetrics scaled_metrics(const TextMeasurer& measurer, FontId font, Scale scale,
                                 char32_t sample) {
  const RunScale run = run_scale(measurer, TextRun{.text = {}, .scale = scale, .font = font});
  const GlyphMetrics glyph = measurer.glyph_metrics(font, measurer.glyph_id(font, sample));
  return ScaledFontMetrics{
      .ascent = run.ascent,
      .descent = run.descent,
      .line_gap = run.line_gap,
      .advance = static_cast<float>(glyph.advance) * run.sx,
      .side_bearing = static_cast<float>(glyph.side_bearing) * run.sx,
  };
}

common::PixelRect glyph_box(const TextMeasurer& measurer, const PositionedGlyph& glyph) {
  const RunScale run =
      run_scale(measurer, TextRun{.text = {}, .scale = glyph.scale, .font = glyph.font});
  const GlyphMetrics metrics = measurer.glyph_metrics(glyph.font, glyph.glyph);
  const float start = glyph.position.x - static_cast<float>(metrics.side_bearing) * run.sx;
  const float end = glyph.position.x + static_cast<float>(metrics.advance) * run.sx;
  return common::PixelRect{std::min(start, end), glyph.position.y - run.ascent,
                           std::max(start, end), glyph.position.y - run.descent};
}

SectionLayout TextMeasurer::lay_out_uncached(const TextSection& section) const {
  // Characters of all runs, re-encoded into one text so that break offsets fall on them.
  std::vector<Char> chars;
  std::vector<char32_t> code_points;
  std::vector<std::uint32_t> offsets;
  std::string text;
  std::vector<RunScale> scales;
  scales.reserve(section.texts.size());
  for (std::uint32_t r = 0; r < section.texts.size(); ++r) {
    const TextRun& run = section.texts[r];
    if (run.font >= font_count()) {
      platform::fatal("Text run font " + std::to_string(run.font) + " past the font list of " +
                      std::to_string(font_count()));
    }
    scales.push_back(run_scale(*this, run));
    const char* cursor = run.text.data();
    const char* const end = cursor + run.text.size();
    while (cursor < end) {
      const auto byte_index = static_cast<std::uint32_t>(cursor - run.text.data());
      const char32_t c = platform::decode_utf8_next(cursor, end);
      Char ch{.c = c, .run = r, .byte_index = byte_index};
      ch.drawn = !takes_no_glyph(c);
      ch.blank = platform::is_white_space(c);
      if (ch.drawn) {
        ch.glyph = glyph_id(run.font, c);
        ch.advance = static_cast<float>(glyph_metrics(run.font, ch.glyph).advance) * scales[r].sx;
      }
      chars.push_back(ch);
      code_points.push_back(c);
      offsets.push_back(static_cast<std::uint32_t>(text.size()));
      platform::append_utf8(text, c);
      if (text.size() > k_max_section_bytes) platform::fatal("Text section too long to lay out");
    }
  }

  const std::vector<BreakKind> breaks =
      line_breaks(text, code_points, offsets, section.layout.breaks);
  LineFiller filler(*this, section, scales);
  std::size_t phrase_start = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (breaks[i] == BreakKind::None || breaks[i] == BreakKind::Soft) continue;
    filler.place_phrase(chars, breaks, phrase_start, i + 1);
    phrase_start = i + 1;
    if (breaks[i] == BreakKind::Hard) {
      filler.close_line();
      if (!section.layout.wrap) break;  // a single line shows nothing past its first break
    }
  }
  return std::move(filler).finish();
}

}  // namespace tessarine::compute::font
