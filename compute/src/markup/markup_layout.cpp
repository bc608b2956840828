// Markup document layout: the block grammar and the placement of images, rules, code blocks,
// demo blocks and prose. Runs on the compute thread with the caller's text measurer.
//
//   document   := section*                      (each with its top gap)
//   section    := (prose-piece | image-line)*   image-line := "![](" name ")" on a whole line
//   prose-piece:= rule-piece ("\n---\n" rule-piece)*
//   rule-piece := fence-piece ("```" fence-piece)*     odd pieces are code: flag-word "\n" code
//   fence-piece:= demo-piece ("¬¬¬" demo-piece)*       odd pieces are demo blocks, even prose
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>

#include "picture_catalog.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/codetext/constrain.hpp"
#include "tessarine_compute/codetext/syntax_color.hpp"
#include "tessarine_compute/markup/markup.hpp"

namespace tessarine::compute::markup {
namespace {

constexpr std::string_view k_markup_log_target = "tessarine_compute::markup";
constexpr std::string_view k_rule_marker = "\n---\n";
constexpr std::string_view k_code_fence = "```";
constexpr std::string_view k_demo_marker = "¬¬¬";
constexpr std::string_view k_wrap_mark = "↳";
constexpr std::string_view k_not_found_image = "not-found";
constexpr std::string_view k_white_space = " \t\n\r\f\v";
// Only the starting value of the colour that add_code_block carries from row to row; it is
// compared there, not drawn.
constexpr codetext::Rgba k_code_start_colour{0.3F, 0.3F, 0.3F, 1.0F};

using View = MarkupElementView::Parts;
using PictureSize = std::pair<std::uint32_t, std::uint32_t>;

// The natural size of a picture, as the picture catalogue gives it.
constexpr PictureSize picture_size(pictures::PictureId id) {
  const pictures::PictureInfo& info = pictures::picture_info(id);
  return {info.width, info.height};
}

// Text of nothing but white space gives an empty view. Otherwise the result still points into
// `text`.
std::string_view trim_white_space(std::string_view text) {
  const std::size_t first = text.find_first_not_of(k_white_space);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(k_white_space);
  return text.substr(first, last - first + 1);
}

// Calls `each(index, piece)` for every piece of `text` cut at every `marker`.
template <class Each>
void for_each_cut(std::string_view text, std::string_view marker, Each&& each) {
  std::size_t index = 0;
  while (true) {
    const std::size_t at = text.find(marker);
    each(index++, text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + marker.size());
  }
}

// Converting a double outside the target's range is undefined, so the ends are cut off first; the
// negated test also sends NaN to 0. Fractions are dropped, which is why callers round or floor
// beforehand.
std::uint32_t saturate_u32(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

// Walks the document once from top to bottom. `y_` is where the next element starts: the add
// functions append to `out_` and move `y_` by the same heights, so the two must change together.
// One object serves one run, since run() moves the list out.
class Layout {
 public:
  Layout(font::TextMeasurer& fonts, const MarkupLayoutParams& params, std::uint32_t window_width,
         std::uint32_t window_height)
      : fonts_(fonts),
        params_(params),
        shortest_(static_cast<double>(std::min(window_width, window_height))),
        y_(params.top) {}

  std::vector<MarkupElementView> run() {
    for (const DocSection& section : params_.sections) {
      if (section.top_gap != 0) add_space(static_cast<float>(section.top_gap));
      const auto pieces = split_markup_images(section.text);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        // split_markup_images puts image names at the odd places and prose, possibly empty, at the
        // even ones.
        if (i % 2 == 1) {
          add_image(pieces[i]);
        } else {
          add_prose_piece(pieces[i]);
        }
      }
    }
    // The gap after the last element would only lengthen the page, so it goes.
    if (!out_.empty() && std::holds_alternative<View::Space>(out_.back().value)) out_.pop_back();
    // Elements already hold their final positions, so dropping spaces without height moves
    // nothing. A demo block can leave such a space when its scene ends a full gap above its
    // rectangle's bottom.
    std::erase_if(out_, [](const MarkupElementView& e) {
      const auto* space = std::get_if<View::Space>(&e.value);
      return space != nullptr && !(space->height > 0.0F);
    });
    return std::move(out_);
  }

 private:
  void add_space(float height) {
    out_.push_back({View::Space{height}});
    y_ += height;
  }

  void add_image(std::string_view name) {
    auto size = markup_image_size(name);
    if (!size) {
      // The name is replaced along with the size, so the element that is emitted asks for the
      // placeholder picture too.
      name = k_not_found_image;
      size = markup_image_size(name);
    }
    const double k = markup_image_scale(shortest_, params_.image_reference);
    // The natural size times the scale, in whole pixels: 512 by 256 at 0.6 becomes 307 by 154.
    const std::uint32_t dw = saturate_u32(std::round(size->first * k));
    const std::uint32_t dh = saturate_u32(std::round(size->second * k));
    const WholePixelRect rect = centred_image_rect(params_, y_, dw, dh);
    out_.push_back({View::Image{rect, name}});
    out_.push_back({View::Space{params_.gap}});
    // Moves on by the height really placed, which is less than `dh` when the picture was shrunk to
    // the column.
    y_ += static_cast<float>(rect.height()) + params_.gap;
  }

  void add_prose_piece(std::string_view prose) {
    for_each_cut(prose, k_rule_marker, [&](std::size_t rule_index, std::string_view piece) {
      // A rule belongs in front of any piece but the first, as the marker was what separated the
      // two.
      if (rule_index > 0) {
        const std::int32_t x0 = round_pixels(params_.left);
        const std::int32_t y0 = round_pixels(y_);
        // The bottom is the rounded top plus the thickness, so a rule keeps its thickness wherever
        // `y_` falls between pixels. The sum is made in 64 bits and clamped, because round_pixels
        // may already have returned the largest 32-bit value.
        const WholePixelRect rect{
            x0, y0, x0 + round_pixels(params_.width),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(
                std::int64_t{y0} + params_.rule_thickness, std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max()))};
        out_.push_back({View::Rule{rect}});
        out_.push_back({View::Space{params_.gap}});
        y_ += static_cast<float>(params_.rule_thickness) + params_.gap;
      }
      // Fences are counted afresh in each piece between rules, so a fence pair has to lie within
      // one such piece.
      for_each_cut(piece, k_code_fence, [&](std::size_t fence_index, std::string_view part) {
        // Skipping happens after the index was counted, so parity holds: a piece that opens with a
        // fence has an empty part 0 and its code in part 1.
        if (part.empty()) return;
        if (fence_index % 2 == 1) {
          add_code_block(part);
        } else {
          add_demo_piece(part);
        }
      });
    });
  }

