// The tutorial overlays, the coding hint and their messages. Main thread.
#include "views/hud/overlay_view.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "draw/quad.hpp"
#include "embedded/picture_arrow_curved.hpp"
#include "embedded/picture_arrow_left.hpp"
#include "embedded/picture_arrow_long.hpp"
#include "embedded/picture_arrow_up.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/hud_colors.hpp"
#include "views/hud/stats_texts.hpp"

namespace tessarine::views::hud {
namespace font = compute::font;
namespace cw = compute::world;
using K = TutorialOverlay;
namespace {

// Draws the tutorial overlays and the coding hint, each a handwritten message with an arrow.
// guidance_plan decides what is up: a coding hint comes before a tutorial overlay, so the two are
// not planned together. guidance_boxes runs the same plan for layouts that have to keep clear of
// the messages. OverlayView::draw first lets keeper_ update, then draws its current plan and the
// plans still fading out. Each visible message goes through draw_message, which takes its
// placement from the item's geometry and scales its opacity by the item's alpha.
constexpr float k_text_shadow_z = k_shadow_step;
constexpr float k_arrow_shadow_z = k_arrow_shadow_nudge;
constexpr float k_world_in_front_z = k_stats_text_depth;
// How dark the backing behind a message on the play field is, at the message's full alpha.
constexpr float k_backing_alpha = 0.45F;

// The arrows are drawn at sizes that follow the window, so the picture gets a full mipmap chain
// and trilinear filtering, which keep it smooth when it is shrunk far below its own size.
draw::ImageBrush load_arrow_brush(draw::GfxContext& graphics, std::span<const std::byte> bytes) {
  const draw::Picture picture =
      draw::load_picture(graphics, {bytes, draw::Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb},
                         draw::PictureWhen::Background);
  return {graphics, draw::brush_image(picture), 1.0F, gpu::Filter::Trilinear, gpu::Wrap::Clamp};
}

// A rectangle in window pixels as the image brush takes it, in device units.
compute::common::GlRect device_rect(float left, float top, float right, float bottom, float w,
                                    float h) {
  return compute::common::to_gl({left, top, right, bottom}, w, h);
}

}  // namespace

// The result has three cases. Nothing means that no hint is due and a tutorial overlay may show;
// an empty text means that a hint is due but has no place or words; any other text is the hint
// itself.
std::optional<std::string_view> coding_hint_shown(const compute::State& state) {
  const cw::Level& level = state.world->current();
  if (!level.succeeded || cw::level_outcome(level) != cw::AggregateOutcome::Success ||
      state.screens_in_front().guidance_hidden()) {
    return std::nullopt;
  }
  const std::optional<std::uint8_t> hint = level_hint(level);
  if (!hint) return std::nullopt;
  // A level without the robot's text area has nowhere to point the hint at.
  const auto robot = state.code_input->entries.find(compute::robo_api::CodeableKind::Robot);
  // Returning an empty text instead of nothing matters here: guidance_plan then shows no message
  // at all, where nothing would make it go on to the tutorial overlay.
  if (robot == state.code_input->entries.end()) return std::string_view{};
  return coding_hint_text(*hint, *robot->second.text.lines).value_or(std::string_view{});
}

std::optional<std::uint8_t> level_hint(const cw::Level& level) {
  // The hint asks for the syntax of the level's requirement (its flag: loops without, conditions
  // with); once the requirement is met the hint has done its work.
  if (!level.requirement) return std::nullopt;
  // A flag of false gives 0, which coding_hint_text answers with the `loop` text; true gives 1,
  // whose text depends on the comparisons and branches already in the robot's lines.
  return *level.requirement ? std::uint8_t{1} : std::uint8_t{0};
}

// Gives the opacity of an overlay's first and second message. overlay_message_delay clamps the
// index, so a hint with a single message gets the same value twice.
OverlayAlphas current_overlay_alphas(const compute::State& state, double now) {
  if (!state.overlay) return {};
  const K kind = state.overlay->kind;
  const double since = state.overlay->since;
  const double changed = state.screens_in_front().notices_changed_at;
  // The delay is counted from `since`. For a hint that waits for the notices, with since 10, a
  // last change at 12 and a message delay of 0.5, it is 2.5 and the fade begins at 12.5; with a
  // NaN change time it begins at 10.5.
  return {overlay_fade_in(now, since, overlay_message_delay(kind, 0, since, changed)),
          overlay_fade_in(now, since, overlay_message_delay(kind, 1, since, changed))};
}

OverlayPlan guidance_plan(const compute::State& state, float width, float height, float ui_scale,
                          double now, const MessageLook& look, font::TextMeasurer& overlay,
                          const KeepClearMeasurers& measurers) {
  // Anchors are worked out only in the branch that needs them. The coding hint belongs to no
  // overlay kind and so passes none.
  const auto anchors = [&](std::optional<K> kind) {
    return overlay_anchors(state, kind, width, height, ui_scale, measurers);
  };
  if (const std::optional<std::string_view> hint = coding_hint_shown(state)) {
    // A due hint without text ends here with an empty plan, ahead of the overlay below.
    if (hint->empty()) return {};
    return coding_hint_plan(*hint, anchors(std::nullopt), look, overlay);
  }
  if (!state.overlay) return {};
  const OverlayAlphas alphas = current_overlay_alphas(state, now);
  const K kind = state.overlay->kind;
  return overlay_plan(kind, anchors(kind), look, overlay, alphas.first, alphas.second);
}

// Returns two boxes for each planned message, its text's and then its arrow's. The look is built
// from the same inputs as in OverlayView::draw, so `overlay` has to measure with the fonts that
// view draws with, or the boxes drift from the picture.
std::vector<compute::common::PixelRect> guidance_boxes(const compute::State& state, float width,
                                                       float height, float ui_scale,
                                                       font::TextMeasurer& overlay,
                                                       const KeepClearMeasurers& measurers) {
  const MessageLook look =
      message_look(state, width, height, ui_scale, overlay.font_metrics(k_overlay_hand_font));
  // Where a message lies does not depend on its fade: a message still waiting to fade in is
  // kept clear of as well, so that nothing moves when it shows.
  const OverlayPlan plan =
      guidance_plan(state, width, height, ui_scale, 0.0, look, overlay, measurers);
  std::vector<compute::common::PixelRect> boxes;
  for (const OverlayItem& item : plan.shown()) {
    boxes.push_back(item.text_box);
    boxes.push_back(item.arrow_box);
  }
  return boxes;
}

// Only glyphs_ draws text here. The three measurers are handed to the keeper, which needs the
// extents of other views' texts, so each is built on a font list of its own.
OverlayView::OverlayView(draw::GfxContext& graphics)
    : glyphs_(*graphics.device, overlay_fonts(), draw::TextBrushSettings{.cache_side = 512}),
      icon_left_arrow_(load_arrow_brush(graphics, pictures::picture_arrow_left_bytes())),
      icon_curved_arrow_(load_arrow_brush(graphics, pictures::picture_arrow_curved_bytes())),
      icon_up_arrow_(load_arrow_brush(graphics, pictures::picture_arrow_up_bytes())),
      icon_long_arrow_(load_arrow_brush(graphics, pictures::picture_arrow_long_bytes())),
      stats_measurer_(stats_fonts()),
      summary_measurer_(font::markup_text_fonts()),
      page_measurer_(font::reference_fonts()) {}

// Each arrow brush has to be passed on here; one added for a new arrow needs its own call.
void OverlayView::update_targets(draw::GfxContext& graphics) {
  icon_left_arrow_.update_targets(graphics);
  icon_curved_arrow_.update_targets(graphics);
  icon_up_arrow_.update_targets(graphics);
  icon_long_arrow_.update_targets(graphics);
}

draw::ImageBrush& OverlayView::arrow_brush(ArrowPicture picture) {
  switch (picture) {
    case ArrowPicture::left:
      return icon_left_arrow_;
    case ArrowPicture::up:
      return icon_up_arrow_;
    case ArrowPicture::long_wavy:
      return icon_long_arrow_;
    // A value added to ArrowPicture gets the curved arrow until it has a case of its own.
    default:
      return icon_curved_arrow_;
  }
}

void OverlayView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const float width = frame.window_size[0];
  const float height = frame.window_size[1];
  const MessageLook look = message_look(state, width, height, graphics.ui_scale,
                                        glyphs_.font_metrics(k_overlay_hand_font));
  // The update comes before current() and fading() are read, so that both loops draw this frame's
  // plans.
  keeper_.update(state, width, height, graphics.ui_scale, frame.time, look, glyphs_.calculator(),
                 {stats_measurer_, summary_measurer_, page_measurer_});
  draw_plan(graphics, state.style, look, keeper_.current());
  for (const FadingPlan& fading : keeper_.fading()) {
    // A fading plan keeps its own items but is drawn with this frame's look, the same one as the
    // current plan.
    draw_plan(graphics, state.style, look, fading.plan);
  }
}

