// The numbers of the facility screen: where the map band sits for the scroll, when the surface
// lid, the edge strips, the sky above them, the fog and the snow mask are drawn, where and which
// part of each picture shows, how large a node picture is, how much of a node is unveiled, how a
// hovered label fades and stays inside the window. Pure values from the snapshot's numbers, so
// every rule is checked without a GPU. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "draw/image_fit.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "views/depth_layers.hpp"
#include "views/world/snow_layers.hpp"

namespace tessarine::views::screens {

using compute::common::GlRect;

// How many revealed nodes it takes before the underground shows: below it the lid covers the
// cutaway; from it on the fog hides what lies below the last revealed node.
inline constexpr std::uint64_t k_underground_revealed = 11;

// The size of a picture in pixels.
struct PictureSize {
  float width = 1.0F;
  float height = 1.0F;
};

// What the map's placement reads of the snapshot and the style.
struct MapInputs {
  float width = 1.0F;   // window pixels
  float height = 1.0F;  // window pixels
  float scroll = 0.0F;  // the scroll tween's value now (device units)
  float ground_y = 0.0F;
  float button_size = 0.0F;  // of the facility's node buttons, a fraction of the shorter side
  float button_vpad = 0.0F;
  float map_scale = 1.0F;
  float map_ground_offset = 0.0F;
  PictureSize map{2336.0F, 4288.0F};
};

// Where the map band sits this frame.
struct MapBand {
  float ground = 0.0F;      // the ground line: ground y + scroll (device units)
  float band = 1.0F;        // the fraction of the map's height the window shows
  float margin = 0.0F;      // the band's bottom margin as a fraction of the map's height
  float width_px = 0.0F;    // the map's width on screen in pixels
  float half_width = 0.0F;  // that width as a device half-width
  float scale = 1.0F;       // window pixels per map pixel
  float top = 1.0F;         // the map's top edge (device y)
};

// Where a picture is drawn and which part of it fills that rectangle.
struct PicturePlacement {
  GlRect rect{};
  draw::ImageFit fit{};
};

// The map band for the frame.
[[nodiscard]] MapBand map_band(const MapInputs& in);

// The map over the whole window, its band of rows cropped to the window's shape.
[[nodiscard]] PicturePlacement map_placement(const MapBand& band);

// The pictures around the map (the strips, the sky, the lid and the snow mask) share the map's
// scale and centre: they are placed as parts of one scene, whose columns meet the map's at its
// edges. Beyond their painted ends they are sampled mirrored (clamped for the mask), so a window
// wider or taller than the scene sees it go on without a seam or a short repeat.

// The surface lid and the opaque black under it while few nodes are revealed.
struct CoverPlacement {
  GlRect black{};  // from just above the lid's middle to the window's bottom
  PicturePlacement cover;
};

// The lid for `revealed` nodes, across the whole window; none from k_underground_revealed on.
[[nodiscard]] std::optional<CoverPlacement> cover_placement(const MapBand& band,
                                                            std::uint64_t revealed,
                                                            PictureSize cover,
                                                            float cover_ground_offset,
                                                            float window_height);

// The two edge strips beside the map, each showing its part next to the map.
struct StripPlacement {
  PicturePlacement left;
  PicturePlacement right;
};

// The strips when the map is narrower than the window; none otherwise.
[[nodiscard]] std::optional<StripPlacement> strip_placement(const MapBand& band);

// The sky above the map and the strips, from the map's top to the window's, across the whole
// window, for a sky picture `sky` whose columns span the map and both strips; none while the map
// reaches the window's top.
[[nodiscard]] std::optional<PicturePlacement> sky_placement(const MapBand& band, PictureSize sky,
                                                            float window_height);

// The fog below the last revealed node: a gradient from clear to black and, when that ends above
// the window's bottom, a black quad under it.
struct FogPlacement {
  GlRect fade{};
  std::optional<GlRect> black{};
};

// The fog for `revealed` nodes, where `next` is the button rectangle (top, bottom) of the last
// revealed node (position `revealed`, 1-based) when it exists; none below k_underground_revealed,
// without that node, or when the fog's top lies below the window.
[[nodiscard]] std::optional<FogPlacement> fog_placement(std::uint64_t revealed, float scroll,
                                                        std::optional<std::array<float, 2>> next,
                                                        float fog_pad, float fog_fade);

// The snow mask for `revealed` nodes, across the whole window; none below k_underground_revealed
// or while snowfall is off.
[[nodiscard]] std::optional<PicturePlacement> snow_mask_placement(
    const MapBand& band, std::uint64_t revealed, bool snowfall_off, PictureSize mask,
    float mask_offset, float window_height);

// What the facility's snow is drawn with (the snow brush's parameters).
struct FacilitySnowParams {
  float speed = 0.0F;
  GlRect rect{};
  float z = k_facility_snow_depth;
  float alpha = 0.0F;
  std::array<float, 2> pan{};
  float adjust_factor = 0.0F;
  float size = 0.0F;
  float spacing = 0.0F;
  std::uint32_t layers = 0;
  float smoothness = 0.0F;
  std::uint32_t blur_samples = 0;
  float distance_exponent = 1.0F;

