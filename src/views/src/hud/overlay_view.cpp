// The tutorial overlays, the coding hint and their messages. Main thread.
#include "views/hud/overlay_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "embedded/picture_arrow_curved.hpp"
#include "embedded/picture_arrow_left.hpp"
#include "embedded/picture_arrow_long.hpp"
#include "embedded/picture_arrow_up.hpp"
#include "platform/clock.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/editor_rules.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/overlay_layout.hpp"

namespace tessarine::views::hud {
namespace font = compute::font;
namespace cw = compute::world;
using K = TutorialOverlay;
namespace {

constexpr float k_text_shadow_z = k_shadow_step;
constexpr float k_arrow_shadow_z = k_arrow_shadow_nudge;
constexpr float k_world_in_front_z = k_stats_text_depth;
constexpr float k_run_scale = 16.0F;
// Tile pitch of the world grid, in world units.
constexpr float k_tile_x = 0.635F;
constexpr float k_tile_y = 0.83F;
constexpr std::uint8_t k_simplified_chinese = 4;
constexpr std::uint8_t k_traditional_chinese = 5;
// The levels whose solution the coding hint comments on: loops, then conditions.
constexpr std::string_view k_loop_hint_level = "24ee";
constexpr std::string_view k_comparison_hint_level = "8017";
// Where the close-reference overlay's first message sits: its arrow's tip this far right of the
// reference panel's left edge, as a share of the window width, and a quarter down the window.
constexpr float k_close_reference_tip_x = 0.07F;
constexpr float k_close_reference_tip_y = 0.25F;

draw::ImageBrush arrow_brush(draw::GfxContext& graphics, std::span<const std::byte> bytes) {
  const draw::Picture picture =
      draw::load_picture(graphics, {bytes, draw::Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb},
                         draw::PictureWhen::Background);
  return {graphics, draw::brush_image(picture), 1.0F, gpu::Filter::Trilinear, gpu::Wrap::Clamp};
}

font::HorizontalAlign horizontal(TextAlign align) {
  switch (align) {
    case TextAlign::centre:
      return font::HorizontalAlign::Center;
    case TextAlign::right:
      return font::HorizontalAlign::Right;
    default:
      return font::HorizontalAlign::Left;
  }
}

bool is_chinese(std::uint8_t language) {
  return language == k_simplified_chinese || language == k_traditional_chinese;
}

}  // namespace

std::optional<std::uint8_t> level_hint(const cw::Level& level) {
  // Once the level's syntax requirement is met the hint has done its work.
  if (!level.requirement) return std::nullopt;
  if (level.id == k_loop_hint_level) return 0;
  if (level.id == k_comparison_hint_level) return 1;
  return std::nullopt;
}

OverlayAlphas current_overlay_alphas(const compute::State& state, double now) {
  if (!state.overlay) return {};
  const K kind = state.overlay->kind;
  const double since = state.overlay->since;
  const double delay =
      overlay_start_delay(kind, since, state.screens_in_front().notices_changed_at);
  return {overlay_fade_in(now, since, delay),
          overlay_fade_in(now, since, delay + k_close_reference_second_delay_seconds)};
}

font::FontId message_font(std::uint8_t language) {
  if (language == 0) return k_overlay_hand_font;
  return is_chinese(language) ? k_overlay_cjk_font : k_overlay_alt_font;
}

// What one frame's drawing shares.
struct OverlayView::Frame {
  draw::GfxContext& graphics;
  const compute::State& state;
  const compute::style::Style& style;
  double now = 0;
  float width = 0;
  float height = 0;
  float ui_scale = 1;
  std::string_view language;

