// What the tutorial overlays read of a snapshot. Main thread.
#include "views/hud/overlay_anchors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "picture_catalog.hpp"
#include "tessarine_compute/codeinput/api_summary_layout.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/reference/demo_scene.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/camera.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/code_block_frame.hpp"
#include "views/demo_camera.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/code_lines.hpp"
#include "views/hud/editor_layout.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/overlay_rules.hpp"
#include "views/hud/screen_flags.hpp"
#include "views/hud/stats_texts.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/tile_rules.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;
namespace cw = compute::world;
using compute::robo_api::CodeableKind;

// Tile pitch of the world grid, in world units.
constexpr float k_tile_x = 0.635F;
constexpr float k_tile_y = 0.83F;
// Half the width of the editor's edge that messages keep clear of, pixels.
constexpr float k_divider_half_width = 1.0F;
// The exit lesson's arrow starts a little right of the exit tile's corner, half a row down.
constexpr float k_exit_nudge_x = 0.075F;
constexpr float k_exit_nudge_y = 0.5F;

// Carries a rectangle over to the type the overlays use, edge for edge.
compute::common::PixelRect rect_of(const PixelRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// A tile's world position.
std::array<float, 2> tile_world(const cw::TriangleTile& tile) {
  // Grid steps are scaled by the tile pitch and then shifted by the tile's own offset: position
  // (2, 1) without an offset lies at (1.27, 0.83).
  return {static_cast<float>(tile.pos.x) * k_tile_x + tile.level_offset.x,
          static_cast<float>(tile.pos.y) * k_tile_y + tile.level_offset.y};
}

// The first exit tile of a stage's map, when it has one.
const cw::TriangleTile* first_exit(const cw::LevelStage& stage) {
  // The first exit in the map's order, not the nearest one. The pointer leads into the stage's own
  // map, so it must not outlive it; a stage without tiles gives null.
  if (!stage.tiles) return nullptr;
  for (const auto& [pos, tile] : *stage.tiles) {
    if (std::holds_alternative<cw::tile_kind::Exit>(tile.variant)) return &tile;
  }
  return nullptr;
}

// The exit of the first stage and the climb to it from the start.
std::optional<ExitPath> exit_path(const cw::Level& level, const OverlayCamera& camera) {
  // The first stage may be absent or empty, and either means there is no path. Once first_exit has
  // returned a tile, stage.tiles is known to be set, so the lookup of the start needs no test of
  // its own.
  if (level.stages.empty() || !level.stages.front()) return std::nullopt;
  const cw::LevelStage& stage = *level.stages.front();
  const cw::TriangleTile* exit = first_exit(stage);
  if (exit == nullptr) return std::nullopt;
  const auto start = stage.tiles->find(stage.bot_initial.pos);
  // A first stage without a start tile has nothing to point along.
  if (start == stage.tiles->end()) return std::nullopt;
  // The nudges move only the point the arrow starts from. The climb is measured between the plain
  // heights of the two tiles.
  const auto [ex, ey] = tile_world(*exit);
  const auto [x, y] = camera_window_point(camera, ex + k_exit_nudge_x, ey + k_exit_nudge_y);
  // Only the y of each window point is read, so x can be 0. The absolute value makes the climb
  // positive whether the exit lies above or below the start.
  const float climb = std::abs(camera_window_point(camera, 0, ey)[1] -
                               camera_window_point(camera, 0, tile_world(start->second)[1])[1]);
  return ExitPath{.x = x, .y = y, .climb = climb};
}

// A sprite sheet's picture drawn at world point (x, y) and `scale` about its middle height, in
// world units (y up): left, bottom, right, top.
std::array<float, 4> sprite_world_box(pictures::PictureId id, float x, float y,
                                      float scale = 1.0F) {
  // The sheet's x_offset marks the middle of the cell and y_offset its bottom, so scaling has to
  // work from the middle height. A cell 2 wide and 1 high with no offsets, at the origin and scale
  // 0.5, spans -0.5 to 0.5 across and 0.25 to 0.75 up.
  const pictures::SheetGeometry& g = pictures::picture_info(id).geometry;
  const float middle = y + g.y_offset + g.height * 0.5F;
  return {x + g.x_offset - g.width * 0.5F * scale, middle - g.height * 0.5F * scale,
          x + g.x_offset + g.width * 0.5F * scale, middle + g.height * 0.5F * scale};
}

// Where a cell the world draws lands, in world units: its sheet's cell quad carried by its model,
// which may turn or scale it as well as move it; left, bottom, right, top.
std::array<float, 4> drawn_world_box(const world::SpriteDraw& draw) {
  const pictures::SheetGeometry& g = pictures::picture_info(draw.sheet).geometry;
  const compute::common::Mat4& m = draw.model;
  // The box starts inside out, with infinite edges, so the first corner replaces all four and no
  // special first case is needed.
  std::array<float, 4> box{
      std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  // All four corners go through the model, as a turned cell can have any of them outermost. The
  // matrix is stored by columns, so its shift is in elements 12 and 13.
  for (const float x : {g.x_offset - g.width * 0.5F, g.x_offset + g.width * 0.5F}) {
    for (const float y : {g.y_offset, g.y_offset + g.height}) {
      const float wx = m[0] * x + m[4] * y + m[12];
      const float wy = m[1] * x + m[5] * y + m[13];
      box = {std::min(box[0], wx), std::min(box[1], wy), std::max(box[2], wx),
             std::max(box[3], wy)};
    }
  }
  return box;
}

// The lowest pixel row of the reference page: it is drawn above the button bar, which is as
// tall as its buttons with a padding and a half above and below them.
float page_bottom(const compute::reference::Reference& reference, float width, float height) {
  // The button size follows the shorter window side. In an 800 by 600 window with a size of 0.05
  // and a vpad of 0.2, a button is 30 high, the bar takes 1.3 times that, 39, and the page ends at
  // 561.
  const float button = std::round(std::min(width, height) * reference.style().button_size);
  return std::clamp(height - (reference.style().button_vpad * 1.5F + 1.0F) * button, 0.0F, height);
}

// The window box of world box `w` (left, bottom, right, top) as `camera` shows it, cut to the
// window, added to `boxes` when some of it shows.
void add_window_box(std::vector<compute::common::PixelRect>& boxes, const OverlayCamera& camera,
                    const std::array<float, 4>& w) {
  // World y grows upwards and window y downwards, so the window's top comes from w[3] and its
  // bottom from w[1]. Swapping them would turn every box inside out and drop it below.
  const auto [left, top] = camera_window_point(camera, w[0], w[3]);
  const auto [right, bottom] = camera_window_point(camera, w[2], w[1]);
  const compute::common::PixelRect r{std::max(left, 0.0F), std::max(top, 0.0F),
                                     std::min(right, camera.width),
                                     std::min(bottom, camera.height)};
  // Cutting a box that lies outside the window leaves its edges crossed or equal, so this one test
  // drops both hidden and empty boxes.
  if (r.right > r.left && r.bottom > r.top) boxes.push_back(r);
}

// The camera of the world screen in a `width` x `height` window where it comes to rest; none
// while the reference or a full screen covers the world.
std::optional<OverlayCamera> world_camera(const compute::State& state, float width, float height) {
  // tile_boxes and field_boxes both start here, so neither reports anything of the world while it
  // is covered.
  const compute::ScreensInFront front = state.screens_in_front();
  if (front.world_screen_hidden() || front.reference_tab != compute::ReferenceTab::Closed) {
    return std::nullopt;
  }
  return resting_camera(state, width, height);
}

}  // namespace

// During a glide this is the place where the camera will stop; otherwise it is where the camera
// stands now. Messages laid out with it do not have to be placed anew in each frame of a glide.
OverlayCamera resting_camera(const compute::State& state, float width, float height) {
  const compute::world::CameraPosition at = state.camera_glide_end.value_or(
      compute::world::CameraPosition{.x = state.camera_x, .y = state.camera_y, .zoom = state.zoom});
  return {.x = at.x, .y = at.y, .zoom = at.zoom, .width = width, .height = height};
}

// Covers each tile of the stage in view with two boxes, since one box around a triangle would also
// claim the empty corners beside its point.
std::vector<compute::common::PixelRect> tile_boxes(const compute::State& state, float width,
                                                   float height) {
  std::vector<compute::common::PixelRect> boxes;
  const std::optional<OverlayCamera> camera = world_camera(state, width, height);
  if (!camera) return boxes;
  const cw::Level& level = state.world->current();
  // The dark stages hide their floor: only a normal stage's tiles are shown.
  const std::size_t shown = cw::Zoomer::stage_under_view(level, camera->y);
  if (shown >= level.stages.size() || !level.stages[shown] || !level.stages[shown]->tiles) {
    return boxes;
  }
  for (const auto& [pos, tile] : *level.stages[shown]->tiles) {
    if (std::holds_alternative<cw::tile_kind::Absent>(tile.variant)) continue;
    const auto [x, y] = tile_world(tile);
    // A triangle: the half towards its point is half as wide as the half along its base.
    const auto [left, bottom, right, top] = sprite_world_box(pictures::PictureId::TileSheet, x, y);
    const float middle = (bottom + top) / 2;
    // The half towards the point loses a quarter of the width on each side: a tile from 0 to 4
    // gets a point half from 1 to 3.
    const float quarter = (right - left) / 4;
    // A tile that points down has its base at the top, so its full-width half is the upper one,
    // and the narrow half below swaps places in the same way.
    const std::array<float, 4> base_half = tile.point_down
                                               ? std::array{left, middle, right, top}
                                               : std::array{left, bottom, right, middle};
    const std::array<float, 4> point_half =
        tile.point_down ? std::array{left + quarter, bottom, right - quarter, middle}
                        : std::array{left + quarter, middle, right - quarter, top};
    add_window_box(boxes, *camera, base_half);
    add_window_box(boxes, *camera, point_half);
  }
  return boxes;
}

// Collects the things in the world that a message should not hide: the starts and exits of the
// stages in view, the robot, and the probe when the level has one. The boxes are window pixels,
// cut to the window.
std::vector<compute::common::PixelRect> field_boxes(const compute::State& state, float width,
                                                    float height) {
  std::vector<compute::common::PixelRect> boxes;
  // The reference covers the world; a full screen covers all of it.
  const std::optional<OverlayCamera> seen_by = world_camera(state, width, height);
  if (!seen_by) return boxes;
  const OverlayCamera& camera = *seen_by;
  const auto window_box = [&](const std::array<float, 4>& w) { add_window_box(boxes, camera, w); };
  const cw::Level& level = state.world->current();
  // The stages in view, whichever the robot walks on, as the world's tiles pick them to draw.
  const world::WorldRect seen =
      world::visible_world(width, height, camera.x, camera.y, camera.zoom, state.code_panel_edge);
  // Stages can be absent or have no tiles, and those out of view are skipped before their tiles
  // are walked.
  for (const cw::SharedStage& stage : level.stages) {
    if (!stage || !stage->tiles || !world::stage_visible(cw::stage_bounds(*stage), seen)) continue;
    namespace tk = cw::tile_kind;
    // The start and the exits, each exit with its glow.
    for (const auto& [pos, tile] : *stage->tiles) {
      const bool exit = std::holds_alternative<tk::Exit>(tile.variant);
      // The start tile is known by its position, as it is no variant of its own in this test; an
      // exit is known by its variant.
      if (!exit && pos != stage->bot_initial.pos) continue;
      const auto [x, y] = tile_world(tile);
      window_box(sprite_world_box(pictures::PictureId::TileSheet, x, y));
      // The glow comes from a different sheet with its own size, so an exit gets a second box
      // besides that of its tile.
      if (exit) window_box(sprite_world_box(pictures::PictureId::TeleporterSheet, x, y));
    }
  }
  // The robot walking or scanning, and the probe hovering over its tile.
  const auto& walk =
      sprite_world_box(pictures::PictureId::RobotWalk, level.bot.pos.x, level.bot.pos.y);
  const auto& scan =
      sprite_world_box(pictures::PictureId::RobotScan, level.bot.pos.x, level.bot.pos.y);
  // One box holds both pictures, so it keeps its size when the robot changes between walking and
  // scanning, and messages placed around it have no reason to jump.
  window_box({std::min(walk[0], scan[0]), std::min(walk[1], scan[1]), std::max(walk[2], scan[2]),
              std::max(walk[3], scan[3])});
  if (level.probe) {
    const compute::style::Style& style = state.style;
    // The body floats above the probe's tile and is drawn scaled, so the box is raised by the
    // styled height and scaled about its middle.
    window_box(sprite_world_box(pictures::PictureId::ProbeBody, level.probe->pos.x,
                                level.probe->pos.y + style.probe_height * world::k_robot_style_unit,
                                style.probe_scale));
  }
  return boxes;
}

// Gives the window boxes of what the shown reference page really draws: one for each text line,
// image, demo scene and code frame. The space between them stays free for messages. A closed
// reference gives no boxes.
std::vector<compute::common::PixelRect> reference_page_boxes(const compute::State& state,
                                                             float width, float height,
                                                             font::TextMeasurer& page) {
  namespace markup = compute::markup;
  using compute::common::PixelRect;
  std::vector<PixelRect> boxes;
  const compute::reference::Reference& reference = *state.reference;
  if (state.screens_in_front().reference_tab == compute::ReferenceTab::Closed) return boxes;
  const compute::reference::ReferencePage& shown = reference.shown_page();
  const auto scroll = static_cast<float>(shown.scroll);
  const float bottom = page_bottom(reference, width, height);
  // Takes a box in page coordinates, applies the scroll, cuts it to the page area and drops it
  // when nothing is left. With a scroll of 100, a box from 80 to 130 lands at -20 to 30 and is
  // kept as 0 to 30.
  const auto keep = [&](PixelRect r) {
    r.top -= scroll;
    r.bottom -= scroll;
    r.top = std::max(r.top, 0.0F);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, bottom);
    if (r.bottom > r.top && r.right > r.left) boxes.push_back(r);
  };
  // A cheap test on the block's height, made before its text is laid out, so text scrolled out of
  // view costs no layout.
  const auto visible = [&](float top, float low) {
    return low - scroll > 0 && top - scroll < bottom;
  };
  const auto lines_of = [&](const markup::OwnedTextSection& owned, float pad_x, float pad_y) {
    const font::TextSection section = markup::section_view(owned);
    const auto layout = page.lay_out(section);
    // Boxes are made for each line, not for the whole block, so the room beside a short line stays
    // free. Lines without glyphs show nothing and are skipped.
    for (const font::LineBox& line : layout->lines) {
      if (line.glyph_count == 0) continue;
      keep({line.box.left - pad_x, line.box.top - pad_y, line.box.right + pad_x,
            line.box.bottom + pad_y});
    }
  };
  const auto rect_of_pixels = [](const markup::WholePixelRect& r) {
    return PixelRect{static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
                     static_cast<float>(r.y1)};
  };
  for (const markup::MarkupElement& element : *shown.elements) {
    // Code blocks are passed over in this chain, because their frames are added after the loop;
    // reporting them here would list them twice.
    if (const auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&element.value)) {
      const float top = text->section.position.y;
      if (visible(top, top + text->height)) lines_of(text->section, 0.0F, 0.0F);
    } else if (std::holds_alternative<markup::MarkupElement::Parts::CodeBlock>(element.value)) {
      // Its frame, with the lines inside it.
      continue;
    } else if (const auto* image =
                   std::get_if<markup::MarkupElement::Parts::Image>(&element.value)) {
      keep(rect_of_pixels(image->rect));
    } else if (const auto* demo = std::get_if<markup::MarkupElement::Parts::Demo>(&element.value)) {
      // The scene the block draws, not the empty page beside it.
      PixelRect box = rect_of_pixels(demo->rect);
      // A demo without a stage keeps its whole block. With one, the box is narrowed sideways to
      // the scene, and its top and bottom stay those of the block.
      if (demo->stage) {
        const compute::world::StageBounds bounds = compute::world::stage_bounds(*demo->stage);
        const DemoCamera camera =
            demo_camera(demo->rect, 0, bounds, width, height, state.style.demo_tile_thickness,
                        state.code_panel_edge);
        PixelRect scene = demo_scene_box(demo->rect, 0, camera, bounds, width);
        // And the robot or probe where its start steps leave it, with all its call draws: a
        // scan lights the tile the robot faces, which may lie beyond the stage.
        const auto widen = [&](const world::SpriteList& draws) {
          // Only the left and right edges are widened, since only those two are used to narrow the
          // block's box.
          for (const world::SpriteDraw& draw : draws) {
            const std::array<float, 4> drawn = drawn_world_box(draw);
            scene.left = std::min(scene.left, demo_window_x(camera, drawn[0], width));
            scene.right = std::max(scene.right, demo_window_x(camera, drawn[2], width));
          }
        };
        const compute::style::Style& style = state.style;
        // The robot and the probe are each optional, and each is widened by its body and by what
        // its call draws, which can reach farther than the body.
        if (const std::optional<cw::Bot> robot = compute::reference::demo_robot(*demo)) {
          widen(world::robot_draws(style, world::LevelArea::Shallow, *robot, 0.0F));
          widen(world::robot_call_draws(style, *robot, 0.0F));
        }
        if (const std::optional<cw::Probe> probe = compute::reference::demo_probe(*demo)) {
          widen(world::probe_draws(style, *probe, 0.0F, 0.0F, true, std::nullopt, false, 0.0));
          widen(world::probe_call_draws(style, *probe, 0.0F));
        }
        // The scene can only narrow the block's box, not enlarge it: a block from 100 to 500 with
        // a scene from 80 to 420 is kept as 100 to 420.
        box.left = std::max(box.left, scene.left);
        box.right = std::min(box.right, scene.right);
      }
      keep(box);
    }
  }
  // These frames come scrolled and cut already, so they are added as they are and must not go
  // through keep, which would scroll them a second time.
  const std::vector<PixelRect> frames = reference_code_frames(state, width, height);
  boxes.insert(boxes.end(), frames.begin(), frames.end());
  return boxes;
}