  void add_demo_piece(std::string_view piece) {
    for_each_cut(piece, k_demo_marker, [&](std::size_t index, std::string_view part) {
      if (part.empty()) return;
      if (index % 2 == 1) {
        // The demo block comes back with its own spaces before and after it, so no gap is added
        // here. The height is read before the element is moved away.
        for (auto& element : layout_demo_block(params_, part, y_)) {
          y_ += element.height();
          out_.push_back(std::move(element));
        }
      } else {
        add_text(part);
      }
    });
  }

  void add_text(std::string_view prose) {
    SectionTemplate source{.pieces = {TextPiece{prose, true}},
                           .body = params_.body,
                           .quote = params_.quote,
                           .heading = params_.heading,
                           .code = params_.code,
                           .depth = params_.depth,
                           .bounds = {params_.width, params_.max_height},
                           .position = {params_.left, y_}};
    // Measured at its final position, so the bottom that comes back is a page coordinate and not a
    // height. With `y_` at 100, a bottom of 148 and a gap of 12, the element is 48 high and the
    // next one starts at 160.
    font::TextSection section = markup_text_sections(source);
    const auto laid_out = fonts_.lay_out(section);
    // Prose that lays out to nothing leaves neither an element nor a gap.
    if (!laid_out->bounds) return;
    const float bottom = laid_out->bounds->bottom;
    out_.push_back({View::Text{bottom - y_, std::move(section)}});
    out_.push_back({View::Space{params_.gap}});
    y_ = bottom + params_.gap;
  }

