// The tile view: carrying out the stage plans on the sheets, the dark stage's shimmer, the
// labels and the call animations. Main thread.
#include "views/world/tile_view.hpp"

#include <algorithm>

#include "embedded/picture_decal_sheet.hpp"
#include "embedded/picture_deep_decal_sheet.hpp"
#include "embedded/picture_deep_tile_sheet.hpp"
#include "embedded/picture_teleporter_sheet.hpp"
#include "embedded/picture_tile_sheet.hpp"
#include "embedded/picture_usable_icons.hpp"
#include "embedded/picture_usable_marks.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/depth_layers.hpp"
#include "views/world/stack_locations.hpp"

namespace tessarine::views::world {
namespace {

namespace cw = compute::world;

// The label glyph cache: the labels use few glyphs at one size.
constexpr std::uint16_t k_label_cache_side = 512;

// The two floor sheets write the stencil as they draw; the sheets made with `plain_params` leave
// it alone.
SheetParams floor_params(PictureId id) {
  return sheet_params(id, gpu::Filter::Trilinear, k_stencil_write_floor);
}

SheetParams plain_params(PictureId id, gpu::Filter filter) {
  return sheet_params(id, filter, k_stencil_none);
}

}  // namespace

// The sheets are made from picture bytes built into the program. The teleporter sheet is the one
// filtered bilinearly; the other sheets made here use trilinear filtering.
TileView::TileView(draw::GfxContext& graphics)
    : tile_sheet_(graphics, pictures::picture_tile_sheet_bytes(),
                  floor_params(PictureId::TileSheet)),
      deep_tile_sheet_(graphics, pictures::picture_deep_tile_sheet_bytes(),
                       floor_params(PictureId::DeepTileSheet)),
      label_text_(*graphics.device, font::FontList{font::DEJAVU_SANS_MONO.get()},
                  draw::TextBrushSettings{.cache_side = k_label_cache_side}),
      line_spread_(*graphics.device, graphics.color_target, graphics.depth_target),
      teleporter_sheet_(graphics, pictures::picture_teleporter_sheet_bytes(),
                        plain_params(PictureId::TeleporterSheet, gpu::Filter::Bilinear)),
      usable_icons_(graphics, pictures::picture_usable_icons_bytes(),
                    plain_params(PictureId::UsableIcons, gpu::Filter::Trilinear)),
      usable_marks_(graphics, pictures::picture_usable_marks_bytes(),
                    plain_params(PictureId::UsableMarks, gpu::Filter::Trilinear)),
      call_sprites_(graphics),
      decal_sheet_(graphics, pictures::picture_decal_sheet_bytes(),
                   plain_params(PictureId::DecalSheet, gpu::Filter::Trilinear)),
      deep_decal_sheet_(graphics, pictures::picture_deep_decal_sheet_bytes(),
                        plain_params(PictureId::DeepDecalSheet, gpu::Filter::Trilinear)),
      launcher_sprites_(graphics) {}

// Must reach every member that was built with the colour and depth targets, or that member would
// go on using the old ones. The label text is left out because it was built from the device alone.
// A new sheet needs a line here as well as in `sheet`.
void TileView::update_targets(draw::GfxContext& graphics) {
  tile_sheet_.update_targets(graphics);
  deep_tile_sheet_.update_targets(graphics);
  line_spread_.update_targets(graphics.color_target, graphics.depth_target);
  teleporter_sheet_.update_targets(graphics);
  usable_icons_.update_targets(graphics);
  usable_marks_.update_targets(graphics);
  call_sprites_.update_targets(graphics);
  decal_sheet_.update_targets(graphics);
  deep_decal_sheet_.update_targets(graphics);
  launcher_sprites_.update_targets(graphics);
}

// Maps the id in a plan to the sheet that owns the queue, so a queue step and its flush reach the
// same object.
SpriteSheet& TileView::sheet(TileSheet id) {
  switch (id) {
    case TileSheet::Tiles:
      return tile_sheet_;
    case TileSheet::DeepTiles:
      return deep_tile_sheet_;
    case TileSheet::Teleporter:
      return teleporter_sheet_;
    case TileSheet::UsableIcons:
      return usable_icons_;
    case TileSheet::UsableMarks:
      return usable_marks_;
    case TileSheet::Decals:
      return decal_sheet_;
    case TileSheet::DeepDecals:
      return deep_decal_sheet_;
  }
  // Reached only with a value outside the listed ids; there is no sheet to return, so the program
  // stops.
  platform::fatal("tile view asked for a sheet it does not have");
}

// Draws the visible stages in the level's order, then the dark stage's shimmer, then the probe's
// call, so the later ones come on top where depth allows. Nothing is drawn while a screen in front
// hides the level.
void TileView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  if (state.screens_in_front().level_hidden()) return;
  // Checked before `current()`, which needs a level to return.
  if (state.world->levels.empty()) platform::fatal("World has no levels");
  const cw::Level& level = state.world->current();
  const WorldRect rect = visible_world(frame.window_size[0], frame.window_size[1], state.camera_x,
                                       state.camera_y, state.zoom, state.code_panel_edge);
  const LevelArea area = level_area(level.area);
  for (const cw::SharedStage& stage : level.stages) {
    if (!stage || !stage_visible(cw::stage_bounds(*stage), rect)) continue;
    // Only the stage the robot is on receives it; for the others the null pointer turns off the
    // charge, the labels and the call animation.
    const cw::Bot* robot = level.bot.level == stage ? &level.bot : nullptr;
    draw_level(graphics, frame, *stage, robot, area, level.id.view(), k_world_look);
  }
  // Only the first dark stage is shown, and the slot itself may be empty.
  if (!level.dark_stages.empty() && level.dark_stages.front()) {
    const cw::LevelStage& dark = *level.dark_stages.front();
    if (stage_visible(cw::stage_bounds(dark), rect)) {
      // Reuses the buffers of the stages above, which is possible because each of their plans has
      // already been carried out.
      plan_shimmer(dark, level.id.view(), area, frame.time, state.style.deep_unknown_alpha, steps_,
                   order_);
      run_steps(graphics, frame, area);
    }
  }
  // The probe's call is left out while the robot's stage is not among the level's stages.
  if (level.probe && std::ranges::find(level.stages, level.bot.level) != level.stages.end()) {
    ProbeSprites::draw_api_call(call_sprites_, graphics, frame, *level.probe,
                                k_world_overlay_depth);
  }
}

