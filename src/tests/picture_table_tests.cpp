// Every embedded picture against the picture catalog: it decodes, its header gives the size,
// block format and level count the table lists, every level holds the bytes its size needs in
// that format, nothing follows the last level, and a sheet's grid cuts it into whole cells.
// Test thread.
#include <gtest/gtest.h>

#include <string>

#include "picture_catalog.hpp"
#include "picture_index.hpp"
#include "tessarine_compute_common/embedded_image.hpp"

namespace tessarine::pictures {
namespace {

// Blocks cover 4 by 4 pixels and take 8 bytes in Dxt1 and 16 otherwise. Each side is rounded up to
// whole blocks, so a level of 1 by 1 still takes a full block. A Dxt1 level of 10 by 6 is 3 by 2
// blocks, or 48 bytes.
std::size_t level_bytes(PictureFormat format, std::uint32_t width, std::uint32_t height) {
  return std::size_t{(width + 3) / 4} * ((height + 3) / 4) *
         (format == PictureFormat::Dxt1 ? 8 : 16);
}

TEST(PictureTable, EveryEmbeddedPictureIsAsTheTableSays) {
  // Fixes the size of the table, so a picture added or removed must be matched here, and the loop
  // below can't pass by running over an empty table.
  ASSERT_EQ(k_pictures.size(), 61U);
  for (const PictureInfo& picture : k_pictures) {
    SCOPED_TRACE(std::string(picture.name));
    auto image = compute::common::open_embedded_image(picture_bytes(picture.id));
    // Stops the test on failure, because the header and the levels are read through this result.
    ASSERT_TRUE(image) << image.error().message;
    const compute::common::KtxHeader& header = image->header();
    EXPECT_EQ(header.pixel_width, picture.width);
    EXPECT_EQ(header.pixel_height, picture.height);
    // Anything but Dxt1 must carry the second value, the same two-way split that level_bytes
    // makes.
    EXPECT_EQ(header.gl_internal_format, picture.format == PictureFormat::Dxt1 ? 0x83F1U : 0x83F3U);
    EXPECT_EQ(header.gl_base_internal_format, 0x1908U);
    EXPECT_EQ(header.gl_type, 0U);
    EXPECT_EQ(header.gl_type_size, 1U);
    EXPECT_EQ(header.number_of_faces, 1U);
    EXPECT_FALSE(image->other_endian());
    EXPECT_EQ(header.bytes_of_key_value_data, 0U);
    // Worked out from the size in the table, not taken from the header, so the header's own count
    // is compared with an independent number.
    const std::uint32_t levels = ktx_level_count(picture.width, picture.height);
    EXPECT_EQ(header.number_of_mipmap_levels, levels);
    // The chain ends where the shorter side is one pixel.
    EXPECT_EQ(
        std::min(level_side(picture.width, levels - 1), level_side(picture.height, levels - 1)),
        1U);
    for (std::uint32_t level = 0; level < levels; ++level) {
      // read_level takes no index: each call hands out the next level, so the loop has to read
      // them in order, largest first. The outer result tells of a failed read, the inner one of a
      // chain that ended early.
      auto bytes = image->read_level();
      ASSERT_TRUE(bytes) << bytes.error().message;
      ASSERT_TRUE(*bytes) << "level " << level << " is missing";
      EXPECT_EQ((*bytes)->size(), level_bytes(picture.format, level_side(picture.width, level),
                                              level_side(picture.height, level)))
          << "level " << level;
    }
    // One read beyond the last level must succeed and yet hold nothing. Both an error and a
    // further level fail the test.
    const auto more = image->read_level();
    ASSERT_TRUE(more);
    EXPECT_FALSE(*more);
    const SheetGeometry& grid = picture.geometry;
    // The remainder needs a divisor other than zero, so every entry must have at least one column
    // and one row, even a picture that is not a sheet.
    EXPECT_EQ(picture.width % grid.cols, 0U);
    EXPECT_EQ(picture.height % grid.rows, 0U);
  }
}

// The grids the sprite code draws with, as the table must keep them.
TEST(PictureTable, SheetsHaveTheirGridsAndUpsideDownRows) {
  // Bit n of flipped stands for row n, counted from 0: 0xA marks rows 1 and 3, 0x2A rows 1, 3 and
  // 5, and 0xAA rows 1, 3, 5 and 7.
  const struct {
    PictureId id;
    std::uint8_t rows, cols;
    std::uint16_t flipped;
  } sheets[] = {
      {PictureId::TileSheet, 2, 5, 0},           {PictureId::DeepTileSheet, 5, 3, 0},
      {PictureId::TeleporterSheet, 2, 1, 0},     {PictureId::UsableIcons, 3, 2, 0x2},
      {PictureId::UsableMarks, 1, 7, 0},         {PictureId::DecalSheet, 4, 5, 0},
      {PictureId::DeepDecalSheet, 3, 3, 0},      {PictureId::RobotShadow, 2, 1, 0},
      {PictureId::RobotWalk, 6, 24, 0},          {PictureId::RobotScan, 6, 9, 0},
      {PictureId::RobotTeleportIn, 4, 7, 0xA},   {PictureId::RobotTeleportOut, 4, 7, 0xA},
      {PictureId::ProbeBody, 3, 4, 0x2},         {PictureId::ProbeShadow, 1, 1, 0},
      {PictureId::ProbeTeleportIn, 5, 6, 0xA},   {PictureId::ProbeTeleportOut, 4, 7, 0xA},
      {PictureId::CallScanA, 6, 4, 0x2A},        {PictureId::CallScanB, 6, 4, 0x2A},
      {PictureId::CallScanC, 6, 4, 0x2A},        {PictureId::CallLocation, 1, 1, 0},
      {PictureId::CallDetectA, 6, 4, 0x2A},      {PictureId::CallDetectB, 6, 4, 0x2A},
      {PictureId::CallDetect3Row, 8, 3, 0xAA},   {PictureId::CallDetect3BendA, 6, 4, 0x2A},
      {PictureId::CallDetect3BendB, 6, 4, 0x2A}, {PictureId::CallUse, 6, 4, 0x2A},
      {PictureId::LauncherChargeUp, 6, 4, 0x2A}, {PictureId::LauncherChargeSide, 6, 4, 0x2A},
      {PictureId::LauncherBurstUp, 2, 4, 0x2},   {PictureId::LauncherBurstSide, 4, 2, 0xA},
      {PictureId::LauncherPlate, 1, 3, 0},
  };
  for (const auto& sheet : sheets) {
    const PictureInfo& picture = picture_info(sheet.id);
    SCOPED_TRACE(std::string(picture.name));
    // Holds for the grids of 1 by 1 in the list too, so a single cell doesn't stop a picture from
    // counting as a sheet.
    EXPECT_TRUE(picture.geometry.is_sheet());
    EXPECT_EQ(picture.geometry.rows, sheet.rows);
    EXPECT_EQ(picture.geometry.cols, sheet.cols);
    for (std::uint32_t row = 0; row < sheet.rows; ++row) {
      // The shift binds tighter than the mask. For 0x2A and row 3 the shift leaves 5, whose lowest
      // bit is 1, so that row must be flipped.
      EXPECT_EQ(picture.geometry.flipped(row), (sheet.flipped >> row & 1U) != 0) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace tessarine::pictures
