// The renderer's construction, target updates and draw order. Main thread.
#include "views/renderer.hpp"

#include <optional>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "views/debug_text.hpp"
#include "views/hud/api_summary_view.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/screens/company_view.hpp"
#include "views/screens/credits_view.hpp"
#include "views/screens/facility_view.hpp"
#include "views/screens/info_view.hpp"
#include "views/screens/menu_view.hpp"
#include "views/screens/profile_view.hpp"
#include "views/screens/stats_view.hpp"
#include "views/screens/tooltip_view.hpp"
#include "views/splash_view.hpp"
#include "views/world/background_view.hpp"
#include "views/world/probe_sprites.hpp"
#include "views/world/robot_sprites.hpp"
#include "views/world/tile_view.hpp"

namespace tessarine::views {
namespace {

std::array<std::uint16_t, 2> window_size(const draw::GfxContext& graphics) {
  return {graphics.color_target->width(), graphics.color_target->height()};
}

// The start-up splash in its slot: once finished it has no picture to give new targets.
class SplashComponent final : public Component {
 public:
  explicit SplashComponent(draw::GfxContext& graphics)
      : view_(graphics, platform::seconds_since_start()) {}

  void update_targets(draw::GfxContext& graphics) override {
    if (!view_.finished()) view_.update_targets(graphics);
  }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    view_.draw(graphics, frame);
  }

 private:
  SplashView view_;
};

template <typename T>
std::unique_ptr<T> make(const Make<T>& maker, draw::GfxContext& graphics) {
  std::unique_ptr<T> component = maker ? maker(graphics) : std::make_unique<T>();
  if (!component) platform::fatal("A component maker made nothing");
  return component;
}

template <>
std::unique_ptr<Component> make(const Make<Component>& maker, draw::GfxContext& graphics) {
  std::unique_ptr<Component> component =
      maker ? maker(graphics) : std::make_unique<EmptyComponent>();
  if (!component) platform::fatal("A component maker made nothing");
  return component;
}

}  // namespace

RendererParts game_renderer_parts() {
  RendererParts parts;
  parts.debug_text = [](draw::GfxContext&) { return std::make_unique<DebugText>(); };
  parts.info = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::InfoView>(graphics);
  };
  parts.background = [](draw::GfxContext& graphics) {
    return std::make_unique<world::BackgroundView>(graphics);
  };
  parts.facility = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::FacilityComponent>(graphics, screens::facility_of_state);
  };
  parts.code_input = [](draw::GfxContext& graphics) {
    return std::make_unique<hud::CodeInputView>(graphics);
  };
  parts.tiles = [](draw::GfxContext& graphics) {
    return std::make_unique<world::TileView>(graphics);
  };
  parts.robots = [](draw::GfxContext& graphics) {
    return std::make_unique<world::RobotSprites>(graphics);
  };
  parts.probes = [](draw::GfxContext& graphics) {
    return std::make_unique<world::ProbeSprites>(graphics);
  };
  parts.foreground = [](draw::GfxContext& graphics) {
    return std::make_unique<world::FrontSnow>(graphics);
  };
  parts.stats = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::StatsView>(graphics);
  };
  parts.api_summary = [](draw::GfxContext& graphics) {
    return std::make_unique<hud::ApiSummaryView>(graphics);
  };
  parts.buttons = [](draw::GfxContext& graphics) {
    return std::make_unique<hud::ButtonsView>(graphics);
  };
  parts.company = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::CompanyRenderer>(graphics, screens::facility_of_state);
  };
  parts.overlay = [](draw::GfxContext& graphics) {
    return std::make_unique<hud::OverlayView>(graphics);
  };
  parts.profile = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::ProfileView>(graphics);
  };
  parts.menu = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::MenuView>(graphics);
  };
  parts.tooltip = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::TooltipView>(graphics);
  };
  parts.credits = [](draw::GfxContext& graphics) {
    return std::make_unique<screens::CreditsView>(graphics);
  };
  parts.splash = [](draw::GfxContext& graphics) {
    return std::make_unique<SplashComponent>(graphics);
  };
  return parts;
}

