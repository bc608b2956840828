// The renderer: owns one drawing component per element of the screen and draws them every frame
// in their fixed order from the newest snapshot, after giving them fresh targets when the window
// changed size. Everything behind the menu is skipped once the menu covers the window; of the
// facility's full-screen sequences the first that applies is drawn. A game's window shows at
// once: its renderer makes the splash first and the other components over the frames that
// follow, showing only the splash over black until they and the pictures the title needs are
// there; the later screens' pictures load once the splash is over. It tells the frame loop when
// a frame would show the picture already on screen (frame_rest.hpp). Its slot table (in its
// source) says per slot which component the game makes there, what the renderer asks of it and
// whether it takes fresh targets; the draw steps name their slots (draw_order.hpp). A slot left
// without a maker (as tests leave the ones they do not look at) holds a component that draws
// nothing. Main thread.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "draw/gfx_context.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "views/component.hpp"
#include "views/draw_order.hpp"
#include "views/frame.hpp"
#include "views/frame_rest.hpp"
#include "views/screens/facility_view.hpp"

namespace tessarine::views {

// How the renderer makes each of its components, one maker per slot; an empty maker gives a
// component that draws nothing. The information panel, the background, the company screens, the
// menu and the credits are asked more than to draw: a maker there must make a component of their
// kind (InfoComponent, BackgroundComponent, CompanyComponent, MenuComponent, CreditsComponent),
// or the renderer stops the program when it makes it.
class RendererParts {
 public:
  [[nodiscard]] Make<Component>& operator[](Slot slot) {
    return makers_[static_cast<std::size_t>(slot)];
  }
  [[nodiscard]] const Make<Component>& operator[](Slot slot) const {
    return makers_[static_cast<std::size_t>(slot)];
  }

 private:
  std::array<Make<Component>, k_slot_count> makers_;
};

// The game's components.
[[nodiscard]] RendererParts game_renderer_parts();

// What the scene steps of a frame show when they show the facility screen alone and nothing on
// it moves, in values two frames compare by: equal values draw the same picture.
struct StillScene {
  std::array<std::uint16_t, 2> window{};
  compute::progress::FxResolution effects = compute::progress::FxResolution::Low;
  std::uint64_t pictures = 0;  // pictures uploaded so far: each may change what shows
  screens::FacilityStill facility;

  friend bool operator==(const StillScene&, const StillScene&) = default;
};

// The still scene of `frame` drawn with `graphics`, or none when its scene steps draw more than
// the facility screen or something there moves.
[[nodiscard]] std::optional<StillScene> still_scene(const draw::GfxContext& graphics,
                                                    const FrameContext& frame);

// When the renderer makes its components.
enum class ComponentBuild : std::uint8_t {
  AllNow,       // all of them before the first frame, in the fixed order of the slots
  SplashFirst,  // the splash at once, the others in the first frames, a few at a time
};

// The time the components' making may take in one frame while the splash shows; at least one
// component is made each frame.
inline constexpr std::chrono::milliseconds k_component_build_budget{25};

// The frame drawer of the game.
class Renderer final : public FrameDrawer {
 public:
  // Builds the components as `build` says; a resource the GPU refuses stops the program.
  explicit Renderer(draw::GfxContext& graphics, const RendererParts& parts = game_renderer_parts(),
                    ComponentBuild making = ComponentBuild::AllNow);

  // Gives the components that clone views fresh ones, in their fixed order.
  void update_targets(draw::GfxContext& graphics) override;
  // Draws the frame's steps (see plan_frame), first giving fresh targets after a resize. While
  // components or the pictures the title needs are missing, it makes more of them instead and
  // draws only the splash over black.
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;
  // Compares the frame's rest key with the one of the frame drawn last (see frame_change).
  [[nodiscard]] FrameChange change_since_drawn(const draw::GfxContext& graphics,
                                               const FrameContext& frame) override;

  // The window size at the last update of targets.
  [[nodiscard]] std::array<std::uint16_t, 2> last_window_size() const { return last_window_size_; }

  // Whether the splash is all a frame shows yet.
  [[nodiscard]] bool loading() const override { return loading_; }

 private:
  // A frame's clock and, unless it moves, what it shows.
  struct Rest {
    FrameClock clock = FrameClock::Moving;
    std::optional<RestKey> key;
  };

  void build(Slot slot, draw::GfxContext& graphics);
  // The component in `slot`, which must have been made.
  [[nodiscard]] Component& component(Slot slot) const;
  // The component in `slot` as the kind the slot table gives it, which its making checked.
  template <class Kind>
  [[nodiscard]] Kind& part(Slot slot) const {
    return static_cast<Kind&>(component(slot));
  }
  // The frame's rest, with `still` its still scene (still_scene of the same frame).
  [[nodiscard]] Rest rest_of(const draw::GfxContext& graphics, const FrameContext& frame,
                             const std::optional<StillScene>& still) const;
  // Whether the splash draws nothing any more at the frame: its time, or its own time since the
  // renderer was made, is over.
  [[nodiscard]] bool splash_over(const FrameContext& frame) const;
  // Notes a frame's rest, moving the time of the last change when it moved or shows another key.
  void note_rest(const Rest& rest, double now);
  // Numbers the frame's scene, whose still scene is `still`, for the company screens: the number
  // of the frame before while the scene holds still, a new one whenever it changes or moves.
  std::uint64_t number_scene(std::optional<StillScene> still);
  // Makes components until the budget is spent; true once every one is there and the pictures
  // the title needs are on the GPU.
  bool continue_loading(draw::GfxContext& graphics);
  void draw_loading(draw::GfxContext& graphics, const FrameContext& frame);
  void run(DrawStep step, draw::GfxContext& graphics, const FrameContext& frame);

  RendererParts parts_;
  std::size_t built_ = 0;  // slots made, in the order of making
  bool loading_ = false;
  bool background_loading_ = false;  // the pictures asked for as Background were let load
  std::optional<StillScene> last_still_;
  std::uint64_t scene_number_ = 0;
  double made_at_ = 0.0;              // seconds since the start instant, as the splash counts
  std::optional<RestKey> drawn_key_;  // of the frame drawn last, when it was at rest
  std::optional<RestKey> seen_key_;   // of the frame looked at last, without the debug rates
  double changed_at_ = 0.0;

  std::array<std::unique_ptr<Component>, k_slot_count> components_;  // by slot
  std::array<std::uint16_t, 2> last_window_size_;
};

// The game's renderer for a run, as the window's run builds it after the graphics context: the
// splash first, the rest over the first frames.
[[nodiscard]] std::unique_ptr<FrameDrawer> make_renderer(draw::GfxContext& graphics);

}  // namespace tessarine::views
