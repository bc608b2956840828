// The renderer: owns one drawing component per element of the screen and draws them every frame
// in their fixed order from the newest snapshot, after giving them fresh targets when the window
// changed size. Everything behind the menu is skipped once the menu covers the window; of the
// facility's full-screen sequences the first that applies is drawn. A slot left without a maker
// (as tests leave the ones they do not look at) holds a component that draws nothing. Main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "draw/gfx_context.hpp"
#include "views/component.hpp"
#include "views/draw_order.hpp"
#include "views/frame.hpp"

namespace tessarine::views {

// How the renderer makes each of its components, one maker per slot; an empty maker gives a
// component that draws nothing.
struct RendererParts {
  Make<Component> debug_text;
  Make<InfoComponent> info;
  Make<BackgroundComponent> background;
  Make<Component> facility;
  Make<Component> code_input;
  Make<Component> tiles;
  Make<Component> robots;
  Make<Component> probes;
  Make<Component> foreground;  // the front snow layer, drawn through the background
  Make<Component> stats;
  Make<Component> api_summary;
  Make<Component> buttons;
  Make<CompanyComponent> company;
  Make<Component> overlay;
  Make<Component> profile;
  Make<MenuComponent> menu;
  Make<Component> tooltip;
  Make<CreditsComponent> credits;
  Make<Component> splash;
};

// The game's components.
[[nodiscard]] RendererParts game_renderer_parts();

// The frame drawer of the game.
class Renderer final : public FrameDrawer {
 public:
  // Builds every component in the fixed order of the slots; a resource the GPU refuses stops
  // the program.
  explicit Renderer(draw::GfxContext& graphics, const RendererParts& parts = game_renderer_parts());

  // Gives the components that clone views fresh ones, in their fixed order.
  void update_targets(draw::GfxContext& graphics) override;
  // Draws the frame's steps (see plan_frame), first giving fresh targets after a resize.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

  // The window size at the last update of targets.
  [[nodiscard]] std::array<std::uint16_t, 2> last_window_size() const { return last_window_size_; }

 private:
  void run(DrawStep step, draw::GfxContext& graphics, const FrameContext& frame);

  std::unique_ptr<Component> debug_text_;
  std::unique_ptr<InfoComponent> info_;
  std::unique_ptr<BackgroundComponent> background_;
  std::unique_ptr<Component> facility_;
  std::unique_ptr<Component> code_input_;
  std::unique_ptr<Component> tiles_;
  std::unique_ptr<Component> robots_;
  std::unique_ptr<Component> probes_;
  std::unique_ptr<Component> foreground_;
  std::unique_ptr<Component> stats_;
  std::unique_ptr<Component> api_summary_;
  std::unique_ptr<Component> buttons_;
  std::unique_ptr<CompanyComponent> company_;
  std::unique_ptr<Component> overlay_;
  std::unique_ptr<Component> profile_;
  std::unique_ptr<MenuComponent> menu_;
  std::unique_ptr<Component> tooltip_;
  std::unique_ptr<CreditsComponent> credits_;
  std::unique_ptr<Component> splash_;
  std::array<std::uint16_t, 2> last_window_size_;
};

// The game's renderer for a run, as the window's run builds it after the graphics context.
[[nodiscard]] std::unique_ptr<FrameDrawer> make_renderer(draw::GfxContext& graphics);

}  // namespace tessarine::views