// Gives the outer border of each code block on the shown page. reference_page_boxes adds these to
// its own boxes, and the cut to the page area follows the same steps as there.
std::vector<compute::common::PixelRect> reference_code_frames(const compute::State& state,
                                                              float width, float height) {
  namespace markup = compute::markup;
  using compute::common::PixelRect;
  std::vector<PixelRect> frames;
  if (state.screens_in_front().reference_tab == compute::ReferenceTab::Closed) return frames;
  const compute::reference::Reference& reference = *state.reference;
  const compute::reference::ReferencePage& shown = reference.shown_page();
  const float bottom = page_bottom(reference, width, height);
  for (const markup::MarkupElement& element : *shown.elements) {
    const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(&element.value);
    // The frame is placed from the first line's position, so a block without lines has no frame
    // and must be skipped before front() is called.
    if (block == nullptr || block->lines.empty()) continue;
    const font::Point first = block->lines.front().position;
    PixelRect r = code_block_frame(first.x, first.y, block->pad_x, block->pad_y,
                                   code_text_width(*block), block->height,
                                   static_cast<float>(shown.scroll), state.style.code_block_border)
                      .border;
    // The scroll was handed to code_block_frame, so only the cut to the page area is left to do
    // here.
    r.top = std::max(r.top, 0.0F);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, bottom);
    if (r.bottom > r.top && r.right > r.left) frames.push_back(r);
  }
  return frames;
}

