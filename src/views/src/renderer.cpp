// The renderer's construction, target updates and draw order. Main thread.
#include "views/renderer.hpp"

#include <algorithm>
#include <optional>

#include "draw/picture_loader.hpp"
#include "draw/quad.hpp"
#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/facility/facility.hpp"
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

// Takes the size from the colour target itself, so the resize check in draw, the still scene and
// the rest key all compare the same width and height.
std::array<std::uint16_t, 2> window_size(const draw::GfxContext& graphics) {
  return {graphics.color_target->width(), graphics.color_target->height()};
}

// The start-up splash in its slot: once finished it has no picture to give new targets.
class GameSplash final : public SplashComponent {
 public:
  // The view gets the time of construction as its start, which is why the splash has to be made
  // before the slower components.
  explicit GameSplash(draw::GfxContext& graphics)
      : view_(graphics, platform::seconds_since_start()) {}

  void update_targets(draw::GfxContext& graphics) override {
    if (!view_.finished()) view_.update_targets(graphics);
  }
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override {
    view_.draw(graphics, frame);
  }
  [[nodiscard]] bool showing(double now) const override { return view_.showing(now); }
  // Same drawing as draw, but with the hold flag set; draw_loading calls this one while the title
  // cannot show yet.
  void draw_held(draw::GfxContext& graphics, const FrameContext& frame) override {
    view_.draw(graphics, frame, SplashHold::yes);
  }

 private:
  SplashView view_;
};

// Whether a component clones views of the targets, and so takes fresh ones after a resize.
enum class Targets : std::uint8_t { no, yes };

// One slot: what the renderer asks of its component (`fits`, and a component of that kind that
// draws nothing), the game's component, and whether it takes fresh targets.
struct SlotRow {
  Slot slot;
  std::unique_ptr<Component> (*make_game)(draw::GfxContext& graphics);
  std::unique_ptr<Component> (*make_empty)();
  // build asks this before it stores a component, so a maker that returns another kind is stopped
  // at that point and not at a later cast.
  bool (*fits)(const Component& component);
  Targets targets;
};

// The row of a slot whose component is a `Kind`.
template <class Kind>
constexpr SlotRow slot_row(Slot slot, std::unique_ptr<Component> (*make_game)(draw::GfxContext&),
                           Targets targets) {
  using Empty = std::conditional_t<std::is_same_v<Kind, Component>, EmptyComponent, Kind>;
  // A slot of the base kind gets EmptyComponent when it has no maker; any other slot gets a plain
  // Kind, which must therefore be default-constructible and not abstract. The lambdas capture
  // nothing, so they convert to the function pointers of SlotRow and the table can be constexpr.
  return {slot, make_game, []() -> std::unique_ptr<Component> { return std::make_unique<Empty>(); },
          [](const Component& component) {
            // Any component fits a slot of the base kind; the cast would test a reference for null.
            if constexpr (std::is_same_v<Kind, Component>) {
              (void)component;
              return true;
            } else {
              // The pointer form of the cast gives null on a mismatch instead of throwing, which
              // lets build end with its own message.
              return dynamic_cast<const Kind*>(&component) != nullptr;
            }
          },
          targets};
}

// The game's component `T`, made over the graphics context when it takes one.
template <class T>
std::unique_ptr<Component> made(draw::GfxContext& graphics) {
  // The choice is made at compile time, so a component without a graphics constructor still
  // compiles here and the context is simply not used.
  if constexpr (std::is_constructible_v<T, draw::GfxContext&>) {
    return std::make_unique<T>(graphics);
  } else {
    return std::make_unique<T>();
  }
}

// Needs its own maker because the component takes a second argument, the function that finds the
// facility in the state, which the generic maker cannot supply. The company maker below is
// separate for the same reason.
std::unique_ptr<Component> made_facility(draw::GfxContext& graphics) {
  return std::make_unique<screens::FacilityComponent>(graphics, screens::facility_of_state);
}

std::unique_ptr<Component> made_company(draw::GfxContext& graphics) {
  return std::make_unique<screens::CompanyRenderer>(graphics, screens::facility_of_state);
}

