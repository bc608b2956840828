// The guidance drawn over the world screen: the tutorial overlay the compute side chose, fading
// in, the ones that just stopped being current, fading out, and once an early level is solved a
// coding hint. Each piece is a handwritten message beside a hand-drawn arrow pointing at a part
// of the interface. The view keeps only its brushes, the kind it drew last and the fading list.
// Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/image_brush.hpp"
#include "draw/text_brush.hpp"
#include "views/component.hpp"
#include "views/hud/overlay_layout.hpp"
#include "views/hud/overlay_rules.hpp"

namespace tessarine::compute::world {
struct Level;
}  // namespace tessarine::compute::world

namespace tessarine::views::hud {

// The font ids of the overlay's text brush.
inline constexpr compute::font::FontId k_overlay_hand_font = 0;
inline constexpr compute::font::FontId k_overlay_icon_font = 1;
inline constexpr compute::font::FontId k_overlay_alt_font = 2;
inline constexpr compute::font::FontId k_overlay_cjk_font = 3;

// The coding hint of a solved level (0 loops, 1 conditions), for the levels that teach them while
// their syntax requirement still stands; none once it is met.
[[nodiscard]] std::optional<std::uint8_t> level_hint(const compute::world::Level& level);

// The fade-in alphas of the current tutorial overlay's messages at `now`: its first message after
// its kind's delay (the exit overlay's counted from the information panel's last change of
// notices), its second two seconds later; both 0 without an overlay.
struct OverlayAlphas {
  float first = 0.0F;
  float second = 0.0F;
};
[[nodiscard]] OverlayAlphas current_overlay_alphas(const compute::State& state, double now);

// The font a handwriting run takes in `language`: the handwriting face in English, the CJK face
// in Chinese, the light italic face in every other language.
[[nodiscard]] compute::font::FontId message_font(std::uint8_t language);

// The overlay component.
class OverlayView final : public Component {
 public:
  // Builds the text brush and the four arrow brushes.
  explicit OverlayView(draw::GfxContext& graphics);

  void update_targets(draw::GfxContext& graphics) override;
  // Draws the hint or the current overlay, then the fading ones.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The overlays fading out, oldest first.
  [[nodiscard]] const std::vector<FadingOverlay>& fading() const { return fading_; }

  // One message: its runs (font, colour and text) and an optional wrapping width.
  struct Message {
    std::vector<compute::font::TextRun> runs;
    std::optional<float> width;
  };

 private:
  struct Frame;

  // Draws one kind at `alpha`; the second message of a two-message kind at `second_alpha`.
  void draw_kind(const Frame& f, TutorialOverlay kind, float alpha, float second_alpha);
  // What the placement of `kind` reads of the frame's snapshot.
  [[nodiscard]] OverlayAnchors overlay_anchors(const Frame& f, TutorialOverlay kind) const;
  // A message item's runs in the player's language; joined texts are kept in `texts_`.
  [[nodiscard]] Message item_message(const Frame& f, const OverlayItem& item);
  void draw_message(const Frame& f, MessagePrimitive primitive, float x, float y, Message message,
                    float alpha);
  // The message's text and shadow, then its arrow and the arrow's shadow, as `g` places and
  // mirrors them.
  void draw_text_and_arrow(const Frame& f, Message message, const MessageGeometry& g,
                           draw::ImageBrush& arrow, float alpha);
  void draw_get_to_the_exit(const Frame& f, float alpha);
  void draw_change_speed(const Frame& f, float alpha);
  // The close-reference overlay's first message: how to scroll the open page.
  void draw_scroll_reference(const Frame& f, float alpha);
  void draw_hint(const Frame& f, std::uint8_t hint);
  [[nodiscard]] Message text_message(const Frame& f, std::string_view english) const;
  [[nodiscard]] Message backtick_message(const Frame& f, std::string_view english) const;
  [[nodiscard]] MessageFrame message_frame(const Frame& f) const;

  draw::TextBrush glyphs_;
  draw::ImageBrush icon_left_arrow_;
  draw::ImageBrush icon_curved_arrow_;
  draw::ImageBrush icon_up_arrow_;
  draw::ImageBrush icon_long_arrow_;
  std::vector<FadingOverlay> fading_;
  std::optional<TutorialOverlay> last_kind_;
  std::vector<std::string> texts_;  // the translated and cut texts of the frame's messages
};

}  // namespace tessarine::views::hud
