// The painters of the game's pictures, grouped by file: interface pictures, backdrops, the
// facility screen, the floor, the robot, the probe, the call animations, the launcher and the
// information screens. Build host.
#pragma once

#include "canvas.hpp"
#include "picture_catalog.hpp"

namespace tessarine::pictures::art {

// Paints the splash picture.
Image splash(const PictureInfo& picture);
// Paints the snow flake picture.
Image snow_flake(const PictureInfo& picture);
// Paints the backdrop scaffold picture.
Image backdrop_scaffold(const PictureInfo& picture);
// Paints the backdrop shallow picture.
Image backdrop_shallow(const PictureInfo& picture);
// Paints the backdrop underground picture.
Image backdrop_underground(const PictureInfo& picture);
// Paints the backdrop deep picture.
Image backdrop_deep(const PictureInfo& picture);
// Paints the facility map picture.
Image facility_map(const PictureInfo& picture);
// Paints the facility cover picture.
Image facility_cover(const PictureInfo& picture);
// Paints the facility strip left picture.
Image facility_strip_left(const PictureInfo& picture);
// Paints the facility strip right picture.
Image facility_strip_right(const PictureInfo& picture);
// Paints the facility node picture.
Image facility_node(const PictureInfo& picture);
// Paints the facility node locked picture.
Image facility_node_locked(const PictureInfo& picture);
// Paints the facility node marker picture.
Image facility_node_marker(const PictureInfo& picture);
// Paints the facility node optional picture.
Image facility_node_optional(const PictureInfo& picture);
// Paints the facility node highlight picture.
Image facility_node_highlight(const PictureInfo& picture);
// Paints the facility snow mask picture.
Image facility_snow_mask(const PictureInfo& picture);
// Paints the arrow left picture.
Image arrow_left(const PictureInfo& picture);
// Paints the arrow curved picture.
Image arrow_curved(const PictureInfo& picture);
// Paints the arrow up picture.
Image arrow_up(const PictureInfo& picture);
// Paints the arrow long picture.
Image arrow_long(const PictureInfo& picture);
// Paints the logo banner picture.
Image logo_banner(const PictureInfo& picture);
// Paints the not found picture.
Image not_found(const PictureInfo& picture);
// Paints the debugging icon picture.
Image debugging_icon(const PictureInfo& picture);
// Paints the code cover picture.
Image code_cover(const PictureInfo& picture);
// Paints the forward highlight picture.
Image forward_highlight(const PictureInfo& picture);
// Paints the left highlight picture.
Image left_highlight(const PictureInfo& picture);
// Paints the location highlight picture.
Image location_highlight(const PictureInfo& picture);
// Paints the launch landings picture.
Image launch_landings(const PictureInfo& picture);
// Paints the ending picture.
Image ending(const PictureInfo& picture);

// Paints the tile sheet sheet, one cell at a time.
void tile_sheet(Canvas& canvas, const Cell& cell);
// Paints the deep tile sheet sheet, one cell at a time.
void deep_tile_sheet(Canvas& canvas, const Cell& cell);
// Paints the teleporter sheet sheet, one cell at a time.
void teleporter_sheet(Canvas& canvas, const Cell& cell);
// Paints the usable icons sheet, one cell at a time.
void usable_icons(Canvas& canvas, const Cell& cell);
// Paints the usable marks sheet, one cell at a time.
void usable_marks(Canvas& canvas, const Cell& cell);
// Paints the decal sheet sheet, one cell at a time.
void decal_sheet(Canvas& canvas, const Cell& cell);
// Paints the deep decal sheet sheet, one cell at a time.
void deep_decal_sheet(Canvas& canvas, const Cell& cell);
// Paints the robot shadow sheet, one cell at a time.
void robot_shadow(Canvas& canvas, const Cell& cell);
// Paints the robot walk sheet, one cell at a time.
void robot_walk(Canvas& canvas, const Cell& cell);
// Paints the robot scan sheet, one cell at a time.
void robot_scan(Canvas& canvas, const Cell& cell);
// Paints the robot teleport in sheet, one cell at a time.
void robot_teleport_in(Canvas& canvas, const Cell& cell);
// Paints the robot teleport out sheet, one cell at a time.
void robot_teleport_out(Canvas& canvas, const Cell& cell);
// Paints the probe body sheet, one cell at a time.
void probe_body(Canvas& canvas, const Cell& cell);
// Paints the probe shadow sheet, one cell at a time.
void probe_shadow(Canvas& canvas, const Cell& cell);
// Paints the probe teleport in sheet, one cell at a time.
void probe_teleport_in(Canvas& canvas, const Cell& cell);
// Paints the probe teleport out sheet, one cell at a time.
void probe_teleport_out(Canvas& canvas, const Cell& cell);
// Paints the call scan a sheet, one cell at a time.
void call_scan_a(Canvas& canvas, const Cell& cell);
// Paints the call scan b sheet, one cell at a time.
void call_scan_b(Canvas& canvas, const Cell& cell);
// Paints the call scan c sheet, one cell at a time.
void call_scan_c(Canvas& canvas, const Cell& cell);
// Paints the call location sheet, one cell at a time.
void call_location(Canvas& canvas, const Cell& cell);
// Paints the call detect a sheet, one cell at a time.
void call_detect_a(Canvas& canvas, const Cell& cell);
// Paints the call detect b sheet, one cell at a time.
void call_detect_b(Canvas& canvas, const Cell& cell);
// Paints the call detect 3 row sheet, one cell at a time.
void call_detect_3_row(Canvas& canvas, const Cell& cell);
// Paints the call detect 3 bend a sheet, one cell at a time.
void call_detect_3_bend_a(Canvas& canvas, const Cell& cell);
// Paints the call detect 3 bend b sheet, one cell at a time.
void call_detect_3_bend_b(Canvas& canvas, const Cell& cell);
// Paints the call use sheet, one cell at a time.
void call_use(Canvas& canvas, const Cell& cell);
// Paints the launcher charge up sheet, one cell at a time.
void launcher_charge_up(Canvas& canvas, const Cell& cell);
// Paints the launcher charge side sheet, one cell at a time.
void launcher_charge_side(Canvas& canvas, const Cell& cell);
// Paints the launcher burst up sheet, one cell at a time.
void launcher_burst_up(Canvas& canvas, const Cell& cell);
// Paints the launcher burst side sheet, one cell at a time.
void launcher_burst_side(Canvas& canvas, const Cell& cell);
// Paints the launcher plate sheet, one cell at a time.
void launcher_plate(Canvas& canvas, const Cell& cell);

}  // namespace tessarine::pictures::art
