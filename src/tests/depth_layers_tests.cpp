// The table of depth layers: the layers run front to back inside the depth range in the order
// the table lists them (what covers what in every screenshot rests on it), the nudges stay
// within the gap between two layers, and the floor rows and the editor's areas spread from their
// layers as the views placed them. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "views/depth_layers.hpp"
#include "views/hud/editor_layout.hpp"

namespace tessarine::views {
namespace {

constexpr bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

struct NamedDepth {
  std::string_view name;
  float depth;
};

// ORDER: the table's layers, front to back.
constexpr std::array k_layers{
    NamedDepth{"front", k_front_depth},
    NamedDepth{"credits", k_credits_depth},
    NamedDepth{"tooltip", k_tooltip_depth},
    NamedDepth{"menu", k_menu_depth},
    NamedDepth{"menu backdrop", k_menu_backdrop_depth},
    NamedDepth{"title", k_title_depth},
    NamedDepth{"company", k_company_depth},
    NamedDepth{"company shadow", k_company_shadow_depth},
    NamedDepth{"overlay", k_overlay_depth},
    NamedDepth{"overlay backing", k_overlay_backing_depth},
    NamedDepth{"facility node", k_facility_node_depth},
    NamedDepth{"facility mask", k_facility_mask_depth},
    NamedDepth{"facility snow", k_facility_snow_depth},
    NamedDepth{"facility cover", k_facility_cover_depth},
    NamedDepth{"facility map", k_facility_map_depth},
    NamedDepth{"notice clip", k_notice_clip_depth},
    NamedDepth{"code cover", k_code_cover_depth},
    NamedDepth{"live completion", k_live_completion_depth},
    NamedDepth{"live error box", k_live_error_box_depth},
    NamedDepth{"live text", k_live_text_depth},
    NamedDepth{"live highlight", k_live_highlight_depth},
    NamedDepth{"live selected", k_live_selected_depth},
    NamedDepth{"panel text", k_panel_text_depth},
    NamedDepth{"demo unit", k_demo_unit_depth},
    NamedDepth{"demo highlight", k_demo_highlight_depth},
    NamedDepth{"panel overlay", k_panel_overlay_depth},
    NamedDepth{"panel tile", k_panel_tile_depth},
    NamedDepth{"panel back", k_panel_back_depth},
    NamedDepth{"delete", k_delete_depth},
    NamedDepth{"buttons", k_buttons_depth},
    NamedDepth{"editor separator", k_editor_separator_depth},
    NamedDepth{"editor band", k_editor_band_depth},
    NamedDepth{"editor", k_editor_depth},
    NamedDepth{"stats text", k_stats_text_depth},
    NamedDepth{"stats back", k_stats_back_depth},
    NamedDepth{"front snow", k_front_snow_depth},
    NamedDepth{"probe", k_probe_depth},
    NamedDepth{"robot", k_robot_depth},
    NamedDepth{"probe shadow", k_probe_shadow_depth},
    NamedDepth{"world overlay", k_world_overlay_depth},
    NamedDepth{"world tile", k_world_tile_depth},
    NamedDepth{"backdrop", k_backdrop_depth},
};

static_assert(k_layers.front().depth == 0.0F && k_layers.back().depth == 1.0F,
              "the layers span the whole depth range");
static_assert(std::ranges::adjacent_find(k_layers,
                                         [](const NamedDepth& nearer, const NamedDepth& further) {
                                           return !(nearer.depth < further.depth);
                                         }) == k_layers.end(),
              "each layer lies behind the one listed before it");

// A shadow, a nudged tile or decal stays closer to its own layer than to the next one.
static_assert(k_shadow_step < layer_depth(1.0F));
static_assert(k_arrow_shadow_nudge < k_shadow_step);
static_assert(k_usable_decal_nudge < k_shadow_step && k_point_down_nudge < k_usable_decal_nudge);

// The falling robot's row depth was written with rounded decimals.
static_assert(same_bits(layer_depth(1.0F), 0.04347826F));
static_assert(same_bits(k_world_tile_depth, 0.9130435F));

TEST(DepthLayersTest, FloorRowsSpreadAsTheTilesAndTheFallingRobotPlacedThem) {
  // Heights of rows up and down the floor, read at run time as the views read a tile's place.
  volatile float heights[] = {-12.45F, -1.66F, -0.83F, 0.0F, 0.25F, 0.83F, 1.17F, 9.13F, 40.67F};
  for (const float y : heights) {
    SCOPED_TRACE(y);
    const float tile_z = k_world_tile_depth;
    EXPECT_TRUE(same_bits(row_depth(y, tile_z), (y * (1.0F / 23.0F)) * 0.001F + tile_z));
    EXPECT_TRUE(same_bits(row_depth(y, k_world_tile_depth), y * 0.04347826F * 0.001F + 0.9130435F));
    EXPECT_TRUE(
        same_bits(row_depth(y, k_panel_tile_depth), (y * (1.0F / 23.0F)) * 0.001F + 10.8F / 23.0F));
  }
}

TEST(DepthLayersTest, EditorAreasTakeTheSlicesTheyTookBefore) {
  for (std::uint64_t count = 0; count <= 7; ++count) {
    for (std::uint64_t index = 0; index < std::max<std::uint64_t>(count, 1); ++index) {
      SCOPED_TRACE(testing::Message() << index << " of " << count);
      const hud::CodeDepths depths = hud::text_area_depths(index, count);
      const auto n = static_cast<float>(std::max<std::uint64_t>(count, 1));
      const float b = 14.0F / 23.0F + static_cast<float>(index) / (23.0F * n);
      const float d = 1.0F / (115.0F * n);
      EXPECT_TRUE(same_bits(depths.completion, 9.0F / 23.0F));
      EXPECT_TRUE(same_bits(depths.error_box, b - 4 * d));
      EXPECT_TRUE(same_bits(depths.text, b - 3 * d));
      EXPECT_TRUE(same_bits(depths.highlight, b - 2 * d));
      EXPECT_TRUE(same_bits(depths.selection, b - d));
      EXPECT_TRUE(same_bits(depths.background, b));
    }
  }
}

}  // namespace
}  // namespace tessarine::views
