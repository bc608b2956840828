// The numbers of the facility screen. Any thread.
#include "views/screens/facility_layout.hpp"

#include <algorithm>
#include <cmath>

#include "tessarine_compute_common/easing.hpp"

namespace tessarine::views::screens {
namespace {

// A hovered label takes this long to show fully.
constexpr float k_hover_fade_s = 0.333F;
// A label may move only when it is at least this much narrower than the window, and keeps this
// much of a gap to the edge it was moved from (half of it).
constexpr float k_label_room = 10.0F;
constexpr float k_label_gap = 5.0F;

}  // namespace

MapBand map_band(const MapInputs& in) {
  MapBand out;
  out.ground = in.ground_y + in.scroll;
  const float m = std::min(in.width, in.height);
  // The button is rounded to whole pixels and then turned into device units, where the window is 2
  // high: 50 pixels of 1000 become 0.1.
  const float node_height = 2.0F * std::round(m * in.button_size) / in.height;
  out.band = in.map_scale / (node_height * (2.0F * in.button_vpad + 1.0F));
  // The share of the map's height below the window's bottom edge. With the ground at 0, a band of
  // 0.5 and no offset it is 0.5 + 0.25 = 0.75.
  out.margin =
      1.0F - out.band + ((out.ground + 1.0F) * -0.5F + 1.0F) * out.band + in.map_ground_offset;
  out.width_px = (in.map.width / in.map.height) * in.height / out.band;
  // No factor 2 is needed, as this is half the width in device units: a map 800 pixels wide in a
  // 1600 pixel window reaches from -0.5 to 0.5.
  out.half_width = out.width_px / in.width;
  // Window pixels for one map pixel. The cover, sky and mask use it too, so they keep the map's
  // scale.
  out.scale = out.width_px / in.map.width;
  // With no ground offset this equals the ground: a band of 0.5 and a margin of 0.75 give -1 +
  // 0.25 * 4 = 0.
  out.top = -1.0F + (1.0F - out.margin) * (2.0F / out.band);
  return out;
}

namespace {

// The whole window: the pictures of the scene are cropped to it about their middle.
constexpr GlRect k_window{-1.0F, 1.0F, 1.0F, -1.0F};

// A picture's full height, cropped about its middle to the width of `rect` at the scene's scale.
PicturePlacement across(GlRect rect) {
  return {rect, draw::ImageFit{draw::ImageFit::Band{1.0F, 0.0F}}};
}

}  // namespace

PicturePlacement map_placement(const MapBand& band) {
  // The rect never moves; scrolling changes the margin, and so the rows of the map that are shown.
  return {k_window, draw::ImageFit{draw::ImageFit::Band{band.band, band.margin}}};
}

std::optional<CoverPlacement> cover_placement(const MapBand& band, std::uint64_t revealed,
                                              PictureSize cover, float cover_ground_offset,
                                              float window_height) {
  // The cover gives way at the same count at which the fog and the snow mask begin.
  if (revealed >= k_underground_revealed) return std::nullopt;
  // Half the cover's height in device units: 400 pixels at a scale of 0.5 in a 1000 pixel window
  // give 0.2, and the cover reaches that far above and below cy.
  const float ch = cover.height * band.scale / window_height;
  const float cy = cover_ground_offset * ch + band.ground;
  CoverPlacement out;
  // The black starts inside the cover's lower half, so the two overlap, and runs to the window's
  // bottom.
  out.black = {-1.0F, cy - 0.5F * ch, 1.0F, -1.0F};
  out.cover = across({-1.0F, cy + ch, 1.0F, cy - ch});
  return out;
}

std::optional<StripPlacement> strip_placement(const MapBand& band) {
  // Strips are needed only where the map leaves the window's sides bare; a half width of 0.75
  // leaves a quarter unit on each side.
  if (!(band.half_width < 1.0F)) return std::nullopt;
  // The map's real bottom, usually below the window, so each strip is as tall as the whole map.
  const float bottom = -1.0F - band.margin * (2.0F / band.band);
  return StripPlacement{
      {{-1.0F, band.top, -band.half_width, bottom}, draw::ImageFit{draw::ImageFit::Right{}}},
      {{band.half_width, band.top, 1.0F, bottom}, draw::ImageFit{draw::ImageFit::Left{}}}};
}

std::optional<PicturePlacement> sky_placement(const MapBand& band, PictureSize sky,
                                              float window_height) {
  // A map reaching the window's top leaves no room for sky.
  if (!(band.top < 1.0F)) return std::nullopt;
  // The sky's rows in device units; a window showing more than them sees them mirrored.
  const float rows = 2.0F * sky.height * band.scale / window_height;
  // A sky tall enough keeps its full height and may stick out above the window.
  if (band.top + rows >= 1.0F) return across({-1.0F, band.top + rows, 1.0F, band.top});
  // The band goes above 1 here: with the map's top at 0 and 0.8 units of sky, it is 1 / 0.8 =
  // 1.25.
  return PicturePlacement{{-1.0F, 1.0F, 1.0F, band.top},
                          draw::ImageFit{draw::ImageFit::Band{(1.0F - band.top) / rows, 0.0F}}};
}

std::optional<FogPlacement> fog_placement(std::uint64_t revealed, float scroll,
                                          std::optional<std::array<float, 2>> next, float fog_pad,
                                          float fog_fade) {
  if (revealed < k_underground_revealed || !next) return std::nullopt;
  const auto [top, bottom] = *next;
  const float node_height = top - bottom;
  // The fog starts below the node by a share of its height: a bottom of 0.2, a height of 0.1 and a
  // pad of 0.5 put it at 0.15 when the scroll is 0.
  const float fog_top = scroll + bottom - fog_pad * node_height;
  if (!(fog_top > -1.0F)) return std::nullopt;
  FogPlacement out;
  const float fade_bottom = fog_top - fog_fade * node_height;
  out.fade = {-1.0F, fog_top, 1.0F, fade_bottom};
  // Solid black is added only if the fade ends above the window's bottom edge.
  if (fade_bottom > -1.0F) out.black = GlRect{-1.0F, fade_bottom, 1.0F, -1.0F};
  return out;
}

std::optional<PicturePlacement> snow_mask_placement(const MapBand& band, std::uint64_t revealed,
                                                    bool snowfall_off, PictureSize mask,
                                                    float mask_offset, float window_height) {
  if (snowfall_off || revealed < k_underground_revealed) return std::nullopt;
  // As with the cover, this is half the picture's height, but here the offset places the top edge
  // rather than the middle.
  const float mh = mask.height * band.scale / window_height;
  const float top = mask_offset * mh + band.ground;
  return across({-1.0F, top, 1.0F, top - 2.0F * mh});
}

std::optional<FacilitySnowParams> facility_snow(const MapBand& band, bool snowfall_off,
                                                const FacilitySnowStyle& style, float ui_scale) {
  if (snowfall_off) return std::nullopt;
  // Dividing 1 by the band gives half the map's height in device units, which the offset is a
  // share of. The clamp keeps the edge inside the window; at 1 the snow's rect has no height.
  const float bottom =
      std::clamp((1.0F / band.band) * style.map_snow_offset + band.ground, -1.0F, 1.0F);
  FacilitySnowParams out;
  const world::SnowLayerStyle& layer = style.layer;
  out.speed = layer.speed_factor;
  out.rect = {-1.0F, 1.0F, 1.0F, bottom};
  out.alpha = style.alpha;
  // The pan follows the ground, and with it the scroll.
  out.pan = {0.0F, band.ground};
  out.adjust_factor = layer.adjust_factor;
  out.size = layer.size * ui_scale;
  out.spacing = layer.spacing * ui_scale;
  // Negative values are raised to 0 first, because converting a negative float to an unsigned
  // integer is undefined.
  out.layers = static_cast<std::uint32_t>(std::max(layer.layers, 0.0F));
  out.smoothness = layer.smoothness;
  out.blur_samples = static_cast<std::uint32_t>(std::max(layer.blur_samples, 0.0F));
  out.distance_exponent = 1.0F;
  return out;
}

float node_pixel_scale(const MapBand& band, float window_height, float map_height,
                       float node_scale) {
  // The first part equals the band's scale, reached through the heights: 1000 / (0.5 * 4000) =
  // 0.5, and a node scale of 0.8 makes it 0.4.
  return window_height / (band.band * map_height) * node_scale;
}

GlRect node_picture_rect(PictureSize picture, float k, float x, float bottom, float window_width,
                         float window_height) {
  // The picture is centred on x and stands on `bottom`. At k of 0.5 in a 1000 by 1000 window, 100
  // by 50 pixels give a half width of 0.05 and a height of 0.05.
  const float half_width = picture.width * k / window_width;
  const float height = picture.height * 2.0F * k / window_height;
  return {x - half_width, bottom + height, x + half_width, bottom};
}

float node_unveil_alpha(float unveil, std::size_t index) {
  // Nodes appear one after another: an unveil of 2.4 shows nodes 0 and 1 fully, node 2 at 0.4 and
  // node 3 not at all.
  return std::clamp(unveil - static_cast<float>(index), 0.0F, 1.0F);
}

float hover_fade(double now, double hover_start) {
  const auto e = static_cast<float>(now - hover_start);
  // A hover stamped later than `now` counts as just begun.
  if (e <= 0.0F) return 0.0F;
  if (e >= k_hover_fade_s) return 1.0F;
  return compute::common::ease_cubic_out_f32(e, 0.0F, 1.0F, k_hover_fade_s);
}

float marker_alpha(float unveil_alpha, double now, float mid_alpha, float phase_speed) {
  const auto wave = static_cast<float>(std::sin(now * static_cast<double>(phase_speed)));
  // The wave swings between 2 * mid_alpha - 1 and 1: a mid of 0.6 gives 0.2 to 1, and only a mid
  // of at least 0.5 keeps it from going below zero.
  return unveil_alpha * ((1.0F - mid_alpha) * wave + mid_alpha);
}

float hint_alpha(double now) {
  return static_cast<float>((std::sin(now) + 1.0) * 0.5);
}

bool shows_first_node_hint(std::size_t node_count, bool first_hovered, bool second_locked) {
  return node_count > 1 && !first_hovered && second_locked;
}

float label_shift(float left, float right, float width) {
  // A label too wide to fit stays centred, since moving it would only cut off the other end.
  if (!(right - left < width - k_label_room)) return 0.0F;
  // In a window 1000 wide, a left end at -20 moves by 25 to 5, and a right end at 1030 moves by
  // -35 to 995.
  if (left < 0.0F) return k_label_gap - left;
  if (right > width) return -(right - width + k_label_gap);
  return 0.0F;
}

LabelFont label_font(std::string_view language) {
  // Russian has a font of its own, and the flag makes the caller take the style's alternative
  // title size with it.
  if (language == "ru") return {4, true};
  return {3, false};
}

bool shows_exclaim(std::size_t first_count, std::size_t first_target, std::size_t second_count,
                   std::size_t second_target) {
  // One unfinished count is enough; a target of 0 is always met.
  return first_count < first_target || second_count < second_target;
}

}  // namespace tessarine::views::screens
