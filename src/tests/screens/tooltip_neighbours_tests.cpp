// Every tooltip of the world screen beside the control it explains, in every window the placement
// tests hold: levels as the game lays them out, the pointer resting on each control with a
// tooltip in turn, and the tooltip nearer that control than any other control on screen, so that
// it reads as its label. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../hud/placement_scenes.hpp"
#include "codeinput/code_inputs.hpp"
#include "loop/state_update.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tooltip_test_support.hpp"
#include "views/screens/tooltip_rules.hpp"
#include "views/screens/tooltip_view.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;
namespace ps = placement_scenes;
using compute::common::PixelRect;
using K = hud::TutorialOverlay;

// A control with a tooltip: its name and its button in a state; none where the level has none.
struct Control {
  std::string name;
  std::function<compute::common::Button*(compute::State&)> button;
};

// The stage button at `index`, while the level has one.
compute::common::Button* stage_button(compute::State& state, std::size_t index) {
  auto& buttons = state.world->variant_select.buttons;
  return index < buttons.size() ? &buttons[index] : nullptr;
}

// Every control of the world screen with a tooltip.
std::vector<Control> controls_with_tooltips() {
  std::vector<Control> controls{
      {"code reference", [](auto& s) { return &s.code_inputs().reference_button; }},
      {"message archive", [](auto& s) { return &s.code_inputs().archive_button; }},
      {"speed up", [](auto& s) { return &s.world->speed_switch.faster; }},
      {"speed down", [](auto& s) { return &s.world->speed_switch.slower; }},
      {"rate up", [](auto& s) { return &s.code_inputs().rate_switch.faster; }},
      {"rate down", [](auto& s) { return &s.code_inputs().rate_switch.slower; }},
      {"menu", [](auto& s) { return &s.menu_button; }},
      {"exit level", [](auto& s) { return &s.world->exit_level_button; }},
      {"run", [](auto& s) { return &s.code_inputs().run_button; }},
      {"step", [](auto& s) { return &s.code_inputs().step_button; }},
      {"saved solutions", [](auto& s) { return &s.code_inputs().branch_select.bar; }},
  };
  for (std::size_t stage = 0; stage < 5; ++stage) {
    controls.push_back({"stage " + std::to_string(stage + 1),
                        [stage](auto& s) { return stage_button(s, stage); }});
  }
  return controls;
}

struct NeighbourScene {
  ps::Scene scene;
  bool hint = false;  // the scene's hint stays on screen
};

// Levels that between them show every control: the stage lesson's level with its hint up, where
// the testers found the second stage's tooltip beside the fourth, and without; a level with the
// message archive, where they found the menu's beside the archive; one where stepping is learnt,
// with the saved solutions' bar; and one of five stages, the last dark.
const std::vector<NeighbourScene> k_scenes{
    {{"use_pips", K::UsePips, "24ee"}, true},
    {{"keep_going", K::UsePips, "24ee"}},
    {{"look_before_you_leap", K::TryRunningIt, "c434", ps::Program::kept}},
    {{"satnav_to_safety", K::TryRunningIt, "key1", ps::Program::kept}},
    {{"into_the_unknown", K::TryRunningIt, "5f54", ps::Program::kept}},
};

// The level of `c` in `window`, its editor turned once, as the game shows it.
compute::State laid_out(const NeighbourScene& c, const ps::WindowCase& window) {
  compute::State state = ps::unplayed_scene(c.scene, window.width, window.height, window.ui_scale);
  if (!c.hint) state.overlay.reset();
  const compute::loop::EditorTurnInputs inputs = compute::loop::editor_turn_inputs(state);
  (void)state.code_inputs().update(inputs.start_pending, inputs.world_ready, inputs.step_allowed,
                                   inputs.run_allowed);
  return state;
}

// The controls drawn on the world screen of `state`: the buttons each view draws.
std::vector<ps::Seen> controls_on_screen(const compute::State& state, float w, float h) {
  std::vector<ps::Seen> controls;
  for (const ps::Seen& s : ps::what_is_on_screen(state, w, h, ps::game_fonts())) {
    if (s.control != hud::Control::none && s.control != hud::Control::divider) {
      controls.push_back(s);
    }
  }
  return controls;
}

float gap(const PixelRect& a, const PixelRect& b) {
  return std::hypot(std::max({0.0F, a.left - b.right, b.left - a.right}),
                    std::max({0.0F, a.top - b.bottom, b.top - a.bottom}));
}

