// The depths every view draws at, as one table: the depth range from 0 (nearest) to 1 is cut
// into k_depth_layers layers, and each view's depth is a layer, a part of one, or a nudge off
// one. The depth test decides what covers what as much as the order of the draw steps does, so
// the whole front-to-back order is read in one place. Constants only; any thread.
#pragma once

namespace tessarine::views {

// How many layers the depth range is cut into.
inline constexpr float k_depth_layers = 23.0F;

// The depth `layer` layers from the front, the layer counted in `parts`-ths of a layer. Both are
// whole numbers of parts wherever they can be, so the quotient is the one correctly rounded float
// of that fraction of the range.
[[nodiscard]] constexpr float layer_depth(float layer, float parts = 1.0F) {
  return layer / (k_depth_layers * parts);
}

// ---- Shadows and nudges -----------------------------------------------------------------------

// Half a layer: how far a text's shadow lies behind its text.
inline constexpr float k_shadow_step = layer_depth(0.5F);
// How far the overlay's arrow shadow lies behind its arrow: a hundredth of a layer.
inline constexpr float k_arrow_shadow_nudge = layer_depth(1.0F, 100.0F);
// How far a point-down floor tile lies behind the point-up tiles of its row.
inline constexpr float k_point_down_nudge = layer_depth(0.0001F);
// How far decals over a usable tile's picture lie in front of it.
inline constexpr float k_usable_decal_nudge = layer_depth(0.0005F);
// The part of a layer each world unit up the floor moves a row back.
inline constexpr float k_row_depth_scale = 0.001F;

// The depth of a floor row at world height `y` on a floor at depth `floor_z`: rows further up lie
// further back, so that the nearer row's pictures cover the one behind.
[[nodiscard]] constexpr float row_depth(float y, float floor_z) {
  return y * layer_depth(1.0F) * k_row_depth_scale + floor_z;
}

// ---- Layers, front to back --------------------------------------------------------------------
// ORDER: nearest first; the depth layer tests hold the whole list in this order.

// The splash and its cover, the renderer's loading cover and the company intro's typed text.
inline constexpr float k_front_depth = layer_depth(0.0F);
// The credits' backdrop.
inline constexpr float k_credits_depth = layer_depth(0.5F);
// The tooltip and the stats screen's tooltip.
inline constexpr float k_tooltip_depth = layer_depth(1.0F);
// The menu's text and controls.
inline constexpr float k_menu_depth = layer_depth(2.0F);
// The menu's blurred backdrop and tint.
inline constexpr float k_menu_backdrop_depth = layer_depth(3.0F);
// The title and profile screen, and the company intro's backdrop.
inline constexpr float k_title_depth = layer_depth(4.0F);
// The company screens' backdrop tint, mail, letters, inbox and their text.
inline constexpr float k_company_depth = layer_depth(5.0F);
// The company screens' pictures, veils and text shadows.
inline constexpr float k_company_shadow_depth = layer_depth(5.5F);
// The overlay's messages and arrows.
inline constexpr float k_overlay_depth = layer_depth(6.0F);
// The backing behind an overlay message's text on the play field, behind the text's shadow.
inline constexpr float k_overlay_backing_depth = layer_depth(6.75F);
// The facility screen's nodes and labels.
inline constexpr float k_facility_node_depth = layer_depth(7.0F);
// The facility screen's snow mask, just in front of its snow.
inline constexpr float k_facility_mask_depth = layer_depth(7.998F);
// The facility screen's snow, just in front of its lid.
inline constexpr float k_facility_snow_depth = layer_depth(7.999F);
// The facility screen's lid and black cover, just in front of its map.
inline constexpr float k_facility_cover_depth = layer_depth(7.9995F);
// The facility screen's map, edge strips and fades.
inline constexpr float k_facility_map_depth = layer_depth(8.0F);
// The info panel's clips over its frame above and below a scrolling notice, and the reference's
// mask over its button bar: nearer than all the notice's or the page's body, behind everything
// drawn after the panel (the overlay's messages).
inline constexpr float k_notice_clip_depth = layer_depth(8.5F);
// The info panel's cover over coded code and the editor's completion list.
inline constexpr float k_code_cover_depth = layer_depth(9.0F);
// A live program's completion list in the info panel.
inline constexpr float k_live_completion_depth = layer_depth(55.0F, 6.0F);
// A live program's completion shadow and error box.
inline constexpr float k_live_error_box_depth = layer_depth(56.0F, 6.0F);
// A live program's text.
inline constexpr float k_live_text_depth = layer_depth(57.0F, 6.0F);
// A live program's highlights and run marks.
inline constexpr float k_live_highlight_depth = layer_depth(58.0F, 6.0F);
// A live program's selection.
inline constexpr float k_live_selected_depth = layer_depth(59.0F, 6.0F);
// The info panel's text, rules and separator, and a live program's block behind its layers.
inline constexpr float k_panel_text_depth = layer_depth(10.0F);
// The info panel demo's robots and probes.
inline constexpr float k_demo_unit_depth = layer_depth(51.0F, 5.0F);
// The info panel demo's highlight.
inline constexpr float k_demo_highlight_depth = layer_depth(52.0F, 5.0F);
// The info panel stage's overlays.
inline constexpr float k_panel_overlay_depth = layer_depth(10.6F);
// The info panel stage's floor.
inline constexpr float k_panel_tile_depth = layer_depth(10.8F);
// The info panel's mask, frames, backdrop and scroll thumb.
inline constexpr float k_panel_back_depth = layer_depth(11.0F);
// The buttons view's delete control, just in front of the buttons.
inline constexpr float k_delete_depth = layer_depth(11.9F);
// The buttons and their labels, the API summary's text and the editor's border.
inline constexpr float k_buttons_depth = layer_depth(12.0F);
// The line between the editor's areas.
inline constexpr float k_editor_separator_depth = layer_depth(12.5F);
// The editor's band and the API summary's band.
inline constexpr float k_editor_band_depth = layer_depth(13.0F);
// The editor's text areas, each in its own slice from here to the next layer.
inline constexpr float k_editor_depth = layer_depth(14.0F);
// The stats screen's text and the overlay's arrow over the world.
inline constexpr float k_stats_text_depth = layer_depth(15.0F);
// The stats screen's backdrop and the world's dim while a run is stopped.
inline constexpr float k_stats_back_depth = layer_depth(16.0F);
// The world's snow in front of the floor.
inline constexpr float k_front_snow_depth = layer_depth(17.0F);
// The probe.
inline constexpr float k_probe_depth = layer_depth(18.0F);
// The robots.
inline constexpr float k_robot_depth = layer_depth(19.0F);
// The probe's shadow.
inline constexpr float k_probe_shadow_depth = layer_depth(19.5F);
// The world floor's overlays, the API call sprites and the stack labels.
inline constexpr float k_world_overlay_depth = layer_depth(20.0F);
// The world's floor, its rows spread behind it by row_depth.
inline constexpr float k_world_tile_depth = layer_depth(21.0F);
// The world's backdrop and its back snow, at the back of the range.
inline constexpr float k_backdrop_depth = layer_depth(k_depth_layers);

}  // namespace tessarine::views
