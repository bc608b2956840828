// The table of every picture the game carries: its file name, size, block format and, for
// sprite sheets, the sheet's geometry (grid, the world size and offset of one drawn cell, the
// rows stored upside down, the cell edges the art may reach). The picture generator paints each
// cell in the world units of this table, and the sprite code draws the cells with the same numbers,
// so the art lines up with the triangle grid by construction. Plain values, no GL; any thread.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessarine::pictures {

// The block compression of a picture: DXT1 for opaque ones, DXT5 for those with alpha.
enum class PictureFormat : std::uint8_t { Dxt1, Dxt5 };

// How a sprite sheet's cells are laid out in its picture and drawn in the world. A cell's quad
// spans x from x_offset - width / 2 to x_offset + width / 2 and y from y_offset to
// y_offset + height around the instance's origin (world units, y up); its top edge shows the
// cell's top row of pixels, unless the cell's atlas row is stored upside down, which the sprite
// code turns back by a half turn about the line y = height / 2.
struct SheetGeometry {
  float width = 0.0F;
  float height = 0.0F;
  float x_offset = 0.0F;
  float y_offset = 0.0F;
  std::uint8_t rows = 1;
  std::uint8_t cols = 1;
  std::uint16_t flipped_rows = 0;  // bit r set: atlas row r is stored upside down
  // The cell edges (k_edge_* bits, as drawn) that the art is meant to reach, such as a tile's
  // edge that joins its neighbour; every other edge stays clear of the art.
  std::uint8_t joined_edges = 0;

  // Whether the picture is a sprite sheet (has a world size) rather than a flat picture.
  [[nodiscard]] constexpr bool is_sheet() const { return width > 0.0F && height > 0.0F; }
  // Whether atlas row `row` is stored upside down.
  [[nodiscard]] constexpr bool flipped(std::uint32_t row) const {
    return row < 16 && (flipped_rows >> row & 1U) != 0;
  }
};

// A flat picture: one cell, drawn by rectangle rather than in the world.
inline constexpr SheetGeometry k_flat{};

// The edges of a drawn cell, as bits of SheetGeometry::joined_edges: top is the edge at the
// quad's y_offset + height whichever way up the cell is stored in its atlas; a flat picture's
// top is its first row.
inline constexpr std::uint8_t k_edge_top = 1;
inline constexpr std::uint8_t k_edge_bottom = 2;
inline constexpr std::uint8_t k_edge_left = 4;
inline constexpr std::uint8_t k_edge_right = 8;
inline constexpr std::uint8_t k_edge_all = 0xF;

// A flat picture whose art reaches the edges `joined_edges`: a card or a lid drawn edge to edge.
constexpr SheetGeometry flat(std::uint8_t joined_edges) {
  SheetGeometry geometry;
  geometry.joined_edges = joined_edges;
  return geometry;
}

// A sprite sheet's geometry.
constexpr SheetGeometry sheet(float width, float height, float x_offset, float y_offset,
                              std::uint8_t rows, std::uint8_t cols, std::uint16_t flipped_rows,
                              std::uint8_t joined_edges = 0) {
  return {width, height, x_offset, y_offset, rows, cols, flipped_rows, joined_edges};
}

// Rows 1, 3, 5 and 7: the stepped animation sheets keep every odd row upside down.
inline constexpr std::uint16_t k_odd_rows = 0xAA;

