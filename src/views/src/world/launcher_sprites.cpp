// Launcher sprites: plates, charge chevrons with their fade, and launch bursts. Main thread.
#include "views/world/launcher_sprites.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "embedded/picture_launcher_burst_side.hpp"
#include "embedded/picture_launcher_burst_up.hpp"
#include "embedded/picture_launcher_charge_side.hpp"
#include "embedded/picture_launcher_charge_up.hpp"
#include "embedded/picture_launcher_plate.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/easing.hpp"

namespace tessarine::views::world {
namespace {

using compute::common::mat4_mul;

// How long a full fade lasts at speed factor 1, seconds.
constexpr double k_fade_seconds = 0.333;

}  // namespace

// Splits the charge into 24 pictures: 0.5 gives 12, while 1.0 would give 24 and is held at 23.
// Negative charges give 0.
std::uint8_t charge_step(float charge) {
  const float n = std::floor(std::min(24.0F * charge, 23.0F));
  return static_cast<std::uint8_t>(std::max(n, 0.0F));
}

// Spreads the distance over steps 1 to 7; step 0 is not used. With 4 units and 2 moved, 1 + 7 * 2
// / 4 = 4.5 gives step 4. The end value 8 is clamped to 7, and a units value of 0 returns before
// any division.
std::uint8_t burst_step(double moved, double units) {
  double g = 0.0;
  if (moved <= 0.0) {
    g = 1.0;
  } else if (moved >= units) {
    g = 8.0;
  } else {
    g = compute::common::ease_linear(moved, 1.0, 7.0, units);
  }
  return static_cast<std::uint8_t>(std::floor(std::clamp(g, 0.0, 7.0)));
}

// The time shrinks with the span, so a half charge with start and span 0.5 fades in 0.1665 seconds
// at speed 1, at the same rate as a full one. speed must be above 0; step_launcher passes at least
// 1.
double fade_value(double elapsed, double start, double span, double speed) {
  const double duration = k_fade_seconds * span / speed;
  if (elapsed <= 0.0) return start;
  if (elapsed >= duration) return 0.0;
  return compute::common::ease_linear(elapsed, start, -start, duration);
}

std::optional<SpriteDraw> charge_draw(const compute::style::Style& style, std::uint8_t direction,
                                      const Mat4& tile, float charge) {
  // Also turns away a NaN, which charge_step could not convert to a picture number.
  if (!(charge > 0.0F)) return std::nullopt;
  SpriteDraw draw;
  const Mat4 lift = translation(0.0F, style.launch_charge_se_nudge_y * k_effect_style_unit);
  if (direction == 0) {
    draw.sheet = PictureId::LauncherChargeUp;
    draw.model = tile;
  } else {
    draw.sheet = PictureId::LauncherChargeSide;
    draw.model = mat4_mul(lift, tile);
    // Directions 1 and 2 share the side sheet; a half turn makes one the mirror image of the
    // other.
    if (direction == 2) draw.model = mat4_mul(draw.model, half_turn_y());
  }
  const std::uint8_t step = charge_step(charge);
  const std::uint8_t cols = pictures::picture_info(draw.sheet).geometry.cols;
  // Steps run along the rows: with 5 columns, step 12 is row 2, column 2. The flip depends on the
  // row, so it has to come after this.
  draw.row = static_cast<std::uint8_t>(step / cols);
  draw.col = static_cast<std::uint8_t>(step % cols);
  draw.model = mat4_mul(draw.model, row_flip(draw.sheet, draw.row));
  return draw;
}

SpriteDraw burst_draw(const compute::style::Style& style, const LaunchBurst& burst) {
  const std::uint8_t step = burst_step(burst.moved, style.launch_animation_units);
  SpriteDraw draw;
  const float nx = style.launch_sw_nudge_x * k_effect_style_unit;
  const float ny = style.launch_sw_nudge_y * k_effect_style_unit;
  if (burst.direction == 0) {
    draw.sheet = PictureId::LauncherBurstUp;
  } else {
    draw.sheet = PictureId::LauncherBurstSide;
  }
  const std::uint8_t cols = pictures::picture_info(draw.sheet).geometry.cols;
  draw.row = static_cast<std::uint8_t>(step / cols);
  draw.col = static_cast<std::uint8_t>(step % cols);
  const Mat4 flip = row_flip(draw.sheet, draw.row);
  // The sideways nudge changes sign between the two sides. The half turn belongs to direction 1
  // here, but to direction 2 in charge_draw, so the two cannot share one rule.
  if (burst.direction == 0) {
    draw.model = mat4_mul(translation(0.0F, style.launch_n_nudge_y * k_effect_style_unit),
                          mat4_mul(burst.model, flip));
  } else if (burst.direction == 1) {
    draw.model =
        mat4_mul(mat4_mul(mat4_mul(translation(nx, ny), burst.model), half_turn_y()), flip);
  } else {
    draw.model = mat4_mul(mat4_mul(translation(-nx, ny), burst.model), flip);
  }
  return draw;
}

// Moves one launcher through charging, burst and fade. The single state follows the tile that
// charged last: a new charge elsewhere takes it over, and the former tile then shows nothing.
LauncherShow step_launcher(ChargeState& state, compute::world::GridPos pos, float charge,
                           const Mat4& tile, std::uint8_t direction, const LauncherWorld& world) {
  LauncherShow show;
  if (charge > 0.0F) {
    state.phase = ChargePhase::Charging;
    state.tile = pos;
    state.charge = charge;
    show.chevrons = charge;
    return show;
  }
  if (state.phase == ChargePhase::Idle || state.tile != pos) return show;
  // The phase stays Charging during the burst, so the fade clock starts only after it, not at the
  // launch.
  if (world.launch_moved && world.burst_units > *world.launch_moved) {
    show.burst = LaunchBurst{*world.launch_moved, tile, direction};
    return show;
  }
  if (state.phase == ChargePhase::Charging) {
    state.phase = ChargePhase::Fading;
    // Set only on the change to Fading; setting it each frame would hold the fade at its start.
    state.fade_start = world.time;
  }
  const double elapsed = world.time - state.fade_start;
  // A world slower than factor 1 does not stretch the fade.
  const double speed = std::max(world.speed_factor, 1.0);
  const bool launched = world.launch_moved.has_value();
  // After a launch the chevrons fade from full. A charge broken off fades from where it stood,
  // with a matching span.
  const double start = launched ? 1.0 : static_cast<double>(state.charge);
  const auto value = static_cast<float>(fade_value(elapsed, start, launched ? 1.0 : start, speed));
  if (std::abs(value) <= std::numeric_limits<float>::epsilon()) state.phase = ChargePhase::Idle;
  show.chevrons = value;
  return show;
}

LauncherSprites::LauncherSprites(draw::GfxContext& graphics)
    : charge_up_(graphics, pictures::picture_launcher_charge_up_bytes(),
                 sheet_params(PictureId::LauncherChargeUp, gpu::Filter::Bilinear, k_stencil_none)),
      charge_side_(
          graphics, pictures::picture_launcher_charge_side_bytes(),
          sheet_params(PictureId::LauncherChargeSide, gpu::Filter::Bilinear, k_stencil_none)),
      burst_up_(graphics, pictures::picture_launcher_burst_up_bytes(),
                sheet_params(PictureId::LauncherBurstUp, gpu::Filter::Bilinear, k_stencil_none)),
      burst_side_(
          graphics, pictures::picture_launcher_burst_side_bytes(),
          sheet_params(PictureId::LauncherBurstSide, gpu::Filter::Bilinear, k_stencil_none)),
      plate_(
          graphics, pictures::picture_launcher_plate_bytes(),
          sheet_params(PictureId::LauncherPlate, gpu::Filter::Trilinear, k_stencil_write_floor)) {}

// Returns a reference, so an id without a sheet, the plate's included, has no fallback and is
// fatal.
SpriteSheet& LauncherSprites::sheet(PictureId id) {
  switch (id) {
    case PictureId::LauncherChargeUp:
      return charge_up_;
    case PictureId::LauncherChargeSide:
      return charge_side_;
    case PictureId::LauncherBurstUp:
      return burst_up_;
    case PictureId::LauncherBurstSide:
      return burst_side_;
    default:
      break;
  }
  platform::fatal("launcher sheet asked for a picture it does not draw");
}

// Draws the plate and any chevrons now, but hands a burst back to the caller, who passes it to
// draw_burst once it should go on top.
std::optional<LaunchBurst> LauncherSprites::draw_launcher(draw::GfxContext& graphics,
                                                          const FrameContext& frame, LevelArea area,
                                                          const compute::world::TriangleTile& tile,
                                                          std::uint8_t direction, float charge,
                                                          float z, SpriteSheet& deep_tile_sheet) {
  const compute::world::Vec2 origin = tile_origin(tile.pos, tile.level_offset);
  const Mat4 at = translation(origin.x, origin.y, z);
  if (area == LevelArea::Deep) {
    // Deep plates share the tile sheet's queue, whereas the others are drawn at once.
    deep_tile_sheet.queue.push_back(sprite_instance(at, 2, direction));
  } else {
    plate_.draw_now(graphics, frame.view, frame.proj, sprite_instance(at, 0, direction));
  }
  const compute::State& state = frame.state;
  if (state.world->levels.empty()) platform::fatal("World has no levels");
  const compute::world::Level& level = state.world->current();
  LauncherWorld world;
  world.time = frame.time;
  // Other kinds of movement leave launch_moved empty, so they neither show a burst nor count as a
  // launch in the fade.
  if (level.bot.moves && level.bot.moves->reason == compute::world::MoveReason::Launched) {
    world.launch_moved = level.bot.moves->moved;
  }
  world.speed_factor =
      compute::world::k_world_speeds[std::min<std::size_t>(state.world->speed,
                                                           compute::world::k_max_world_speed)]
          .factor;
  // The same style value sets the step in burst_draw, so the burst reaches its last picture just
  // as it ends.
  world.burst_units = state.style.launch_animation_units;
  const LauncherShow show = step_launcher(state_, tile.pos, charge, at, direction, world);
  if (show.burst) return show.burst;
  if (!show.chevrons) return std::nullopt;
  const std::optional<SpriteDraw> chevrons =
      charge_draw(state.style, direction, at, *show.chevrons);
  if (!chevrons) return std::nullopt;
  // The queued deep plates have to be on screen before the chevrons, which would otherwise be
  // drawn beneath their own plate.
  deep_tile_sheet.flush(graphics, frame.view, frame.proj);
  sheet(chevrons->sheet)
      .draw_now(graphics, frame.view, frame.proj,
                sprite_instance(chevrons->model, chevrons->row, chevrons->col, chevrons->alpha));
  return std::nullopt;
}

void LauncherSprites::draw_burst(draw::GfxContext& graphics, const FrameContext& frame,
                                 const LaunchBurst& burst) {
  const SpriteDraw draw = burst_draw(frame.state.style, burst);
  sheet(draw.sheet)
      .draw_now(graphics, frame.view, frame.proj,
                sprite_instance(draw.model, draw.row, draw.col, draw.alpha));
}

void LauncherSprites::update_targets(draw::GfxContext& graphics) {
  charge_up_.update_targets(graphics);
  charge_side_.update_targets(graphics);
  burst_up_.update_targets(graphics);
  burst_side_.update_targets(graphics);
  plate_.update_targets(graphics);
}

}  // namespace tessarine::views::world