// Every slot.
// ORDER: as the Slot enumeration.
constexpr auto k_slots = std::to_array<SlotRow>({
    slot_row<Component>(Slot::DebugText, made<DebugText>, Targets::no),
    slot_row<InfoComponent>(Slot::Info, made<screens::InfoView>, Targets::yes),
    slot_row<BackgroundComponent>(Slot::Background, made<world::BackgroundView>, Targets::yes),
    slot_row<Component>(Slot::Facility, made_facility, Targets::yes),
    slot_row<Component>(Slot::CodeInput, made<hud::CodeInputView>, Targets::no),
    slot_row<Component>(Slot::Tiles, made<world::TileView>, Targets::yes),
    slot_row<Component>(Slot::Robots, made<world::RobotSprites>, Targets::yes),
    slot_row<Component>(Slot::Probes, made<world::ProbeSprites>, Targets::yes),
    slot_row<Component>(Slot::Foreground, made<world::FrontSnow>, Targets::yes),
    slot_row<Component>(Slot::Stats, made<screens::StatsView>, Targets::no),
    slot_row<Component>(Slot::ApiSummary, made<hud::ApiSummaryView>, Targets::no),
    slot_row<Component>(Slot::Buttons, made<hud::ButtonsView>, Targets::yes),
    slot_row<CompanyComponent>(Slot::Company, made_company, Targets::yes),
    slot_row<Component>(Slot::Overlay, made<hud::OverlayView>, Targets::yes),
    slot_row<Component>(Slot::Profile, made<screens::ProfileView>, Targets::yes),
    slot_row<MenuComponent>(Slot::Menu, made<screens::MenuView>, Targets::yes),
    slot_row<Component>(Slot::Tooltip, made<screens::TooltipView>, Targets::no),
    slot_row<CreditsComponent>(Slot::Credits, made<screens::CreditsView>, Targets::no),
    slot_row<SplashComponent>(Slot::Splash, made<GameSplash>, Targets::yes),
});

static_assert(k_slots.size() == k_slot_count);
// slot_row_of indexes the table by the slot's number without searching. If the Tiles and Robots
// rows changed places, index 5 would hold Robots while Slot 5 is Tiles, and the build would stop
// here.
static_assert(
    [] {
      for (std::size_t i = 0; i < k_slots.size(); ++i) {
        if (k_slots[i].slot != static_cast<Slot>(i)) return false;
      }
      return true;
    }(),
    "k_slots must follow the Slot order");

const SlotRow& slot_row_of(Slot slot) {
  return k_slots[static_cast<std::size_t>(slot)];
}

}  // namespace

// Describes what the facility shows when it stands still, or gives nothing when it does not. Two
// results that compare equal mean the same picture, so whatever can alter that picture has to be a
// field of StillScene.
std::optional<StillScene> still_scene(const draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  // Only the facility screen is known to hold its depth behind every company screen's tint.
  const compute::ScreensInFront front = state.screens_in_front();
  // The title in front rules the scene out even when the facility is in front as well.
  if (!front.facility || front.title) return std::nullopt;
  auto facility =
      screens::facility_still(screens::facility_scene(state, *state.facility), frame.time);
  if (!facility) return std::nullopt;
  StillScene still;
  still.window = window_size(graphics);
  still.effects = state.menus.settings.effects;
  // Counting the uploaded pictures makes a late arrival change the scene, although nothing in the
  // state has moved. Without a loader the count stays 0.
  still.pictures = graphics.pictures ? graphics.pictures->uploaded() : 0;
  still.facility = std::move(*facility);
  return still;
}

// Gives a maker for every slot. A caller that clears an entry gets that slot's empty component
// from build instead.
RendererParts game_renderer_parts() {
  RendererParts parts;
  for (const SlotRow& row : k_slots) parts[row.slot] = row.make_game;
  return parts;
}

// With SplashFirst only the splash exists when the constructor returns, and draw makes the other
// components over the following frames. Otherwise every slot is filled here, in table order.
Renderer::Renderer(draw::GfxContext& graphics, const RendererParts& parts, ComponentBuild making)
    : parts_(parts),
      made_at_(platform::seconds_since_start()),
      last_window_size_(window_size(graphics)) {
  if (making == ComponentBuild::SplashFirst) {
    build(Slot::Splash, graphics);
    loading_ = true;
    return;
  }
  for (const SlotRow& row : k_slots) build(row.slot, graphics);
  built_ = k_slot_count;
}

// Fills one slot from the caller's maker, or from the row's empty component when the maker is
// unset. A slot that has been built thus holds a non-null component of the right kind, which the
// unchecked dereference in component() relies on.
void Renderer::build(Slot slot, draw::GfxContext& graphics) {
  const SlotRow& row = slot_row_of(slot);
  const Make<Component>& maker = parts_[slot];
  std::unique_ptr<Component> component = maker ? maker(graphics) : row.make_empty();
  if (!component) platform::fatal("A component maker made nothing");
  // Has to follow the null test, since it dereferences the component.
  if (!row.fits(*component)) platform::fatal("A component maker made the wrong kind of component");
  components_[static_cast<std::size_t>(slot)] = std::move(component);
}

