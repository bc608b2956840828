// The facility screen. Main thread.
#include "views/screens/facility_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "draw/ktx_texture.hpp"
#include "draw/quad.hpp"
#include "embedded/picture_facility_cover.hpp"
#include "embedded/picture_facility_map.hpp"
#include "embedded/picture_facility_node.hpp"
#include "embedded/picture_facility_node_highlight.hpp"
#include "embedded/picture_facility_node_locked.hpp"
#include "embedded/picture_facility_node_marker.hpp"
#include "embedded/picture_facility_node_optional.hpp"
#include "embedded/picture_facility_strip_left.hpp"
#include "embedded/picture_facility_strip_right.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;
namespace font = compute::font;
using compute::common::Mat4;

// The node pictures by their index in the view.
enum NodePicture : std::size_t { Plain = 0, Locked = 1, Marker = 2, Optional = 3, Highlight = 4 };

// Where the highlight and the hint sit under a node, and where the marker sits over it, in
// node-picture pixels.
constexpr float k_highlight_drop = 28.0F;
constexpr float k_marker_right = 8.0F;
constexpr float k_marker_rise = 47.0F;
// How much brighter the hovered node is than the others.
constexpr float k_hovered_brightness = 1.2F;
constexpr float k_plain_brightness = 0.666F;
// The exclamation mark's glyph in the icon font.
constexpr std::string_view k_exclaim = "\xEF\x84\xAA";  // U+F12A
// What a node's label says while its level has never been played.
constexpr std::string_view k_unknown_name = "?";

font::FontList facility_view_fonts() {
  return {font::FONT_AWESOME.get(), font::OPEN_SANS_LIGHT.get(), font::OPEN_SANS_LIGHT_ITALIC.get(),
          font::EXO_BOLD_ITALIC.get(), font::EXO2_BOLD_ITALIC.get()};
}

// The facility shows after the title and the mail: its pictures load in the background.
draw::BrushImage upload(draw::GfxContext& graphics, std::span<const std::byte> bytes,
                        draw::Mipmaps mipmaps, gpu::Format format) {
  return draw::brush_image(
      draw::load_picture(graphics, {bytes, mipmaps, format}, draw::PictureWhen::Background));
}

draw::ImageBrush picture(draw::GfxContext& graphics, std::span<const std::byte> bytes,
                         gpu::Format format, gpu::Filter filter, gpu::Wrap wrap) {
  return draw::ImageBrush(graphics, upload(graphics, bytes, draw::Mipmaps::BaseOnly, format), 1.0F,
                          filter, wrap);
}

std::unique_ptr<draw::ImageBrush> node_picture(draw::GfxContext& graphics,
                                               std::span<const std::byte> bytes, bool mipmapped) {
  const draw::BrushImage image =
      upload(graphics, bytes, mipmapped ? draw::Mipmaps::Chain : draw::Mipmaps::BaseOnly,
             gpu::Format::Bc3RgbaSrgb);
  return std::make_unique<draw::ImageBrush>(
      graphics, image, 1.0F, mipmapped ? gpu::Filter::Trilinear : gpu::Filter::Bilinear,
      gpu::Wrap::Clamp);
}

PictureSize size_of(const draw::ImageBrush& brush) {
  return {static_cast<float>(brush.width()), static_cast<float>(brush.height())};
}

font::Rgba label_rgba(const compute::style::StyleColor& c, float alpha_factor) {
  return {c.red, c.green, c.blue, c.alpha * alpha_factor};
}

const compute::world::Level* find_level(std::span<const compute::world::Level> levels,
                                        std::string_view id) {
  const auto it = std::ranges::find_if(
      levels, [id](const compute::world::Level& level) { return level.id == id; });
  return it == levels.end() ? nullptr : &*it;
}

// A node whose level is unknown is left out; it is reported once per id, not once per frame.
void report_unknown_level(std::string_view id) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  const std::scoped_lock lock(mutex);
  if (reported.contains(id)) return;
  reported.emplace(id);
  platform::logger("tessarine_views::facility")
      ->warn("Facility node skipped, its level is unknown: {}", id);
}

