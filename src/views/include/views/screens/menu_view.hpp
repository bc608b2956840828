// The menu view: the open menu screen drawn over a blurred, tinted copy of the scene, and the
// menu button in the corner of every screen. While the menu opens the backdrop follows the live
// scene; once it is fully open the view keeps a frozen copy, so the renderer can skip what lies
// behind it. Main thread.
#pragma once

#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "draw/screen_gauss.hpp"
#include "draw/text_brush.hpp"
#include "views/component.hpp"
#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {

// The band of the UI Scale slider kept on screen while its preview fades out.
struct PreviewBand {
  double since = 0.0;  // when the preview was last seen running
  float top = 0.0F;    // device units
  float bottom = 0.0F;
};

// Draws the blurred, tinted scene behind the menu with `gauss`: blurred at strength `blur` with
// the passes of effects `quality`, the tint `tint` over it at depth `z`.
void draw_menu_backdrop(draw::GfxContext& graphics, draw::ScreenGaussBrush& gauss, double blur,
                        std::uint8_t quality, const Rgba& tint, float tint_noise, float z);

// The menu view.
class MenuView final : public MenuComponent {
 public:
  // The text brush, the blur brush, the frozen-backdrop target and its image brush.
  explicit MenuView(draw::GfxContext& graphics);

  // Gives the blur brush the new targets and makes the frozen-backdrop target anew for the
  // window, forgetting the capture and the band.
  void update_targets(draw::GfxContext& graphics) override;
  // Draws the backdrop, the shown screen's rows and the menu button.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  [[nodiscard]] float first_open_amount() const override { return last_blur_; }
  [[nodiscard]] float open_blur(const FrameContext& frame) const override;
  [[nodiscard]] bool holds_backdrop() const override { return captured_; }

  // The menu's animation values for a frame.
  [[nodiscard]] static MenuOpenAmount open_amount(const FrameContext& frame);

 private:
  void draw_backdrop(draw::GfxContext& graphics, const FrameContext& frame,
                     const MenuOpenAmount& amount);
  void queue_rows(draw::GfxContext& graphics, const FrameContext& frame);
  void queue_button_row(const FrameContext& frame, const compute::common::MenuButton& button,
                        std::string_view label);
  void queue_choice_row(const FrameContext& frame, const compute::common::MenuButton& button,
                        std::string_view label, const ChoiceValue& value);
  void queue_slider_row(draw::GfxContext& graphics, const FrameContext& frame,
                        const compute::common::Slider& slider, std::string_view label,
                        bool mutable_slider);
  void queue_sound_note(const FrameContext& frame);
  void queue_translation_note(const FrameContext& frame);
  void queue_band(draw::GfxContext& graphics, const PreviewBand& band, float alpha,
                  const FrameContext& frame);
  void queue_menu_button(const FrameContext& frame);

  draw::TextBrush brush_;
  draw::ScreenGaussBrush gauss_;
  draw::EffectTarget target_;
  std::optional<draw::ImageBrush> backdrop_;
  bool captured_ = false;
  float last_blur_ = 0.0F;
  std::optional<PreviewBand> preview_band_;
};

}  // namespace tessarine::views::screens