  [[nodiscard]] float px(float x) const { return (x + 1) * 0.5F * width; }
  [[nodiscard]] float py(float y) const { return (1 - (y + 1) * 0.5F) * height; }
  [[nodiscard]] float shorter() const { return std::min(width, height); }
  [[nodiscard]] float cgap() const {
    const auto& s = state.code_input->button_style;
    return shorter() * s.size * s.size_vpad;
  }
  [[nodiscard]] float mgap() const {
    const auto& s = state.menu_button_style;
    return shorter() * ui_scale * s.size * s.size_vpad;
  }
  [[nodiscard]] float igap() const {
    const auto& s = state.reference->style();
    return std::round(shorter() * s.button_size) * s.button_vpad;
  }
  // Whether the level has the robot's text area that code anchors are measured in.
  [[nodiscard]] bool has_robot() const {
    return state.code_input->entries.contains(compute::robo_api::CodeableKind::Robot);
  }
  // The robot's text area; callers ask `has_robot` first.
  [[nodiscard]] const compute::codeinput::CodeEntryView& robot() const {
    return state.code_input->entries.at(compute::robo_api::CodeableKind::Robot);
  }
  // The robot's text area as the lessons measure it; callers ask `has_robot` first.
  [[nodiscard]] CodeAnchor code_anchor() const {
    const auto& t = robot().text;
    return {.code_top = static_cast<float>(t.text_top_px) - static_cast<float>(t.pad_px / 2),
            .line_height = t.line_height_px(),
            .row_gap = t.row_gap_px(),
            .advance = t.advance};
  }
  [[nodiscard]] OverlayCamera camera() const {
    return {.x = state.camera_x,
            .y = state.camera_y,
            .zoom = state.zoom,
            .width = static_cast<float>(state.width),
            .height = static_cast<float>(state.height)};
  }
  // A world position in window pixels, through the snapshot's camera.
  [[nodiscard]] std::array<float, 2> window_of(float wx, float wy) const {
    return camera_window_point(camera(), wx, wy);
  }
};

OverlayView::OverlayView(draw::GfxContext& graphics)
    : glyphs_(*graphics.device,
              {font::HANDWRITING.get(), font::FONT_AWESOME.get(),
               font::OPEN_SANS_LIGHT_ITALIC.get(), font::WENQUANYI_MICRO_HEI.get()},
              draw::TextBrushSettings{.cache_side = 512}),
      icon_left_arrow_(arrow_brush(graphics, pictures::picture_arrow_left_bytes())),
      icon_curved_arrow_(arrow_brush(graphics, pictures::picture_arrow_curved_bytes())),
      icon_up_arrow_(arrow_brush(graphics, pictures::picture_arrow_up_bytes())),
      icon_long_arrow_(arrow_brush(graphics, pictures::picture_arrow_long_bytes())) {}

void OverlayView::update_targets(draw::GfxContext& graphics) {
  icon_left_arrow_.update_targets(graphics);
  icon_curved_arrow_.update_targets(graphics);
  icon_up_arrow_.update_targets(graphics);
  icon_long_arrow_.update_targets(graphics);
}

void OverlayView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const Frame f{.graphics = graphics,
                .state = state,
                .style = state.style,
                .now = frame.time,
                .width = frame.window_size[0],
                .height = frame.window_size[1],
                .ui_scale = graphics.ui_scale,
                .language = language_code(state.menus.language)};
  const std::optional<TutorialOverlay> previous = last_kind_;
  last_kind_.reset();
  const std::optional<TutorialOverlay> current =
      state.overlay ? std::optional(state.overlay->kind) : std::nullopt;
  note_overlay_change(fading_, previous, current, frame.time);

  const cw::Level& level = state.world->current();
  const auto hint = level_hint(level);
  if (level.succeeded && cw::level_outcome(level) == cw::AggregateOutcome::Success &&
      !state.screens_in_front().guidance_hidden() && hint) {
    draw_hint(f, *hint);
  } else if (state.overlay) {
    const OverlayAlphas alphas = current_overlay_alphas(state, f.now);
    draw_kind(f, state.overlay->kind, alphas.first, alphas.second);
    last_kind_ = state.overlay->kind;
  }
  for (const FadingOverlay& overlay : fading_) {
    // While fading, both messages of a two-message overlay fade together.
    const float alpha = fading_overlay_alpha(overlay, f.now);
    draw_kind(f, overlay.kind, alpha, alpha);
  }
  drop_faded_overlays(fading_, frame.time, f.now);
}

MessageFrame OverlayView::message_frame(const Frame& f) const {
  const font::FontMetrics metrics = glyphs_.font_metrics(k_overlay_hand_font);
  return {.width = f.width,
          .height = f.height,
          .ui_scale = f.ui_scale,
          .overlay_scale = f.style.overlay_scale,
          .font_ascent = static_cast<float>(metrics.ascent),
          .font_descent = static_cast<float>(metrics.descent)};
}

OverlayView::Message OverlayView::text_message(const Frame& f, std::string_view english) const {
  Message message;
  message.runs.push_back({.text = translation::translate(f.language, english),
                          .scale = {k_run_scale, k_run_scale},
                          .font = k_overlay_hand_font,
                          .colour = rgba(f.style.overlay_color)});
  return message;
}

