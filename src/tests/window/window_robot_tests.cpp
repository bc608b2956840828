// The robot of the real game drawn where its world record puts it: the game plays from the
// title into the first level on the shared Xvfb display (1920 x 1080) with its own compute
// thread and its own renderer, and once the robot has teleported in and stands, one snapshot is
// drawn five times (with and without the robot, with and without the floor, once without the
// scenery) and read back. The robot's body is centred on its position seen through the
// snapshot's camera, its lowest row is where the standing picture's lowest opaque texels fall by
// the sheet's geometry, and its shadow shows on floor only. The floor shows at the stage's start
// and exit tiles, and the backdrop across the world right of the code panel. Test thread (the
// window's main thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "draw/picture_loader.hpp"
#include "embedded/picture_robot_scan.hpp"
#include "first_level.hpp"
#include "input_script.hpp"
#include "picture_catalog.hpp"
#include "pixel_masks.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "test_support.hpp"
#include "views/depth_layers.hpp"
#include "views/renderer.hpp"
#include "views/world/sprite_frames.hpp"
#include "window/run.hpp"
#include "window_support.hpp"

namespace tessarine::window {
namespace {

using compute::common::Mat4;
using pictures::PictureId;
using test_support::InputScript;
using test_support::InputStep;
using test_support::Mask;
using test_support::Picture;

// The size of the shared display, which the game's window fills.
constexpr std::array<float, 2> k_window{1920.0F, 1080.0F};
// How far, in pixels, the drawn robot may lie from where its record puts it: filtering of the
// scaled-down picture blurs its edges by about a pixel each way.
constexpr double k_tolerance_px = 2.0;
// A texel at least this opaque belongs to the robot's silhouette: its edge is where the
// filtered picture covers half a pixel.
constexpr std::uint8_t k_opaque_alpha = 128;
// The body covers a pixel where it moved a colour channel by more than this: above the faint
// fringe that filtering spreads around the picture, below the contrast of its darkest parts.
constexpr int k_changed = 12;
// The least share of the pixels right of the code panel that the backdrop must change: the rest
// lies under opaque controls drawn over the world.
constexpr double k_backdrop_share = 0.99;

// The standing picture: the alpha of the scanning sheet, whose first column the standing robot
// shows, and the size of one cell in texels.
struct StandingPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t cell_width = 0;
  std::uint32_t cell_height = 0;
  std::vector<std::uint8_t> alpha;  // rows from the top: the top row of cells first

  // Whether the texel at (u, v) of the standing cell of atlas row `row`, counted from the
  // cell's top-left corner, is opaque; false outside the cell.
  [[nodiscard]] bool opaque(std::uint8_t row, double u, double v) const {
    if (u < 0.0 || v < 0.0 || u >= cell_width || v >= cell_height) return false;
    const std::size_t y = std::size_t{row} * cell_height + static_cast<std::size_t>(v);
    return alpha[y * width + static_cast<std::size_t>(u)] >= k_opaque_alpha;
  }