// The slot must have been built already. During loading that holds for the splash but not for all
// the others, so draw and rest_of return early before they reach for them.
Component& Renderer::component(Slot slot) const {
  return *components_[static_cast<std::size_t>(slot)];
}

// Makes a share of the remaining components and returns true once all are made and the loader
// reports its start pictures loaded. draw calls it once a frame while loading, so the splash keeps
// being presented between the shares.
bool Renderer::continue_loading(draw::GfxContext& graphics) {
  // The splash was made first; the others follow in their fixed order.
  static_assert(k_slots.back().slot == Slot::Splash, "the splash, made first, is the last slot");
  // With 19 slots this is 18: slots 0 to 17 are made here, and slot 18, the splash, already
  // exists.
  constexpr std::size_t k_others = k_slot_count - 1;
  const auto started = std::chrono::steady_clock::now();
  while (built_ < k_others) {
    // The old count names the slot and the new one is the progress: with built_ at 5 this makes
    // Tiles and leaves 6 for the next round.
    build(static_cast<Slot>(built_++), graphics);
    // The time is tested after a build, so each call with work left makes at least one component
    // and loading always advances. A single slow component can overrun the budget.
    if (std::chrono::steady_clock::now() - started >= k_component_build_budget) break;
  }
  if (built_ < k_others) return false;
  // Reached also on later frames when the components are done but the pictures are not. Without a
  // loader there is nothing to wait for.
  return !graphics.pictures || graphics.pictures->start_loaded();
}

// Draws a loading frame: an opaque black quad from -1 to 1 on both axes, which is the whole
// target, then the held splash over it.
void Renderer::draw_loading(draw::GfxContext& graphics, const FrameContext& frame) {
  draw::Quad cover;
  cover.top_color = {0.0F, 0.0F, 0.0F, 1.0F};
  cover.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  cover.z = k_front_depth;
  cover.queue(graphics.quad_brush);
  // The cover is flushed before the splash draws, so that the black lies under the splash picture
  // and not over it.
  graphics.quad_brush.flush(*graphics.device);
  // A splash whose time runs out before the title can show holds its picture instead of fading
  // to black.
  part<SplashComponent>(Slot::Splash).draw_held(graphics, frame);
}

void Renderer::update_targets(draw::GfxContext& graphics) {
  // While loading, a slot not made yet takes the current targets when it is made.
  for (const SlotRow& row : k_slots) {
    const std::unique_ptr<Component>& made = components_[static_cast<std::size_t>(row.slot)];
    // The pointer is null for a slot that loading has not reached.
    if (made && row.targets == Targets::yes) made->update_targets(graphics);
  }
}

// Draws one frame. The order matters: new targets first, then loading, then the splash that is
// due, and only after those the parts that ask the components and the state what to show. The
// early returns leave the rest bookkeeping untouched.
void Renderer::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  // Comes before the loading branch so that a resize during loading reaches the splash too.
  if (window_size(graphics) != last_window_size_) {
    update_targets(graphics);
    last_window_size_ = window_size(graphics);
  }
  if (loading_) {
    if (!continue_loading(graphics)) {
      draw_loading(graphics, frame);
      return;
    }
    // The frame that finishes loading goes straight on to the normal path and is not spent on
    // another loading picture.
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
  // Both clocks must agree that the splash is over: the snapshot's end, if it has one, and the
  // component's own run. With an end at 4.0, a frame at 3.9 waits and one at 4.0 passes if the
  // splash is no longer showing.
  if (!background_loading_ && (!splash_until || frame.time >= *splash_until) &&
      !part<SplashComponent>(Slot::Splash).showing(frame.time)) {
    if (graphics.pictures) graphics.pictures->let_background_load();
    // Set even without a loader, so the test above is settled once and for all.
    background_loading_ = true;
  }
  // What the facility shows still is read once: the rest key and the company screens' scene
  // number both compare it.
  std::optional<StillScene> still = still_scene(graphics, frame);
  // Must read the still scene before number_scene takes it by move further down.
  const Rest rest = rest_of(graphics, frame, still);
  note_rest(rest, frame.time);
  // Kept with the debug rates in it, unlike the key in note_rest, so a changed rate still counts
  // as a difference from the drawn frame. It is empty after a moving frame.
  drawn_key_ = rest.key;
  const compute::State& state = frame.state;
  FramePlanInputs inputs;
  const auto& menu = part<MenuComponent>(Slot::Menu);
  auto& company = part<CompanyComponent>(Slot::Company);
  inputs.covered =
      world_covered(menu.holds_backdrop(), menu.open_blur(frame), state.style.menu_background_blur);
  // Handed over on covered frames too, and before keeps_backdrop is asked, so the company
  // component has this frame's number by then.
  company.set_still_scene(number_scene(std::move(still)));
  // A covered world leaves the sequence and scene_kept at their defaults.
  if (!inputs.covered) {
    inputs.sequence =
        choose_full_screen_sequence(full_screen_inputs(state.screens_in_front(), company.mode()));
    if (inputs.sequence == FullScreenSequence::CompanyScreen) {
      inputs.scene_kept = company.keeps_backdrop(frame, CompanyView::MailScreen);
    } else if (inputs.sequence == FullScreenSequence::Inbox) {
      inputs.scene_kept = company.keeps_backdrop(frame, CompanyView::Inbox);
    }
  }
  // The component may still be running after the state has taken the credits from the front, and
  // they stay in the plan until both have ended.
  inputs.credits =
      state.screens_in_front().credits || part<CreditsComponent>(Slot::Credits).running();
  inputs.debug_text = state.show_debug;
  const FramePlan plan = plan_frame(inputs);
  for (const DrawStep step : plan.steps()) run(step, graphics, frame);
}