OverlayView::Message OverlayView::backtick_message(const Frame& f, std::string_view english) const {
  Message message;
  for (const auto& piece : backtick_pieces(translation::translate(f.language, english))) {
    message.runs.push_back(
        {.text = piece.text,
         .scale = {k_run_scale, k_run_scale},
         .font = k_overlay_hand_font,
         .colour = rgba(piece.code ? f.style.overlay_code_color : f.style.overlay_color)});
  }
  return message;
}

void OverlayView::draw_message(const Frame& f, MessagePrimitive primitive, float x, float y,
                               Message message, float alpha) {
  draw::ImageBrush* arrow = &icon_curved_arrow_;
  if (primitive == MessagePrimitive::point_left || primitive == MessagePrimitive::point_left_runs) {
    arrow = &icon_left_arrow_;
  } else if (primitive == MessagePrimitive::point_up_long) {
    arrow = &icon_long_arrow_;
  }
  const PictureSize picture{static_cast<float>(arrow->width()),
                            static_cast<float>(arrow->height())};
  const MessageGeometry g =
      message_geometry(primitive, x, y, picture, message_frame(f), message.width.has_value());
  if (g.bounds_width) message.width = *g.bounds_width;
  draw_text_and_arrow(f, std::move(message), g, *arrow, alpha);
}

void OverlayView::draw_text_and_arrow(const Frame& f, Message message, const MessageGeometry& g,
                                      draw::ImageBrush& arrow, float alpha) {
  auto& runs = message.runs;
  for (auto& run : runs) run.z = k_overlay_depth;
  if (g.leading_space && !runs.empty() && !runs.front().text.starts_with(' ')) {
    font::TextRun space = runs.front();
    space.text = " ";
    runs.insert(runs.begin(), space);
  }
  const std::uint8_t language = f.state.menus.language;
  const float m = f.shorter() * f.ui_scale;
  const float s = m * f.style.overlay_scale;
  bool alternate = false;
  for (auto& run : runs) {
    if (run.font == k_overlay_hand_font) run.font = message_font(language);
    float size = s;
    switch (run.font) {
      case k_overlay_icon_font:
        size = m * f.style.overlay_fa_scale;
        break;
      case k_overlay_alt_font:
        size = m * f.style.overlay_alt_scale;
        alternate = true;
        break;
      case k_overlay_cjk_font:
        size = s * f.style.cjk_scale;
        break;
      default:
        break;
    }
    run.scale = {size, size};
    run.colour[3] *= alpha;
  }
  font::TextSection section;
  section.position = {g.text_x, g.text_y};
  section.bounds = {message.width.value_or(std::numeric_limits<float>::infinity()),
                    std::numeric_limits<float>::infinity()};
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = horizontal(g.align),
                    .vertical = g.vertical == TextVerticalAlign::bottom
                                    ? font::VerticalAlign::Bottom
                                    : font::VerticalAlign::Top};
  section.texts = runs;
  const float gap = std::max(
      1.0F, m * f.style.overlay_scale *
                (alternate ? f.style.overlay_alternate_shadow_gap : f.style.overlay_shadow_gap));
  font::TextSection shadow = section;
  shadow.position.x += gap;
  shadow.position.y += gap;
  const font::Rgba shadow_color = rgba(f.style.overlay_shadow);
  for (auto& run : shadow.texts) {
    run.colour = {shadow_color[0], shadow_color[1], shadow_color[2],
                  run.colour[3] * shadow_color[3]};
    run.z += k_text_shadow_z;
  }
  glyphs_.queue(shadow);
  glyphs_.queue(section);

  draw::ImageDrawParams params;
  params.rect = {2 * g.icon_left / f.width - 1, 1 - 2 * g.icon_top / f.height,
                 2 * (g.icon_left + g.icon_width) / f.width - 1,
                 1 - 2 * (g.icon_top + g.icon_height) / f.height};
  params.z = k_overlay_depth;
  params.alpha = alpha;
  params.fit.mode = draw::ImageFit::Full{
      .flip_x = g.mirror == ArrowMirror::left_to_right || g.mirror == ArrowMirror::half_turn,
      .flip_y = g.mirror == ArrowMirror::upside_down || g.mirror == ArrowMirror::half_turn};
  draw::ImageDrawParams shadow_params = params;
  const float gi =
      std::round(std::max(1.0F, m * f.style.overlay_shadow_gap * f.style.overlay_scale));
  shadow_params.rect = {2 * (g.icon_left + gi) / f.width - 1, 1 - 2 * (g.icon_top + gi) / f.height,
                        2 * (g.icon_left + gi + g.icon_width) / f.width - 1,
                        1 - 2 * (g.icon_top + gi + g.icon_height) / f.height};
  shadow_params.z = k_overlay_depth + k_arrow_shadow_z;
  shadow_params.new_color = rgba(f.style.overlay_shadow);
  arrow.draw(f.graphics, shadow_params);
  arrow.draw(f.graphics, params);
  f.graphics.draw_queued_text(glyphs_);
}

