// A small block of markup text that lays itself out, knows where the function names in it were
// drawn and records presses on them: the code editor's line of available functions. The compute
// thread lays it out and presses it; published copies carry no measurer and are only drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/markup_text.hpp"
#include "tessarine_compute/markup/markup_text_metrics.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::markup {

// The style values a block takes its sizes from, as fractions of the shorter window side (the
// code editor reads them from its `api_summary` entry and `cjk_scale`).
struct MarkupTextStyleValues {
  double code_size = 0.015;
  double body_size = 0.015;
  double cjk_scale = 1.0;
  double size_pad = 1.0;
};

// One piece of a block's text, owned by the block.
struct OwnedTextPiece {
  std::string text;
  bool new_line = false;

  friend bool operator==(const OwnedTextPiece&, const OwnedTextPiece&) = default;
};

// A laid-out text block with its clickable names.
class MarkupText {
 public:
  // A block measured with `calculator` (a measurer over the markup text fonts: 0 code, 1 body,
  // 2 Chinese body).
  explicit MarkupText(std::shared_ptr<font::TextMeasurer> calculator);
  // Copies everything but the measurer: a copy can be drawn but not laid out again.
  MarkupText(const MarkupText& other);
  MarkupText& operator=(const MarkupText& other);
  MarkupText(MarkupText&&) noexcept = default;
  MarkupText& operator=(MarkupText&&) noexcept = default;
  ~MarkupText() = default;

  // Takes the sizes from the style values, keeps the placement (the indent as placed), then
  // lays out.
  void apply_style(const MarkupTextStyleValues& values, float width_fraction, float top,
                   std::uint32_t window_width, std::uint32_t window_height, float ui_scale);

  // Replaces the text; the next layout measures it.
  void set_pieces(std::vector<OwnedTextPiece> pieces, bool cjk);

  // Rebuilds the names and the height over the measurer. A copy without one ends the thread.
  void layout(std::uint32_t window_width, std::uint32_t window_height);

  // A pointer release at (x, y) in normalised coordinates: marks every name under it with `id`
  // and `now`.
  void press(float x, float y, std::uint32_t id, double now);

  // Moves the block without measuring it: its width share, its top row and how far right of
  // its padding its lines start; the next layout places it there.
  void place(float width_fraction, float top, float indent = 0.0F);

  // The template of the last layout; borrows this block's texts.
  [[nodiscard]] SectionTemplate section_template() const;
  // The sizes and place of the last layout.
  [[nodiscard]] const MarkupTextMetrics& metrics() const noexcept { return metrics_; }

  [[nodiscard]] const std::vector<NameButton>& names() const noexcept { return names_; }
  [[nodiscard]] std::vector<NameButton>& names() noexcept { return names_; }
  // The pixel row below the block; none when it shows no glyph.
  [[nodiscard]] std::optional<std::int32_t> height() const noexcept { return height_; }
  // How many layouts ran; pointer moves must not add to it.
  [[nodiscard]] std::uint64_t layout_count() const noexcept { return layout_count_; }

 private:
  std::shared_ptr<font::TextMeasurer> calculator_;
  std::vector<OwnedTextPiece> pieces_;
  std::vector<NameButton> names_;
  MarkupTextMetrics metrics_;
  std::optional<std::int32_t> height_;
  std::uint64_t layout_count_ = 0;
};

// The template a block with `metrics` lays `pieces` out with: body and headings in the body font
// (the Chinese one with `cjk`), code spans in the code font, white, at depth 0, wrapped at the
// block's width less its padding on both sides and its indent, between phrases where they fit.
[[nodiscard]] SectionTemplate markup_text_template(std::vector<TextPiece> pieces,
                                                   const MarkupTextMetrics& metrics);

// The name a piece makes clickable: its first code span up to the first "(", trimmed; none
// without a backtick.
[[nodiscard]] std::optional<std::string_view> piece_name(std::string_view piece);

}  // namespace tessarine::compute::markup