// Every picture: X(Id, "file name", width, height, format, geometry). The file name is also the
// name the build embeds the picture under ("picture_<name>").
// ORDER: PictureId and k_pictures follow this list; the build reads the names from it.
#define TESSARINE_PICTURES(X)                                                                      \
  /* The start-up splash and the snowflake of the snow layers. */                                  \
  X(Splash, "splash", 398, 318, Dxt5, flat(k_edge_all))                                            \
  X(SnowFlake, "snow_flake", 227, 256, Dxt5, k_flat)                                               \
  /* The backdrops behind the world of each area; the deep one shimmers where it is red. */        \
  X(BackdropScaffold, "backdrop_scaffold", 3840, 3840, Dxt1, k_flat)                               \
  X(BackdropShallow, "backdrop_shallow", 3840, 3840, Dxt1, k_flat)                                 \
  X(BackdropUnderground, "backdrop_underground", 3840, 3840, Dxt1, k_flat)                         \
  X(BackdropDeep, "backdrop_deep", 3845, 3843, Dxt1, k_flat)                                       \
  /* The facility screen: the cutaway map, its surface lid, the edge strips, the sky over them, */ \
  /* the nodes. The lid and the sky span the map and both strips.                               */ \
  X(FacilityMap, "facility_map", 2336, 4288, Dxt1, k_flat)                                         \
  X(FacilityCover, "facility_cover", 4640, 1072, Dxt5,                                             \
    flat(k_edge_bottom | k_edge_left | k_edge_right))                                              \
  X(FacilityStripLeft, "facility_strip_left", 1152, 4288, Dxt1, k_flat)                            \
  X(FacilityStripRight, "facility_strip_right", 1152, 4288, Dxt1, k_flat)                          \
  X(FacilitySky, "facility_sky", 4640, 768, Dxt1, k_flat)                                          \
  X(FacilityNode, "facility_node", 270, 204, Dxt5, k_flat)                                         \
  X(FacilityNodeLocked, "facility_node_locked", 270, 204, Dxt5, k_flat)                            \
  X(FacilityNodeMarker, "facility_node_marker", 190, 274, Dxt5, k_flat)                            \
  X(FacilityNodeOptional, "facility_node_optional", 269, 204, Dxt5, k_flat)                        \
  X(FacilityNodeHighlight, "facility_node_highlight", 299, 233, Dxt5, k_flat)                      \
  X(FacilitySnowMask, "facility_snow_mask", 2336, 520, Dxt1, k_flat)                               \
  /* The floor: tiles, exit glow, usable pads and their marks, decals. */                          \
  X(TileSheet, "tile_sheet", 2570, 1028, Dxt5,                                                     \
    sheet(1.29F, 1.285F, -0.0025F, -0.47F, 2, 5, 0, k_edge_top))                                   \
  X(DeepTileSheet, "deep_tile_sheet", 1539, 2000, Dxt5,                                            \
    sheet(1.2825F, 1.0F, 0, -0.185F, 5, 3, 0, k_edge_top))                                         \
  X(TeleporterSheet, "teleporter_sheet", 522, 1120, Dxt5,                                          \
    sheet(1.305F, 1.4F, 0, -0.015F, 2, 1, 0))                                                      \
  X(UsableIcons, "usable_icons", 430, 663, Dxt5, sheet(0.5375F, 0.5525F, 0, 0, 3, 2, 0x2))         \
  X(UsableMarks, "usable_marks", 756, 70, Dxt5, sheet(0.27F, 0.175F, 0, 0, 1, 7, 0))               \
  X(DecalSheet, "decal_sheet", 2555, 1744, Dxt5, sheet(1.2775F, 1.09F, 0, -0.05F, 4, 5, 0))        \
  X(DeepDecalSheet, "deep_decal_sheet", 1533, 1035, Dxt5,                                          \
    sheet(1.2775F, 0.8625F, 0, -0.05F, 3, 3, 0))                                                   \
  /* The robot: shadow, walking, scanning, teleporting in and out. */                              \
  X(RobotShadow, "robot_shadow", 155, 218, Dxt5, sheet(0.2945F, 0.2071F, 0, -0.019F, 2, 1, 0))     \
  X(RobotWalk, "robot_walk", 4920, 2532, Dxt5, sheet(0.3895F, 0.8018F, 0, -0.1265F, 6, 24, 0))     \
  X(RobotScan, "robot_scan", 3456, 2574, Dxt5, sheet(0.7296F, 0.8151F, 0, -0.0922F, 6, 9, 0))      \
  X(RobotTeleportIn, "robot_teleport_in", 1827, 2536, Dxt5,                                        \
    sheet(0.4959F, 1.2046F, 0, 0, 4, 7, k_odd_rows))                                               \
  X(RobotTeleportOut, "robot_teleport_out", 1827, 2536, Dxt5,                                      \
    sheet(0.4959F, 1.2046F, 0, 0, 4, 7, k_odd_rows))                                               \
  /* The probe: twelve views, shadow, teleporting in and out. */                                   \
  X(ProbeBody, "probe_body", 560, 507, Dxt5, sheet(0.266F, 0.3211F, 0, 0, 3, 4, 0x2))              \
  X(ProbeShadow, "probe_shadow", 130, 91, Dxt5, sheet(0.247F, 0.1729F, 0, -0.019F, 1, 1, 0))       \
  X(ProbeTeleportIn, "probe_teleport_in", 1194, 1045, Dxt5,                                        \
    sheet(0.3781F, 0.3971F, 0, 0, 5, 6, k_odd_rows))                                               \
  X(ProbeTeleportOut, "probe_teleport_out", 1393, 1820, Dxt5,                                      \
    sheet(0.3781F, 0.8645F, 0, 0, 4, 7, k_odd_rows))                                               \
  /* The animations of game-function calls over the tiles they concern. */                         \
  X(CallScanA, "call_scan_a", 2052, 1992, Dxt5, sheet(1.2825F, 0.83F, 0, 0, 6, 4, k_odd_rows))     \
  X(CallScanB, "call_scan_b", 2052, 1992, Dxt5, sheet(1.2825F, 0.83F, 0, 0, 6, 4, k_odd_rows))     \
  X(CallScanC, "call_scan_c", 2052, 1980, Dxt5, sheet(1.2825F, 0.825F, 0, 0, 6, 4, k_odd_rows))    \
  X(CallLocation, "call_location", 508, 326, Dxt5, sheet(1.27F, 0.815F, 0, 0, 1, 1, 0))            \
  X(CallDetectA, "call_detect_a", 2052, 1956, Dxt5,                                                \
    sheet(1.2825F, 0.815F, 0, 0, 6, 4, k_odd_rows))                                                \
  X(CallDetectB, "call_detect_b", 2052, 1950, Dxt5,                                                \
    sheet(1.2825F, 0.8125F, 0, 0, 6, 4, k_odd_rows))                                               \
  X(CallDetect3Row, "call_detect_3_row", 3075, 2608, Dxt5,                                         \
    sheet(2.5625F, 0.815F, 0, 0, 8, 3, k_odd_rows))                                                \
  X(CallDetect3BendA, "call_detect_3_bend_a", 3076, 3948, Dxt5,                                    \
    sheet(1.9225F, 1.645F, 0, 0, 6, 4, k_odd_rows))                                                \
  X(CallDetect3BendB, "call_detect_3_bend_b", 3076, 3948, Dxt5,                                    \
    sheet(1.9225F, 1.645F, 0, 0, 6, 4, k_odd_rows))                                                \
  X(CallUse, "call_use", 2052, 1980, Dxt5, sheet(1.2825F, 0.825F, 0, 0, 6, 4, k_odd_rows))         \
  /* The launcher: charge chevrons, launch bursts, floor plates. */                                \
  X(LauncherChargeUp, "launcher_charge_up", 2052, 1644, Dxt5,                                      \
    sheet(1.2825F, 0.685F, 0, 0, 6, 4, k_odd_rows))                                                \
  X(LauncherChargeSide, "launcher_charge_side", 2052, 1614, Dxt5,                                  \
    sheet(1.2825F, 0.6725F, 0, 0, 6, 4, k_odd_rows))                                               \
  X(LauncherBurstUp, "launcher_burst_up", 2052, 1162, Dxt5,                                        \
    sheet(1.2825F, 1.4525F, 0, 0, 2, 4, k_odd_rows))                                               \
  X(LauncherBurstSide, "launcher_burst_side", 1538, 1628, Dxt5,                                    \
    sheet(1.9225F, 1.0175F, 0, 0, 4, 2, k_odd_rows))                                               \
  X(LauncherPlate, "launcher_plate", 1539, 366, Dxt5, sheet(1.2825F, 0.915F, 0, -0.105F, 1, 3, 0)) \
  /* The tutorial overlay's hand-drawn arrows and the title screen's logo banner. */               \
  X(ArrowLeft, "arrow_left", 84, 39, Dxt5, k_flat)                                                 \
  X(ArrowCurved, "arrow_curved", 65, 61, Dxt5, k_flat)                                             \
  X(ArrowUp, "arrow_up", 78, 138, Dxt5, k_flat)                                                    \
  X(ArrowLong, "arrow_long", 111, 485, Dxt5, k_flat)                                               \
  X(LogoBanner, "logo_banner", 2208, 279, Dxt5, k_flat)                                            \
  /* The information, reference and mail screens. */                                               \
  X(NotFound, "not_found", 200, 200, Dxt5, k_flat)                                                 \
  X(DebuggingIcon, "debugging_icon", 55, 62, Dxt5, k_flat)                                         \
  X(CodeCover, "code_cover", 772, 371, Dxt1, k_flat)                                               \
  X(ForwardHighlight, "forward_highlight", 1111, 540, Dxt5, k_flat)                                \
  X(LeftHighlight, "left_highlight", 398, 280, Dxt5, k_flat)                                       \
  X(LocationHighlight, "location_highlight", 975, 371, Dxt5, k_flat)                               \
  X(LaunchLandings, "launch_landings", 832, 216, Dxt5, k_flat)                                     \
  X(Ending, "ending", 3474, 1954, Dxt1, k_flat)