  // code-piece := flag-word "\n" code
  void add_code_block(std::string_view piece) {
    const std::size_t line_break = piece.find('\n');
    // A piece without a line break has a flag word but no code, and draws nothing.
    if (line_break == std::string_view::npos) return;
    // A word that does not parse counts as no flag, so the code is still shown.
    const CodeBlockFlag flag =
        CodeBlockFlag::parse(piece.substr(0, line_break)).value_or(CodeBlockFlag{});
    const std::string_view code = piece.substr(line_break + 1);

    const TextStyle& style = params_.code_block;
    const font::FontMetrics metrics = fonts_.font_metrics(style.font);
    const double units = static_cast<double>(metrics.height());
    // Turns font units into pixels; a font that reports no height gives 0 here instead of a
    // division by zero.
    const double s_y = units != 0.0 ? style.scale.y / units : 0.0;
    const double s_x = units != 0.0 ? style.scale.x / units : 0.0;
    // The descent is subtracted because fonts give it as a negative number below the baseline. Row
    // height and row gap are rounded up to whole pixels, so rows keep an even step.
    const auto h = static_cast<float>(std::ceil(metrics.ascent * s_y - metrics.descent * s_y));
    const auto g = static_cast<float>(std::ceil(style.scale.y / 3.0 + metrics.line_gap * s_y));
    // The advance of one letter stands for a column, so indents and the wrap width are right for a
    // font of fixed width.
    const font::GlyphId a = fonts_.glyph_id(style.font, U'a');
    const auto w = static_cast<float>(fonts_.glyph_metrics(style.font, a).advance * s_x);

    View::CodeBlock block;
    block.pad_x = 6.0F * w;
    block.pad_y = static_cast<float>(round_pixels(h * 0.5));
    // With a width of 600 and letters 10 wide, the padding takes 60 on either side and 48 columns
    // remain. A column narrower than its padding gives 0, and an unbounded one the largest count.
    block.columns =
        w > 0.0F ? saturate_u32(std::floor((params_.width - 2.0 * block.pad_x) / w)) : 0;
    block.flag = flag;
    // Keeps the code untrimmed, while the rows below are made from the trimmed text.
    block.code = code;

    const auto rows = codetext::constrain_lines(trim_white_space(code), {}, block.columns);
    // The colour of the last token drawn, kept across rows so that a wrapped comment can be
    // recognised.
    codetext::Rgba last = k_code_start_colour;
    const font::Size bounds{params_.width - 2.0F * block.pad_x, params_.max_height};
    for (std::size_t n = 0; n < rows.rows.size(); ++n) {
      // Rows are placed by their number, so a blank row that emits no line still takes up its
      // room.
      const auto& row = rows.rows[n];
      const float x = params_.left + block.pad_x + static_cast<float>(row.indent) * w;
      const float y_n = y_ + block.pad_y + static_cast<float>(n) * (h + g);
      font::TextSection line{
          .position = {x, y_n}, .bounds = bounds, .layout = {.wrap = false}, .texts = {}};
      auto run = [&](std::string_view text, const codetext::Rgba& colour) {
        return font::TextRun{.text = text,
                             .scale = style.scale,
                             .font = style.font,
                             .colour = colour,
                             .z = params_.depth};
      };
      // The rest of a wrapped comment no longer has its opening sign, so colouring it alone would
      // treat it as code. It takes the comment colour whole, and as `last` stays unchanged,
      // further continued rows do as well.
      if (row.continued && last == codetext::k_comment_color) {
        line.texts.push_back(run(row.text, codetext::k_comment_color));
        // The wrap mark stands one and a half letters left of the row, which lies inside the
        // padding of six letters even without an indent. Its bounds are infinite so that the
        // narrow place cannot wrap it.
        font::TextSection mark{.position = {x - 1.5F * w, y_n},
                               .bounds = {std::numeric_limits<float>::infinity(),
                                          std::numeric_limits<float>::infinity()},
                               .layout = {},
                               .texts = {run(k_wrap_mark, codetext::k_comment_color)}};
        block.lines.push_back(std::move(mark));
      } else {
        for (const auto& token : codetext::syntax_color(row.text)) {
          if (token.text.empty()) continue;
          line.texts.push_back(run(token.text, token.color));
          last = token.color;
        }
      }
      if (!line.texts.empty()) block.lines.push_back(std::move(line));
    }
    const auto c = static_cast<float>(rows.rows.size());
    // Gaps lie only between rows, and the max keeps an empty block from counting a negative one.
    // Three rows with h 20, g 8 and pad_y 10 give 20 + 16 + 60 = 96.
    block.height = 2.0F * block.pad_y + g * std::max(c - 1.0F, 0.0F) + h * c;
    // Code blocks are followed by half the usual gap; this sum must match the block and the space
    // pushed below.
    const float advance = block.height + params_.gap * 0.5F;
    out_.push_back({std::move(block)});
    out_.push_back({View::Space{params_.gap * 0.5F}});
    y_ += advance;
  }