// Lays out the summary of each code entry and returns the boxes of the lines that hold glyphs. The
// boxes are taken as the measurer gives them, with no scroll and no cut to the window.
std::vector<compute::common::PixelRect> summary_line_boxes(const compute::State& state,
                                                           font::TextMeasurer& summary) {
  std::vector<compute::common::PixelRect> boxes;
  for (const auto& [kind, entry] : state.code_input->entries) {
    const font::TextSection section = compute::codeinput::api_summary_section(entry.api_summary);
    if (section.texts.empty()) continue;
    const auto layout = summary.lay_out(section);
    for (const font::LineBox& line : layout->lines) {
      if (line.glyph_count > 0) boxes.push_back(line.box);
    }
  }
  return boxes;
}

// Finds the middle height of the row that the robot's program is evaluating. Nothing is returned
// when there is no robot entry, no phase, no rectangle for its span, or when the row is scrolled
// out above the text.
std::optional<float> evaluation_row_y(const compute::State& state, float width, float height) {
  const auto& entries = state.code_input->entries;
  const auto robot = entries.find(CodeableKind::Robot);
  if (robot == entries.end() || !robot->second.phase) return std::nullopt;
  const compute::codeinput::CodeEntryView& entry = robot->second;
  const CodeMetrics m = entry_metrics(entry.text, height, entry.bottom_y);
  // The lines are wrapped to the entry's columns first, as a span's rows on screen depend on where
  // the lines break.
  const auto lines = compute::codetext::constrain_lines(*entry.text.lines, *entry.text.annotations,
                                                        entry.text.columns);
  const HighlightRects rects =
      span_highlight_rects(entry.phase->span, width * state.code_input->panel_edge, m, lines);
  if (rects.count == 0) return std::nullopt;
  // A span over several rows is stood for by its first rectangle, so the result points at the row
  // where the span begins.
  const compute::common::PixelRect& row = rects.rects[0];
  // A row scrolled above the text area is not shown.
  if (row.bottom <= m.origin_y - m.line_gap / 2) return std::nullopt;
  return (row.top + row.bottom) / 2;
}

