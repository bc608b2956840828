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

namespace tessarine::views::hud {
namespace font = compute::font;
namespace common = compute::common;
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
  const double delay = overlay_start_delay(kind, since, state.front.notices_changed_at);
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
  [[nodiscard]] std::array<float, 2> top_centre(const common::Rect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.top)};
  }
  [[nodiscard]] std::array<float, 2> bottom_centre(const common::Rect& r) const {
    return {(px(r.left) + px(r.right)) / 2, py(r.bottom)};
  }
  // Whether the level has the robot's text area that code anchors are measured in.
  [[nodiscard]] bool has_robot() const {
    return state.code_input->entries.contains(compute::robo_api::CodeableKind::Robot);
  }
  // The robot's text area; callers ask `has_robot` first.
  [[nodiscard]] const compute::codeinput::CodeEntryView& robot() const {
    return state.code_input->entries.at(compute::robo_api::CodeableKind::Robot);
  }
  [[nodiscard]] float code_top() const {
    const auto& t = robot().text;
    return static_cast<float>(t.text_top_px) - static_cast<float>(t.pad_px / 2);
  }
  [[nodiscard]] float row(int n) const {
    const auto& t = robot().text;
    const float th = t.line_height_px();
    const float ls = t.row_gap_px();
    switch (n) {
      case 1:
        return std::round(code_top() + ls + th);
      case 2:
        return std::round(code_top() + ls + 2 * th);
      default:
        return std::round(code_top() + 2 * ls + 3 * th);
    }
  }
  [[nodiscard]] float column(float k) const { return std::round(k * robot().text.advance); }
  // A world position in window pixels, through the snapshot's camera.
  [[nodiscard]] std::array<float, 2> window_of(float wx, float wy) const {
    const auto w = static_cast<float>(state.width);
    const auto h = static_cast<float>(state.height);
    return {((wx - state.camera_x) / (w / h * state.zoom) + 1) * w / 2,
            ((wy - state.camera_y) / state.zoom - 1) * h * -0.5F};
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
      !state.front.guidance_hidden() && hint) {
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
  draw_text_and_arrow(f, std::move(message), g, *arrow, alpha, g.leading_space,
                      g.mirror == ArrowMirror::left_to_right, g.mirror == ArrowMirror::upside_down);
}