  // Both references must outlive the layout; layout_markup uses the object up within one
  // expression.
  font::TextMeasurer& fonts_;
  const MarkupLayoutParams& params_;
  double shortest_;
  float y_;
  std::vector<MarkupElementView> out_;
};

}  // namespace

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN becomes 0 and values beyond
// the 32-bit range, infinities included, stop at its ends, since casting them would be undefined.
std::int32_t round_pixels(double value) noexcept {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

// An empty word is a valid default flag, while an unknown word or a malformed number gives
// nullopt.
std::optional<CodeBlockFlag> CodeBlockFlag::parse(std::string_view word) {
  word = trim_white_space(word);
  if (word.empty()) return CodeBlockFlag{};
  if (word == "no_run") return CodeBlockFlag{Kind::NoRun, 0};
  constexpr std::string_view max_run = "max_run=";
  if (word.starts_with(max_run)) {
    std::string_view digits = word.substr(max_run.size());
    // std::from_chars accepts no plus sign, so one is taken off first: "max_run=+5" gives 5, but
    // "max_run=++5" fails.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole rest must be digits that fit 32 bits; "max_run=5x" stops early and is refused.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return CodeBlockFlag{Kind::MaxRun, value};
  }
  platform::logger(k_markup_log_target)->error("Unknown CodeBlockFlag {}", word);
  return std::nullopt;
}

// The pieces alternate, prose first, and point into `text`. "a\n![](x)\nb" gives "a\n", "x" and
// "b".
std::vector<std::string_view> split_markup_images(std::string_view text) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  std::size_t prose_start = 0;
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    const bool last_line = line_end == std::string_view::npos;
    if (last_line) line_end = text.size();
    const std::string_view line = text.substr(line_start, line_end - line_start);
    // The shortest image line is "![]()", whose name is empty. The line must end at the bracket,
    // so a trailing blank or carriage return leaves it prose.
    if (line.size() >= 5 && line.starts_with("![](") && line.ends_with(')')) {
      // Pushed even when empty, as at the start of the text or between two image lines; otherwise
      // the names would slip to even places.
      pieces.push_back(text.substr(prose_start, line_start - prose_start));
      pieces.push_back(line.substr(4, line.size() - 5));
      // The line break after an image belongs to neither piece.
      prose_start = last_line ? text.size() : line_end + 1;
    }
    if (last_line) break;
    line_start = line_end + 1;
  }
  // Prose after the last image is added only if there is some, but text without images still comes
  // back as one piece.
  if (pieces.empty() || prose_start < text.size()) pieces.push_back(text.substr(prose_start));
  return pieces;
}

// Scales move in steps, so small changes of window size leave pictures alone. Near the reference
// size they stay at 1; from 0.2 to 0.8 they take the nearest fifth, from 1.5 up the nearest half,
// and below 0.2 the exact ratio. A shortest side of 720 against 1080 is 0.667 and gives 0.6.
double markup_image_scale(double shortest, double image_reference) {
  const double s = shortest / image_reference;
  if (s > 0.8 && s < 1.5) return 1.0;
  if (s < 0.2) return s;
  if (s <= 0.8) return std::round(s / 0.2) * 0.2;
  return std::round(2.0 * s) / 2.0;
}

// A name outside this list gives nullopt, which add_image answers with the placeholder.
std::optional<std::pair<std::uint32_t, std::uint32_t>> markup_image_size(std::string_view name) {
  // The pictures markup may show.
  if (name == "debugging-bc3.ktx") return picture_size(pictures::PictureId::DebuggingIcon);
  if (name == "launch-landings-bc3.ktx") return picture_size(pictures::PictureId::LaunchLandings);
  if (name == k_not_found_image) return picture_size(pictures::PictureId::NotFound);
  return std::nullopt;
}

WholePixelRect centred_image_rect(const MarkupLayoutParams& params, float y, std::uint32_t dw,
                                  std::uint32_t dh) {
  const double left = params.left;
  const double width = params.width;
  const double top = y;
  // An unbounded column has no middle, so the picture starts at its left edge at full size.
  if (!std::isfinite(width)) {
    return {round_pixels(left), round_pixels(top), round_pixels(left + dw), round_pixels(top + dh)};
  }
  // With left 20, width 500 and a picture 300 wide, x is 120 and the picture ends at 420.
  if (width > dw) {
    const double x = (width - dw) * 0.5 + left;
    return {round_pixels(x), round_pixels(top), round_pixels(x + dw), round_pixels(top + dh)};
  }
  const std::int32_t x0 = round_pixels(left);
  const std::int32_t y0 = round_pixels(top);
  const std::int32_t x1 = round_pixels(left + width);
  // The picture fills the column and its height shrinks by the same ratio, taken from the rounded
  // edges: 600 by 200 in a column of 300 becomes 300 by 100. The zero test avoids a division by
  // zero, and the 64-bit differences cannot overflow.
  const double shown = dw == 0 ? 0.0
                               : static_cast<double>(std::int64_t{x1} - x0) / dw *
                                     static_cast<double>(std::int64_t{round_pixels(top + dh)} - y0);
  return {x0, y0, x1, round_pixels(static_cast<double>(y0) + std::round(shown))};
}

// The elements borrow names, code and prose from the texts of `params.sections`, which must
// outlive the result.
std::vector<MarkupElementView> layout_markup(font::TextMeasurer& fonts,
                                             const MarkupLayoutParams& params,
                                             std::uint32_t window_width,
                                             std::uint32_t window_height) {
  return Layout(fonts, params, window_width, window_height).run();
}

// Converts to the owned form before returning, so the caller may drop the document's text
// afterwards.
std::vector<MarkupElement> layout_mail_markup(font::TextMeasurer& mail_fonts,
                                              const MarkupLayoutParams& params,
                                              std::uint16_t window_width,
                                              std::uint16_t window_height) {
  return collect_markup_elements(layout_markup(mail_fonts, params, window_width, window_height));
}

}  // namespace tessarine::compute::markup