float centre_x(const compute::common::Rect& rect) {
  return (rect.left + rect.right) * 0.5F;
}

}  // namespace

FacilityView::FacilityView(draw::GfxContext& graphics)
    : text_(*graphics.device, facility_view_fonts(), draw::TextBrushSettings{512}),
      mask_(graphics),
      left_strip_(picture(graphics, pictures::picture_facility_strip_left_bytes(),
                          gpu::Format::Bc1RgbaSrgb, gpu::Filter::Nearest, gpu::Wrap::Repeat)),
      right_strip_(picture(graphics, pictures::picture_facility_strip_right_bytes(),
                           gpu::Format::Bc1RgbaSrgb, gpu::Filter::Nearest, gpu::Wrap::Repeat)),
      cover_(picture(graphics, pictures::picture_facility_cover_bytes(), gpu::Format::Bc3RgbaSrgb,
                     gpu::Filter::Bilinear, gpu::Wrap::Clamp)),
      map_(picture(graphics, pictures::picture_facility_map_bytes(), gpu::Format::Bc1RgbaSrgb,
                   gpu::Filter::Bilinear, gpu::Wrap::Clamp)) {
  node_pictures_[Plain] = node_picture(graphics, pictures::picture_facility_node_bytes(), true);
  node_pictures_[Locked] =
      node_picture(graphics, pictures::picture_facility_node_locked_bytes(), true);
  node_pictures_[Marker] =
      node_picture(graphics, pictures::picture_facility_node_marker_bytes(), false);
  node_pictures_[Optional] =
      node_picture(graphics, pictures::picture_facility_node_optional_bytes(), true);
  node_pictures_[Highlight] =
      node_picture(graphics, pictures::picture_facility_node_highlight_bytes(), false);
}

void FacilityView::update_targets(const draw::GfxContext& graphics) {
  mask_.update_targets(graphics);
  left_strip_.update_targets(graphics);
  right_strip_.update_targets(graphics);
  cover_.update_targets(graphics);
  map_.update_targets(graphics);
  for (auto& brush : node_pictures_) brush->update_targets(graphics);
}