// Plans one stage, carries the plan out, then adds what belongs on top. The plan points into
// `stage` and lives in shared buffers, so it has to run before the next stage is planned.
void TileView::draw_level(draw::GfxContext& graphics, const FrameContext& frame,
                          const cw::LevelStage& stage, const cw::Bot* robot, LevelArea area,
                          std::string_view level_id, const StageLook& look) {
  StageInputs in;
  in.stage = &stage;
  in.robot = robot;
  in.area = area;
  in.level_id = level_id;
  in.depths = look.depths;
  in.mark_start = look.mark_start;
  in.decals = look.decals;
  in.time = frame.time;
  in.style = &frame.state.style;
  in.thresholds = decal_thresholds(frame.state.style);
  plan_stage(in, steps_, order_);
  // `run_steps` only appends to this list, so without the clearing the last stage's bursts would
  // be drawn again.
  bursts_.clear();
  run_steps(graphics, frame, area);
  // Bursts wait until the whole floor is drawn; drawn along with their launcher, they could be
  // covered by tiles that come later in the plan.
  for (const LaunchBurst& burst : bursts_) launcher_sprites_.draw_burst(graphics, frame, burst);
  if (robot == nullptr) return;
  draw_labels(graphics, frame, stage);
  // A robot in the middle of a teleport shows no call animation, though its stage keeps its
  // labels.
  if (!robot->teleport) {
    call_sprites_.draw_robot_call(graphics, frame, *robot, look.depths.overlay_z);
  }
}

// Carries the steps out strictly in order, since the plan relies on its flushes falling between
// the right sprites. A launcher step must carry a tile, which is dereferenced unchecked.
void TileView::run_steps(draw::GfxContext& graphics, const FrameContext& frame, LevelArea area) {
  for (const StageStep& step : steps_) {
    switch (step.kind) {
      case StageStep::Kind::Queue:
        sheet(step.sheet).queue.push_back(step.instance);
        break;
      case StageStep::Kind::Flush:
        sheet(step.sheet).flush(graphics, frame.view, frame.proj);
        break;
      case StageStep::Kind::Launcher:
        // The launcher is drawn here and now; a burst it returns is only stored, for `draw_level`
        // to draw after the floor.
        if (const auto burst =
                launcher_sprites_.draw_launcher(graphics, frame, area, *step.tile, step.direction,
                                                step.charge, step.z, deep_tile_sheet_)) {
          bursts_.push_back(*burst);
        }
        break;
    }
  }
}

void TileView::draw_labels(draw::GfxContext& graphics, const FrameContext& frame,
                           const cw::LevelStage& stage) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  // Without highlight colours there is nothing to colour the labels with, so none are drawn.
  if (!style.highlight_colors) return;
  labels_.collect(*state.code_input, *style.highlight_colors);
  if (labels_.locations().empty()) return;
  const auto width = static_cast<float>(state.width);
  const auto height = static_cast<float>(state.height);
  // The scale is worked out once from the window's height and the zoom, and shared by all labels
  // of this frame.
  const font::Scale scale = label_scale(height, state.zoom, style.stack_location_font_x_scale,
                                        style.stack_location_font_y_scale);
  const std::size_t limit = name_limit(style.stack_location_max_chars);
  // Label positions use the window size from the state, while the backings are given the size of
  // the colour target they are drawn to.
  const auto target_width = static_cast<float>(graphics.color_target->width());
  const auto target_height = static_cast<float>(graphics.color_target->height());
  // One section reused for every label, so its runs keep their storage from frame to frame.
  font::TextSection& section = label_section_;
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Center,
                    .vertical = font::VerticalAlign::Center};
  for (const LocationLabels& location : labels_.locations()) {
    // A location with no tile on this stage is skipped.
    const std::optional<cw::TileIdPosition> at = stage.tile_id_position(location.location);
    if (!at) continue;
    label_runs(location, limit, scale, k_world_overlay_depth, section.texts);
    section.position = label_anchor(at->point.x, at->point.y, at->point_down, state.camera_x,
                                    state.camera_y, state.zoom, width, height);
    // Measuring needs the section's texts and position, so it comes after both are set. A section
    // without bounds gets no backing but is still queued.
    if (const std::optional<compute::common::PixelRect> bounds = label_text_.measure(section)) {
      line_spread_.queue.push_back(label_backing(*bounds, style.stack_location_line_spread_y_nudge,
                                                 target_width, target_height, k_world_overlay_depth,
                                                 style.stack_location_line_spread_background));
    }
    label_text_.queue(section);
  }
  // Backings and text share one overlay depth, so the backings of all labels are drawn first and
  // the text after them.
  line_spread_.draw(*graphics.device);
  graphics.draw_queued_text(label_text_);
}

}  // namespace tessarine::views::world