void OverlayView::draw_hint(const Frame& f, std::uint8_t hint) {
  // A level without the robot's text area has nowhere to point the hint at.
  if (!f.has_robot()) return;
  const auto& lines = *f.robot().text.lines;
  const auto text = coding_hint_text(hint, lines);
  if (!text) return;
  Message message = backtick_message(f, *text);
  const CodeAnchor code = f.code_anchor();
  const float x = code_column(code, 30);
  message.width = std::max(0.5F * f.width - x, 200.0F);
  draw_message(f, MessagePrimitive::point_left_runs, x, code_row(code, 2), std::move(message),
               1.0F);
}

OverlayAnchors OverlayView::overlay_anchors(const Frame& f, TutorialOverlay kind) const {
  const auto& inputs = *f.state.code_input;
  const auto& world = *f.state.world;
  OverlayAnchors in{
      .width = f.width,
      .height = f.height,
      .guidance_hidden = f.state.screens_in_front().guidance_hidden(),
      .reference_open = f.state.screens_in_front().reference_tab != compute::ReferenceTab::Closed,
      .run_button = inputs.run_button.rect,
      .step_button = inputs.step_button.rect,
      .reference_button = inputs.reference_button.rect,
      .archive_button = inputs.archive_button.rect,
      .exit_level_button = world.exit_level_button.rect,
      .reference_close = f.state.reference->close_button().rect,
      .stages = world.variant_select.buttons,
      .branch_bar = inputs.branch_select.bar.rect,
      .branch_bottom = inputs.branch_select.bar.rect.bottom,
      .panel_edge = inputs.panel_edge,
      .code_gap = f.cgap(),
      .menu_gap = f.mgap(),
      .reference_gap = f.igap(),
      .camera = f.camera()};
  if (f.has_robot()) {
    in.code = f.code_anchor();
    in.lines_done = add_lines_done(*f.robot().text.lines);
  }
  if (inputs.branch_select.open) {
    for (const auto& entry : inputs.branch_select.entries) {
      in.branch_bottom = std::min(in.branch_bottom, entry.button.rect.bottom);
    }
  }
  // Only the hidden-exit lesson looks for the exit, so other lessons skip the scan of the tiles.
  if (kind == K::GetToTheHiddenExit) {
    const auto& stage = world.current().bot.level;
    if (stage && stage->tiles) {
      for (const auto& [pos, tile] : *stage->tiles) {
        if (!std::holds_alternative<cw::tile_kind::Exit>(tile.variant)) continue;
        in.hidden_exit = {static_cast<float>(pos.x) * k_tile_x + tile.level_offset.x,
                          static_cast<float>(pos.y) * k_tile_y + tile.level_offset.y};
        break;
      }
    }
  }
  return in;
}

OverlayView::Message OverlayView::item_message(const Frame& f, const OverlayItem& item) {
  switch (item.words) {
    case MessageWords::joined_lines: {
      Message out = text_message(f, item.english);
      texts_.emplace_back(out.runs[0].text);
      std::ranges::replace(texts_.back(), '\n', ' ');
      out.runs[0].text = texts_.back();
      return out;
    }
    case MessageWords::code_marks:
      return backtick_message(f, item.english);
    case MessageWords::lines_to_add: {
      Message lines = text_message(f, item.english);
      static constexpr std::array<std::string_view, 3> k_lines{
          "\n robo_forward()", "\n robo_forward()", "\n robo_left()"};
      for (std::size_t i = 0; i < k_lines.size(); ++i) {
        lines.runs.push_back({.text = k_lines[i],
                              .scale = {k_run_scale, k_run_scale},
                              .font = k_overlay_hand_font,
                              .colour = rgba(item.lines_done[i] ? f.style.overlay_done_color
                                                                : f.style.overlay_color)});
      }
      return lines;
    }
    case MessageWords::step_key: {
      const std::string_view text = translation::translate(f.language, item.english);
      const auto cut = text.find("→");
      Message step;
      const font::Rgba color = rgba(f.style.overlay_color);
      const auto add = [&](std::string_view piece, font::FontId id) {
        step.runs.push_back(
            {.text = piece, .scale = {k_run_scale, k_run_scale}, .font = id, .colour = color});
      };
      add(text.substr(0, cut), k_overlay_hand_font);
      add("\uf061", k_overlay_icon_font);
      if (cut != std::string_view::npos) {
        add(text.substr(cut + std::string_view("→").size()), k_overlay_hand_font);
      }
      return step;
    }
    default:
      return text_message(f, item.english);
  }
}

