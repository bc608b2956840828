// The facility screen on the render side: the tall cutaway map scrolled with the facility, its
// edge strips and the sky above them, the surface lid while few levels are open, the fog below the
// last revealed node, the snow mask and the facility's snow, and one node per level with its
// unveil, marker, exclamation mark, hover highlight and name label. It only draws the facility
// record it is given. Main thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/gfx_context.hpp"
#include "draw/image_brush.hpp"
#include "draw/text_brush.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/saved_choices.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/level.hpp"
#include "views/component.hpp"
#include "views/frame.hpp"
#include "views/screens/facility_frame_layout.hpp"
#include "views/screens/facility_layout.hpp"
#include "views/screens/snow_mask.hpp"
#include "views/world/snow_brush.hpp"

namespace tessarine::views::screens {

// One node as a facility frame shows it, for telling two frames apart.
struct NodeStill {
  compute::common::GlRect rect{};
  bool locked = false;
  bool done = false;
  std::optional<double> hovered_since;
  bool exclaim = false;  // its exclamation mark shows
  bool named = false;    // its label names the level rather than "?"

  friend bool operator==(const NodeStill&, const NodeStill&) = default;
};

// What a facility frame shows, as values that two frames compare by, taken while nothing on it
// moves: equal values draw the same picture, but for the pulse of the node markers and of the
// first node's hint, which the blurred backdrop of a mail or the inbox lets stand still.
struct FacilityStill {
  bool shown = false;  // the facility draws anything at all
  float scroll = 0.0F;
  float unveil = 0.0F;
  std::uint64_t unveiled = 0;
  float ground_y = 0.0F;
  float ui_scale = 1.0F;
  std::string language;
  std::vector<NodeStill> nodes;

  friend bool operator==(const FacilityStill&, const FacilityStill&) = default;
};

// The still values of the facility frame of `scene` at `time`; none while its scroll or its
// unveiling runs, a hovered node's light fades in, or snow falls on it.
[[nodiscard]] std::optional<FacilityStill> facility_still(const FacilityScene& scene, double time);

// Draws the facility's snow for the frame; the facility screen hands it the parameters.
using FacilitySnowDraw =
    std::function<void(draw::GfxContext&, const FrameContext&, const FacilitySnowParams&)>;

// The snow brush's parameters of the facility's snow.
[[nodiscard]] world::SnowParams facility_snow_layer(const FacilitySnowParams& snow);

// How the pictures around the map (strips, sky, lid) are sampled beyond their painted ends:
// mirrored, so that the scene goes on without a seam or a short repeat.
inline constexpr gpu::Wrap k_facility_scene_wrap = gpu::Wrap::Mirror;

// The facility screen.
class FacilityView {
 public:
  // Uploads the map, the lid, the strips, the sky, the mask and the node pictures and builds the
  // text brush; the GPU refusing any of them stops the program.
  explicit FacilityView(draw::GfxContext& graphics);

  // Draws the frame, nothing unless the facility is being viewed and the title screen is not
  // showing.
  void draw(draw::GfxContext& graphics, const FacilityScene& scene, const FrameContext& frame);

  // Draws into the graphics context's current window views from now on.
  void update_targets(const draw::GfxContext& graphics);

  // Sets what draws the facility's snow; without one the snow is left out.
  void set_snow(FacilitySnowDraw snow) { snow_ = std::move(snow); }

 private:
  // Queues and draws the frame as laid out.
  void queue_frame(draw::GfxContext& graphics, const FrameContext& frame,
                   const FacilityFrame& layout);

  draw::TextBrush text_;
  FacilitySnowDraw snow_;
  SnowMask mask_;
  draw::ImageBrush left_strip_;
  draw::ImageBrush right_strip_;
  draw::ImageBrush sky_;
  draw::ImageBrush cover_;
  draw::ImageBrush map_;
  std::array<std::unique_ptr<draw::ImageBrush>, k_node_picture_count> node_pictures_;
  // The last frame's layout, kept so that its lists keep their storage.
  FacilityFrame layout_;
};

// Finds the facility in a snapshot; null while the state holds none.
using FacilityOf = std::function<const compute::facility::Facility*(const compute::State&)>;

// The facility a snapshot carries, when it carries one.
[[nodiscard]] const compute::facility::Facility* facility_of_state(const compute::State& state);

// The facility screen in the renderer's facility slot, with the snow brush of its snow.
class FacilityComponent final : public Component {
 public:
  // A component reading the facility through `facility_of` and drawing snow through `snow`, or
  // with its own snow brush when none is given.
  FacilityComponent(draw::GfxContext& graphics, FacilityOf facility_of, FacilitySnowDraw snow = {});

  void update_targets(draw::GfxContext& graphics) override;
  void draw(draw::GfxContext& graphics, const FrameContext& frame) override;

 private:
  world::SnowBrush snow_;
  FacilityView view_;
  FacilityOf facility_of_;
};

// The scene of a snapshot around a facility record.
[[nodiscard]] FacilityScene facility_scene(const compute::State& state,
                                           const compute::facility::Facility& facility);

}  // namespace tessarine::views::screens
