// The renderer's construction, target updates and draw order. Main thread.
#include "views/renderer.hpp"

#include <algorithm>
#include <optional>

#include "draw/picture_loader.hpp"
#include "draw/quad.hpp"
#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/title/title.hpp"
#include "views/debug_text.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/api_summary_view.hpp"
#include "views/hud/buttons_view.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/screens/company_rules.hpp"
#include "views/screens/company_view.hpp"
#include "views/screens/credits_view.hpp"
#include "views/screens/facility_view.hpp"
#include "views/screens/info_view.hpp"
#include "views/screens/menu_view.hpp"
#include "views/screens/profile_view.hpp"
#include "views/screens/stats_view.hpp"
#include "views/screens/tooltip_rules.hpp"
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

std::optional<StillScene> still_scene(const draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  // Only the facility screen is known to hold its depth behind every company screen's tint.
  if (!state.front.facility || state.front.title) return std::nullopt;
  auto facility =
      screens::facility_still(screens::facility_scene(state, *state.facility), frame.time);
  if (!facility) return std::nullopt;
  StillScene still;
  still.window = window_size(graphics);
  still.effects = state.menus.effects;
  still.pictures = graphics.pictures ? graphics.pictures->uploaded() : 0;
  still.facility = std::move(*facility);
  return still;
}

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

Renderer::Renderer(draw::GfxContext& graphics, const RendererParts& parts, ComponentBuild making)
    : parts_(parts),
      made_at_(platform::seconds_since_start()),
      last_window_size_(window_size(graphics)) {
  if (making == ComponentBuild::SplashFirst) {
    build(Slot::Splash, graphics);
    loading_ = true;
    return;
  }
  for (std::size_t slot = 0; slot < k_slot_count; ++slot) {
    build(static_cast<Slot>(slot), graphics);
  }
  built_ = k_slot_count;
}

void Renderer::build(Slot slot, draw::GfxContext& graphics) {
  switch (slot) {
    case Slot::DebugText:
      debug_text_ = make(parts_.debug_text, graphics);
      break;
    case Slot::Info:
      info_ = make(parts_.info, graphics);
      break;
    case Slot::Background:
      background_ = make(parts_.background, graphics);
      break;
    case Slot::Facility:
      facility_ = make(parts_.facility, graphics);
      break;
    case Slot::CodeInput:
      code_input_ = make(parts_.code_input, graphics);
      break;
    case Slot::Tiles:
      tiles_ = make(parts_.tiles, graphics);
      break;
    case Slot::Robots:
      robots_ = make(parts_.robots, graphics);
      break;
    case Slot::Probes:
      probes_ = make(parts_.probes, graphics);
      break;
    case Slot::Foreground:
      foreground_ = make(parts_.foreground, graphics);
      break;
    case Slot::Stats:
      stats_ = make(parts_.stats, graphics);
      break;
    case Slot::ApiSummary:
      api_summary_ = make(parts_.api_summary, graphics);
      break;
    case Slot::Buttons:
      buttons_ = make(parts_.buttons, graphics);
      break;
    case Slot::Company:
      company_ = make(parts_.company, graphics);
      break;
    case Slot::Overlay:
      overlay_ = make(parts_.overlay, graphics);
      break;
    case Slot::Profile:
      profile_ = make(parts_.profile, graphics);
      break;
    case Slot::Menu:
      menu_ = make(parts_.menu, graphics);
      break;
    case Slot::Tooltip:
      tooltip_ = make(parts_.tooltip, graphics);
      break;
    case Slot::Credits:
      credits_ = make(parts_.credits, graphics);
      break;
    case Slot::Splash:
      splash_ = make(parts_.splash, graphics);
      break;
  }
}

bool Renderer::continue_loading(draw::GfxContext& graphics) {
  // The splash was made first; the others follow in their fixed order.
  constexpr std::size_t k_others = k_slot_count - 1;
  const auto started = std::chrono::steady_clock::now();
  while (built_ < k_others) {
    build(static_cast<Slot>(built_++), graphics);
    if (std::chrono::steady_clock::now() - started >= k_component_build_budget) break;
  }
  if (built_ < k_others) return false;
  return !graphics.pictures || graphics.pictures->start_loaded();
}