// Gathers the boxes that messages must respect, each marked with how it is to be treated: content
// under ClearOf::all, controls with the control they belong to, and the open panel, field and
// tiles under kinds of their own. Nothing is listed while a full screen hides the world.
std::vector<KeepClear> overlay_keep_clear(const compute::State& state, float width, float height,
                                          const KeepClearMeasurers& measurers) {
  std::vector<KeepClear> keep;
  const compute::ScreensInFront front = state.screens_in_front();
  // A full screen covers the level and its editor: none of them shows.
  if (front.world_screen_hidden()) return keep;
  // Buttons and switches keep their places as GlRect, while the boxes here are window pixels, so
  // each one is converted with the window's size.
  const auto pixels = [&](const compute::common::GlRect& r) {
    return compute::common::to_pixels(r, width, height);
  };
  for (const compute::common::PixelRect& box :
       stats_text_boxes(state, width, height, measurers.stats)) {
    keep.push_back({box, ClearOf::all});
  }
  if (const std::optional<GraphArea> graphs =
          score_graph_area(state, width, height, measurers.stats)) {
    for (const compute::common::PixelRect& graph : graphs->graphs) {
      keep.push_back({graph, ClearOf::all});
    }
  }
  const compute::codeinput::CodeInputsView& inputs = *state.code_input;
  for (const auto& [kind, entry] : inputs.entries) {
    const CodeMetrics m = entry_metrics(entry.text, height, entry.bottom_y);
    const auto lines = compute::codetext::constrain_lines(
        *entry.text.lines, *entry.text.annotations, entry.text.columns);
    // One box for each row of text, so the empty space to the right of short code lines stays free
    // for messages.
    for (const PixelRect& row : row_text_boxes(lines, m, 0.0F)) {
      keep.push_back({rect_of(row), ClearOf::all});
    }
  }
  for (const compute::common::PixelRect& line : summary_line_boxes(state, measurers.summary)) {
    keep.push_back({line, ClearOf::all});
  }
  // The entries of the branch list count only while the list is open. Its bar is handled further
  // down, as a control.
  if (inputs.branch_select.open) {
    for (const auto& entry : inputs.branch_select.entries) {
      keep.push_back({pixels(entry.button.rect), ClearOf::all});
    }
  }
  const bool reference_open = front.reference_tab != compute::ReferenceTab::Closed;
  if (reference_open) {
    // The whole area right of the panel edge is listed as the open panel, and the texts and
    // pictures on the page are added on top as boxes to avoid altogether.
    keep.push_back({{inputs.panel_edge * width, 0, width, height}, ClearOf::open_panel});
    for (const compute::common::PixelRect& box :
         reference_page_boxes(state, width, height, measurers.page)) {
      keep.push_back({box, ClearOf::all});
    }
  }
  const auto control = [&](const compute::common::PixelRect& r, Control which) {
    keep.push_back({r, ClearOf::control, which});
  };
  control(pixels(inputs.run_button.rect), Control::run_button);
  // The second step button belongs to a layout with more than one code entry. It is filed under
  // the same control as the first, and both go when the step button is hidden.
  if (!inputs.step_button.hidden) {
    control(pixels(inputs.step_button.rect), Control::step_button);
    if (inputs.entries.size() > 1) {
      control(pixels(inputs.first_step_button.rect), Control::step_button);
    }
  }
  // The reference covers the world's middle.
  if (!reference_open) {
    // The reset button and the cog count as one control, reset_icon, so whichever of them is shown
    // is treated alike.
    switch (middle_icon(state)) {
      case MiddleIcon::reset:
        control(pixels(state.world->stopped_reset_button.rect), Control::reset_icon);
        break;
      case MiddleIcon::cog:
        control(pixels(cog_rect(state, width, height, measurers.stats)), Control::reset_icon);
        break;
      case MiddleIcon::none:
        break;
    }
  }
  control(pixels(state.menu_button.rect), Control::menu_button);
  control(pixels(inputs.reference_button.rect), Control::reference_button);
  // Drawn as the buttons view draws them: the archive once it holds enough messages, the bar
  // while the selector has entries.
  if (archive_button_shown(state)) {
    control(pixels(inputs.archive_button.rect), Control::archive_button);
  }
  // Both tests are needed: the bar can be marked as shown while the selector has no entries to
  // choose from.
  if (!inputs.branch_select.bar.hidden && !inputs.branch_select.entries.empty()) {
    control(pixels(inputs.branch_select.bar.rect), Control::branch_bar);
  }
  // The two buttons and the icon between them are three boxes under one control, so the switch is
  // treated as a whole.
  if (state.show_rate_switch) {
    for (const compute::common::GlRect& r :
         {inputs.rate_switch.slower.rect, inputs.rate_switch.faster.rect,
          inputs.rate_switch.icon}) {
      control(pixels(r), Control::rate_switch);
    }
  }
  // The exit button, the stage buttons and the speed switch belong to the level and are left out
  // when the level is hidden.
  if (!front.level_hidden()) {
    const cw::World& world = *state.world;
    control(pixels(world.exit_level_button.rect), Control::exit_level_button);
    for (const compute::common::Button& stage : world.variant_select.buttons) {
      control(pixels(stage.rect), Control::stage_buttons);
    }
    for (const compute::common::GlRect& r :
         {world.speed_switch.slower.rect, world.speed_switch.faster.rect,
          world.speed_switch.icon}) {
      control(pixels(r), Control::speed_switch);
    }
  }
  // The divider is a strip over the full height, one pixel to each side of the rounded edge: an
  // edge at 800 gives 799 to 801.
  const float edge = std::round(inputs.panel_edge * width);
  control({edge - k_divider_half_width, 0, edge + k_divider_half_width, height}, Control::divider);
  // While the reference is open this loop and the next add nothing, because both functions return
  // no boxes when the world is covered.
  for (const compute::common::PixelRect& r : field_boxes(state, width, height)) {
    keep.push_back({r, ClearOf::field});
  }
  for (const compute::common::PixelRect& r : tile_boxes(state, width, height)) {
    keep.push_back({r, ClearOf::tiles});
  }
  return keep;
}

