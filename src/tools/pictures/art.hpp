// The painters of the game's pictures, grouped by file: interface pictures, backdrops, the
// facility screen, the floor, the robot, the probe, the call animations, the launcher and the
// information screens. Build host.
#pragma once

#include "canvas.hpp"
#include "picture_catalog.hpp"

namespace tessarine::pictures::art {

Image splash(const PictureInfo& picture);
Image snow_flake(const PictureInfo& picture);
Image backdrop_scaffold(const PictureInfo& picture);
Image backdrop_shallow(const PictureInfo& picture);
Image backdrop_underground(const PictureInfo& picture);
Image backdrop_deep(const PictureInfo& picture);
Image facility_map(const PictureInfo& picture);
Image facility_cover(const PictureInfo& picture);
Image facility_strip_left(const PictureInfo& picture);
Image facility_strip_right(const PictureInfo& picture);
Image facility_node(const PictureInfo& picture);
Image facility_node_locked(const PictureInfo& picture);
Image facility_node_marker(const PictureInfo& picture);
Image facility_node_optional(const PictureInfo& picture);
Image facility_node_highlight(const PictureInfo& picture);
Image facility_snow_mask(const PictureInfo& picture);
Image arrow_left(const PictureInfo& picture);
Image arrow_curved(const PictureInfo& picture);
Image arrow_up(const PictureInfo& picture);
Image arrow_long(const PictureInfo& picture);
Image logo_banner(const PictureInfo& picture);
Image not_found(const PictureInfo& picture);
Image debugging_icon(const PictureInfo& picture);
Image code_cover(const PictureInfo& picture);
Image forward_highlight(const PictureInfo& picture);
Image left_highlight(const PictureInfo& picture);
Image location_highlight(const PictureInfo& picture);
Image ending(const PictureInfo& picture);

void tile_sheet(Canvas& canvas, const Cell& cell);
void deep_tile_sheet(Canvas& canvas, const Cell& cell);
void teleporter_sheet(Canvas& canvas, const Cell& cell);
void usable_icons(Canvas& canvas, const Cell& cell);
void usable_marks(Canvas& canvas, const Cell& cell);
void decal_sheet(Canvas& canvas, const Cell& cell);
void deep_decal_sheet(Canvas& canvas, const Cell& cell);
void robot_shadow(Canvas& canvas, const Cell& cell);
void robot_walk(Canvas& canvas, const Cell& cell);
void robot_scan(Canvas& canvas, const Cell& cell);
void robot_teleport_in(Canvas& canvas, const Cell& cell);
void robot_teleport_out(Canvas& canvas, const Cell& cell);
void probe_body(Canvas& canvas, const Cell& cell);
void probe_shadow(Canvas& canvas, const Cell& cell);
void probe_teleport_in(Canvas& canvas, const Cell& cell);
void probe_teleport_out(Canvas& canvas, const Cell& cell);
void call_scan_a(Canvas& canvas, const Cell& cell);
void call_scan_b(Canvas& canvas, const Cell& cell);
void call_scan_c(Canvas& canvas, const Cell& cell);
void call_location(Canvas& canvas, const Cell& cell);
void call_detect_a(Canvas& canvas, const Cell& cell);
void call_detect_b(Canvas& canvas, const Cell& cell);
void call_detect_3_row(Canvas& canvas, const Cell& cell);
void call_detect_3_bend_a(Canvas& canvas, const Cell& cell);
void call_detect_3_bend_b(Canvas& canvas, const Cell& cell);
void call_use(Canvas& canvas, const Cell& cell);
void launcher_charge_up(Canvas& canvas, const Cell& cell);
void launcher_charge_side(Canvas& canvas, const Cell& cell);
void launcher_burst_up(Canvas& canvas, const Cell& cell);
void launcher_burst_side(Canvas& canvas, const Cell& cell);
void launcher_plate(Canvas& canvas, const Cell& cell);

}  // namespace tessarine::pictures::art