void FacilityView::draw(draw::GfxContext& graphics, const FacilityScene& scene,
                        const FrameContext& frame) {
  const double time = frame.time;
  const cf::Facility& facility = scene.facility;
  if (!facility.viewing || scene.title_showing || !facility.rows) return;
  const compute::style::Style& style = scene.style;
  const float width = static_cast<float>(graphics.color_target->width());
  const float height = static_cast<float>(graphics.color_target->height());
  const float m = std::min(width, height);

  MapInputs inputs;
  inputs.width = width;
  inputs.height = height;
  inputs.scroll = facility.scroll.value_at(time);
  inputs.ground_y = facility.ground_y;
  inputs.button_size = facility.button_style.size;
  inputs.button_vpad = facility.button_style.size_vpad;
  inputs.map_scale = style.facility_map_scale;
  inputs.map_ground_offset = style.facility_map_ground_offset;
  inputs.map = size_of(map_);
  const MapBand band = map_band(inputs);
  const float sc = inputs.scroll;

  draw::ImageDrawParams map;
  map.z = k_facility_map_depth;
  map.fit.mode = draw::ImageFit::Band{band.band, band.margin};
  map_.draw(graphics, map);

  const std::uint64_t revealed = facility.unveiled;
  if (const auto cover = cover_placement(band, revealed, size_of(cover_),
                                         style.facility_map_cover_ground_offset, height)) {
    draw::Quad black;
    black.top_color = {0.0F, 0.0F, 0.0F, 1.0F};
    black.rect = cover->black;
    black.z = k_facility_cover_depth;
    black.queue(graphics.quad_brush);
    graphics.quad_brush.flush(*graphics.device);
    draw::ImageDrawParams lid;
    lid.rect = cover->cover;
    lid.z = k_facility_cover_depth;
    cover_.draw(graphics, lid);
  }

  if (const auto strips = strip_placement(band)) {
    draw::ImageDrawParams left;
    left.rect = strips->left;
    left.z = k_facility_map_depth;
    left.fit.mode = draw::ImageFit::Right{};
    left_strip_.draw(graphics, left);
    draw::ImageDrawParams right = left;
    right.rect = strips->right;
    right.fit.mode = draw::ImageFit::Left{};
    right_strip_.draw(graphics, right);
  }

  std::optional<std::array<float, 2>> next;
  if (revealed >= 1 && revealed <= facility.nodes.size()) {
    const auto& rect = facility.nodes[revealed - 1].rect;
    next = std::array<float, 2>{rect.top, rect.bottom};
  }
  if (const auto fog =
          fog_placement(revealed, sc, next, style.facility_fag_pad, style.facility_fog_fade)) {
    draw::Quad fade;
    fade.top_color = {0.0F, 0.0F, 0.0F, 0.0F};
    fade.bottom_color = compute::common::Rgba{0.0F, 0.0F, 0.0F, 1.0F};
    fade.noise_factor = style.facility_fog_noise;
    fade.rect = fog->fade;
    fade.z = k_facility_map_depth;
    fade.queue(graphics.quad_brush);
    if (fog->black) {
      draw::Quad black;
      black.top_color = {0.0F, 0.0F, 0.0F, 1.0F};
      black.rect = *fog->black;
      black.z = k_facility_map_depth;
      black.queue(graphics.quad_brush);
    }
  }

  const bool snowfall_off = scene.snowfall == compute::progress::Snowfall::Off;
  if (const auto mask_rect =
          snow_mask_rect(band, revealed, snowfall_off,
                         {static_cast<float>(mask_.width()), static_cast<float>(mask_.height())},
                         style.facility_snow_mask_offset, height)) {
    draw::ImageDrawParams mask;
    mask.rect = *mask_rect;
    mask.z = k_facility_mask_depth;
    mask_.draw(graphics, mask);
  }
  const FacilitySnowStyle snow_style{
      style.snow_facility_speed_factor,  style.snow_facility_alpha,
      style.snow_facility_adjust_factor, style.snow_facility_size,
      style.snow_facility_spacing,       style.snow_facility_layers,
      style.snow_facility_smoothness,    style.snow_facility_blur_samples,
      style.facility_map_snow_offset};
  if (const auto snow = facility_snow(band, snowfall_off, snow_style, scene.ui_scale)) {
    if (snow_) snow_(graphics, frame, *snow);
  }

  // The nodes.
  const float unveil = facility.unveil_offset(time);
  const float k = node_pixel_scale(band, height, inputs.map.height, style.facility_node_scale);
  auto node_rect = [&](NodePicture which, float x, float bottom) {
    return node_picture_rect(size_of(*node_pictures_[which]), k, x, bottom, width, height);
  };
  auto draw_node_picture = [&](NodePicture which, float x, float bottom,
                               std::array<float, 4> multiply) {
    draw::ImageDrawParams params;
    params.rect = node_rect(which, x, bottom);
    params.z = k_facility_node_depth;
    params.multiply_color = multiply;
    node_pictures_[which]->draw(graphics, params);
  };
  const std::vector<compute::common::Button>& buttons = facility.nodes;
  if (buttons.size() > 1 &&
      shows_first_node_hint(buttons.size(), buttons[0].hover.has_value(), buttons[1].hidden)) {
    const auto& rect = buttons[0].rect;
    draw_node_picture(Highlight, centre_x(rect), rect.bottom + sc - k_highlight_drop * k / height,
                      {1.0F, 1.0F, 1.0F, hint_alpha(time)});
  }

  const std::size_t shown = std::min<std::uint64_t>(revealed, buttons.size());
  std::size_t index = 0;
  for (const cf::FacilityRow& row : *facility.rows) {
    for (const cf::FacilityNode& node : row) {
      const std::size_t i = index++;
      if (i >= shown) break;
      const compute::common::Button& button = buttons[i];
      const bool locked = button.hidden;
      if (node.optional && locked) continue;
      const float ad = node_unveil_alpha(unveil, i);
      const compute::world::Level* level = find_level(scene.levels, node.id.view());
      if (level == nullptr) {
        report_unknown_level(node.id.view());
        continue;
      }
      const float x = centre_x(button.rect);
      const float bottom = button.rect.bottom + sc;
      const bool hovered = button.hover.has_value() && !locked;
      float light = 0.0F;
      if (hovered) {
        light = hover_fade(time, button.hover->time) * ad;
        draw_node_picture(Highlight, x, bottom - k_highlight_drop * k / height,
                          {1.0F, 1.0F, 1.0F, light});
        draw_node_label(graphics, scene, button, *level, light);
      }
      if (locked) {
        draw_node_picture(Locked, x, bottom, {1.0F, 1.0F, 1.0F, ad});
        continue;
      }
      const float b = hovered ? k_hovered_brightness : k_plain_brightness;
      draw_node_picture(node.optional ? Optional : Plain, x, bottom, {b, b, b, ad});
      if (button.done) {
        // The mark sits where the hovered node's label appears; it gives way as the label fades
        // in.
        if (shows_exclaim(level->scans_read, level->total_scans, level->pre_scans_read,
                          level->total_pre_scans)) {
          font::TextSection mark;
          mark.position = {window_pixel_x(x, width), window_pixel_y(button.rect.bottom, height)};
          mark.layout.horizontal = font::HorizontalAlign::Center;
          const float size = m * graphics.ui_scale * style.facility_exclaim_size;
          mark.texts.push_back({k_exclaim,
                                {size, size},
                                0,
                                label_rgba(style.facility_exclaim_color, ad * (1.0F - light)),
                                k_facility_node_depth});
          text_.queue(mark);
        }
      } else {
        draw_node_picture(Marker, x + k_marker_right * k / width,
                          bottom + k_marker_rise * k / height,
                          {1.0F, 1.0F, 1.0F,
                           marker_alpha(ad, time, style.facility_teleporter_mid_alpha,
                                        style.facility_teleporter_phase_speed)});
      }
    }
  }

  // The labels are laid out without the scroll and moved with it here.
  Mat4 scroll = compute::common::k_mat4_identity;
  scroll[13] = -sc;
  graphics.draw_queued_text(
      text_, compute::common::mat4_mul(scroll, draw::pixel_transform(width, height)));
}

