// Tooltips beside the controls on a level as the game lays it out: the tooltip of a stage button
// or of the top bar's menu button keeps clear of the controls beside the one it explains, in
// every window. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../hud/placement_scenes.hpp"
#include "codeinput/code_inputs.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/screens/tooltip_rules.hpp"
#include "views/screens/tooltip_view.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;
namespace ps = placement_scenes;
using compute::common::PixelRect;

// Which button the pointer rests on.
enum class Rest : std::uint8_t { menu, second_stage };

struct NeighbourCase {
  const char* name;
  ps::Scene scene;
  Rest rest;
  std::uint8_t kind;  // the tooltip that shows
};

// Where the testers found a tooltip on the next control: the second stage's on the first stage's
// button, the menu's on the Code Reference and archive buttons.
const std::vector<NeighbourCase> k_cases{
    {"second_stage",
     {"second_stage", hud::TutorialOverlay::UsePips, "24ee"},
     Rest::second_stage,
     9},
    {"menu_in_a_level",
     {"menu_in_a_level", hud::TutorialOverlay::TryRunningIt, "c434", ps::Program::kept},
     Rest::menu,
     k_menu_tooltip},
};

// The windows: the placement tests' sizes and scales, with the wide and the 5:4 ones.
constexpr std::array<ps::WindowCase, 9> k_neighbour_windows{{
    {1280, 720, 0.8F},
    {1280, 720, 1.5F},
    {1920, 1080, 0.8F},
    {1920, 1080, 1.15F},
    {1920, 1080, 1.5F},
    {2560, 1080, 0.8F},
    {2560, 1080, 1.5F},
    {1280, 1024, 1.0F},
    {3840, 2160, 1.5F},
}};

// The controls on the world screen, each where the game lays it out: the editor's buttons as
// the placement tests list them, and the stage buttons, the exit and the speed switch.
std::vector<ps::Seen> controls_on_screen(const compute::State& state, float w, float h) {
  std::vector<ps::Seen> controls;
  for (const ps::Seen& s : ps::what_is_on_screen(state, w, h, ps::game_fonts())) {
    if (s.control != hud::Control::none && s.control != hud::Control::divider) {
      controls.push_back(s);
    }
  }
  const compute::world::World& world = *state.world;
  for (const compute::common::Button& stage : world.variant_select.buttons) {
    controls.push_back({ps::window_pixels(stage.rect, w, h), "stage button"});
  }
  controls.push_back({ps::window_pixels(world.exit_level_button.rect, w, h), "exit button"});
  for (const compute::common::GlRect& r :
       {world.speed_switch.slower.rect, world.speed_switch.faster.rect, world.speed_switch.icon}) {
    controls.push_back({ps::window_pixels(r, w, h), "speed switch"});
  }
  return controls;
}

// The case's level in `window` with the pointer resting on its button: the published state and
// the button's rectangle in window pixels.
struct Hovered {
  compute::State shown;
  compute::common::GlRect button;
};

Hovered hovered(const NeighbourCase& c, const ps::WindowCase& window) {
  compute::State state = ps::unplayed_scene(c.scene, window.width, window.height, window.ui_scale);
  state.overlay.reset();  // the level as played, no hint up
  const compute::loop::EditorTurnInputs inputs = compute::loop::editor_turn_inputs(state);
  (void)state.code_inputs().update(inputs.start_pending, inputs.world_ready, inputs.step_allowed,
                                   inputs.run_allowed);
  compute::common::Button& button =
      c.rest == Rest::menu ? state.menu_button : state.world->variant_select.buttons.at(1);
  const compute::common::GlRect rect = button.rect;
  button.on_hover((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0);
  return {state.snapshot(), rect};
}

class TooltipBesideControls : public testing::TestWithParam<NeighbourCase> {};

TEST_P(TooltipBesideControls, KeepsClearOfTheControlsBesideItsButton) {
  const NeighbourCase& c = GetParam();
  font::GlyphCalculator glyphs(tooltip_fonts());
  for (const ps::WindowCase& window : k_neighbour_windows) {
    // At UI scale 0.8 the code rows start right under the top bar: no place beside the menu
    // button is clear of both, and the text the player reads wins over the buttons.
    if (c.rest == Rest::menu && window.ui_scale < 1.0F) continue;
    SCOPED_TRACE(testing::Message()
                 << window.width << "x" << window.height << " at " << window.ui_scale);
    const Hovered at = hovered(c, window);
    const auto [w, h] =
        std::pair{static_cast<float>(window.width), static_cast<float>(window.height)};
    const std::optional<TooltipHover> hover = tooltip_hover(c.kind, tooltip_sources(at.shown));
    ASSERT_TRUE(hover) << "the tooltip shows";
    const ShownTooltip tooltip{c.kind, hover->x, hover->y, 1.0F, hover->button};
    const TooltipLayout layout =
        tooltip_layout(at.shown, tooltip, w, h, window.ui_scale, glyphs, ps::game_fonts().overlay,
                       ps::game_fonts().measurers());
    ASSERT_TRUE(layout.box);
    const PixelRect& box = *layout.box;
    EXPECT_TRUE(box.left >= 0.0F && box.top >= 0.0F && box.right <= w && box.bottom <= h)
        << "inside the window: " << ps::describe(box);
    const PixelRect own = ps::window_pixels(at.button, w, h);
    const float apart = std::max({0.0F, own.left - box.right, box.left - own.right,
                                  own.top - box.bottom, box.top - own.bottom});
    EXPECT_LE(apart, 3.0F * (box.bottom - box.top)) << "beside its button";
    for (const ps::Seen& s : controls_on_screen(at.shown, w, h)) {
      if (ps::overlaps(s.rect, own)) continue;
      EXPECT_FALSE(ps::overlaps(box, s.rect))
          << "tooltip " << ps::describe(box) << " over " << s.what << " " << ps::describe(s.rect);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, TooltipBesideControls, testing::ValuesIn(k_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessarine::views::screens
