// The code editor panel on the left of the world screen: one stacked text area per programmable
// unit of the level with its program text in syntax colours, the selection, the caret, the
// scroll bar, the highlights of a running program, the last error with its explanation box, the
// completion list and, in an empty area, the table of editing keys. Everything is read from the
// snapshot; the view keeps only its text brush, the key table's fade and its translated rows.
// Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/text_brush.hpp"
#include "tessarine_compute/codeinput/text_entry_view.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/component.hpp"
#include "views/hud/code_lines.hpp"
#include "views/hud/editor_rules.hpp"

namespace tessarine::views::hud {

// The font ids of the editor's text brush.
inline constexpr compute::font::FontId k_editor_code_font = 0;        // monospace
inline constexpr compute::font::FontId k_editor_annotation_font = 1;  // monospace oblique
inline constexpr compute::font::FontId k_editor_key_help_font = 2;    // covers every language

// The caret glyph ("┃").
inline constexpr std::string_view k_caret_glyph = "\u2503";

// The highlight colours of a running program: the calls in progress and the phrase being
// evaluated.
inline constexpr compute::font::Rgba k_call_stack_color{0.05F, 0.05F, 0.07F, 1.0F};
inline constexpr compute::font::Rgba k_phase_color{0.02F, 0.06F, 0.03F, 1.0F};

// The per-frame metrics of one text area of an entry, in window pixels.
[[nodiscard]] CodeMetrics entry_metrics(const compute::codeinput::TextEntryView& text,
                                        float window_height, float area_bottom_gl);

// The code editor component.
class CodeInputView final : public Component {
 public:
  // Builds the text brush over the monospace, its oblique and the CJK font.
  explicit CodeInputView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  // Queues and draws the panel for the frame.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The text area showing the key table and since when; none while no area shows it.
  [[nodiscard]] const std::optional<KeyHelpClaim>& key_help_shown() const {
    return key_help_shown_;
  }

 private:
  struct AreaFrame;

  void draw_area(draw::GfxContext& graphics, const FrameContext& frame, AreaFrame& area);
  void draw_error(draw::GfxContext& graphics, const FrameContext& frame, AreaFrame& area);
  void draw_error_reason(draw::GfxContext& graphics, const FrameContext& frame, AreaFrame& area,
                         std::string_view message, float left, float top);
  void draw_key_help(const FrameContext& frame, AreaFrame& area);
  void draw_caret(const FrameContext& frame, AreaFrame& area);
  void draw_completions(draw::GfxContext& graphics, const FrameContext& frame, AreaFrame& area);

  draw::TextBrush glyphs_;
  std::optional<KeyHelpClaim> key_help_shown_;
  std::optional<translation::Language> key_help_language_;
  std::vector<KeyHelpRow> key_help_rows_;
  std::vector<std::string_view> row_texts_;  // scratch, kept between frames
  std::string error_text_;                   // scratch, kept between frames
};

}  // namespace tessarine::views::hud