void Renderer::draw_loading(draw::GfxContext& graphics, const FrameContext& frame) {
  draw::Quad cover;
  cover.top_color = {0.0F, 0.0F, 0.0F, 1.0F};
  cover.rect = {-1.0F, 1.0F, 1.0F, -1.0F};
  cover.z = k_front_depth;
  cover.queue(graphics.quad_brush);
  graphics.quad_brush.flush(*graphics.device);
  // A splash whose time runs out before the title can show holds its picture instead of fading
  // to black: its time stands still where its fade-out would begin.
  FrameContext held = frame;
  const compute::State& state = frame.state;
  if (state.splash_until) {
    held.time = std::min(frame.time, *state.splash_until - 2.0 * state.style.splash_fade_s);
  }
  splash_->draw(graphics, held);
}

void Renderer::update_targets(draw::GfxContext& graphics) {
  // While loading, a slot not made yet takes the current targets when it is made.
  const auto refresh = [&graphics](auto& component) {
    if (component) component->update_targets(graphics);
  };
  refresh(info_);
  refresh(background_);
  refresh(facility_);
  refresh(tiles_);
  refresh(robots_);
  refresh(probes_);
  refresh(foreground_);
  refresh(buttons_);
  refresh(company_);
  refresh(overlay_);
  refresh(profile_);
  refresh(menu_);
  refresh(splash_);
}

void Renderer::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (window_size(graphics) != last_window_size_) {
    update_targets(graphics);
    last_window_size_ = window_size(graphics);
  }
  if (loading_) {
    if (!continue_loading(graphics)) {
      draw_loading(graphics, frame);
      return;
    }
    loading_ = false;
  }
  // A splash that is due begins with the window's first presented frame: until the compute
  // thread has started its time, the frames show its first moment, black.
  if (frame.state.splash_due) {
    draw_loading(graphics, frame);
    return;
  }
  // The other pictures load in the background once the splash is over: what the title needs
  // is there by then, and the later screens' pictures would only weigh on the start.
  const std::optional<double>& splash_until = frame.state.splash_until;
  if (!background_loading_ && (!splash_until || frame.time >= *splash_until)) {
    if (graphics.pictures) graphics.pictures->let_background_load();
    background_loading_ = true;
  }
  const Rest rest = rest_of(graphics, frame);
  note_rest(rest, frame.time);
  drawn_key_ = rest.key;
  const compute::State& state = frame.state;
  FramePlanInputs inputs;
  inputs.covered = world_covered(menu_->holds_backdrop(), menu_->open_blur(frame),
                                 state.style.menu_background_blur);
  company_->set_still_scene(number_scene(graphics, frame));
  if (!inputs.covered) {
    inputs.sequence =
        choose_full_screen_sequence(full_screen_inputs(state.front, company_->mode()));
    if (inputs.sequence == FullScreenSequence::CompanyScreen) {
      inputs.scene_kept = company_->keeps_backdrop(frame, CompanyView::MailScreen);
    } else if (inputs.sequence == FullScreenSequence::Inbox) {
      inputs.scene_kept = company_->keeps_backdrop(frame, CompanyView::Inbox);
    }
  }
  inputs.credits = state.front.credits || credits_->running();
  inputs.debug_text = state.show_debug;
  const FramePlan plan = plan_frame(inputs);
  for (const DrawStep step : plan.steps()) run(step, graphics, frame);
}