// Works out how the frame's clock runs and, unless it is moving, a key of what the picture depends
// on. It changes no member; note_rest does the recording.
Renderer::Rest Renderer::rest_of(const draw::GfxContext& graphics, const FrameContext& frame,
                                 const std::optional<StillScene>& still) const {
  Rest rest;
  // The Credits and Company slots asked below may not be made yet.
  if (loading_) return rest;
  const compute::State& state = frame.state;
  const double now = frame.time;
  const compute::ScreensInFront front = state.screens_in_front();
  RestInputs in;
  in.splash_over = splash_over(frame);
  in.credits = front.credits || part<CreditsComponent>(Slot::Credits).running();
  // Three things must hold: no menu open, no drag of the interface scale under way, and more than
  // the opening time passed since the last switch, so the menu's motion has run out.
  in.menu_settled = !front.menu_open() && !state.menus.ui_scale_drag_started &&
                    now - state.menus.switched_at > screens::k_menu_open_seconds;
  const screens::TooltipSources sources = screens::tooltip_sources(state);
  // Stops at the first kind that is hovered, since one is enough.
  for (std::uint8_t kind = 0; kind < screens::k_tooltip_kinds && !in.tooltip_hover; ++kind) {
    in.tooltip_hover = screens::tooltip_hover(kind, sources).has_value();
  }
  const compute::title::Title& title = *state.title;
  in.title_shown = front.title && title.showing;
  // Not the opposite of title_shown: while the title fades out it is no longer showing but the
  // fade still has a value, so both are false.
  in.title_gone = !title.showing &&
                  !screens::title_fade(false, now, title.hidden_at, state.style.title_fade_out_s);
  in.facility_still = still && still->facility.shown;
  const compute::facility::Facility& facility = *state.facility;
  in.company_quiet =
      !front.company_mail && !front.facility_transition && !front.ending && !front.inbox_open &&
      part<CompanyComponent>(Slot::Company).mode() == CompanyMode::None &&
      !screens::inbox_fade(facility.inbox.open(), facility.inbox.button.click_time, now);
  in.overlay = state.overlay.has_value();
  in.panel = front.unread_notices || front.reference_tab != compute::ReferenceTab::Closed;
  in.pulses = in.facility_still && facility_pulses(still->facility);
  rest.clock = frame_clock(in);
  // A moving frame returns without a key, as there is no resting picture to compare.
  if (rest.clock == FrameClock::Moving) return rest;

  RestKey key;
  key.window = window_size(graphics);
  key.effects = state.menus.settings.effects;
  key.pictures = graphics.pictures ? graphics.pictures->uploaded() : 0;
  key.ui_scale = state.ui_scale;
  key.graphics_ui_scale = graphics.ui_scale;
  key.language = state.menus.language;
  key.menu_button = state.menu_button;
  // The rates enter the key only while they are on screen; hidden, a changing frame rate does not
  // alter it.
  if (state.show_debug) key.debug = {frame.fps, state.turns_per_second};
  if (in.title_shown) {
    TitleRest shown;
    shown.begin = title.begin;
    shown.slots = title.slots;
    shown.label = title.label;
    shown.held_notice = title.held_notice;
    shown.notice = title.notice_label;
    key.screen = std::move(shown);
  } else {
    // Reads the still scene without a test, so frame_clock must answer Moving whenever neither the
    // title is shown nor the facility is still.
    key.screen = FacilityRest{still->facility, facility.inbox.button};
  }
  rest.key = std::move(key);
  return rest;
}

