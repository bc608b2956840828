// The profile layer's drawing. Main thread.
#include "views/screens/profile_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "draw/ktx_texture.hpp"
#include "draw/quad.hpp"
#include "embedded/picture_logo_banner.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/embedded_image.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"
#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {
namespace {

namespace common = compute::common;
namespace font = compute::font;
using common::Rgba;

// These ids are positions in the FontList that the constructor passes to text_, so the two must be
// changed together.
constexpr font::FontId k_profile_text_font = 0;
constexpr font::FontId k_profile_icon_font = 1;
constexpr font::FontId k_profile_cjk_font = 2;
constexpr std::uint16_t k_profile_cache_side = 768;

constexpr std::string_view k_delete_icon = "\xef\x80\x94";   // U+F014: a waste bin
constexpr std::string_view k_confirm_icon = "\xef\x80\x8c";  // U+F00C: a tick

// The notice's size against the profile labels'.
constexpr float k_notice_size = 0.5F;

// With centred alignment both ways the position is the rectangle's middle, not its corner. The
// caller adds the text.
font::TextSection profile_centred(const common::PixelRect& p, float width, float height) {
  font::TextSection section;
  section.position = {(p.left + p.right) / 2.0F, (p.top + p.bottom) / 2.0F};
  section.bounds = {width, height};
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Center,
                    .vertical = font::VerticalAlign::Center};
  return section;
}

}  // namespace

// An empty result means the fade is over and nothing should be drawn, whereas 0 still belongs to
// the fade. With hidden_at 10 and fade_s 2, time 10 gives 1, time 12 gives 0 and anything later
// gives none. A fade_s of zero never reaches the easing, because the checks before it cover every
// t.
std::optional<float> title_fade(bool open, double now, double hidden_at, double fade_s) {
  if (open) return 1.0F;
  const double t = now - hidden_at;
  if (t > fade_s) return std::nullopt;
  if (t <= 0.0) return 1.0F;
  if (t == fade_s) return 0.0F;
  return static_cast<float>(common::ease_cubic_out(t, 1.0, -1.0, fade_s));
}

// Places the logo centred at the top of the window. Its height follows ui_scale, while the padding
// above it follows only the window's shorter side.
compute::common::GlRect logo_rect(float width, float height, float ui_scale, float logo_h,
                                  float logo_vpad) {
  const float m = std::min(width, height);
  const float u = ui_scale * m;
  const float h = std::round(logo_h * u);
  const float p = std::round(logo_vpad * m);
  // When the window is narrower than the logo, the width is cut to the window and the height
  // follows, which keeps the proportions. At an aspect of 4, a height of 100 wants 400 pixels; a
  // window 300 wide gets 300 by 75.
  const float w = std::min(width, h * k_logo_aspect);
  const float drawn_height = width < h * k_logo_aspect ? width / k_logo_aspect : h;
  return compute::common::to_gl({(width - w) * 0.5F, p, (width + w) * 0.5F, drawn_height + p},
                                width, height);
}

// c is the title's fade. It is multiplied in after the hover choice, so hovered and plain labels
// fade out at the same rate.
Rgba title_hover_colour(const compute::style::StyleColor& colour, bool hovered, float factor,
                        float c) {
  Rgba out = hovered ? hover_color(colour, factor) : faded(colour, 1.0F);
  out[3] *= c;
  return out;
}

// Rounding keeps the line on whole pixels, and the floor keeps it visible: a factor of 0.0004 at u
// = 1000 rounds to 0 and is raised to 1.
float underline_thickness(float u, float factor) {
  return std::max(std::round(factor * u), 1.0F);
}

// logo_ is filled in the body because it needs the loaded banner. update_targets and draw
// dereference it without a check, so it must stay set for the view's whole life.
ProfileView::ProfileView(draw::GfxContext& graphics)
    : text_(*graphics.device,
            font::FontList{font::OPEN_SANS_LIGHT.get(), font::FONT_AWESOME.get(),
                           font::WENQUANYI_MICRO_HEI.get()},
            draw::TextBrushSettings{.cache_side = k_profile_cache_side}) {
  // The title screen shows the banner: it loads before the title does.
  const draw::Picture banner = draw::load_picture(
      graphics,
      {pictures::picture_logo_banner_bytes(), draw::Mipmaps::Chain, gpu::Format::Bc3RgbaSrgb},
      draw::PictureWhen::Start);
  logo_.emplace(graphics, draw::brush_image(banner), 1.0F, gpu::Filter::Trilinear,
                gpu::Wrap::Clamp);
}

void ProfileView::update_targets(draw::GfxContext& graphics) {
  logo_->update_targets(graphics);
}

