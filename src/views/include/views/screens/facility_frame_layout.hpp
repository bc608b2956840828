// The layout of one facility frame: which of the map's lid, strips, sky, fog, snow mask and snow
// are drawn and where, each node's pictures with their fades and brightness, and the labels and
// exclamation marks as text lines, from the facility record it is given. Pure values, text
// measured with the compute side's measurer, so every rule is checked without a GPU. Any
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"
#include "views/screens/facility_layout.hpp"

namespace tessarine::views::screens {

namespace font = compute::font;

// What one frame of the facility screen is drawn from.
struct FacilityScene {
  const compute::facility::Facility& facility;
  std::span<const compute::world::Level> levels;  // the world's levels, for names and progress
  const compute::style::Style& style;
  compute::progress::Snowfall snowfall = compute::progress::Snowfall::On;
  std::string_view language = "en";  // the interface language's tag
  float ui_scale = 1.0F;             // the state's UI scale (the snow's sizes)
  bool shown = false;                // the map is on screen (`facility_on_screen`)
};

// Whether `facility`, the map a view is handed to draw, is on screen: open, with the title not
// over it. Everything else about what is in front comes from the state's one record of it.
[[nodiscard]] inline bool facility_on_screen(const compute::ScreensInFront& front,
                                             const compute::facility::Facility& facility) {
  return facility.viewing && !front.title;
}

// The node pictures. ORDER: the facility view loads its node pictures in this order.
enum class NodePicture : std::uint8_t { Plain, Locked, Marker, Optional, Highlight };
inline constexpr std::size_t k_node_picture_count = 5;

// The pixel sizes of the pictures a frame is laid out over.
struct FacilityPictures {
  PictureSize map{2336.0F, 4288.0F};
  PictureSize cover;
  PictureSize sky;
  PictureSize mask;
  std::array<PictureSize, k_node_picture_count> nodes{};
};

// What a frame is laid out for besides its scene.
struct FacilityFrameInputs {
  std::array<float, 2> window{1.0F, 1.0F};  // the colour target's pixels
  float text_scale = 1.0F;  // the drawing context's UI scale, which labels and marks grow with
  double time = 0.0;
  FacilityPictures pictures;
};

// One node picture as drawn: its rectangle in device units and the colour it is multiplied by.
struct NodeSprite {
  NodePicture picture = NodePicture::Plain;
  GlRect rect{};
  std::array<float, 4> multiply{1.0F, 1.0F, 1.0F, 1.0F};

  friend bool operator==(const NodeSprite&, const NodeSprite&) = default;
};

// One line of the facility's text, its top centred on its position in window pixels laid out
// without the scroll: a label, the shadow behind it, or an exclamation mark.
struct FacilityText {
  enum class Layer : std::uint8_t { Face, Shadow };
  std::string_view text;
  font::FontId font = 0;
  float size = 0.0F;
  font::Point position;
  font::Rgba colour{};
  Layer layer = Layer::Face;

  friend bool operator==(const FacilityText&, const FacilityText&) = default;
};

// Where everything of a facility frame goes.
struct FacilityFrame {
  bool shown = false;   // nothing else is set when not
  float scroll = 0.0F;  // the scroll's value now (device units); the text moves with it
  MapBand band;
  PicturePlacement map;
  std::optional<CoverPlacement> cover;
  std::optional<StripPlacement> strips;
  std::optional<PicturePlacement> sky;
  std::optional<FogPlacement> fog;
  float fog_noise = 0.0F;  // the noise factor of the fog's gradient
  std::optional<PicturePlacement> snow_mask;
  std::optional<FacilitySnowParams> snow;
  std::vector<NodeSprite> sprites;               // in drawing order
  std::vector<FacilityText> texts;               // in queueing order
  std::vector<std::string_view> unknown_levels;  // ids of nodes left out: no level has them
};

// The level a node stands for, by the node's id; null when no level has that id.
[[nodiscard]] const compute::world::Level* node_level(std::span<const compute::world::Level> levels,
                                                      std::string_view id);

// Lays the frame of `scene` out into `out`, whose lists keep their storage from frame to
// frame; labels are measured with `measurer` over the facility view's fonts.
void lay_out_facility_frame(const FacilityScene& scene, const FacilityFrameInputs& in,
                            font::TextMeasurer& measurer, FacilityFrame& out);

}  // namespace tessarine::views::screens