bool Renderer::splash_over(const FrameContext& frame) const {
  const std::optional<double>& until = frame.state.splash_until;
  if (frame.state.splash_due) return false;
  // The splash runs its whole time from the first frame that drew it, past the snapshot's end.
  if (part<SplashComponent>(Slot::Splash).showing(frame.time)) return false;
  // Without an end in the snapshot, the splash's own length counted from the renderer's
  // construction decides.
  return until ? frame.time >= *until : frame.time > made_at_ + k_splash_own_time;
}

// Keeps changed_at_ at the last moment the picture moved or its key differed. Both draw and
// change_since_drawn call it, so the seen key can be newer than the drawn one.
void Renderer::note_rest(const Rest& rest, double now) {
  // The debug text's rates start no fade: a new rate is drawn once, without settling.
  std::optional<RestKey> seen = rest.key;
  // Works on a copy, so rest.key keeps its rates. If only the frame rate goes from 60 to 59, the
  // seen keys are equal and changed_at_ stays.
  if (seen) seen->debug.reset();
  if (rest.clock == FrameClock::Moving || seen != seen_key_) changed_at_ = now;
  seen_key_ = std::move(seen);
}

// Tells whether a new frame is worth drawing. It leaves drawn_key_ alone, so repeated calls keep
// comparing with the frame last drawn.
FrameChange Renderer::change_since_drawn(const draw::GfxContext& graphics,
                                         const FrameContext& frame) {
  const Rest rest =
      rest_of(graphics, frame, loading_ ? std::nullopt : still_scene(graphics, frame));
  note_rest(rest, frame.time);
  return frame_change(rest.clock, rest.key, drawn_key_, frame.time, changed_at_);
}

std::uint64_t Renderer::number_scene(std::optional<StillScene> still) {
  // Equal still scenes in a row share a number, and a frame without one always gets a new number.
  // From 7: scene A gives 8, A again 8, none 9, none 10, A 11.
  if (!still || still != last_still_) ++scene_number_;
  last_still_ = std::move(still);
  return scene_number_;
}

// Carries out one step of the plan. The cases listed need a special call or another slot's
// component.
void Renderer::run(DrawStep step, draw::GfxContext& graphics, const FrameContext& frame) {
  switch (step) {
    case DrawStep::Foreground:
      // The background component draws this step and is given the Foreground slot's component to
      // use.
      part<BackgroundComponent>(Slot::Background)
          .draw_foreground(graphics, frame, component(Slot::Foreground));
      return;
    case DrawStep::Info:
      // The tiles, robots and probes are passed to the info component, which decides where they
      // fall within its own drawing.
      part<InfoComponent>(Slot::Info)
          .draw_info(graphics, frame,
                     WorldComponents{component(Slot::Tiles), component(Slot::Robots),
                                     component(Slot::Probes)});
      return;
    case DrawStep::Cutaway:
      part<CompanyComponent>(Slot::Company).draw_cutaway(graphics, frame);
      return;
    case DrawStep::CompanyScreen:
      part<CompanyComponent>(Slot::Company).draw_screen(graphics, frame);
      return;
    case DrawStep::LetterFirst:
      // The two letter steps differ in the index, 0 or 1, and in the flag that marks the first.
      part<CompanyComponent>(Slot::Company).draw_letter(graphics, frame, 0, FirstLetter::yes);
      return;
    case DrawStep::LetterSecond:
      part<CompanyComponent>(Slot::Company).draw_letter(graphics, frame, 1, FirstLetter::no);
      return;
    case DrawStep::Inbox:
      part<CompanyComponent>(Slot::Company).draw_inbox(graphics, frame);
      return;
    default:
      // Every other step is its slot's own drawing.
      component(draw_step_row(step).slot).draw(graphics, frame);
      return;
  }
}

// Returns with just the splash made, so the first frame can be presented early; the other
// components follow in later draw calls.
std::unique_ptr<FrameDrawer> make_renderer(draw::GfxContext& graphics) {
  return std::make_unique<Renderer>(graphics, game_renderer_parts(), ComponentBuild::SplashFirst);
}

}  // namespace tessarine::views
