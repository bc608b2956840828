// The layout of one facility frame. Any thread.
#include "views/screens/facility_frame_layout.hpp"

#include <algorithm>

#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;

// Where the highlight and the hint sit under a node, and where the marker sits over it, in
// node-picture pixels.
constexpr float k_highlight_drop = 28.0F;
constexpr float k_marker_right = 8.0F;
constexpr float k_marker_rise = 47.0F;
// How much brighter the hovered node is than the others.
constexpr float k_hovered_brightness = 1.2F;
// Being below 1, this darkens the node pictures that aren't hovered; locked nodes don't use it and
// keep their full colour.
constexpr float k_plain_brightness = 0.666F;
// The exclamation mark's glyph in the icon font.
constexpr std::string_view k_exclaim = "\xEF\x84\xAA";  // U+F12A
constexpr font::FontId k_exclaim_font = 0;
// What a node's label says while its level has never been played.
constexpr std::string_view k_unknown_name = "?";

// The factor multiplies the style's own alpha, so a half transparent style colour stays so at a
// factor of 1.
font::Rgba label_rgba(const compute::style::StyleColor& c, float alpha_factor) {
  return {c.red, c.green, c.blue, c.alpha * alpha_factor};
}

float centre_x(const compute::common::GlRect& rect) {
  return (rect.left + rect.right) * 0.5F;
}

// The things every node of a frame is placed by.
struct NodeFrame {
  // The scene, the inputs and the output are held by reference, so a NodeFrame is good only within
  // the call that made it. Its const methods still append to the output.
  const FacilityScene& scene;
  const FacilityFrameInputs& in;
  float k = 0.0F;  // one node-picture pixel on screen, in pixels
  FacilityFrame& out;

  // Takes x and bottom in device units with the scroll already added. Sprites are kept in the
  // order of these calls, so what should lie beneath has to be added first.
  void sprite(NodePicture which, float x, float bottom, std::array<float, 4> multiply) const {
    const PictureSize size = in.pictures.nodes[static_cast<std::size_t>(which)];
    out.sprites.push_back(
        {which, node_picture_rect(size, k, x, bottom, in.window[0], in.window[1]), multiply});
  }

  // The hovered node's name, lit by `light`, kept inside the window, with its shadow.
  void label(font::TextMeasurer& measurer, const compute::common::Button& button,
             const compute::world::Level& level, float light) const {
    const compute::style::Style& style = scene.style;
    const float width = in.window[0];
    const float height = in.window[1];
    const float m = std::min(width, height);
    // A level counts as known once it has been completed or has a stored solve; otherwise its name
    // stays hidden behind the question mark.
    const bool known = level.succeeded || !level.solve.is_zero();
    const std::string_view name = translation::translate(
        scene.language, known ? std::string_view(level.name.view()) : k_unknown_name);
    const LabelFont face = label_font(scene.language);
    const float size =
        m * in.text_scale *
        (face.alternative_size ? style.facility_title_alt_size : style.facility_title_size);
    // The position is in pixels and leaves the scroll out, whereas the sprites' bottoms include
    // it. The exclamation mark is placed the same way, so the two must change together.
    FacilityText label{.text = name,
                       .font = face.font,
                       .size = size,
                       .position = {compute::common::pixel_x(centre_x(button.rect), width),
                                    compute::common::pixel_y(button.rect.bottom, height)},
                       .colour = {1.0F, 1.0F, 1.0F, light},
                       .layer = FacilityText::Layer::Face};
    // The label is measured with the same font, size and centring it will be shown with, since the
    // shift is worked out from its real left and right ends.
    font::TextSection measured;
    measured.position = label.position;
    measured.layout.horizontal = font::HorizontalAlign::Center;
    measured.texts.push_back({name, {size, size}, face.font, label.colour, 0.0F});
    // Text without bounds keeps its centred position.
    if (const auto bounds = measurer.lay_out(measured)->bounds) {
      label.position.x += label_shift(bounds->left, bounds->right, width);
    }
    // The light is 0 at the very start of a hover and while the node is still veiled; no text is
    // added then.
    if (!(light > 0.0F)) return;
    FacilityText shadow = label;
    // The gap is never under a pixel: a size of 40 with a factor of 0.01 would give 0.4 and is
    // raised to 1.
    const float gap = std::max(size * style.facility_title_shadow_gap, 1.0F);
    // The shadow was copied after the label had been shifted, so it follows the label away from
    // the window's edge.
    shadow.position.x += gap;
    shadow.position.y += gap;
    shadow.colour = label_rgba(style.stats_title_shadow, light);
    shadow.layer = FacilityText::Layer::Shadow;
    // The shadow goes in ahead of the face, and each carries its layer so the two can be told
    // apart later.
    out.texts.push_back(shadow);
    out.texts.push_back(label);
  }
};