TEST(TooltipNeighbours, EachTooltipReadsAsTheLabelOfItsOwnControlInEveryWindow) {
  font::GlyphCalculator glyphs(tooltip_fonts());
  const std::vector<Control> table = controls_with_tooltips();
  std::set<std::string> tried;
  for (const NeighbourScene& c : k_scenes) {
    for (const ps::WindowCase& window : ps::k_windows) {
      const auto w = static_cast<float>(window.width);
      const auto h = static_cast<float>(window.height);
      compute::State state = laid_out(c, window);
      const std::vector<ps::Seen> drawn = controls_on_screen(state.snapshot(), w, h);
      for (const Control& control : table) {
        compute::common::Button* button = control.button(state);
        if (button == nullptr) continue;
        const PixelRect own = ps::window_pixels(button->rect, w, h);
        // Only the controls the level draws.
        if (std::ranges::none_of(drawn, [&](const ps::Seen& s) { return s.rect == own; })) {
          continue;
        }
        SCOPED_TRACE(testing::Message()
                     << c.scene.name << " " << window.width << "x" << window.height << " at "
                     << window.ui_scale << ": " << control.name << " " << ps::describe(own));
        tried.insert(control.name);
        button->on_hover((button->rect.left + button->rect.right) / 2,
                         (button->rect.top + button->rect.bottom) / 2, 0);
        const compute::State shown = state.snapshot();
        button->hover.reset();  // the pointer moves on to the next control
        const std::optional<ShownTooltip> tooltip = test_support::first_tooltip(shown);
        ASSERT_TRUE(tooltip) << "a tooltip shows";
        const TooltipLayout layout =
            tooltip_layout(shown, *tooltip, w, h, window.ui_scale, glyphs, ps::game_fonts().overlay,
                           ps::game_fonts().measurers());
        ASSERT_TRUE(layout.box);
        const PixelRect& box = *layout.box;
        EXPECT_TRUE(box.left >= 0.0F && box.top >= 0.0F && box.right <= w && box.bottom <= h)
            << "inside the window: " << ps::describe(box);
        EXPECT_LE(gap(box, own), 3.0F * (box.bottom - box.top))
            << "beside its control: " << ps::describe(box);
        std::vector<PixelRect> others;
        for (const ps::Seen& s : drawn) {
          if (!ps::overlaps(s.rect, own)) others.push_back(s.rect);
        }
        if (reads_as_label_of(box, own, others)) continue;
        for (const ps::Seen& s : drawn) {
          if (ps::overlaps(s.rect, own) || gap(box, s.rect) > gap(box, own) + 0.5F) continue;
          ADD_FAILURE() << "tooltip " << ps::describe(box) << " " << gap(box, own)
                        << " px from its control, " << gap(box, s.rect) << " px from the " << s.what
                        << " " << ps::describe(s.rect);
        }
      }
    }
  }
  // Every control with a tooltip was shown in some scene.
  for (const Control& control : table) {
    EXPECT_TRUE(tried.contains(control.name)) << control.name << " was never on screen";
  }
}

// A box reads as its button's label when no other control lies nearer to it: by the gap between
// them, and along a row of buttons, where gaps are equal, by how far their middles lie from it.
TEST(TooltipNeighbours, ABoxReadsAsTheLabelOfTheControlItLiesNearest) {
  // Three buttons in a row, 20 px wide and 10 px apart; the middle one is the box's own.
  const PixelRect first{0, 100, 20, 120};
  const PixelRect own{30, 100, 50, 120};
  const PixelRect third{60, 100, 80, 120};
  const struct {
    const char* name;
    PixelRect box;
    bool reads;
  } cases[] = {
      {"centred above its button, over the row", {15, 70, 65, 95}, true},
      {"above the row, short of its button's middle", {-10, 70, 35, 95}, false},
      {"right of the row, beside the third", {85, 100, 125, 120}, false},
      {"below its button and the third alike, past both middles", {30, 125, 70, 140}, true},
      {"over the third button", {55, 105, 95, 115}, false},
      {"farther above than the first is beside it", {32, 40, 48, 60}, true},
  };
  const std::vector<PixelRect> others{first, third};
  for (const auto& c : cases) {
    EXPECT_EQ(reads_as_label_of(c.box, own, others), c.reads) << c.name;
  }
}

}  // namespace
}  // namespace tessarine::views::screens