// Reads everything the tutorial overlays need out of one snapshot. Plain button places and gaps
// are copied first, then come the values that depend on the code, on the level, and on the lesson
// given by kind.
OverlayAnchors overlay_anchors(const compute::State& state, std::optional<TutorialOverlay> kind,
                               float width, float height, float ui_scale,
                               const KeepClearMeasurers& measurers) {
  const auto& inputs = *state.code_input;
  const auto& world = *state.world;
  // Gaps follow the shorter window side, as the button sizes do, so they keep their proportion to
  // the buttons when the window changes shape.
  const float shorter = std::min(width, height);
  const auto& code_style = inputs.button_style;
  const auto& menu_style = state.menu_button_style;
  const auto& reference_style = state.reference->style();
  OverlayAnchors in{
      .width = width,
      .height = height,
      .guidance_hidden = state.screens_in_front().guidance_hidden(),
      .reference_open = state.screens_in_front().reference_tab != compute::ReferenceTab::Closed,
      .run_button = inputs.run_button.rect,
      .step_button = inputs.step_button.rect,
      .reference_button = inputs.reference_button.rect,
      .archive_button = inputs.archive_button.rect,
      .exit_level_button = world.exit_level_button.rect,
      .reference_close = state.reference->close_button().rect,
      .speed_slower = world.speed_switch.slower.rect,
      .speed_faster = world.speed_switch.faster.rect,
      .stages = world.variant_select.buttons,
      .branch_bar = inputs.branch_select.bar.rect,
      .branch_bottom = inputs.branch_select.bar.rect.bottom,
      .panel_edge = inputs.panel_edge,
      .code_gap = shorter * code_style.size * code_style.size_vpad,
      .menu_gap = shorter * ui_scale * menu_style.size * menu_style.size_vpad,
      .reference_gap =
          std::round(shorter * reference_style.button_size) * reference_style.button_vpad,
      .camera =
          resting_camera(state, static_cast<float>(state.width), static_cast<float>(state.height))};
  // Without a robot entry the code anchor and the count of done lines keep their initial values.
  if (const auto robot = inputs.entries.find(CodeableKind::Robot); robot != inputs.entries.end()) {
    const auto& t = robot->second.text;
    in.code =
        CodeAnchor{.code_top = static_cast<float>(t.text_top_px) - static_cast<float>(t.pad_px / 2),
                   .line_height = t.line_height_px(),
                   .row_gap = t.row_gap_px(),
                   .advance = t.advance};
    in.lines_done = add_lines_done(*t.lines);
  }
  if (inputs.branch_select.open) {
    for (const auto& entry : inputs.branch_select.entries) {
      // branch_bottom starts at the bar and ends as the smallest bottom among the bar and the open
      // entries, so a message can be put clear of the whole open list.
      in.branch_bottom = std::min(in.branch_bottom, entry.button.rect.bottom);
    }
  }
  // Only the lessons pointing at an exit look for one, so the others skip the scan of the tiles.
  const auto points_at = [&kind](compute::overlay::HintTarget target) {
    // Without a lesson this is false for each target, and tutorial_hint is not asked.
    return kind && compute::overlay::tutorial_hint(*kind).points_at(target);
  };
  const cw::Level& level = world.current();
  // The dark stages count as the last ones when the level has them; otherwise the last normal
  // stage is used. An outcome on that stage means it has been played.
  const auto& last_stages = level.dark_stages.empty() ? level.stages : level.dark_stages;
  in.last_stage_played = !last_stages.empty() && last_stages.back()->outcome.has_value();
  // The world as it is seen now, which the lessons pointing into it follow while it glides.
  OverlayCamera seen = in.camera;
  // This copy keeps the window size of the resting camera and takes the present position and zoom,
  // so the two cameras differ only while the view is moving.
  seen.x = state.camera_x;
  seen.y = state.camera_y;
  seen.zoom = state.zoom;
  if (points_at(compute::overlay::HintTarget::exit_path)) {
    in.exit_path = exit_path(world.current(), in.camera);
    // The drift is the present window place of the exit minus its resting one: at rest at 400 and
    // now at 430 gives 30. Laying a message out for the resting view and shifting it by the drift
    // keeps it on its target during the glide.
    if (const std::optional<ExitPath> now = exit_path(world.current(), seen); now && in.exit_path) {
      in.world_drift = {now->x - in.exit_path->x, now->y - in.exit_path->y};
    }
  }
  if (points_at(compute::overlay::HintTarget::hidden_exit)) {
    // Here the exit is looked up on the stage the robot is on, not on the first stage as for
    // exit_path, and its place is kept in world units.
    const auto& stage = world.current().bot.level;
    if (stage) {
      if (const cw::TriangleTile* exit = first_exit(*stage)) in.hidden_exit = tile_world(*exit);
    }
    if (in.hidden_exit) {
      const auto [x, y] = *in.hidden_exit;
      // The same point is projected through both cameras, and the difference is the drift, which
      // is zero once the view has come to rest.
      const auto [rest_x, rest_y] = camera_window_point(in.camera, x, y);
      const auto [now_x, now_y] = camera_window_point(seen, x, y);
      in.world_drift = {now_x - rest_x, now_y - rest_y};
    }
  }
  in.evaluation_y = evaluation_row_y(state, width, height);
  in.keep_clear = overlay_keep_clear(state, width, height, measurers);
  return in;
}

