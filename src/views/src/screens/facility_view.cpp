// The facility screen. Main thread.
#include "views/screens/facility_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "draw/ktx_texture.hpp"
#include "draw/quad.hpp"
#include "embedded/picture_facility_cover.hpp"
#include "embedded/picture_facility_map.hpp"
#include "embedded/picture_facility_node.hpp"
#include "embedded/picture_facility_node_highlight.hpp"
#include "embedded/picture_facility_node_locked.hpp"
#include "embedded/picture_facility_node_marker.hpp"
#include "embedded/picture_facility_node_optional.hpp"
#include "embedded/picture_facility_sky.hpp"
#include "embedded/picture_facility_strip_left.hpp"
#include "embedded/picture_facility_strip_right.hpp"
#include "platform/log.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;
using compute::common::Mat4;

// The order is part of the contract: a text run names its font by its slot in this list, so
// inserting or moving an entry would change the face of texts laid out elsewhere.
font::FontList facility_view_fonts() {
  return {font::FONT_AWESOME.get(), font::OPEN_SANS_LIGHT.get(), font::OPEN_SANS_LIGHT_ITALIC.get(),
          font::EXO_BOLD_ITALIC.get(), font::EXO2_BOLD_ITALIC.get()};
}

// The facility shows after the title and the mail: its pictures load in the background.
draw::BrushImage upload(draw::GfxContext& graphics, std::span<const std::byte> bytes,
                        draw::Mipmaps mipmaps, gpu::Format format,
                        draw::PictureWhen when = draw::PictureWhen::Background) {
  // Every picture of this screen is loaded through here. The caller picks the pixel format, which
  // has to match the embedded bytes, and when the load happens.
  return draw::brush_image(draw::load_picture(graphics, {bytes, mipmaps, format}, when));
}

// The large scene pictures use their base level alone, so their filter never needs a mip chain.
// The 1.0F is the brush's noise seed, fixed rather than random.
draw::ImageBrush picture(draw::GfxContext& graphics, std::span<const std::byte> bytes,
                         gpu::Format format, gpu::Filter filter, gpu::Wrap wrap,
                         draw::PictureWhen when = draw::PictureWhen::Background) {
  return draw::ImageBrush(graphics, upload(graphics, bytes, draw::Mipmaps::BaseOnly, format, when),
                          1.0F, filter, wrap);
}

// Node pictures are held by pointer because the constructor fills them one by one into an array,
// after the member initialisers have run.
std::unique_ptr<draw::ImageBrush> node_picture(draw::GfxContext& graphics,
                                               std::span<const std::byte> bytes,
                                               draw::Mipmaps mipmaps) {
  // Trilinear filtering blends between mip levels, so it is chosen only for a picture loaded with
  // a chain. A picture with its base level alone gets bilinear filtering.
  const draw::BrushImage image = upload(graphics, bytes, mipmaps, gpu::Format::Bc3RgbaSrgb);
  return std::make_unique<draw::ImageBrush>(
      graphics, image, 1.0F,
      mipmaps == draw::Mipmaps::Chain ? gpu::Filter::Trilinear : gpu::Filter::Bilinear,
      gpu::Wrap::Clamp);
}

// The layout works in floats, so the whole pixel counts are converted once here.
PictureSize size_of(const draw::ImageBrush& brush) {
  return {static_cast<float>(brush.width()), static_cast<float>(brush.height())};
}

// A node whose level is unknown is left out; it is reported once per id, not once per frame.
void report_unknown_level(std::string_view id) {
  // The set lives as long as the program and is shared by every view, so a second view does not
  // repeat the report. The mutex guards it against calls from several threads.
  static std::mutex mutex;
  // std::less<> lets contains() compare a string_view directly. A std::string is built only for an
  // id that is reported for the first time.
  static std::set<std::string, std::less<>> reported;
  const std::scoped_lock lock(mutex);
  if (reported.contains(id)) return;
  reported.emplace(id);
  platform::logger("tessarine_views::facility")
      ->warn("Facility node skipped, its level is unknown: {}", id);
}

// The section of one line of the facility's text at its layer's depth.
font::TextSection text_section(const FacilityText& text) {
  // A section holds a single run and is centred on the text's position, so the layout must give
  // the middle of the line and not its left edge.
  font::TextSection section;
  section.position = text.position;
  section.layout.horizontal = font::HorizontalAlign::Center;
  // A larger z lies further back: the shadow gets one step more than the label, so the label
  // covers it whichever of the two is queued first.
  const float z = text.layer == FacilityText::Layer::Shadow ? k_facility_node_depth + k_shadow_step
                                                            : k_facility_node_depth;
  section.texts.push_back({text.text, {text.size, text.size}, text.font, text.colour, z});
  return section;
}

}  // namespace