// One picture.
enum class PictureId : std::uint8_t {
#define TESSARINE_PICTURE_ID(id, name, width, height, format, geometry) id,
  TESSARINE_PICTURES(TESSARINE_PICTURE_ID)
#undef TESSARINE_PICTURE_ID
};

// What the table says of one picture.
struct PictureInfo {
  PictureId id;
  std::string_view name;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  PictureFormat format = PictureFormat::Dxt5;
  SheetGeometry geometry;
};

// Every picture, in PictureId order.
inline constexpr std::array k_pictures{
#define TESSARINE_PICTURE_INFO(id, name, width, height, format, geometry) \
  PictureInfo{PictureId::id, name, width, height, PictureFormat::format, geometry},
    TESSARINE_PICTURES(TESSARINE_PICTURE_INFO)
#undef TESSARINE_PICTURE_INFO
};

// The table's entry of a picture.
constexpr const PictureInfo& picture_info(PictureId id) {
  return k_pictures[static_cast<std::size_t>(id)];
}

// The mip levels a picture's file holds: down to the level whose shorter side is one pixel.
constexpr std::uint32_t ktx_level_count(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t shorter = width < height ? width : height;
  return static_cast<std::uint32_t>(std::bit_width(shorter));
}

// The size of level `level` of a picture of `width` x `height`.
constexpr std::uint32_t level_side(std::uint32_t side, std::uint32_t level) {
  const std::uint32_t shifted = side >> level;
  return shifted == 0 ? 1 : shifted;
}