// Works out the map's band first, since the cover, strips, sky, fog mask and snow are all placed
// against it. It also stores the scroll, which lay_out_nodes() reads back from the output.
void lay_out_map(const FacilityScene& scene, const FacilityFrameInputs& in, FacilityFrame& out) {
  const cf::Facility& facility = scene.facility;
  const compute::style::Style& style = scene.style;
  const float height = in.window[1];
  MapInputs inputs;
  inputs.width = in.window[0];
  inputs.height = height;
  inputs.scroll = facility.scroll.value_at(in.time);
  inputs.ground_y = facility.ground_y;
  inputs.button_size = facility.button_style.size;
  inputs.button_vpad = facility.button_style.size_vpad;
  inputs.map_scale = style.facility_map_scale;
  inputs.map_ground_offset = style.facility_map_ground_offset;
  inputs.map = in.pictures.map;
  out.band = map_band(inputs);
  out.map = map_placement(out.band);
  out.scroll = inputs.scroll;

  const std::uint64_t revealed = facility.unveiled;
  out.cover = cover_placement(out.band, revealed, in.pictures.cover,
                              style.facility_map_cover_ground_offset, height);
  out.strips = strip_placement(out.band);
  out.sky = sky_placement(out.band, in.pictures.sky, height);
  std::optional<std::array<float, 2>> next;
  // This is the last node already unveiled: with 3 unveiled, it is index 2. With none unveiled, or
  // a count beyond the list, it stays empty and there is no fog.
  if (revealed >= 1 && revealed <= facility.nodes.size()) {
    const auto& rect = facility.nodes[revealed - 1].rect;
    next = std::array<float, 2>{rect.top, rect.bottom};
  }
  out.fog =
      fog_placement(revealed, out.scroll, next, style.facility_fag_pad, style.facility_fog_fade);
  out.fog_noise = style.facility_fog_noise;

  // Turning the snowfall off removes both the mask and the flakes.
  const bool snowfall_off = scene.snowfall == compute::progress::Snowfall::Off;
  out.snow_mask = snow_mask_placement(out.band, revealed, snowfall_off, in.pictures.mask,
                                      style.facility_snow_mask_offset, height);
  const FacilitySnowStyle snow_style{
      .layer = world::snow_layer_style(style, world::SnowLayer::Facility),
      .alpha = style.snow_facility_alpha,
      .map_snow_offset = style.facility_map_snow_offset};
  out.snow = facility_snow(out.band, snowfall_off, snow_style, scene.ui_scale);
}