// Bundles what drawing a message needs from the style, the language, the font metrics and the
// window, so that the drawing code does not have to read the snapshot.
MessageLook message_look(const compute::State& state, float width, float height, float ui_scale,
                         font::FontMetrics metrics) {
  // The sizes are those of the pictures themselves in their own pixels; no scale is applied to
  // them here.
  const auto size = [](pictures::PictureId id) {
    const pictures::PictureInfo& info = pictures::picture_info(id);
    return PictureSize{static_cast<float>(info.width), static_cast<float>(info.height)};
  };
  const compute::style::Style& style = state.style;
  return {.frame = {.width = width,
                    .height = height,
                    .ui_scale = ui_scale,
                    .overlay_scale = style.overlay_scale,
                    .font_ascent = static_cast<float>(metrics.ascent),
                    .font_descent = static_cast<float>(metrics.descent)},
          .icon_scale = style.overlay_fa_scale,
          .alt_scale = style.overlay_alt_scale,
          .cjk_scale = style.cjk_scale,
          .language = state.menus.language,
          .tag = translation::language_tag(state.menus.language),
          .colour = rgba(style.overlay_color),
          .code_colour = rgba(style.overlay_code_color),
          .done_colour = rgba(style.overlay_done_color),
          .pictures = {size(pictures::PictureId::ArrowLeft), size(pictures::PictureId::ArrowCurved),
                       size(pictures::PictureId::ArrowUp), size(pictures::PictureId::ArrowLong)}};
}

}  // namespace tessarine::views::hud
