// What the tutorial overlays read of a snapshot. Main thread.
#include "views/hud/overlay_anchors.hpp"

#include <algorithm>
#include <cmath>

#include "picture_catalog.hpp"
#include "tessarine_compute/codeinput/api_summary_layout.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/editor_layout.hpp"
#include "views/hud/editor_rules.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/overlay_rules.hpp"
#include "views/hud/stats_texts.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;
namespace cw = compute::world;
using compute::robo_api::CodeableKind;

// Tile pitch of the world grid, in world units.
constexpr float k_tile_x = 0.635F;
constexpr float k_tile_y = 0.83F;
// The exit lesson's arrow starts a little right of the exit tile's corner, half a row down.
constexpr float k_exit_nudge_x = 0.075F;
constexpr float k_exit_nudge_y = 0.5F;

compute::common::PixelRect rect_of(const PixelRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// A tile's world position.
std::array<float, 2> tile_world(const cw::TriangleTile& tile) {
  return {static_cast<float>(tile.pos.x) * k_tile_x + tile.level_offset.x,
          static_cast<float>(tile.pos.y) * k_tile_y + tile.level_offset.y};
}

// The first exit tile of a stage's map, when it has one.
const cw::TriangleTile* first_exit(const cw::LevelStage& stage) {
  if (!stage.tiles) return nullptr;
  for (const auto& [pos, tile] : *stage.tiles) {
    if (std::holds_alternative<cw::tile_kind::Exit>(tile.variant)) return &tile;
  }
  return nullptr;
}

// The exit of the first stage and the climb to it from the start.
std::optional<ExitPath> exit_path(const cw::Level& level, const OverlayCamera& camera) {
  if (level.stages.empty() || !level.stages.front()) return std::nullopt;
  const cw::LevelStage& stage = *level.stages.front();
  const cw::TriangleTile* exit = first_exit(stage);
  if (exit == nullptr) return std::nullopt;
  const auto start = stage.tiles->find(stage.bot_initial.pos);
  // A first stage without a start tile has nothing to point along.
  if (start == stage.tiles->end()) return std::nullopt;
  const auto [ex, ey] = tile_world(*exit);
  const auto [x, y] = camera_window_point(camera, ex + k_exit_nudge_x, ey + k_exit_nudge_y);
  const float climb = std::abs(camera_window_point(camera, 0, ey)[1] -
                               camera_window_point(camera, 0, tile_world(start->second)[1])[1]);
  return ExitPath{.x = x, .y = y, .climb = climb};
}

}  // namespace

std::vector<KeepClear> overlay_keep_clear(const compute::State& state, float width, float height,
                                          const KeepClearMeasurers& measurers) {
  std::vector<KeepClear> keep;
  for (const compute::common::PixelRect& box :
       stats_text_boxes(state, width, height, measurers.stats)) {
    keep.push_back({box, ClearOf::all});
  }
  const compute::codeinput::CodeInputsView& inputs = *state.code_input;
  for (const auto& [kind, entry] : inputs.entries) {
    const CodeMetrics m = entry_metrics(entry.text, height, entry.bottom_y);
    const auto lines = compute::codetext::constrain_lines(
        *entry.text.lines, *entry.text.annotations, entry.text.columns);
    for (const PixelRect& row : row_text_boxes(lines, m, 0.0F)) {
      keep.push_back({rect_of(row), ClearOf::all});
    }
    const font::TextSection summary = compute::codeinput::api_summary_section(entry.api_summary);
    if (summary.texts.empty()) continue;
    const auto layout = measurers.summary.lay_out(summary);
    for (const font::LineBox& line : layout->lines) {
      if (line.glyph_count > 0) keep.push_back({line.box, ClearOf::text});
    }
  }
  if (inputs.branch_select.open) {
    const float w = width;
    const float h = height;
    for (const auto& entry : inputs.branch_select.entries) {
      const compute::common::GlRect& r = entry.button.rect;
      keep.push_back({{(r.left + 1) * 0.5F * w, (1 - (r.top + 1) * 0.5F) * h,
                       (r.right + 1) * 0.5F * w, (1 - (r.bottom + 1) * 0.5F) * h},
                      ClearOf::all});
    }
  }
  if (state.screens_in_front().reference_tab != compute::ReferenceTab::Closed) {
    keep.push_back({{inputs.panel_edge * width, 0, width, height}, ClearOf::open_panel});
  }
  return keep;
}

OverlayAnchors overlay_anchors(const compute::State& state, std::optional<TutorialOverlay> kind,
                               float width, float height, float ui_scale,
                               const KeepClearMeasurers& measurers) {
  const auto& inputs = *state.code_input;
  const auto& world = *state.world;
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
      .camera = {.x = state.camera_x,
                 .y = state.camera_y,
                 .zoom = state.zoom,
                 .width = static_cast<float>(state.width),
                 .height = static_cast<float>(state.height)}};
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
      in.branch_bottom = std::min(in.branch_bottom, entry.button.rect.bottom);
    }
  }
  // Only the lessons pointing at an exit look for one, so the others skip the scan of the tiles.
  const auto points_at = [&kind](compute::overlay::HintTarget target) {
    return kind && compute::overlay::tutorial_hint(*kind).points_at(target);
  };
  if (points_at(compute::overlay::HintTarget::exit_path)) {
    in.exit_path = exit_path(world.current(), in.camera);
  }
  if (points_at(compute::overlay::HintTarget::hidden_exit)) {
    const auto& stage = world.current().bot.level;
    if (stage) {
      if (const cw::TriangleTile* exit = first_exit(*stage)) in.hidden_exit = tile_world(*exit);
    }
  }
  in.keep_clear = overlay_keep_clear(state, width, height, measurers);
  return in;
}

MessageLook message_look(const compute::State& state, float width, float height, float ui_scale,
                         font::FontMetrics metrics) {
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
          .tag = language_code(state.menus.language),
          .colour = rgba(style.overlay_color),
          .code_colour = rgba(style.overlay_code_color),
          .done_colour = rgba(style.overlay_done_color),
          .pictures = {size(pictures::PictureId::ArrowLeft), size(pictures::PictureId::ArrowCurved),
                       size(pictures::PictureId::ArrowUp), size(pictures::PictureId::ArrowLong)}};
}

}  // namespace tessarine::views::hud