// Creates every brush up front, the scene pictures as members and the node pictures in the body.
// The strips alone wait for their first drawing; the rest load in the background.
FacilityView::FacilityView(draw::GfxContext& graphics)
    : text_(*graphics.device, facility_view_fonts(), draw::TextBrushSettings{512}),
      mask_(graphics),
      // Only windows wider than the map show the strips: they load once drawn.
      left_strip_(picture(graphics, pictures::picture_facility_strip_left_bytes(),
                          gpu::Format::Bc1RgbaSrgb, gpu::Filter::Bilinear, k_facility_scene_wrap,
                          draw::PictureWhen::WhenDrawn)),
      right_strip_(picture(graphics, pictures::picture_facility_strip_right_bytes(),
                           gpu::Format::Bc1RgbaSrgb, gpu::Filter::Bilinear, k_facility_scene_wrap,
                           draw::PictureWhen::WhenDrawn)),
      sky_(picture(graphics, pictures::picture_facility_sky_bytes(), gpu::Format::Bc1RgbaSrgb,
                   gpu::Filter::Bilinear, k_facility_scene_wrap)),
      cover_(picture(graphics, pictures::picture_facility_cover_bytes(), gpu::Format::Bc3RgbaSrgb,
                     gpu::Filter::Bilinear, k_facility_scene_wrap)),
      map_(picture(graphics, pictures::picture_facility_map_bytes(), gpu::Format::Bc1RgbaSrgb,
                   gpu::Filter::Bilinear, gpu::Wrap::Clamp)) {
  // Fills the slot numbered by the enum value. update_targets() and draw() dereference each slot
  // without a check, so a picture added to NodePicture needs a load call here too.
  const auto load = [&](NodePicture which, std::span<const std::byte> bytes,
                        draw::Mipmaps mipmaps) {
    node_pictures_[static_cast<std::size_t>(which)] = node_picture(graphics, bytes, mipmaps);
  };
  load(NodePicture::Plain, pictures::picture_facility_node_bytes(), draw::Mipmaps::Chain);
  load(NodePicture::Locked, pictures::picture_facility_node_locked_bytes(), draw::Mipmaps::Chain);
  // The marker and the highlight have no mip chain, so node_picture() gives them bilinear
  // filtering, unlike the three pictures of the nodes themselves.
  load(NodePicture::Marker, pictures::picture_facility_node_marker_bytes(),
       draw::Mipmaps::BaseOnly);
  load(NodePicture::Optional, pictures::picture_facility_node_optional_bytes(),
       draw::Mipmaps::Chain);
  load(NodePicture::Highlight, pictures::picture_facility_node_highlight_bytes(),
       draw::Mipmaps::BaseOnly);
}

// Call this when the context's targets change, before the next draw. The text brush is absent
// because it draws into the context's current views each time.
void FacilityView::update_targets(const draw::GfxContext& graphics) {
  mask_.update_targets(graphics);
  left_strip_.update_targets(graphics);
  right_strip_.update_targets(graphics);
  sky_.update_targets(graphics);
  cover_.update_targets(graphics);
  map_.update_targets(graphics);
  for (auto& brush : node_pictures_) brush->update_targets(graphics);
}

// Collects the sizes the layout depends on, lets lay_out_facility_frame() decide what goes where,
// then queues the result. No position is worked out in this method.
void FacilityView::draw(draw::GfxContext& graphics, const FacilityScene& scene,
                        const FrameContext& frame) {
  FacilityFrameInputs in;
  // The size is taken from the target being drawn into, the same one queue_frame() uses for the
  // text transform, so pictures and labels agree on the window.
  in.window = {static_cast<float>(graphics.color_target->width()),
               static_cast<float>(graphics.color_target->height())};
  in.text_scale = graphics.ui_scale;
  in.time = frame.time;
  in.pictures.map = size_of(map_);
  in.pictures.cover = size_of(cover_);
  in.pictures.sky = size_of(sky_);
  in.pictures.mask = {static_cast<float>(mask_.width()), static_cast<float>(mask_.height())};
  for (std::size_t i = 0; i < k_node_picture_count; ++i) {
    in.pictures.nodes[i] = size_of(*node_pictures_[i]);
  }
  // layout_ is a member filled in place each frame. The text calculator is passed in so that
  // labels are measured with the same fonts that draw them.
  lay_out_facility_frame(scene, in, text_.calculator(), layout_);
  // The skipped nodes are reported even when the layout ends up not shown.
  for (const std::string_view id : layout_.unknown_levels) report_unknown_level(id);
  if (layout_.shown) queue_frame(graphics, frame, layout_);
}

