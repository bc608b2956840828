// The credits on screen: a black backdrop fades in, the maker line comes up in the middle and
// goes again, then the credits text fades in while it scrolls up; when the roll ends the text
// vanishes and the backdrop fades out. Drawn after the tooltip. Main thread.
#pragma once

#include <optional>

#include "draw/gfx_context.hpp"
#include "draw/text_brush.hpp"
#include "views/component.hpp"

namespace tessarine::views::screens {

// The credits view.
class CreditsView final : public CreditsComponent {
 public:
  // The text brush over the credits' one font.
  explicit CreditsView(draw::GfxContext& graphics);

  [[nodiscard]] bool running() const override { return last_running_at_.has_value(); }
  void update_targets(draw::GfxContext& /*graphics*/) override {}
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  draw::TextBrush brush_;
  std::optional<double> last_running_at_;  // the last frame drawn while the roll ran
};

}  // namespace tessarine::views::screens