  // The lowest texel row of the standing cell of atlas row `row`, counted from the cell's top,
  // that holds an opaque texel; -1 for none.
  [[nodiscard]] int lowest_opaque_row(std::uint8_t row) const {
    for (int v = static_cast<int>(cell_height) - 1; v >= 0; --v) {
      for (std::uint32_t u = 0; u < cell_width; ++u) {
        if (opaque(row, u, v)) return v;
      }
    }
    return -1;
  }
};

// Decodes the standing picture as the game embeds it.
StandingPicture standing_picture() {
  const pictures::PictureInfo& info = pictures::picture_info(PictureId::RobotScan);
  EXPECT_EQ(info.format, pictures::PictureFormat::Dxt5);
  compute::common::EmbeddedImage image =
      compute::common::decode_embedded_image(pictures::picture_robot_scan_bytes());
  StandingPicture picture;
  picture.width = image.header().pixel_width;
  picture.height = image.header().pixel_height;
  picture.cell_width = picture.width / info.geometry.cols;
  picture.cell_height = picture.height / info.geometry.rows;
  const auto level = image.read_level();
  if (!level || !*level) {
    ADD_FAILURE() << "the standing picture has no first level";
    return picture;
  }
  picture.alpha = test_support::dxt5_alpha(
      std::span(reinterpret_cast<const std::uint8_t*>((*level)->data()), (*level)->size()),
      picture.width, picture.height);
  return picture;
}

// Where world point (x, y) lands in a window of `size`, in pixels from the top-left corner.
std::array<double, 2> window_point(const Mat4& proj_view, float x, float y,
                                   std::array<float, 2> size) {
  const Mat4& m = proj_view;
  const double cx = m[0] * x + m[4] * y + m[12];
  const double cy = m[1] * x + m[5] * y + m[13];
  const double cw = m[3] * x + m[7] * y + m[15];
  return {(cx / cw + 1.0) * 0.5 * size[0], (1.0 - cy / cw) * 0.5 * size[1]};
}

// The world point at window point (x, y) of a window of `size` under an orthographic
// `proj_view` that neither turns nor shears.
std::array<double, 2> world_point(const Mat4& proj_view, double x, double y,
                                  std::array<float, 2> size) {
  const Mat4& m = proj_view;
  const double nx = x / size[0] * 2.0 - 1.0;
  const double ny = 1.0 - y / size[1] * 2.0;
  return {(nx - m[12]) / m[0], (ny - m[13]) / m[5]};
}

// The window pixels a cell of a sheet with `sheet`'s geometry covers when drawn with its origin
// at world point (x, y): columns [left, right) and rows [top, bottom), cut to the window.
struct PixelRect {
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
};

PixelRect cell_pixels(const Mat4& proj_view, const pictures::SheetGeometry& sheet, float x, float y,
                      std::array<float, 2> size) {
  const auto top_left = window_point(proj_view, x + sheet.x_offset - sheet.width * 0.5F,
                                     y + sheet.y_offset + sheet.height, size);
  const auto bottom_right =
      window_point(proj_view, x + sheet.x_offset + sheet.width * 0.5F, y + sheet.y_offset, size);
  const auto cut = [](double v, float limit) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  return {cut(std::floor(top_left[0]), size[0]), cut(std::ceil(bottom_right[0]), size[0]),
          cut(std::floor(top_left[1]), size[1]), cut(std::ceil(bottom_right[1]), size[1])};
}

// Whether the robot of the current level stands, fully materialised, on a stage in play, with
// the splash over.
bool robot_standing(const compute::State& state, double time) {
  if (!test_support::world_in_play(state)) return false;
  if (state.splash_until && time < *state.splash_until) return false;
  const compute::world::Level& level = state.world->current();
  const compute::world::Bot& bot = level.bot;
  return !bot.teleport && !bot.moves && !bot.api_process && !bot.fallen &&
         std::ranges::find(level.stages, bot.level) != level.stages.end();
}

// What one look at the standing robot found, in window pixels.
struct RobotSeen {
  std::array<float, 2> window{};
  double expected_centre_x = 0.0;  // the body's origin: the position and the standing nudge
  double expected_bottom = 0.0;    // the lower edge of the picture's lowest opaque texels
  test_support::Extent body;       // what the robot changes without floor
  // Pixels of the shadow's cell away from the body's silhouette: all of them, those the robot
  // changes without floor, those it changes with floor, and of these the ones off the floor.
  std::size_t shade_cell = 0;
  std::size_t stray = 0;
  std::size_t shadow = 0;
  std::size_t shadow_off_floor = 0;
  std::string level_id;
  // The start and exit tiles' origins that the floor changes, of how many of each lie in the
  // window.
  std::size_t floor_tiles = 0;
  std::size_t floor_tiles_seen = 0;
  // Pixels right of the code panel's edge, and those the backdrop changes.
  std::size_t world_pixels = 0;
  std::size_t backdrop_pixels = 0;
};

// Which of the world components a drawing leaves out.
struct Shown {
  bool floor = true;
  bool robot = true;
  bool scenery = true;
};

// A component of the renderer that a drawing may leave out: the game's own while shown.
class Switchable final : public views::Component {
 public:
  Switchable(std::unique_ptr<views::Component> inner, const bool& shown)
      : inner_(std::move(inner)), shown_(shown) {}
  void update_targets(draw::GfxContext& graphics) override { inner_->update_targets(graphics); }
  void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override {
    if (shown_) inner_->draw(graphics, frame);
  }