void OverlayView::draw_text_and_arrow(const Frame& f, Message message, const MessageGeometry& g,
                                      draw::ImageBrush& arrow, float alpha, bool leading_space,
                                      bool flip_x, bool flip_y) {
  auto& runs = message.runs;
  for (auto& run : runs) run.z = k_overlay_depth;
  if (leading_space && !runs.empty() && !runs.front().text.starts_with(' ')) {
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
  params.fit.mode = draw::ImageFit::Full{.flip_x = flip_x, .flip_y = flip_y};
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
  const float x = f.column(30);
  message.width = std::max(0.5F * f.width - x, 200.0F);
  draw_message(f, MessagePrimitive::point_left_runs, x, f.row(2), std::move(message), 1.0F);
}

void OverlayView::draw_kind(const Frame& f, K kind, float alpha, float second_alpha) {
  if (f.state.front.guidance_hidden()) return;
  // The lessons anchored in the robot's code show nothing on a level without its text area.
  switch (kind) {
    case K::TypeHere:
    case K::AddSomeLines:
    case K::SolveFirstStage:
    case K::SolveAllStages:
    case K::TryRunningIt:
    case K::StepThroughCode:
      if (!f.has_robot()) return;
      break;
    default:
      break;
  }
  const auto& inputs = *f.state.code_input;
  const auto& world = *f.state.world;
  const auto& stages = world.variant_select.buttons;
  const bool reference_open = f.state.front.reference_tab != compute::ReferenceTab::Closed;
  const auto message = [&](std::string_view english) { return text_message(f, english); };
  // Portrait windows wrap these texts at the bounds only.
  const auto unwrapped = [&](std::string_view english) {
    Message out = text_message(f, english);
    if (f.width < f.height) {
      texts_.emplace_back(out.runs[0].text);
      std::ranges::replace(texts_.back(), '\n', ' ');
      out.runs[0].text = texts_.back();
    }
    return out;
  };
  texts_.clear();
  texts_.reserve(2);
  switch (kind) {
    case K::TypeHere:
      draw_message(f, MessagePrimitive::point_left, f.column(23), f.row(1),
                   message("Type commands here"), alpha);
      break;
    case K::AddSomeLines: {
      Message lines = message("Add the lines:");
      const auto done = add_lines_done(*f.robot().text.lines);
      static constexpr std::array<std::string_view, 3> k_lines{
          "\n robo_forward()", "\n robo_forward()", "\n robo_left()"};
      for (std::size_t i = 0; i < k_lines.size(); ++i) {
        lines.runs.push_back(
            {.text = k_lines[i],
             .scale = {k_run_scale, k_run_scale},
             .font = k_overlay_hand_font,
             .colour = rgba(done[i] ? f.style.overlay_done_color : f.style.overlay_color)});
      }
      draw_message(f, MessagePrimitive::point_left_runs, f.column(23), f.row(1), std::move(lines),
                   alpha);
      break;
    }
    case K::PressPlay: {
      const auto [x, y] = f.top_centre(inputs.run_button.rect);
      draw_message(f, MessagePrimitive::point_down_text_left, x, y, message("Press play to run"),
                   alpha);
      break;
    }
    case K::GetToTheExit:
      if (!reference_open) draw_get_to_the_exit(f, alpha);
      break;
    case K::ExitLevel: {
      const auto [x, y] = f.top_centre(world.exit_level_button.rect);
      draw_message(f, MessagePrimitive::point_down_text_left, x, y, message("Press to exit level"),
                   alpha);
      break;
    }
    case K::UsePips: {
      // One stage has no row of buttons to point along; none has nothing to point at.
      if (reference_open || stages.size() <= 1) break;
      const float x = (f.px(stages.front().rect.left) + f.px(stages.back().rect.right)) / 2;
      draw_message(f, MessagePrimitive::point_down_text_left, x, f.py(stages.front().rect.top),
                   message("Levels have multiple stages\nclick here to view each"), alpha);
      break;
    }
    case K::OneCodeManyPips: {
      if (reference_open || stages.empty()) break;
      const auto [x, y] = f.top_centre(stages.front().rect);
      draw_message(f, MessagePrimitive::point_down_text_left, x, y,
                   unwrapped("Your code will be re-run each stage,\nso a single solution must "
                             "solve all.\nReturn to the first stage"),
                   alpha);
      break;
    }
    case K::SolveFirstStage:
      draw_message(f, MessagePrimitive::point_left, f.column(23), f.row(2),
                   message("Reach the first stage exit"), alpha);
      break;
    case K::SolveAllStages:
      draw_message(f, MessagePrimitive::point_left, f.column(23), f.row(2),
                   message("Rework to reach all exits, remember\n code is re-run from the top at "
                           "each stage"),
                   alpha);
      break;
    case K::CodeReference: {
      const auto [x, y] = f.bottom_centre(inputs.reference_button.rect);
      draw_message(f, MessagePrimitive::point_up_text_right, x, y + f.cgap(),
                   message("Click to open the Code Reference, it contains all\nthe primer sections "
                           "and functions recovered so far"),
                   alpha);
      break;
    }
    case K::CloseCodeReference: {
      if (reference_open) draw_scroll_reference(f, alpha);
      const common::Rect& close = f.state.reference->close_button().rect;
      const auto [x, y] = f.top_centre(close);
      draw_message(f, MessagePrimitive::point_down_text_left, x, y - f.igap(),
                   message("Click to close"), second_alpha);
      break;
    }
    case K::TryRunningIt:
      draw_message(f, MessagePrimitive::point_left, f.column(25), f.row(2),
                   message("There's some unfinished code found on this level, try\nrunning it and "
                           "reworking... or just start from scratch"),
                   alpha);
      break;
    case K::MessageArchive: {
      const auto [x, y] = f.bottom_centre(inputs.archive_button.rect);
      draw_message(f, MessagePrimitive::point_up_text_right, x, y + f.cgap(),
                   message("Click to view all recovered messages"), alpha);
      break;
    }
    case K::ChangeSpeed:
      if (!reference_open) draw_change_speed(f, alpha);
      break;
    case K::PauseButton: {
      const auto [x, y] = f.top_centre(inputs.step_button.rect);
      draw_message(f, MessagePrimitive::point_down_text_left, x, y,
                   message("Press to run with execution paused"), alpha);
      break;
    }
    case K::StepThroughCode: {
      const float limit = inputs.panel_edge * f.width;
      const float wide = 60 * f.robot().text.advance;
      const float x = std::isnan(limit) ? wide : std::min(wide, limit);
      draw_message(f, MessagePrimitive::point_left, x, f.row(3),
                   message("Notice the current evaluation is highlighted"), alpha);
      const std::string_view text = translation::translate(
          f.language, "Press, or use keyboard →, to step forward to the next evaluation");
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
      const auto [sx, sy] = f.top_centre(inputs.step_button.rect);
      draw_message(f, MessagePrimitive::point_down_text_right, sx, sy, std::move(step), alpha);
      break;
    }
    case K::StepThroughCodeAlt: {
      const float x = (f.px(inputs.run_button.rect.right) + f.px(inputs.step_button.rect.left)) / 2;
      draw_message(f, MessagePrimitive::point_down_text_right, x, f.py(inputs.step_button.rect.top),
                   message("Hold alt to access more options while paused"), alpha);
      break;
    }
    case K::ReadComparison: {
      const auto [x, y] = f.bottom_centre(inputs.reference_button.rect);
      draw_message(
          f, MessagePrimitive::point_up_text_right, x, y + f.cgap(),
          backtick_message(f, "Read Comparison and Conditions III to see `>` and `else` usage"),
          alpha);
      break;
    }
    case K::GetToTheHiddenExit: {
      if (reference_open) break;
      const auto& stage = f.state.world->current().bot.level;
      if (!stage || !stage->tiles) break;
      for (const auto& [pos, tile] : *stage->tiles) {
        if (!std::holds_alternative<cw::tile_kind::Exit>(tile.variant)) continue;
        const auto [x, y] =
            f.window_of(static_cast<float>(pos.x) * k_tile_x + tile.level_offset.x,
                        static_cast<float>(pos.y) * k_tile_y + tile.level_offset.y + 0.498F);
        draw_message(f, MessagePrimitive::point_down_text_right, x, y,
                     message("Reach the revealed location"), alpha);
        break;
      }
      break;
    }
    case K::BranchSelect:
    case K::BranchSelect2: {
      const auto& select = inputs.branch_select;
      const float x = (f.px(select.bar.rect.left) + f.px(select.bar.rect.right)) / 2;
      float y = f.py(select.bar.rect.bottom);
      if (select.open) {
        for (const auto& entry : select.entries) y = std::max(y, f.py(entry.button.rect.bottom));
      }
      draw_message(
          f, MessagePrimitive::point_up_long, x, y + f.mgap() / 2,
          unwrapped(kind == K::BranchSelect
                        ? "Level solutions can be\nsaved and loaded here"
                        : "The best scoring code in each\ncategory is automatically saved"),
          alpha);
      break;
    }
    case K::DarkStage:
    case K::DarkStage2:
    case K::FailDarkStage:
    case K::FailDarkStage2: {
      if (reference_open || stages.empty()) break;
      static constexpr std::array<std::string_view, 4> k_texts{
          "Dark stages are similar to the others\nbut their details are hidden",
          "Ensure your solution is general enough\nto solve these hidden variants",
          "Your solution has a flaw uncovered by a hidden stage variant",
          "Future levels are unlocked as normal, but\ndark stage completion is required to score"};
      const auto index = static_cast<std::size_t>(kind) - static_cast<std::size_t>(K::DarkStage);
      const auto [x, y] = f.top_centre(stages.back().rect);
      draw_message(f, MessagePrimitive::point_down_text_left, x, y, message(k_texts[index]), alpha);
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
  message.width = g.text_x - 5.0F;
  draw_text_and_arrow(f, std::move(message), g, icon_left_arrow_, alpha, false, true, false);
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
  message.width = g.icon_left;
  draw_text_and_arrow(f, std::move(message), g, icon_curved_arrow_, alpha, false, true, true);
}

}  // namespace tessarine::views::hud