// Walks the rows and the flat list of buttons side by side and adds each unveiled node's pictures
// and texts. It reads the band and the scroll from the output, so lay_out_map() has to run before
// it.
void lay_out_nodes(const FacilityScene& scene, const FacilityFrameInputs& in,
                   font::TextMeasurer& measurer, FacilityFrame& out) {
  const cf::Facility& facility = scene.facility;
  const compute::style::Style& style = scene.style;
  const double time = in.time;
  const float width = in.window[0];
  const float height = in.window[1];
  const float m = std::min(width, height);
  const float sc = out.scroll;
  const float unveil = facility.unveil_offset(time);
  const NodeFrame nodes{
      scene, in,
      node_pixel_scale(out.band, height, in.pictures.map.height, style.facility_node_scale), out};
  const float k = nodes.k;

  const std::vector<compute::common::Button>& buttons = facility.nodes;
  // The size is tested before buttons[1] is touched. The hint is added before any node, so it
  // comes first among the sprites.
  if (buttons.size() > 1 &&
      shows_first_node_hint(buttons.size(), buttons[0].hover.has_value(), buttons[1].hidden)) {
    const auto& rect = buttons[0].rect;
    nodes.sprite(NodePicture::Highlight, centre_x(rect),
                 rect.bottom + sc - k_highlight_drop * k / height,
                 {1.0F, 1.0F, 1.0F, hint_alpha(time)});
  }

  // The count of unveiled nodes may exceed the buttons; the smaller number keeps buttons[i] in
  // range.
  const std::size_t shown = std::min<std::uint64_t>(facility.unveiled, buttons.size());
  std::size_t index = 0;
  for (const cf::FacilityRow& row : *facility.rows) {
    for (const cf::FacilityNode& node : row) {
      // The index moves on before any node is skipped, so a skipped node still uses up its button
      // and later nodes stay paired with theirs.
      const std::size_t i = index++;
      // This leaves only the current row. The index has already passed the limit, so each later
      // row stops at its first node as well.
      if (i >= shown) break;
      const compute::common::Button& button = buttons[i];
      const bool locked = button.hidden;
      // An optional node gives no sign of itself while locked, whereas other locked nodes show the
      // locked picture.
      if (node.optional && locked) continue;
      const float ad = node_unveil_alpha(unveil, i);
      const compute::world::Level* level = node_level(scene.levels, node.id.view());
      if (level == nullptr) {
        // A node without a level is left out of the frame and its id is handed back to the caller.
        out.unknown_levels.push_back(node.id.view());
        continue;
      }
      const float x = centre_x(button.rect);
      const float bottom = button.rect.bottom + sc;
      // A locked node ignores the pointer, so it gets neither a highlight nor a label.
      const bool hovered = button.hover.has_value() && !locked;
      float light = 0.0F;
      if (hovered) {
        // The hover fade is multiplied by the unveiling, so a highlight can't outshine a node that
        // is still appearing.
        light = hover_fade(time, button.hover->time) * ad;
        nodes.sprite(NodePicture::Highlight, x, bottom - k_highlight_drop * k / height,
                     {1.0F, 1.0F, 1.0F, light});
        nodes.label(measurer, button, *level, light);
      }
      if (locked) {
        nodes.sprite(NodePicture::Locked, x, bottom, {1.0F, 1.0F, 1.0F, ad});
        continue;
      }
      const float b = hovered ? k_hovered_brightness : k_plain_brightness;
      nodes.sprite(node.optional ? NodePicture::Optional : NodePicture::Plain, x, bottom,
                   {b, b, b, ad});
      // The marker and the exclamation mark exclude each other: an unfinished node gets the marker
      // and ends here, and only finished ones go on to the scan counts.
      if (!button.done) {
        nodes.sprite(NodePicture::Marker, x + k_marker_right * k / width,
                     bottom + k_marker_rise * k / height,
                     {1.0F, 1.0F, 1.0F,
                      marker_alpha(ad, time, style.facility_teleporter_mid_alpha,
                                   style.facility_teleporter_phase_speed)});
        continue;
      }
      // The mark sits where the hovered node's label appears; it gives way as the label fades
      // in.
      if (shows_exclaim(level->scans_read, level->total_scans, level->pre_scans_read,
                        level->total_pre_scans)) {
        const float size = m * in.text_scale * style.facility_exclaim_size;
        // The mark's alpha is what the label leaves over: on a fully unveiled node, a light of
        // 0.25 leaves it 0.75, and a full label hides it.
        out.texts.push_back(
            {.text = k_exclaim,
             .font = k_exclaim_font,
             .size = size,
             .position = {compute::common::pixel_x(x, width),
                          compute::common::pixel_y(button.rect.bottom, height)},
             .colour = label_rgba(style.facility_exclaim_color, ad * (1.0F - light)),
             .layer = FacilityText::Layer::Face});
      }
    }
  }
}

}  // namespace

// Searches from the front and returns the first match, or null if there is none. The pointer leads
// into the caller's levels and lasts only as long as they do.
const compute::world::Level* node_level(std::span<const compute::world::Level> levels,
                                        std::string_view id) {
  const auto it = std::ranges::find_if(
      levels, [id](const compute::world::Level& level) { return level.id == id; });
  return it == levels.end() ? nullptr : &*it;
}

// Fills the output anew while reusing its lists. When the screen isn't shown, the lists are empty
// but the band, map and other placements keep their former values, so readers must test `shown`
// first.
void lay_out_facility_frame(const FacilityScene& scene, const FacilityFrameInputs& in,
                            font::TextMeasurer& measurer, FacilityFrame& out) {
  out.sprites.clear();
  out.texts.clear();
  out.unknown_levels.clear();
  const cf::Facility& facility = scene.facility;
  // Rows are required as well, because lay_out_nodes() dereferences them without a test.
  out.shown = scene.shown && facility.rows;
  if (!out.shown) return;
  lay_out_map(scene, in, out);
  lay_out_nodes(scene, in, measurer, out);
}

}  // namespace tessarine::views::screens