Renderer::Rest Renderer::rest_of(const draw::GfxContext& graphics,
                                 const FrameContext& frame) const {
  Rest rest;
  if (loading_) return rest;
  const compute::State& state = frame.state;
  const double now = frame.time;
  const compute::ScreensInFront& front = state.front;
  RestInputs in;
  in.splash_over = splash_over(frame);
  in.credits = front.credits || credits_->running();
  in.menu_settled = state.menus.screen == compute::MenuScreen::World &&
                    !state.menus.ui_scale_drag_started &&
                    now - state.menus.switched_at > screens::k_menu_open_seconds;
  const screens::TooltipSources sources = screens::tooltip_sources(state);
  for (std::uint8_t kind = 0; kind < screens::k_tooltip_kinds && !in.tooltip_hover; ++kind) {
    in.tooltip_hover = screens::tooltip_hover(kind, sources).has_value();
  }
  const compute::title::Title& title = *state.title;
  in.title_shown = front.title && title.showing;
  in.title_gone = !title.showing &&
                  !screens::title_fade(false, now, title.hidden_at, state.style.title_fade_out_s);
  std::optional<StillScene> still = still_scene(graphics, frame);
  in.facility_still = still && still->facility.shown;
  const compute::facility::Facility& facility = *state.facility;
  in.company_quiet =
      !front.company_mail && !front.facility_transition && !front.ending && !front.inbox_open &&
      company_->mode() == CompanyMode::None &&
      !screens::inbox_fade(facility.inbox.open(), facility.inbox.button.click_time, now);
  in.overlay = state.overlay.has_value();
  in.panel = state.info_panel->reading() || front.reference_tab != compute::ReferenceTab::Closed;
  in.pulses = in.facility_still && facility_pulses(still->facility);
  rest.clock = frame_clock(in);
  if (rest.clock == FrameClock::Moving) return rest;

  RestKey key;
  key.window = window_size(graphics);
  key.effects = state.menus.effects;
  key.pictures = graphics.pictures ? graphics.pictures->uploaded() : 0;
  key.ui_scale = state.ui_scale;
  key.graphics_ui_scale = graphics.ui_scale;
  key.language = state.menus.language;
  key.menu_button = state.menu_button;
  if (state.show_debug) key.debug = {frame.fps, state.turns_per_second};
  if (in.title_shown) {
    TitleRest shown;
    shown.begin = title.begin;
    shown.slots = title.slots;
    shown.label = title.label;
    shown.held_notice = title.held_notice;
    if (title.held_notice) shown.notice = title.notice_label;
    key.screen = std::move(shown);
  } else {
    key.screen = FacilityRest{std::move(still->facility), facility.inbox.button};
  }
  rest.key = std::move(key);
  return rest;
}

bool Renderer::splash_over(const FrameContext& frame) const {
  const std::optional<double>& until = frame.state.splash_until;
  if (frame.state.splash_due) return false;
  return until ? frame.time >= *until : frame.time > made_at_ + k_splash_own_time;
}

void Renderer::note_rest(const Rest& rest, double now) {
  // The debug text's rates start no fade: a new rate is drawn once, without settling.
  std::optional<RestKey> seen = rest.key;
  if (seen) seen->debug.reset();
  if (rest.clock == FrameClock::Moving || seen != seen_key_) changed_at_ = now;
  seen_key_ = std::move(seen);
}

FrameChange Renderer::change_since_drawn(const draw::GfxContext& graphics,
                                         const FrameContext& frame) {
  const Rest rest = rest_of(graphics, frame);
  note_rest(rest, frame.time);
  return frame_change(rest.clock, rest.key, drawn_key_, frame.time, changed_at_);
}

std::uint64_t Renderer::number_scene(const draw::GfxContext& graphics, const FrameContext& frame) {
  std::optional<StillScene> still = still_scene(graphics, frame);
  if (!still || still != last_still_) ++scene_number_;
  last_still_ = std::move(still);
  return scene_number_;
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
      company_->draw_letter(graphics, frame, 0, FirstLetter::yes);
      break;
    case DrawStep::LetterSecond:
      company_->draw_letter(graphics, frame, 1, FirstLetter::no);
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
  return std::make_unique<Renderer>(graphics, game_renderer_parts(), ComponentBuild::SplashFirst);
}

}  // namespace tessarine::views