// Turns a finished layout into draw calls from back to front: map, strips, sky, lid, fog, snow,
// nodes, labels. Parts the layout left empty are skipped.
void FacilityView::queue_frame(draw::GfxContext& graphics, const FrameContext& frame,
                               const FacilityFrame& layout) {
  // Shared by the map, strips, sky and cover, which differ only in their brush, placement and
  // depth.
  const auto draw_at = [&](draw::ImageBrush& brush, const PicturePlacement& placement, float z) {
    draw::ImageDrawParams params;
    params.rect = placement.rect;
    params.fit = placement.fit;
    params.z = z;
    brush.draw(graphics, params);
  };
  draw_at(map_, layout.map, k_facility_map_depth);
  if (const auto& strips = layout.strips) {
    draw_at(left_strip_, strips->left, k_facility_map_depth);
    draw_at(right_strip_, strips->right, k_facility_map_depth);
  }
  if (layout.sky) draw_at(sky_, *layout.sky, k_facility_map_depth);

  // The lid comes after the pictures behind it: its clear rows write depth too.
  if (const auto& cover = layout.cover) {
    // The black area and the cover picture share one depth. The quad is flushed at once because a
    // queued quad would otherwise be drawn only after the picture.
    draw::Quad black;
    black.top_color = {0.0F, 0.0F, 0.0F, 1.0F};
    black.rect = cover->black;
    black.z = k_facility_cover_depth;
    black.queue(graphics.quad_brush);
    graphics.quad_brush.flush(*graphics.device);
    draw_at(cover_, cover->cover, k_facility_cover_depth);
  }

  if (const auto& fog = layout.fog) {
    // The fade runs from clear black at the top to opaque black at the bottom, with noise mixed
    // in. When the layout gives a second rectangle, it is filled with solid black at the same
    // depth.
    draw::Quad fade;
    fade.top_color = {0.0F, 0.0F, 0.0F, 0.0F};
    fade.bottom_color = compute::common::Rgba{0.0F, 0.0F, 0.0F, 1.0F};
    fade.noise_factor = layout.fog_noise;
    fade.rect = fog->fade;
    fade.z = k_facility_map_depth;
    fade.queue(graphics.quad_brush);
    if (fog->black) {
      draw::Quad black;
      black.top_color = {0.0F, 0.0F, 0.0F, 1.0F};
      black.rect = *fog->black;
      black.z = k_facility_map_depth;
      black.queue(graphics.quad_brush);
    }
  }

  if (const auto& snow_mask = layout.snow_mask) {
    draw::ImageDrawParams mask;
    mask.rect = snow_mask->rect;
    mask.fit = snow_mask->fit;
    mask.z = k_facility_mask_depth;
    mask_.draw(graphics, mask);
  }
  // The snow is drawn by a callback installed from outside. Without one the screen is complete but
  // has no snow, even if the layout asks for it.
  if (layout.snow && snow_) snow_(graphics, frame, *layout.snow);

  // The sprites share one depth and are drawn in the order of the layout, so that order has to be
  // kept. The enum value picks the slot the constructor filled.
  for (const NodeSprite& sprite : layout.sprites) {
    draw::ImageDrawParams params;
    params.rect = sprite.rect;
    params.z = k_facility_node_depth;
    params.multiply_color = sprite.multiply;
    node_pictures_[static_cast<std::size_t>(sprite.picture)]->draw(graphics, params);
  }
  for (const FacilityText& text : layout.texts) text_.queue(text_section(text));

  // The labels are laid out without the scroll and moved with it here.
  Mat4 scroll = compute::common::k_mat4_identity;
  // Element 13 is the y translation of a column-major 4x4 matrix. The scroll is in pixels, so it
  // is combined with the transform from pixels: at a scroll of 120, a label laid out at y 500
  // appears at 380.
  scroll[13] = -layout.scroll;
  const auto width = static_cast<float>(graphics.color_target->width());
  const auto height = static_cast<float>(graphics.color_target->height());
  graphics.draw_queued_text(
      text_, compute::common::mat4_mul(scroll, draw::pixel_transform(width, height)));
}

namespace {

// Whether `tween` changes its value around `time`.
bool moving(const cf::Tween& tween, double time) {
  // The start counts as moving and the end does not: with start 10 and duration 0.5, the times
  // 10.0 and 10.4 give true and 10.5 gives false. A tween between equal values never moves.
  return tween.from != tween.to && time >= static_cast<double>(tween.start) &&
         time < static_cast<double>(tween.start) + static_cast<double>(tween.duration);
}

}  // namespace