Renderer::Renderer(draw::GfxContext& graphics, const RendererParts& parts)
    : debug_text_(make(parts.debug_text, graphics)),
      info_(make(parts.info, graphics)),
      background_(make(parts.background, graphics)),
      facility_(make(parts.facility, graphics)),
      code_input_(make(parts.code_input, graphics)),
      tiles_(make(parts.tiles, graphics)),
      robots_(make(parts.robots, graphics)),
      probes_(make(parts.probes, graphics)),
      foreground_(make(parts.foreground, graphics)),
      stats_(make(parts.stats, graphics)),
      api_summary_(make(parts.api_summary, graphics)),
      buttons_(make(parts.buttons, graphics)),
      company_(make(parts.company, graphics)),
      overlay_(make(parts.overlay, graphics)),
      profile_(make(parts.profile, graphics)),
      menu_(make(parts.menu, graphics)),
      tooltip_(make(parts.tooltip, graphics)),
      credits_(make(parts.credits, graphics)),
      splash_(make(parts.splash, graphics)),
      last_window_size_(window_size(graphics)) {}

void Renderer::update_targets(draw::GfxContext& graphics) {
  info_->update_targets(graphics);
  background_->update_targets(graphics);
  facility_->update_targets(graphics);
  tiles_->update_targets(graphics);
  robots_->update_targets(graphics);
  probes_->update_targets(graphics);
  foreground_->update_targets(graphics);
  buttons_->update_targets(graphics);
  company_->update_targets(graphics);
  overlay_->update_targets(graphics);
  profile_->update_targets(graphics);
  menu_->update_targets(graphics);
  splash_->update_targets(graphics);
}

void Renderer::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (window_size(graphics) != last_window_size_) {
    update_targets(graphics);
    last_window_size_ = window_size(graphics);
  }
  const compute::State& state = frame.state;
  FramePlanInputs inputs;
  inputs.covered = world_covered(menu_->holds_backdrop(), menu_->open_blur(frame),
                                 state.style.menu_background_blur);
  if (!inputs.covered) {
    inputs.sequence =
        choose_full_screen_sequence(full_screen_inputs(state.front, company_->mode()));
  }
  inputs.credits = state.front.credits || credits_->running();
  inputs.debug_text = state.show_debug;
  const FramePlan plan = plan_frame(inputs);
  for (const DrawStep step : plan.steps()) run(step, graphics, frame);
}

void Renderer::run(DrawStep step, draw::GfxContext& graphics, const FrameContext& frame) {
  switch (step) {
    case DrawStep::Background:
      background_->draw(graphics, frame);
      break;
    case DrawStep::Facility:
      facility_->draw(graphics, frame);
      break;
    case DrawStep::CodeInput:
      code_input_->draw(graphics, frame);
      break;
    case DrawStep::Tiles:
      tiles_->draw(graphics, frame);
      break;
    case DrawStep::Robots:
      robots_->draw(graphics, frame);
      break;
    case DrawStep::Probes:
      probes_->draw(graphics, frame);
      break;
    case DrawStep::Foreground:
      background_->draw_foreground(graphics, frame, *foreground_);
      break;
    case DrawStep::Stats:
      stats_->draw(graphics, frame);
      break;
    case DrawStep::ApiSummary:
      api_summary_->draw(graphics, frame);
      break;
    case DrawStep::Info:
      info_->draw_info(graphics, frame, WorldComponents{*tiles_, *robots_, *probes_});
      break;
    case DrawStep::Buttons:
      buttons_->draw(graphics, frame);
      break;
    case DrawStep::Cutaway:
      company_->draw_cutaway(graphics, frame);
      break;
    case DrawStep::CompanyScreen:
      company_->draw_screen(graphics, frame);
      break;
    case DrawStep::LetterFirst:
      company_->draw_letter(graphics, frame, 0, true);
      break;
    case DrawStep::LetterSecond:
      company_->draw_letter(graphics, frame, 1, false);
      break;
    case DrawStep::Inbox:
      company_->draw_inbox(graphics, frame);
      break;
    case DrawStep::Overlay:
      overlay_->draw(graphics, frame);
      break;
    case DrawStep::Profile:
      profile_->draw(graphics, frame);
      break;
    case DrawStep::Menu:
      menu_->draw(graphics, frame);
      break;
    case DrawStep::Tooltip:
      tooltip_->draw(graphics, frame);
      break;
    case DrawStep::Credits:
      credits_->draw(graphics, frame);
      break;
    case DrawStep::Splash:
      splash_->draw(graphics, frame);
      break;
    case DrawStep::DebugText:
      debug_text_->draw(graphics, frame);
      break;
  }
}

std::unique_ptr<FrameDrawer> make_renderer(draw::GfxContext& graphics) {
  return std::make_unique<Renderer>(graphics);
}

}  // namespace tessarine::views