  friend bool operator==(const FacilitySnowParams&, const FacilitySnowParams&) = default;
};

// The style numbers of the facility's snow.
struct FacilitySnowStyle {
  world::SnowLayerStyle layer{.speed_factor = 100.0F,
                              .adjust_factor = -0.5F,
                              .size = 0.1F,
                              .spacing = 0.09F,
                              .layers = 3.0F,
                              .smoothness = 1.0F,
                              .blur_samples = 0.0F};
  float alpha = 0.6F;
  float map_snow_offset = 0.0F;
};

// The facility's snow, down to its offset below the ground; none while snowfall is off (the
// background-only setting keeps it).
[[nodiscard]] std::optional<FacilitySnowParams> facility_snow(const MapBand& band,
                                                              bool snowfall_off,
                                                              const FacilitySnowStyle& style,
                                                              float ui_scale);

// The size of one node-picture pixel on screen, in pixels.
[[nodiscard]] float node_pixel_scale(const MapBand& band, float window_height, float map_height,
                                     float node_scale);

// A node picture centred at x with its bottom at `bottom` (device units).
[[nodiscard]] GlRect node_picture_rect(PictureSize picture, float k, float x, float bottom,
                                       float window_width, float window_height);

// How far node `index` is unveiled when the unveil offset is `unveil`: 0 to 1.
[[nodiscard]] float node_unveil_alpha(float unveil, std::size_t index);

// A hovered label's fade: 0 at the hover's start, 1 a third of a second later (cubic out).
[[nodiscard]] float hover_fade(double now, double hover_start);

// The pulse of a node's marker: between mid and 1 of its unveil amount.
[[nodiscard]] float marker_alpha(float unveil_alpha, double now, float mid_alpha,
                                 float phase_speed);

// The first-node hint's pulse at `now`: 0 to 1 once a period of 2 pi seconds.
[[nodiscard]] float hint_alpha(double now);

// Whether the first node shows its hint: there is a second node, it is locked, and the first
// is not hovered.
[[nodiscard]] bool shows_first_node_hint(std::size_t node_count, bool first_hovered,
                                         bool second_locked);

// How far a label is moved right (negative: left) so it stays inside a window `width` wide;
// a label wider than the window less 10 pixels stays where it is.
[[nodiscard]] float label_shift(float left, float right, float width);

// The label font: the font id of the facility view's text brush and the style size factor.
struct LabelFont {
  std::uint32_t font = 0;
  bool alternative_size = false;  // the alternative size factor (Russian)
};

// The label font for a language tag: the second face and size in Russian, else the first.
[[nodiscard]] LabelFont label_font(std::string_view language);

// Whether a done node shows its exclamation mark: while either progress count is short of its
// target.
[[nodiscard]] bool shows_exclaim(std::size_t first_count, std::size_t first_target,
                                 std::size_t second_count, std::size_t second_target);

}  // namespace tessarine::views::screens