// Describes the picture at `time` as plain values, or gives nullopt while some part of it changes
// with time by itself. Each early nullopt below stands for one such source of motion.
std::optional<FacilityStill> facility_still(const FacilityScene& scene, double time) {
  const cf::Facility& facility = scene.facility;
  FacilityStill still;
  // A hidden screen is still by definition, so this returns a default value and not nullopt. It
  // has to come before the snowfall test, or snow on a hidden screen would count as motion.
  if (!scene.shown || !facility.rows) return still;
  if (scene.snowfall != compute::progress::Snowfall::Off) return std::nullopt;
  // Both tweens are checked before they are sampled below, so the sampled scroll and unveil offset
  // are resting values.
  if (moving(facility.scroll, time) || moving(facility.unveil, time)) return std::nullopt;
  still.shown = true;
  still.scroll = facility.scroll.value_at(time);
  still.unveil = facility.unveil_offset(time);
  still.unveiled = facility.unveiled;
  still.ground_y = facility.ground_y;
  still.ui_scale = scene.ui_scale;
  still.language = scene.language;
  // The buttons form one flat list in row order, so the index runs on across rows: after a first
  // row of three nodes, the second row starts at button 3.
  std::size_t index = 0;
  for (const cf::FacilityRow& row : *facility.rows) {
    for (const cf::FacilityNode& node : row) {
      // Leaves only the inner loop, but the index no longer grows, so the rows that follow stop at
      // their first node as well.
      if (index >= facility.nodes.size()) break;
      const compute::common::Button& button = facility.nodes[index++];
      NodeStill shown;
      shown.rect = button.rect;
      shown.locked = button.hidden;
      shown.done = button.done;
      if (button.hover) {
        // A highlight still fading in counts as motion. Once full, the hover's start time is
        // recorded, so a later hover over the same node gives a different value.
        if (hover_fade(time, button.hover->time) < 1.0F) return std::nullopt;
        shown.hovered_since = button.hover->time;
      }
      // A node with an unknown level keeps the defaults for both marks but is still added, which
      // keeps the list in step with the buttons.
      if (const compute::world::Level* level = node_level(scene.levels, node.id.view())) {
        shown.exclaim = shows_exclaim(level->scans_read, level->total_scans, level->pre_scans_read,
                                      level->total_pre_scans);
        shown.named = level->succeeded || !level->solve.is_zero();
      }
      still.nodes.push_back(shown);
    }
  }
  return still;
}

// Picks from the state what this screen needs, in the field order of FacilityScene. state.world is
// dereferenced, so a world must be present.
FacilityScene facility_scene(const compute::State& state, const cf::Facility& facility) {
  const translation::Language language = state.menus.language;
  return FacilityScene{facility,
                       state.world->levels,
                       state.style,
                       state.menus.settings.snowfall,
                       translation::language_tag(language),
                       state.ui_scale,
                       facility_on_screen(state.screens_in_front(), facility)};
}

// The pointer refers to what the state holds, so it must not be kept beyond the state it came
// from.
const cf::Facility* facility_of_state(const compute::State& state) {
  return &*state.facility;
}

world::SnowParams facility_snow_layer(const FacilitySnowParams& snow) {
  world::SnowParams layer;
  layer.speed = snow.speed;
  layer.rect = snow.rect;
  layer.z = snow.z;
  layer.alpha = snow.alpha;
  layer.pan = snow.pan;
  layer.adjust_factor = snow.adjust_factor;
  layer.size = snow.size;
  layer.spacing = snow.spacing;
  layer.layers = static_cast<float>(snow.layers);
  layer.smoothness = snow.smoothness;
  layer.blur_samples = static_cast<float>(snow.blur_samples);
  // Converting a negative float to an unsigned integer is undefined, so the value is raised to
  // zero first. The fraction is dropped: 2.7 becomes 2 and -1.0 becomes 0.
  layer.distance_exponent = static_cast<std::uint32_t>(std::max(snow.distance_exponent, 0.0F));
  return layer;
}

// A snow callback given by the caller takes the place of the component's own. The default one
// captures `this`, so the component must stay at its address while view_ holds the callback.
FacilityComponent::FacilityComponent(draw::GfxContext& graphics, FacilityOf facility_of,
                                     FacilitySnowDraw snow)
    : snow_(graphics), view_(graphics), facility_of_(std::move(facility_of)) {
  if (!snow) {
    snow = [this](draw::GfxContext& g, const FrameContext& frame, const FacilitySnowParams& p) {
      snow_.draw(g, frame, facility_snow_layer(p));
    };
  }
  view_.set_snow(std::move(snow));
}

void FacilityComponent::update_targets(draw::GfxContext& graphics) {
  snow_.update_targets(graphics);
  view_.update_targets(graphics);
}

// Draws nothing when there is no lookup function or when it returns null; a null facility is a
// normal answer here, not an error. The scene is built afresh from the state each frame.
void FacilityComponent::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!facility_of_) return;
  const cf::Facility* facility = facility_of_(frame.state);
  if (facility == nullptr) return;
  view_.draw(graphics, facility_scene(frame.state, *facility), frame);
}

}  // namespace tessarine::views::screens