void OverlayView::draw_plan(draw::GfxContext& graphics, const compute::style::Style& style,
                            const MessageLook& look, const OverlayPlan& plan) {
  for (const OverlayItem& item : plan.shown()) {
    // A message waiting to fade in, or hidden while it fades out, draws nothing.
    if (item.alpha > 0.0F) draw_message(graphics, style, look, item);
  }
}

void OverlayView::draw_message(draw::GfxContext& graphics, const compute::style::Style& style,
                               const MessageLook& look, const OverlayItem& item) {
  const MessageGeometry& g = item.geometry;
  const float w = look.frame.width;
  const float h = look.frame.height;
  std::vector<font::TextRun> runs = message_runs(item, look, scratch_);
  bool alternate = false;
  for (font::TextRun& run : runs) {
    // The fade is applied before the section is built, so the shadow copied from it below fades
    // along.
    run.colour[3] *= item.alpha;
    // One run in the alternate font is enough to give the whole message that font's shadow gap.
    alternate = alternate || run.font == k_overlay_alt_font;
  }
  const font::TextSection section = message_section(item, std::move(runs));
  // The base length for both shadow gaps. In a 1920 by 1080 window with a scale and a text share
  // of 1 it is 1080; an overlay scale of 0.05 and a gap of 0.04 then give 2.16 pixels, and never
  // less than one.
  const float m = std::min(w, h) * look.frame.ui_scale * item.text_share;
  const float gap = std::max(
      1.0F, m * style.overlay_scale *
                (alternate ? style.overlay_alternate_shadow_gap : style.overlay_shadow_gap));
  font::TextSection shadow = section;
  shadow.position.x += gap;
  shadow.position.y += gap;
  const font::Rgba shadow_color = rgba(style.overlay_shadow);
  for (auto& run : shadow.texts) {
    // The shadow takes its own colour but multiplies the opacities: a run at 0.5 under a shadow
    // colour of 0.6 gives 0.3.
    run.colour = {shadow_color[0], shadow_color[1], shadow_color[2],
                  run.colour[3] * shadow_color[3]};
    run.z += k_text_shadow_z;
  }
  glyphs_.queue(shadow);
  glyphs_.queue(section);
  // On the play field the handwriting stands on a soft dark backing, drawn with the text.
  for (const compute::common::PixelRect& box : message_backing(item, look, glyphs_.calculator())) {
    draw::Quad backing;
    // The backing borrows only the shadow's hue, not its opacity; a message half faded in has a
    // backing of 0.225.
    backing.top_color = {shadow_color[0], shadow_color[1], shadow_color[2],
                         k_backing_alpha * item.alpha};
    backing.rect = box;
    backing.z = k_overlay_backing_depth;
    backing.cut_corners = true;
    backing.queue(graphics.quad_brush);
  }

  draw::ImageBrush& arrow = arrow_brush(arrow_picture(item.primitive));
  draw::ImageDrawParams params;
  params.rect = device_rect(g.icon_left, g.icon_top, g.icon_left + g.icon_width,
                            g.icon_top + g.icon_height, w, h);
  params.z = g.over_world ? k_world_in_front_z : k_overlay_depth;
  params.alpha = item.alpha;
  // A half turn is both flips at once, so it appears in both conditions.
  params.fit.mode = draw::ImageFit::Full{
      .flip_x = g.mirror == ArrowMirror::left_to_right || g.mirror == ArrowMirror::half_turn,
      .flip_y = g.mirror == ArrowMirror::upside_down || g.mirror == ArrowMirror::half_turn};
  if (g.arrow_shadow) {
    draw::ImageDrawParams shadow_params = params;
    // Unlike the text's gap, this one is rounded to whole pixels, and it ignores the alternate
    // font. A gap of 2.6 becomes 3.
    const float gi = std::round(std::max(1.0F, m * style.overlay_shadow_gap * style.overlay_scale));
    shadow_params.rect =
        device_rect(g.icon_left + gi, g.icon_top + gi, g.icon_left + gi + g.icon_width,
                    g.icon_top + gi + g.icon_height, w, h);
    // The shadow's depth is relative to the arrow's, so it holds for arrows over the world as
    // well. The other parameters, the fade among them, come with the copy.
    shadow_params.z = params.z + k_arrow_shadow_z;
    shadow_params.new_color = shadow_color;
    arrow.draw(graphics, shadow_params);
  }
  // The arrow follows its shadow so that its soft edges blend over it.
  arrow.draw(graphics, params);
  graphics.draw_queued_text(glyphs_);
}

}  // namespace tessarine::views::hud