 private:
  std::unique_ptr<views::Component> inner_;
  const bool& shown_;
};

// The backdrop and snow of the renderer, which a drawing may leave out: the game's own while
// shown.
class SwitchableScenery final : public views::BackgroundComponent {
 public:
  // `inner` is the background slot's component, which the renderer made sure is a scenery.
  SwitchableScenery(std::unique_ptr<views::Component> inner, const bool& shown)
      : inner_(std::move(inner)),
        scenery_(dynamic_cast<views::BackgroundComponent&>(*inner_)),
        shown_(shown) {}
  void update_targets(draw::GfxContext& graphics) override { inner_->update_targets(graphics); }
  void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override {
    if (shown_) inner_->draw(graphics, frame);
  }
  void draw_foreground(draw::GfxContext& graphics, const views::FrameContext& frame,
                       views::Component& foreground) override {
    if (shown_) scenery_.draw_foreground(graphics, frame, foreground);
  }

 private:
  std::unique_ptr<views::Component> inner_;
  views::BackgroundComponent& scenery_;
  const bool& shown_;
};

// The game's renderer that plays `script` against the drawn snapshots and, at the first frame
// whose robot stands, looks at the robot.
//
// The robot's pixels are told apart by drawing that frame's snapshot again with the robot's
// component left out: only what the robot covers or shades changes. The same renderer draws
// every variant at the same frame time, so the snow, fades and pulses of the other components
// are alike in all of them. Leaving the floor out as well shows the robot where no floor was
// drawn at all. What the robot changes is compared with the silhouette of the standing picture
// placed by the sheet's geometry: without floor nothing but the body may show, with floor the
// rest is the shadow, on floor only. The variant with everything is drawn last, so the window
// shows the game.
class RobotLook final : public views::FrameDrawer {
 public:
  RobotLook(draw::GfxContext& graphics, InputScript& script, const StandingPicture& picture,
            std::shared_ptr<std::optional<RobotSeen>> seen)
      : renderer_(graphics, parts()), script_(script), picture_(picture), seen_(std::move(seen)) {}

  void update_targets(draw::GfxContext& graphics) override { renderer_.update_targets(graphics); }

  void draw(draw::GfxContext& graphics, const views::FrameContext& frame) override {
    // The pictures load beside the frames: the look waits until those asked for are there.
    const bool pictures_there = !graphics.pictures || graphics.pictures->idle();
    if (!seen_->has_value() && pictures_there && robot_standing(frame.state, frame.time)) {
      *seen_ = look(graphics, frame);
    } else {
      renderer_.draw(graphics, frame);
    }
    script_.draw(graphics, frame);
  }

 private:
  views::RendererParts parts() {
    views::RendererParts parts = views::game_renderer_parts();
    const auto switchable = [](views::Make<views::Component> inner, const bool& shown) {
      return [inner = std::move(inner), &shown](draw::GfxContext& graphics) {
        return std::make_unique<Switchable>(inner(graphics), shown);
      };
    };
    parts[views::Slot::Tiles] = switchable(std::move(parts[views::Slot::Tiles]), shown_.floor);
    parts[views::Slot::Robots] = switchable(std::move(parts[views::Slot::Robots]), shown_.robot);
    parts[views::Slot::Background] = [inner = std::move(parts[views::Slot::Background]),
                                      &shown = shown_.scenery](draw::GfxContext& graphics) {
      return std::make_unique<SwitchableScenery>(inner(graphics), shown);
    };
    return parts;
  }