void FacilityView::draw_node_label(draw::GfxContext& graphics, const FacilityScene& scene,
                                   const compute::common::Button& button,
                                   const compute::world::Level& level, float light) {
  const compute::style::Style& style = scene.style;
  const float width = static_cast<float>(graphics.color_target->width());
  const float height = static_cast<float>(graphics.color_target->height());
  const float m = std::min(width, height);
  const bool known = level.succeeded || !level.solve.is_zero();
  const std::string_view name = translation::translate(
      scene.language, known ? std::string_view(level.name.view()) : k_unknown_name);
  const LabelFont face = label_font(scene.language);
  const float size =
      m * graphics.ui_scale *
      (face.alternative_size ? style.facility_title_alt_size : style.facility_title_size);
  font::TextSection label;
  label.position = {window_pixel_x(centre_x(button.rect), width),
                    window_pixel_y(button.rect.bottom, height)};
  label.layout.horizontal = font::HorizontalAlign::Center;
  label.texts.push_back(
      {name, {size, size}, face.font, {1.0F, 1.0F, 1.0F, light}, k_facility_node_depth});
  if (const auto bounds = text_.measure(label)) {
    label.position.x += label_shift(bounds->left, bounds->right, width);
  }
  if (!(light > 0.0F)) return;
  font::TextSection shadow = label;
  const float gap = std::max(size * style.facility_title_shadow_gap, 1.0F);
  shadow.position.x += gap;
  shadow.position.y += gap;
  shadow.texts[0].colour = label_rgba(style.stats_title_shadow, light);
  shadow.texts[0].z = k_facility_node_depth + k_shadow_step;
  text_.queue(shadow);
  text_.queue(label);
}

