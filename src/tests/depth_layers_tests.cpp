// The table of depth layers: every named depth is the very float the views drew at before they
// read it from the table (the screenshots compare pixels that the depth test decides), the
// layers run front to back inside the depth range, and the floor rows and the editor's areas
// spread from their layers as they did. Test thread.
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

// The nudges and the values the table's layers do not list, as the views once wrote them.
static_assert(same_bits(k_shadow_step, 1.0F / 46.0F));
static_assert(same_bits(k_arrow_shadow_nudge, 1.0F / 2300.0F));
static_assert(same_bits(k_point_down_nudge, 0.0001F / 23.0F));
static_assert(same_bits(k_usable_decal_nudge, 0.0005F / 23.0F));
static_assert(same_bits(k_stats_text_depth + k_shadow_step, 15.0F / 23.0F + 1.0F / 46.0F));
static_assert(same_bits(k_live_highlight_depth, 29.0F / 69.0F));
// The falling robot's row depth was written with rounded decimals.
static_assert(same_bits(layer_depth(1.0F), 0.04347826F));
static_assert(same_bits(k_world_tile_depth, 0.9130435F));

struct NamedDepth {
  std::string_view name;
  float depth;
  float old_value;
};

// ORDER: the table's layers, front to back, each beside the value its view wrote.
constexpr std::array k_layers{
    NamedDepth{"front", k_front_depth, 0.0F},
    NamedDepth{"credits", k_credits_depth, 1.0F / 46.0F},
    NamedDepth{"tooltip", k_tooltip_depth, 1.0F / 23.0F},
    NamedDepth{"menu", k_menu_depth, 2.0F / 23.0F},
    NamedDepth{"menu backdrop", k_menu_backdrop_depth, 3.0F / 23.0F},
    NamedDepth{"title", k_title_depth, 4.0F / 23.0F},
    NamedDepth{"company", k_company_depth, 10.0F / 46.0F},
    NamedDepth{"company shadow", k_company_shadow_depth, 11.0F / 46.0F},
    NamedDepth{"overlay", k_overlay_depth, 6.0F / 23.0F},
    NamedDepth{"facility node", k_facility_node_depth, 7.0F / 23.0F},
    NamedDepth{"facility mask", k_facility_mask_depth, 7.998F / 23.0F},
    NamedDepth{"facility snow", k_facility_snow_depth, 7.999F / 23.0F},
    NamedDepth{"facility cover", k_facility_cover_depth, 7.9995F / 23.0F},
    NamedDepth{"facility map", k_facility_map_depth, 8.0F / 23.0F},
    NamedDepth{"code cover", k_code_cover_depth, 9.0F / 23.0F},
    NamedDepth{"live completion", k_live_completion_depth, 55.0F / 138.0F},
    NamedDepth{"live error box", k_live_error_box_depth, 56.0F / 138.0F},
    NamedDepth{"live text", k_live_text_depth, 57.0F / 138.0F},
    NamedDepth{"live highlight", k_live_highlight_depth, 58.0F / 138.0F},
    NamedDepth{"live selected", k_live_selected_depth, 59.0F / 138.0F},
    NamedDepth{"panel text", k_panel_text_depth, 10.0F / 23.0F},
    NamedDepth{"demo unit", k_demo_unit_depth, 51.0F / 115.0F},
    NamedDepth{"demo highlight", k_demo_highlight_depth, 52.0F / 115.0F},
    NamedDepth{"panel overlay", k_panel_overlay_depth, 10.6F / 23.0F},
    NamedDepth{"panel tile", k_panel_tile_depth, 10.8F / 23.0F},
    NamedDepth{"panel back", k_panel_back_depth, 11.0F / 23.0F},
    NamedDepth{"delete", k_delete_depth, 11.9F / 23.0F},
    NamedDepth{"buttons", k_buttons_depth, 12.0F / 23.0F},
    NamedDepth{"editor separator", k_editor_separator_depth, 12.5F / 23.0F},
    NamedDepth{"editor band", k_editor_band_depth, 13.0F / 23.0F},
    NamedDepth{"editor", k_editor_depth, 14.0F / 23.0F},
    NamedDepth{"stats text", k_stats_text_depth, 15.0F / 23.0F},
    NamedDepth{"stats back", k_stats_back_depth, 16.0F / 23.0F},
    NamedDepth{"front snow", k_front_snow_depth, 17.0F / 23.0F},
    NamedDepth{"probe", k_probe_depth, 18.0F / 23.0F},
    NamedDepth{"robot", k_robot_depth, 19.0F / 23.0F},
    NamedDepth{"probe shadow", k_probe_shadow_depth, 19.5F / 23.0F},
    NamedDepth{"world overlay", k_world_overlay_depth, 20.0F / 23.0F},
    NamedDepth{"world tile", k_world_tile_depth, 21.0F / 23.0F},
    NamedDepth{"backdrop", k_backdrop_depth, 1.0F},
};

constexpr bool every_layer_keeps_its_value() {
  return std::ranges::all_of(k_layers,
                             [](const NamedDepth& l) { return same_bits(l.depth, l.old_value); });
}
static_assert(every_layer_keeps_its_value());

TEST(DepthLayersTest, LayersRunFrontToBackInsideTheRange) {
  float nearer = -1.0F;
  for (const NamedDepth& layer : k_layers) {
    SCOPED_TRACE(layer.name);
    EXPECT_GT(layer.depth, nearer);
    EXPECT_GE(layer.depth, 0.0F);
    EXPECT_LE(layer.depth, 1.0F);
    nearer = layer.depth;
  }
}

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