  // The frame drawn anew with what `shown` leaves in, read back.
  Picture drawn(draw::GfxContext& graphics, const views::FrameContext& frame, Shown shown) {
    shown_ = shown;
    graphics.clear();
    renderer_.draw(graphics, frame);
    graphics.quad_brush.flush(*graphics.device);
    shown_ = {};
    const std::uint32_t width = graphics.color_target->width();
    const std::uint32_t height = graphics.color_target->height();
    auto pixels = graphics.device->read_pixels(*graphics.color_target, {0, 0, width, height});
    if (!pixels) {
      ADD_FAILURE() << "reading the frame failed: " << pixels.error().message;
      return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    }
    return {width, height, std::move(*pixels)};
  }

  // The window pixels whose centres show an opaque texel of the standing cell of atlas row `row`
  // drawn with its origin at world point `origin`.
  Mask silhouette(const Mat4& proj_view, std::array<float, 2> size, std::uint8_t row,
                  std::array<float, 2> origin) const {
    const pictures::SheetGeometry& sheet = pictures::picture_info(PictureId::RobotScan).geometry;
    const double left = origin[0] + sheet.x_offset - sheet.width * 0.5;
    const double top = origin[1] + sheet.y_offset + sheet.height;
    const auto width = static_cast<std::uint32_t>(size[0]);
    Mask mask{width, static_cast<std::uint32_t>(size[1]),
              std::vector<std::uint8_t>(std::size_t{width} * static_cast<std::uint32_t>(size[1]))};
    const PixelRect cell = cell_pixels(proj_view, sheet, origin[0], origin[1], size);
    for (std::uint32_t y = cell.top; y < cell.bottom; ++y) {
      for (std::uint32_t x = cell.left; x < cell.right; ++x) {
        const auto world = world_point(proj_view, x + 0.5, y + 0.5, size);
        const double u = (world[0] - left) / sheet.width * picture_.cell_width;
        const double v = (top - world[1]) / sheet.height * picture_.cell_height;
        mask.set[std::size_t{y} * width + x] = picture_.opaque(row, u, v) ? 1 : 0;
      }
    }
    return mask;
  }