namespace {

// Whether `tween` changes its value around `time`.
bool moving(const cf::Tween& tween, double time) {
  return tween.from != tween.to && time >= static_cast<double>(tween.start) &&
         time < static_cast<double>(tween.start) + static_cast<double>(tween.duration);
}

}  // namespace

std::optional<FacilityStill> facility_still(const FacilityScene& scene, double time) {
  const cf::Facility& facility = scene.facility;
  FacilityStill still;
  if (!facility.viewing || scene.title_showing || !facility.rows) return still;
  if (scene.snowfall != compute::progress::Snowfall::Off) return std::nullopt;
  if (moving(facility.scroll, time) || moving(facility.unveil, time)) return std::nullopt;
  still.shown = true;
  still.scroll = facility.scroll.value_at(time);
  still.unveil = facility.unveil_offset(time);
  still.unveiled = facility.unveiled;
  still.ground_y = facility.ground_y;
  still.ui_scale = scene.ui_scale;
  still.language = scene.language;
  std::size_t index = 0;
  for (const cf::FacilityRow& row : *facility.rows) {
    for (const cf::FacilityNode& node : row) {
      if (index >= facility.nodes.size()) break;
      const compute::common::Button& button = facility.nodes[index++];
      NodeStill shown;
      shown.rect = {button.rect.left, button.rect.top, button.rect.right, button.rect.bottom};
      shown.locked = button.hidden;
      shown.done = button.done;
      if (button.hover) {
        if (hover_fade(time, button.hover->time) < 1.0F) return std::nullopt;
        shown.hovered_since = button.hover->time;
      }
      if (const compute::world::Level* level = find_level(scene.levels, node.id.view())) {
        shown.exclaim = shows_exclaim(level->scans_read, level->total_scans, level->pre_scans_read,
                                      level->total_pre_scans);
        shown.named = level->succeeded || !level->solve.is_zero();
      }
      still.nodes.push_back(shown);
    }
  }
  return still;
}

FacilityScene facility_scene(const compute::State& state, const cf::Facility& facility) {
  const auto language =
      static_cast<translation::Language>(state.menus.language % translation::k_language_count);
  return FacilityScene{facility,
                       state.world->levels,
                       state.style,
                       state.menus.snowfall,
                       translation::language_tag(language),
                       state.ui_scale,
                       state.front.title};
}

const cf::Facility* facility_of_state(const compute::State& state) {
  return &*state.facility;
}

world::SnowParams facility_snow_layer(const FacilitySnowParams& snow) {
  world::SnowParams layer;
  layer.speed = snow.speed;
  layer.rect = snow.rect;
  layer.z = snow.z;
  layer.alpha = snow.alpha;
  layer.pan = snow.pan;
  layer.adjust_factor = snow.adjust_factor;
  layer.size = snow.size;
  layer.spacing = snow.spacing;
  layer.layers = static_cast<float>(snow.layers);
  layer.smoothness = snow.smoothness;
  layer.blur_samples = static_cast<float>(snow.blur_samples);
  layer.distance_exponent = static_cast<std::uint32_t>(std::max(snow.distance_exponent, 0.0F));
  return layer;
}

FacilityComponent::FacilityComponent(draw::GfxContext& graphics, FacilityOf facility_of,
                                     FacilitySnowDraw snow)
    : snow_(graphics), view_(graphics), facility_of_(std::move(facility_of)) {
  if (!snow) {
    snow = [this](draw::GfxContext& g, const FrameContext& frame, const FacilitySnowParams& p) {
      snow_.draw(g, frame, facility_snow_layer(p));
    };
  }
  view_.set_snow(std::move(snow));
}

void FacilityComponent::update_targets(draw::GfxContext& graphics) {
  snow_.update_targets(graphics);
  view_.update_targets(graphics);
}

void FacilityComponent::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!facility_of_) return;
  const cf::Facility* facility = facility_of_(frame.state);
  if (facility == nullptr) return;
  view_.draw(graphics, facility_scene(frame.state, *facility), frame);
}

}  // namespace tessarine::views::screens
