// Launcher sprites: a launcher's floor plate, the chevrons that light up while the robot charges
// it and fade after it leaves, and the burst that flashes when the robot is thrown. The charge
// of the launcher that charged last is the one piece of state kept, so its chevrons can fade.
// The step choosers and the charge state machine are pure functions beside the component. Main
// thread.
#pragma once

#include <cstdint>
#include <optional>

#include "draw/gfx_context.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/tile.hpp"
#include "views/frame.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {

// The step (0 to 23) of the charge chevrons at `charge` (0 to 1).
[[nodiscard]] std::uint8_t charge_step(float charge);

// The step (1 to 7) of a burst `moved` milliseconds into the launch of `units` milliseconds.
[[nodiscard]] std::uint8_t burst_step(double moved, double units);

// The chevrons' value `elapsed` seconds into a fade from `start` at world speed factor `speed`
// (at least 1): linear to 0 over 0.333 x `span` / speed seconds.
[[nodiscard]] double fade_value(double elapsed, double start, double span, double speed);

// The cell of the charge chevrons of a launcher of `direction` at translation `tile`.
[[nodiscard]] std::optional<SpriteDraw> charge_draw(const compute::style::Style& style,
                                                    std::uint8_t direction, const Mat4& tile,
                                                    float charge);

// One deferred burst: the launch chain's age, the launcher's translation and its direction.
struct LaunchBurst {
  double moved = 0.0;
  Mat4 model = compute::common::k_mat4_identity;
  std::uint8_t direction = 0;
};

// The cell of a burst.
[[nodiscard]] SpriteDraw burst_draw(const compute::style::Style& style, const LaunchBurst& burst);

// The charge state of the launcher that charged last.
enum class ChargePhase : std::uint8_t { Charging, Fading, Idle };

// The state kept between frames.
struct ChargeState {
  ChargePhase phase = ChargePhase::Idle;
  double fade_start = 0.0;
  compute::world::GridPos tile;
  float charge = 0.0F;
};

// What one launcher shows this frame.
struct LauncherShow {
  std::optional<float> chevrons;  // the charge the chevrons are drawn at
  std::optional<LaunchBurst> burst;
};

// What a launcher draw sees of the world.
struct LauncherWorld {
  double time = 0.0;                   // frame time, seconds
  std::optional<double> launch_moved;  // the robot's launch chain age, when it is being thrown
  double speed_factor = 1.0;           // the world speed's factor
  double burst_units = 400.0;          // the burst's length in launch milliseconds
};

// Advances `state` for one launcher at `pos` drawn with `charge` and says what it shows.
[[nodiscard]] LauncherShow step_launcher(ChargeState& state, compute::world::GridPos pos,
                                         float charge, const Mat4& tile, std::uint8_t direction,
                                         const LauncherWorld& world);

// The launcher component of the tile view.
class LauncherSprites {
 public:
  // Builds the five sheets; the state starts idle.
  explicit LauncherSprites(draw::GfxContext& graphics);

  // Draws the plate and the chevrons of one launcher; returns the burst to draw after all tiles
  // while the robot is being thrown from it.
  std::optional<LaunchBurst> draw_launcher(draw::GfxContext& graphics, const FrameContext& frame,
                                           LevelArea area, const compute::world::TriangleTile& tile,
                                           std::uint8_t direction, float charge, float z,
                                           SpriteSheet& deep_tile_sheet);

  // Draws one burst.
  void draw_burst(draw::GfxContext& graphics, const FrameContext& frame, const LaunchBurst& burst);

  // Draws into the graphics context's current views from now on.
  void update_targets(draw::GfxContext& graphics);

  [[nodiscard]] const ChargeState& state() const { return state_; }

 private:
  SpriteSheet& sheet(PictureId id);

  SpriteSheet charge_up_;
  SpriteSheet charge_side_;
  SpriteSheet burst_up_;
  SpriteSheet burst_side_;
  SpriteSheet plate_;
  ChargeState state_;
};

}  // namespace tessarine::views::world