  RobotSeen look(draw::GfxContext& graphics, const views::FrameContext& frame) {
    const Picture bare = drawn(graphics, frame, {.floor = false, .robot = false, .scenery = false});
    const Picture none = drawn(graphics, frame, {.floor = false, .robot = false});
    const Picture robot_only = drawn(graphics, frame, {.floor = false, .robot = true});
    const Picture floor_only = drawn(graphics, frame, {.floor = true, .robot = false});
    const Picture whole = drawn(graphics, frame, {.floor = true, .robot = true});

    const compute::State& state = frame.state;
    const compute::world::Bot& bot = state.world->current().bot;
    RobotSeen seen;
    seen.window = frame.window_size;
    EXPECT_EQ(state.view, compute::common::k_mat4_identity);
    const Mat4 proj_view = compute::common::mat4_mul(
        views::world_projection(state.camera_x, state.camera_y, state.zoom, frame.window_size[0],
                                frame.window_size[1]),
        state.view);
    // The standing frame's body stands at the position moved by its facing's nudge.
    const views::world::RobotFrame standing =
        views::world::idle_frame(state.style, bot, views::k_robot_depth);
    const compute::world::Vec2 nudge = views::world::robot_walk_nudge(state.style, standing.facing);
    const std::array<float, 2> origin{bot.pos.x + nudge.x, bot.pos.y + nudge.y};
    seen.expected_centre_x = window_point(proj_view, origin[0], origin[1], frame.window_size)[0];

    // The cell spans y_offset to y_offset + height above its origin, its texel rows from the top.
    const pictures::SheetGeometry& sheet = pictures::picture_info(PictureId::RobotScan).geometry;
    const int lowest = picture_.lowest_opaque_row(standing.row);
    const double feet =
        sheet.y_offset + sheet.height * (1.0 - (lowest + 1.0) / picture_.cell_height);
    seen.expected_bottom = window_point(proj_view, origin[0], origin[1] + static_cast<float>(feet),
                                        frame.window_size)[1];

    // Any change at all counts for the shadow: the same snapshot drawn twice at the same time
    // differs nowhere else, and a shadow over the dark void changes little.
    const Mask near_outline =
        test_support::grown(silhouette(proj_view, frame.window_size, standing.row, origin),
                            static_cast<int>(k_tolerance_px));
    const Mask body = test_support::changed(none, robot_only, k_changed);
    const Mask robot_without_floor = test_support::changed(none, robot_only, 0);
    const Mask robot = test_support::changed(floor_only, whole, 0);
    const Mask floor = test_support::changed(none, floor_only, 0);
    seen.body = test_support::extent(body);

    // The shadow's cell, placed as the robot's frame places it.
    const compute::world::Vec2 shift =
        views::world::robot_shadow_nudge(state.style, standing.facing);
    const PixelRect shade =
        cell_pixels(proj_view, pictures::picture_info(PictureId::RobotShadow).geometry,
                    origin[0] + shift.x, origin[1] + shift.y, frame.window_size);
    for (std::uint32_t y = shade.top; y < shade.bottom; ++y) {
      for (std::uint32_t x = shade.left; x < shade.right; ++x) {
        if (near_outline.at(x, y)) continue;
        ++seen.shade_cell;
        if (robot_without_floor.at(x, y)) ++seen.stray;
        if (!robot.at(x, y)) continue;
        ++seen.shadow;
        if (!floor.at(x, y)) ++seen.shadow_off_floor;
      }
    }

    // The floor shows at the start and exit tiles of the robot's stage, where the scenery alone
    // would show otherwise.
    const compute::world::Level& level = state.world->current();
    seen.level_id = std::string(level.id.view());
    const compute::world::LevelStage& stage = *bot.level;
    for (const auto& [pos, tile] : *stage.tiles) {
      const bool start = pos == stage.bot_initial.pos;
      if (!start && !std::holds_alternative<compute::world::tile_kind::Exit>(tile.variant))
        continue;
      const compute::world::Vec2 centre = views::world::tile_origin(pos, tile.level_offset);
      const auto at = window_point(proj_view, centre.x, centre.y, frame.window_size);
      if (at[0] < 0.0 || at[1] < 0.0 || at[0] >= frame.window_size[0] ||
          at[1] >= frame.window_size[1]) {
        continue;
      }
      ++seen.floor_tiles;
      if (floor.at(static_cast<std::uint32_t>(at[0]), static_cast<std::uint32_t>(at[1]))) {
        ++seen.floor_tiles_seen;
      }
    }

    // The backdrop covers the world right of the code panel: what the scenery changes there.
    const Mask backdrop = test_support::changed(bare, none, 0);
    const auto edge = static_cast<std::uint32_t>(
        std::ceil(state.code_panel_edge * static_cast<double>(frame.window_size[0])));
    for (std::uint32_t y = 0; y < backdrop.height; ++y) {
      for (std::uint32_t x = edge; x < backdrop.width; ++x) {
        ++seen.world_pixels;
        if (backdrop.at(x, y)) ++seen.backdrop_pixels;
      }
    }
    return seen;
  }

