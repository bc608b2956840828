// The renderer's construction, target updates and draw order. Main thread.
#include "views/renderer.hpp"

#include "platform/clock.hpp"

namespace tessarine::views {
namespace {

std::array<std::uint16_t, 2> window_size(const draw::GfxContext& graphics) {
  return {graphics.color_target->width(), graphics.color_target->height()};
}

}  // namespace

Renderer::Renderer(draw::GfxContext& graphics)
    : splash_(graphics, platform::seconds_since_start()),
      last_window_size_(window_size(graphics)) {}

void Renderer::update_targets(draw::GfxContext& graphics) {
  if (!splash_.finished()) splash_.update_targets(graphics);
}

void Renderer::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (window_size(graphics) != last_window_size_) {
    update_targets(graphics);
    last_window_size_ = window_size(graphics);
  }
  splash_.draw(graphics, frame);
}

std::unique_ptr<FrameDrawer> make_renderer(draw::GfxContext& graphics) {
  return std::make_unique<Renderer>(graphics);
}

}  // namespace tessarine::views