// Draws back to front: backdrop, logo, then all text in one batch. The parts share k_title_depth,
// so their order comes from the sequence of calls and not from depth.
void ProfileView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const compute::title::Title& title = *state.title;
  const compute::style::Style& style = state.style;
  const std::optional<float> fade =
      title_fade(title.showing, frame.time, title.hidden_at, style.title_fade_out_s);
  // Leaving before anything is queued means a hidden title adds nothing to the shared quad brush
  // or to text_.
  if (!fade) return;
  const float c = *fade;
  const auto [w, h] = frame.window_size;
  const float m = std::min(w, h);
  const float u = state.ui_scale * m;

  draw::Quad backdrop;
  backdrop.top_color = faded(style.title_background, c);
  backdrop.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  backdrop.z = k_title_depth;
  backdrop.noise_factor = style.title_background.noise_factor;
  backdrop.queue(graphics.quad_brush);
  // Flushed at once so that the backdrop is down before the logo is drawn at the same depth; left
  // in the queue, it could cover the logo.
  graphics.quad_brush.flush(*graphics.device);

  draw::ImageDrawParams logo;
  logo.rect = logo_rect(w, h, state.ui_scale, style.title_logo_h, style.title_logo_vpad);
  logo.z = k_title_depth;
  logo.alpha = c;
  logo_->draw(graphics, logo);

  // Languages in Han script change both face and scale. The icon size i takes no such factor,
  // since the icons use the same face in every language.
  const bool cjk = translation::uses_han_script(state.menus.language);
  const font::FontId text_font = cjk ? k_profile_cjk_font : k_profile_text_font;
  const float factor = cjk ? style.cjk_scale : 1.0F;
  const float s = std::round(u * style.title_profile_font_size * factor);
  const float i = std::round(u * style.title_delete_size);
  const float k = std::round(u * style.title_continue_font_size * factor);
  const float hover = style.button_hover_factor;

  const std::string_view profile = translation::with_current_language(
      [](std::string_view tag) { return translation::translate(tag, "Profile"); });
  // Declared outside the loop so that the strings outlive it and still exist when the queued text
  // is drawn at the end. It has k_title_slots entries, and title.slots must not hold more.
  std::array<std::string, compute::title::k_title_slots> labels;
  for (std::size_t n = 0; n < title.slots.size(); ++n) {
    const compute::title::TitleSlot& slot = title.slots[n];
    const common::PixelRect p = common::to_pixels(slot.select.rect, w, h);
    if (slot.select.active) {
      // The underline marks an active slot and lies inside the rectangle's lower edge, so it does
      // not reach past the area that can be selected.
      const float t = underline_thickness(u, style.title_profile_underline);
      draw::Quad line;
      line.top_color = faded(style.button_normal, c);
      line.rect = draw::PixelRect{p.left, p.bottom - t, p.right, p.bottom};
      line.z = k_title_depth;
      line.queue(graphics.quad_brush);
    }
    // Slots are numbered from zero, so the first one reads as the translated word followed by [0].
    labels[n] = std::string(profile) + "[" + std::to_string(n) + "]";
    font::TextSection label = profile_centred(p, p.width(), p.height());
    label.texts.push_back(
        {labels[n],
         {s, s},
         text_font,
         title_hover_colour(style.button_disabled, slot.select.hover.has_value(), hover, c),
         k_title_depth});
    text_.queue(label);
    // The two icons are tested separately, each against its own button's active flag, and each is
    // drawn in that button's rectangle.
    if (slot.delete_button.active) {
      const common::PixelRect d = common::to_pixels(slot.delete_button.rect, w, h);
      font::TextSection icon = profile_centred(d, d.width(), d.height());
      icon.texts.push_back({k_delete_icon,
                            {i, i},
                            k_profile_icon_font,
                            title_hover_colour(style.button_disabled,
                                               slot.delete_button.hover.has_value(), hover, c),
                            k_title_depth});
      text_.queue(icon);
    }
    if (slot.confirm.active) {
      const common::PixelRect d = common::to_pixels(slot.confirm.rect, w, h);
      font::TextSection icon = profile_centred(d, d.width(), d.height());
      icon.texts.push_back(
          {k_confirm_icon,
           {i, i},
           k_profile_icon_font,
           title_hover_colour(style.title_confirm_color, slot.confirm.hover.has_value(), hover, c),
           k_title_depth});
      text_.queue(icon);
    }
  }

  const common::PixelRect b = common::to_pixels(title.begin.rect, w, h);
  font::TextSection begin = profile_centred(b, b.width(), b.height());
  begin.texts.push_back(
      {title.label,
       {k, k},
       text_font,
       title_hover_colour(style.button_normal, title.begin.hover.has_value(), hover, c),
       k_title_depth});
  text_.queue(begin);

  if (!title.notice_label.empty()) {
    // Below the continue label, as wide as the window: the player must be able to read it.
    const float size = std::round(s * k_notice_size);
    font::TextSection notice;
    notice.position = {w / 2.0F, b.bottom + size};
    // Wrapping starts at the window's width rather than the button's, and the text grows downward
    // from its top because it is aligned there.
    notice.bounds = {w, h};
    notice.layout = {.wrap = true,
                     .breaks = font::LineBreaks::Unicode,
                     .horizontal = font::HorizontalAlign::Center,
                     .vertical = font::VerticalAlign::Top};
    notice.texts.push_back({title.notice_label,
                            {size, size},
                            text_font,
                            faded(style.title_confirm_color, c),
                            k_title_depth});
    text_.queue(notice);
  }

  // Draws everything queued in text_ above, after the logo, so labels stay on top of it.
  graphics.draw_queued_text(text_);
}

}  // namespace tessarine::views::screens