void OverlayView::draw_kind(const Frame& f, K kind, float alpha, float second_alpha) {
  const OverlayPlan plan = overlay_plan(kind, overlay_anchors(f, kind), alpha, second_alpha);
  texts_.clear();
  texts_.reserve(plan.count);
  for (const OverlayItem& item : plan.shown()) {
    switch (item.kind) {
      case OverlayItemKind::exit_path:
        draw_get_to_the_exit(f, item.alpha);
        break;
      case OverlayItemKind::speed_switch:
        draw_change_speed(f, item.alpha);
        break;
      case OverlayItemKind::scroll_help:
        draw_scroll_reference(f, item.alpha);
        break;
      case OverlayItemKind::message:
        draw_message(f, item.primitive, item.x, item.y, item_message(f, item), item.alpha);
        break;
    }
  }
}

void OverlayView::draw_get_to_the_exit(const Frame& f, float alpha) {
  const cw::Level& level = f.state.world->current();
  if (level.stages.empty() || !level.stages.front() || !level.stages.front()->tiles) return;
  const cw::LevelStage& stage = *level.stages.front();
  const cw::TriangleTile* exit = nullptr;
  for (const auto& [pos, tile] : *stage.tiles) {
    if (std::holds_alternative<cw::tile_kind::Exit>(tile.variant)) {
      exit = &tile;
      break;
    }
  }
  const auto start = stage.tiles->find(stage.bot_initial.pos);
  // A first stage without an exit or a start tile has nothing to point along.
  if (exit == nullptr || start == stage.tiles->end()) return;
  const auto world_x = [](const cw::TriangleTile& t) {
    return static_cast<float>(t.pos.x) * k_tile_x + t.level_offset.x;
  };
  const auto world_y = [](const cw::TriangleTile& t) {
    return static_cast<float>(t.pos.y) * k_tile_y + t.level_offset.y;
  };
  const auto [x0, y0] = f.window_of(world_x(*exit) + 0.075F, world_y(*exit) + 0.5F);
  const float d =
      std::abs(f.window_of(0, world_y(*exit))[1] - f.window_of(0, world_y(start->second))[1]);
  const float iw = 0.002F * static_cast<float>(icon_up_arrow_.width()) * d;
  const float ih =
      iw * static_cast<float>(icon_up_arrow_.height()) / static_cast<float>(icon_up_arrow_.width());
  draw::ImageDrawParams params;
  params.rect = {2 * x0 / f.width - 1, 1 - 2 * y0 / f.height, 2 * (x0 + iw) / f.width - 1,
                 1 - 2 * (y0 + ih) / f.height};
  params.z = k_world_in_front_z;
  params.alpha = alpha;
  icon_up_arrow_.draw(f.graphics, params);

  const float m = f.shorter() * f.ui_scale;
  const float s = m * f.style.overlay_scale;
  Message message = text_message(f, "Modify the commands and \nre-run to reach the exit");
  MessageGeometry g;
  g.text_x = x0 - 0.2F * s;
  g.text_y = y0 + 0.2F * ih;
  g.align = TextAlign::right;
  message.width = x0;
  // Text only: the arrow above has no shadow and was drawn already.
  auto& run = message.runs.front();
  run.font = message_font(f.state.menus.language);
  run.z = k_overlay_depth;
  const float size = run.font == k_overlay_alt_font   ? m * f.style.overlay_alt_scale
                     : run.font == k_overlay_cjk_font ? s * f.style.cjk_scale
                                                      : s;
  run.scale = {size, size};
  run.colour[3] *= alpha;
  font::TextSection section;
  section.position = {g.text_x, g.text_y};
  section.bounds = {x0, std::numeric_limits<float>::infinity()};
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Right,
                    .vertical = font::VerticalAlign::Center};
  section.texts = message.runs;
  const float gap =
      std::max(1.0F, m * f.style.overlay_scale *
                         (run.font == k_overlay_alt_font ? f.style.overlay_alternate_shadow_gap
                                                         : f.style.overlay_shadow_gap));
  font::TextSection shadow = section;
  shadow.position.x += gap;
  shadow.position.y += gap;
  const font::Rgba shadow_color = rgba(f.style.overlay_shadow);
  for (auto& r : shadow.texts) {
    r.colour = {shadow_color[0], shadow_color[1], shadow_color[2], r.colour[3] * shadow_color[3]};
    r.z += k_text_shadow_z;
  }
  glyphs_.queue(shadow);
  glyphs_.queue(section);
  f.graphics.draw_queued_text(glyphs_);
}

