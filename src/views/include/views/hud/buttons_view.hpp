// The world screen's icon buttons: the reset button in the middle of the world, the exit-level
// button, the code reference and message archive, run and step, one button per stage, the world
// speed and execution rate switches and the list of saved solutions with its naming caret. The
// compute side lays every button out and hit-tests it; this view picks glyph, colour and size.
// Every icon is a Font Awesome glyph sized so that the stop square would fill the shorter side of
// its rectangle. Main thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "draw/text_brush.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/component.hpp"
#include "views/hud/button_rules.hpp"

namespace tessarine::compute::world {
struct Level;
}  // namespace tessarine::compute::world

namespace tessarine::views::hud {

// The icon scales measured so far, by rectangle and window size; only grows.
using IconScales = std::unordered_map<IconScaleKey, float, IconScaleKeyHash>;

// The font list of the buttons' text brush: 0 Font Awesome, 1 the light body face, 2 its italic.
[[nodiscard]] compute::font::FontList button_fonts();

// The pixel scale at which the stop square fills the shorter side of `rect` in font `font`,
// measured once per rectangle and window size; a font without the glyph stops the program
// ("button pixel bounds").
[[nodiscard]] float icon_scale(draw::TextBrush& brush, IconScales& cache,
                               const compute::common::GlRect& rect, std::uint16_t window_width,
                               std::uint16_t window_height, compute::font::FontId font);

// `text` hung from the top centre of the button's rectangle at its icon scale.
[[nodiscard]] compute::font::TextSection button_text_section(
    draw::TextBrush& brush, IconScales& cache, std::string_view text,
    const compute::common::Button& button, const compute::font::Rgba& color,
    std::uint16_t window_width, std::uint16_t window_height, float z, compute::font::FontId font);

// `text` centred on the button's rectangle at its icon scale.
[[nodiscard]] compute::font::TextSection button_text_sections(
    draw::TextBrush& brush, IconScales& cache, std::string_view text,
    const compute::common::Button& button, const compute::font::Rgba& color,
    std::uint16_t window_width, std::uint16_t window_height, float z, compute::font::FontId font);

// The colour of a button at rest on `level`: the scaffold's levels take their own.
[[nodiscard]] compute::font::Rgba level_button_colour(const compute::style::Style& style,
                                                      const compute::world::Level& level);

// The buttons component.
class ButtonsView final : public Component {
 public:
  // Builds the text brush over `button_fonts` with a 512 x 512 glyph cache.
  explicit ButtonsView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& /*graphics*/) override {}
  // Queues every button of the snapshot and draws them.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // How many icon scales were measured.
  [[nodiscard]] std::size_t measured_scales() const { return icon_scales_.size(); }

 private:
  struct Frame;

  void draw_middle_reset(const Frame& f);
  void draw_exit_level(const Frame& f);
  void draw_panel_icon(const Frame& f, const compute::common::Button& button,
                       compute::ReferenceTab tab, std::string_view glyph, float glyph_scale);
  void draw_run_and_step(const Frame& f);
  void draw_step(const Frame& f, const compute::common::Button& button,
                 compute::robo_api::CodeableKind kind);
  void draw_stage_buttons(const Frame& f);
  void draw_speed_switches(const Frame& f);
  void draw_branch_select(draw::GfxContext& graphics, const Frame& f);
  // The shadow of `section`, `gap` pixels to the lower right and just behind it.
  [[nodiscard]] static compute::font::TextSection shadow_of(
      const Frame& f, const compute::font::TextSection& section, float gap);
  // `section` with its shadow `gap` pixels to the lower right, shadow first.
  void queue_with_shadow(const Frame& f, const compute::font::TextSection& section, float gap);
  compute::font::TextSection icon_section(const Frame& f, std::string_view text,
                                          const compute::common::Button& button,
                                          const compute::font::Rgba& color);

  draw::TextBrush brush_;
  compute::font::GlyphCalculator stats_measurer_;  // where the cog keeps clear of the results
  IconScales icon_scales_;
};

}  // namespace tessarine::views::hud
