// The code editor's block of available functions: its layout over the markup text fonts, the
// rectangles of the function names in it and the presses on them. Compute thread.
#include "tessarine_compute/markup/markup_text_block.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::markup {
namespace {

// Turns the pieces of a summary into laid-out text, finds where each function's name landed and
// records presses on those names. Sizes, placement and pieces are first stored in the object;
// layout() then builds a section from them, has calculator_ lay it out, and rebuilds the name
// rectangles and the height. Changing the pieces or the placement alone leaves the earlier
// rectangles in force, so a layout must follow before presses match the new text.
constexpr std::string_view k_block_log_target = "tessarine_compute::markup";
constexpr font::FontId k_block_code_font = 0;
constexpr font::FontId k_block_body_font = 1;
constexpr font::FontId k_block_cjk_font = 2;
constexpr float k_first_release_time = -10.0F;  // long before any release, so nothing flashes

float whole_pixels(double value) {
  return static_cast<float>(std::round(value));
}

// The characters of a UTF-8 name; bytes that start no character are taken as they are.
std::u32string name_characters(std::string_view name) {
  std::u32string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // A stray continuation byte (0x80 to 0xBF) falls through to length 1 and is kept as its own
    // value.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // A sequence cut off by the end of the name is read as one byte, which keeps name[i + k]
    // inside the view.
    if (i + length > name.size()) length = 1;
    // For U+2022, bytes E2 80 A2, length is 3 and the lead keeps 0xE2 & 0x0F = 0x2; the loop then
    // makes 0x80 and 0x2022.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

}  // namespace

SectionTemplate markup_text_template(std::vector<TextPiece> pieces,
                                     const MarkupTextMetrics& metrics) {
  SectionTemplate source;
  source.pieces = std::move(pieces);
  source.body = {metrics.cjk ? k_block_cjk_font : k_block_body_font,
                 metrics.cjk ? metrics.cjk_body_size : metrics.body_size,
                 {1.0F, 1.0F, 1.0F, 1.0F}};
  // Headings share the body's font, size and colour, so a heading line differs only in losing its
  // "# ".
  source.heading = source.body;
  source.quote = {k_block_code_font, {10.0F, 10.0F}, {1.0F, 1.0F, 1.0F, 1.0F}};
  source.code = {k_block_code_font, metrics.code_size, {1.0F, 1.0F, 1.0F, 1.0F}};
  source.depth = 0.0F;
  // Half of a 1000 pixel window with pad 10 and indent 20 leaves 500 - 20 - 20 = 460. The clamp
  // keeps a narrow window from giving a negative width, and the height is unbounded so that
  // layout() can measure it.
  source.bounds = {std::max(0.0F, metrics.width_fraction * metrics.window_width -
                                      2.0F * metrics.pad - metrics.indent),
                   std::numeric_limits<float>::infinity()};
  source.position = {metrics.pad + metrics.indent, metrics.top + metrics.pad / 2.0F};
  // A line of the summary ends between its phrases ("`10`: power switch" stays whole).
  source.breaks = font::LineBreaks::Phrases;
  return source;
}

// None means the piece has no code span; an empty view means it has one without a name, which
// layout() logs. "`robo_scan()`: looks" gives "robo_scan". The result is a view into `piece`.
std::optional<std::string_view> piece_name(std::string_view piece) {
  const std::size_t open = piece.find('`');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view span = piece.substr(open + 1);
  // Without a closing backtick find gives npos, and the span runs to the end of the piece; the
  // same holds for a missing "(".
  span = span.substr(0, span.find('`'));
  span = span.substr(0, span.find('('));
  const std::size_t first = span.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return std::string_view{};
  const std::size_t last = span.find_last_not_of(" \t\n\r\f\v");
  return span.substr(first, last - first + 1);
}

MarkupText::MarkupText(std::shared_ptr<font::TextMeasurer> calculator)
    : calculator_(std::move(calculator)) {}

// calculator_ is left out: a copy keeps the rectangles and height of the last layout, but layout()
// stops the program when calculator_ is null.
MarkupText::MarkupText(const MarkupText& other)
    : pieces_(other.pieces_),
      names_(other.names_),
      metrics_(other.metrics_),
      height_(other.height_),
      layout_count_(other.layout_count_) {}

MarkupText& MarkupText::operator=(const MarkupText& other) {
  if (this != &other) {
    MarkupText copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void MarkupText::apply_style(const MarkupTextStyleValues& values, float width_fraction, float top,
                             std::uint32_t window_width, std::uint32_t window_height,
                             float ui_scale) {
  // Sizes are fractions of the shorter window side: 0.02 of 1080 at scale 1 is 21.6, rounded to
  // 22.
  const double base =
      static_cast<double>(std::min(window_width, window_height)) * static_cast<double>(ui_scale);
  const float code = whole_pixels(values.code_size * base);
  const float body = whole_pixels(values.body_size * base);
  // Scaled from the unrounded body size, so rounding happens once: 21.6 * 0.9 gives 19, where 22 *
  // 0.9 would give 20.
  const float cjk = whole_pixels(values.cjk_scale * (values.body_size * base));
  metrics_.code_size = {code, code};
  metrics_.body_size = {body, body};
  metrics_.cjk_body_size = {cjk, cjk};
  metrics_.pad = whole_pixels(static_cast<double>(body) * values.size_pad);
  place(width_fraction, top, metrics_.indent);
  layout(window_width, window_height);
}

void MarkupText::place(float width_fraction, float top, float indent) {
  metrics_.width_fraction = width_fraction;
  metrics_.top = top;
  metrics_.indent = indent;
}

void MarkupText::set_pieces(std::vector<OwnedTextPiece> pieces, bool cjk) {
  pieces_ = std::move(pieces);
  metrics_.cjk = cjk;
}

SectionTemplate MarkupText::section_template() const {
  std::vector<TextPiece> pieces;
  pieces.reserve(pieces_.size());
  for (const auto& piece : pieces_) pieces.push_back({piece.text, piece.new_line});
  return markup_text_template(std::move(pieces), metrics_);
}

void MarkupText::layout(std::uint32_t window_width, std::uint32_t window_height) {
  metrics_.window_width = static_cast<float>(window_width);
  const auto w = static_cast<float>(window_width);
  const auto h = static_cast<float>(window_height);
  // The runs of `section` are views, so the pieces must stay unchanged until the section is laid
  // out.
  const SectionTemplate source = section_template();
  const font::TextSection section = markup_text_sections(source);
  if (!calculator_) platform::fatal("No compute?");
  ++layout_count_;
  // Buttons are made anew, so presses recorded before this layout are dropped.
  names_.clear();
  const auto laid_out = calculator_->lay_out(section);
  const auto& glyphs = laid_out->glyphs;
  for (const auto& piece : pieces_) {
    const auto name = piece_name(piece.text);
    if (!name) continue;
    if (name->empty()) {
      // A summary piece without a name cannot be clicked; the rest of the line still can.
      platform::logger(k_block_log_target)->warn("Empty function name in {:?}", piece.text);
      continue;
    }
    // The name is searched for as glyph ids of the code font, the font in which code spans are
    // drawn.
    std::vector<font::GlyphId> ids;
    for (const char32_t c : name_characters(*name)) {
      ids.push_back(calculator_->glyph_id(k_block_code_font, c));
    }
    // Adding to `start` instead of subtracting from the glyph count avoids unsigned wrap when the
    // name is longer than the whole text.
    for (std::size_t start = 0; start + ids.size() <= glyphs.size(); ++start) {
      bool match = true;
      for (std::size_t k = 0; k < ids.size() && match; ++k) {
        match = glyphs[start + k].glyph == ids[k];
      }
      if (!match) continue;
      compute::common::PixelRect box = font::glyph_box(*calculator_, glyphs[start]);
      for (std::size_t k = 1; k < ids.size(); ++k) {
        box = font::union_of(box, font::glyph_box(*calculator_, glyphs[start + k]));
      }
      NameButton button{.name = std::string(*name), .button = {}};
      button.button.click_time = k_first_release_time;
      button.button.rect = common::to_gl(box, w, h);
      names_.push_back(std::move(button));
      // The first match wins, so a piece yields at most one button, and none if its name was not
      // found.
      break;
    }
  }
  // Stays empty when the layout reports no bounds.
  height_.reset();
  if (laid_out->bounds) {
    const double bottom = std::ceil(static_cast<double>(laid_out->bounds->bottom) + metrics_.pad);
    if (std::isnan(bottom)) {
      height_ = 0;
    } else {
      // Clamped first because casting an out-of-range double to an integer is undefined.
      height_ = static_cast<std::int32_t>(
          std::clamp(bottom, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                     static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    }
  }
}

// The point must be in the space common::to_gl() produced for the window size of the last layout.
// The loop does not stop at the first hit, so overlapping names are all marked.
void MarkupText::press(float x, float y, std::uint32_t id, double now) {
  for (auto& name : names_) {
    if (!name.button.rect.contains(x, y)) continue;
    name.button.clicked = id;
    name.button.click_time = now;
  }
}

}  // namespace tessarine::compute::markup