void OverlayView::draw_scroll_reference(const Frame& f, float alpha) {
  const std::string_view text =
      translation::translate(f.language, "Scroll with mouse wheel,\nalt ↑/↓, alt pageup/pagedown");
  constexpr std::string_view k_up = "↑";
  constexpr std::string_view k_down = "↓";
  Message message;
  const font::Rgba color = rgba(f.style.overlay_color);
  const auto add = [&](std::string_view piece, font::FontId id) {
    message.runs.push_back(
        {.text = piece, .scale = {k_run_scale, k_run_scale}, .font = id, .colour = color});
  };
  const auto up = text.find(k_up);
  const auto down = up == std::string_view::npos ? up : text.find(k_down, up + k_up.size());
  if (down == std::string_view::npos) {
    // A translation without both arrows shows as it is written.
    add(text, k_overlay_hand_font);
  } else {
    add(text.substr(0, up), k_overlay_hand_font);
    add("\uf062", k_overlay_icon_font);
    add(text.substr(up + k_up.size(), down - up - k_up.size()), k_overlay_hand_font);
    add("\uf063", k_overlay_icon_font);
    add(text.substr(down + k_down.size()), k_overlay_hand_font);
  }
  const float s = message_text_size(message_frame(f));
  MessageGeometry g;
  g.icon_width = s * static_cast<float>(icon_left_arrow_.width()) * k_arrow_texel_scale;
  g.icon_height = g.icon_width * static_cast<float>(icon_left_arrow_.height()) /
                  static_cast<float>(icon_left_arrow_.width());
  g.icon_top =
      std::round(k_close_reference_tip_y * f.height - 0.5F * g.icon_height - 0.2F * g.icon_height);
  g.icon_left = (k_close_reference_tip_x + f.state.code_input->panel_edge) * f.width - g.icon_width;
  g.text_x = g.icon_left - 0.15F * s;
  g.text_y = g.icon_top - 0.175F * s;
  g.align = TextAlign::right;
  g.mirror = ArrowMirror::left_to_right;
  message.width = g.text_x - 5.0F;
  draw_text_and_arrow(f, std::move(message), g, icon_left_arrow_, alpha);
}

void OverlayView::draw_change_speed(const Frame& f, float alpha) {
  const auto& speed = f.state.world->speed_switch;
  const float x = (f.px(speed.slower.rect.left) + f.px(speed.faster.rect.right)) / 2;
  const float y = f.py(speed.faster.rect.bottom) + f.cgap();
  const MessageFrame frame = message_frame(f);
  const float s = message_text_size(frame);
  const float iw = s * static_cast<float>(icon_curved_arrow_.width()) * k_arrow_texel_scale;
  const float ih = iw * static_cast<float>(icon_curved_arrow_.height()) /
                   static_cast<float>(icon_curved_arrow_.width());
  const float ascent = s * frame.font_ascent / (frame.font_ascent - frame.font_descent);
  MessageGeometry g;
  g.icon_left = x - 0.75F * iw;
  g.icon_top = y - 0.2F * ih;
  g.icon_width = iw;
  g.icon_height = ih;
  g.text_x = g.icon_left;
  g.text_y = g.icon_top + ih - 0.667F * ascent;
  g.align = TextAlign::right;
  Message message = text_message(f, "Change game speed");
  g.mirror = ArrowMirror::half_turn;
  message.width = g.icon_left;
  draw_text_and_arrow(f, std::move(message), g, icon_curved_arrow_, alpha);
}

}  // namespace tessarine::views::hud