  Shown shown_;  // first: the renderer's switchable components read it
  views::Renderer renderer_;
  InputScript& script_;
  const StandingPicture& picture_;
  std::shared_ptr<std::optional<RobotSeen>> seen_;
};

TEST(WindowRobot, StandsWhereTheWorldPutsIt) {
  const StandingPicture picture = standing_picture();
  if (HasFailure()) return;
  platform::test_support::ScopedDataHome data_home;
  test_support::save_profile_at_first_level();
  if (HasFatalFailure()) return;

  auto seen = std::make_shared<std::optional<RobotSeen>>();
  std::vector<InputStep> steps = test_support::enter_first_level_steps();
  steps.push_back({"robot seen", test_support::world_in_play, [](const compute::State&) {},
                   [seen](const compute::State&) { return seen->has_value(); }});
  auto log = std::make_shared<test_support::StepLog>();
  InputScript script(std::move(steps), log);
  compute::progress::Profiles settings;
  settings.settings.fullscreen = false;
  RunSeams seams;  // the game's own compute thread
  seams.build_window = test_support::patient_sdl_window;
  seams.make_drawer = [&](draw::GfxContext& graphics) {
    return std::make_unique<RobotLook>(graphics, script, picture, seen);
  };
  (void)run(settings, seams);
  script.stop();
  // A close request left in the queue must not end a later run in this process.
  SDL_FlushEvent(SDL_QUIT);

  ASSERT_EQ(script.stalled_at(), std::nullopt)
      << "the game made no progress for " << InputScript::k_patience.count() << " s";
  ASSERT_TRUE(seen->has_value());
  const RobotSeen& robot = **seen;
  ASSERT_EQ(robot.window, k_window);
  ASSERT_GT(robot.body.count, 0U) << "no robot was drawn";
  // A pixel spans [x, x + 1): the body covers [left, right + 1) and ends at bottom + 1.
  const double centre = (robot.body.left + robot.body.right + 1) * 0.5;
  const double bottom = robot.body.bottom + 1.0;
  RecordProperty("centre_x", std::to_string(centre));
  RecordProperty("expected_centre_x", std::to_string(robot.expected_centre_x));
  RecordProperty("bottom", std::to_string(bottom));
  RecordProperty("expected_bottom", std::to_string(robot.expected_bottom));
  RecordProperty("body", std::to_string(robot.body.count));
  RecordProperty("shade_cell", std::to_string(robot.shade_cell));
  RecordProperty("stray", std::to_string(robot.stray));
  RecordProperty("shadow", std::to_string(robot.shadow));
  RecordProperty("shadow_off_floor", std::to_string(robot.shadow_off_floor));
  EXPECT_NEAR(centre, robot.expected_centre_x, k_tolerance_px);
  EXPECT_NEAR(bottom, robot.expected_bottom, k_tolerance_px);
  ASSERT_GT(robot.shade_cell, 0U) << "the shadow's cell lies outside the window";
  EXPECT_EQ(robot.stray, 0U)
      << "with no floor drawn the robot changed its shadow's cell off its body's silhouette";
  EXPECT_GT(robot.shadow, 0U) << "no shadow showed on the floor";
  EXPECT_EQ(robot.shadow_off_floor, 0U) << "the shadow showed where no floor was drawn";

  // The first level's scenery: floor at the start and at every exit, backdrop behind it all.
  EXPECT_EQ(robot.level_id, "9ea0");
  RecordProperty("floor_tiles", std::to_string(robot.floor_tiles));
  RecordProperty("floor_tiles_seen", std::to_string(robot.floor_tiles_seen));
  RecordProperty("world_pixels", std::to_string(robot.world_pixels));
  RecordProperty("backdrop_pixels", std::to_string(robot.backdrop_pixels));
  EXPECT_GE(robot.floor_tiles, 2U) << "the start and an exit lie in the window";
  EXPECT_EQ(robot.floor_tiles_seen, robot.floor_tiles)
      << "the scenery showed through at a start or exit tile";
  ASSERT_GT(robot.world_pixels, 0U);
  // Controls drawn over the world (the speed switches, the lesson's message) hide a little of it.
  EXPECT_GE(static_cast<double>(robot.backdrop_pixels) / static_cast<double>(robot.world_pixels),
            k_backdrop_share)
      << robot.backdrop_pixels << " of " << robot.world_pixels
      << " pixels right of the code panel show the backdrop";
}

}  // namespace
}  // namespace tessarine::window