namespace detail {

constexpr bool table_holds() {
  for (std::size_t i = 0; i < k_pictures.size(); ++i) {
    const PictureInfo& p = k_pictures[i];
    const SheetGeometry& g = p.geometry;
    if (static_cast<std::size_t>(p.id) != i || p.width == 0 || p.height == 0) return false;
    // Cells are whole pixels, and every stored row exists.
    if (g.rows == 0 || g.cols == 0 || p.width % g.cols != 0 || p.height % g.rows != 0) {
      return false;
    }
    // Bits beyond the last row are allowed only as the shared odd-row mask.
    const unsigned beyond = g.rows >= 16 ? 0U : static_cast<unsigned>(g.flipped_rows) >> g.rows;
    if (beyond != 0 && g.flipped_rows != k_odd_rows) return false;
    // An upside-down row is turned back about y = height / 2, which is the cell's middle only
    // when the cell starts at the origin.
    if (g.flipped_rows != 0 && g.y_offset != 0.0F) return false;
    if (!g.is_sheet() && (g.rows != 1 || g.cols != 1 || g.flipped_rows != 0)) return false;
    // Joined edges are the four edge bits.
    if (g.joined_edges > 0xF) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::table_holds(), "every picture's grid divides it into whole-pixel cells");

}  // namespace tessarine::pictures
