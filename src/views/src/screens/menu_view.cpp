// The menu view's drawing. Main thread.
#include "views/screens/menu_view.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "draw/quad.hpp"
#include "platform/fatal.hpp"
#include "tessarine_translation/language.hpp"
#include "views/depth_layers.hpp"
#include "views/screens/company_view.hpp"

namespace tessarine::views::screens {
namespace {

namespace common = compute::common;
namespace font = compute::font;
using compute::MenuScreen;

// Entries whose places the notes and the choice rows line up with.
using compute::menu::entry_index;
using compute::menu::MenuEntryId;
// These indices are fixed at compile time and pick entries out of a MenuPage. The UI scale slider
// serves as the ruler for the choice rows of every screen, not just its own.
constexpr std::size_t k_ui_scale_entry = entry_index(MenuScreen::VideoMenu, MenuEntryId::UiScale);
constexpr std::size_t k_sound_entry = entry_index(MenuScreen::AudioMenu, MenuEntryId::Sound);
constexpr std::size_t k_music_entry = entry_index(MenuScreen::AudioMenu, MenuEntryId::Music);
constexpr std::size_t k_language_entry = entry_index(MenuScreen::GameMenu, MenuEntryId::Language);
constexpr std::size_t k_game_back_entry = entry_index(MenuScreen::GameMenu, MenuEntryId::Back);

// Font ids of the view's brush. ORDER: the brush's font list.
constexpr font::FontId k_text_font = 0;
// These ids are positions in the list the constructor hands to the brush; reordering that list
// without them would draw text in the wrong font.
constexpr font::FontId k_icon_font = 1;
constexpr font::FontId k_cjk_font = 2;

// Glyphs of the icon font.
constexpr std::string_view k_menu_icon = "\xef\x83\x89";     // U+F0C9: three bars
constexpr std::string_view k_measure_icon = "\xef\x81\x8d";  // U+F04D: the square that sizes icons
constexpr std::string_view k_handle_icon = "\xef\x84\x91";   // U+F111: a filled circle
constexpr std::string_view k_warning_icon = "\xef\x81\xb1";  // U+F071: a warning sign

// The size icons are measured at.
constexpr float k_measure_px = 24.0F;
constexpr std::uint16_t k_glyph_cache_side = 1024;

// Looks the text up under the current language's tag, so callers pass the English label from the
// menu table as the key.
std::string_view menu_tr(std::string_view text) {
  return translation::with_current_language(
      [text](std::string_view tag) { return translation::translate(tag, text); });
}

// Maps GL coordinates from -1 to 1 onto pixels: x = 0 in a window 1920 wide gives 960.
float px_x(float x, float width) {
  return (x + 1.0F) * width / 2.0F;
}
// Pixels count downwards while GL counts upwards, hence the flip: y = 1 gives 0, and y = 0.5 in a
// window 1080 high gives 270.
float px_y(float y, float height) {
  return (1.0F - y) * height / 2.0F;
}

// The row font and the size factor of the current language.
struct RowFont {
  font::FontId id = k_text_font;
  float factor = 1.0F;
};

// The factor multiplies the row's pixel height, so a CJK font can be sized apart from the text
// font while the rows keep their rects.
RowFont row_font(const compute::State& state) {
  if (uses_cjk_font(state.menus.language)) return {k_cjk_font, state.style.cjk_scale};
  return {};
}

// Position is in pixels, and the alignments say which point of the text sits there. Rows split
// into two columns pass wrap as false to stay on one line.
font::TextSection menu_section(float x, float y, font::HorizontalAlign h, font::VerticalAlign v,
                               bool wrap = true) {
  font::TextSection section;
  section.position = {x, y};
  section.layout = {
      .wrap = wrap, .breaks = font::LineBreaks::Unicode, .horizontal = h, .vertical = v};
  return section;
}

}  // namespace

// Blurs and tints over the whole colour target, whose size is read on each call, so a resized
// target needs no extra bookkeeping here.
void draw_menu_backdrop(draw::GfxContext& graphics, draw::ScreenGaussBrush& gauss, double blur,
                        std::uint8_t quality, const Rgba& tint, float tint_noise, float z) {
  draw::GaussProps props;
  props.blur_factor = static_cast<float>(blur);
  draw::BlurBackdrop{gauss, props, draw::BlurTint{tint, tint_noise}, z, quality, nullptr, {}}.draw(
      graphics, {static_cast<float>(graphics.color_target->width()),
                 static_cast<float>(graphics.color_target->height())});
}

MenuView::MenuView(draw::GfxContext& graphics)
    : brush_(*graphics.device,
             font::FontList{font::OPEN_SANS_LIGHT.get(), font::FONT_AWESOME.get(),
                            font::WENQUANYI_MICRO_HEI.get()},
             draw::TextBrushSettings{.cache_side = k_glyph_cache_side}),
      gauss_(graphics),
      target_(draw::create_screen_target(*graphics.device, *graphics.color_target)) {
  // The backdrop draws from the image of target_, so it is built in the body, once that target
  // exists.
  backdrop_.emplace(graphics, draw::brush_image(target_), 1.0F, gpu::Filter::Nearest,
                    gpu::Wrap::Clamp);
}

// Must run when the colour target is replaced. The copy target and the backdrop that reads it are
// rebuilt together, and clearing captured_ stops the new, unfilled target from being drawn as a
// backdrop. A band still fading is dropped with the old size.
void MenuView::update_targets(draw::GfxContext& graphics) {
  preview_band_.reset();
  gauss_.update_targets(graphics);
  target_ = draw::create_screen_target(*graphics.device, *graphics.color_target);
  backdrop_.emplace(graphics, draw::brush_image(target_), 1.0F, gpu::Filter::Nearest,
                    gpu::Wrap::Clamp);
  captured_ = false;
}

// Gathers the inputs of menu_open_amount from the state, so draw and open_blur work from the same
// rule.
MenuOpenAmount MenuView::open_amount(const FrameContext& frame) {
  const compute::State& state = frame.state;
  return menu_open_amount(state.screens_in_front().menu_open(), state.menus.switched_at,
                          state.menus.ui_scale_drag_started, state.style.menu_background_blur,
                          frame.time);
}

float MenuView::open_blur(const FrameContext& frame) const {
  return static_cast<float>(open_amount(frame).blur);
}

// The order counts: the backdrop comes first so that its copy holds no rows, then queue_rows
// refreshes the preview band, then a band left from an ended drag fades out, and the queued text
// is drawn at the end.
void MenuView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const MenuOpenAmount amount = open_amount(frame);
  last_blur_ = static_cast<float>(amount.blur);
  const compute::ScreensInFront front = state.screens_in_front();
  const bool menu_open = front.menu_open();
  // The time test keeps the backdrop going after the menu closes, long enough for the blur to run
  // back to zero.
  if (menu_open || frame.time - state.menus.switched_at <= k_menu_open_seconds) {
    draw_backdrop(graphics, frame, amount);
  } else {
    // Once the closing fade is over the copy is out of date; forgetting it makes the next opening
    // capture the scene anew.
    captured_ = false;
  }
  if (menu_open) queue_rows(graphics, frame);
  // Runs only after the drag has ended. The band's time was renewed on each preview frame, so the
  // fade counts from the last of them, at the place the slider had then.
  if (!state.menus.ui_scale_drag_started && preview_band_) {
    const float alpha = preview_band_out(frame.time, preview_band_->since);
    if (alpha > 0.0F) {
      queue_band(graphics, *preview_band_, alpha, frame);
    } else {
      preview_band_.reset();
    }
  }
  // A facility transition that holds a value counts as the running cutaway.
  if (!menu_button_hidden(front.credits, front.title, front.facility,
                          front.facility_transition.has_value())) {
    queue_menu_button(frame);
  }
  // Drawn even without the button, so no row text waits in the brush for a later frame.
  graphics.draw_queued_text(brush_);
}

// Two paths: while the blur is changing, or nothing is captured yet, the blur is drawn live. Once
// it is full, that frame is copied and later frames draw the copy, which saves the blur passes
// while the menu stays open.
void MenuView::draw_backdrop(draw::GfxContext& graphics, const FrameContext& frame,
                             const MenuOpenAmount& amount) {
  const compute::State& state = frame.state;
  const float full_blur = state.style.menu_background_blur;
  // Closing and previewing lower the blur below full, so both return to the live path even when a
  // copy exists.
  if (amount.blur < static_cast<double>(full_blur) || !captured_) {
    const compute::style::StyleColor& tint = state.style.menu_background;
    draw_menu_backdrop(
        graphics, gauss_, amount.blur, backdrop_quality(state.menus.settings.effects),
        faded(tint, static_cast<float>(amount.open)), tint.noise_factor, k_menu_backdrop_depth);
    // Assigned on each live frame, not only set: a partly blurred frame clears the flag, so a copy
    // from before a preview is not shown again after it.
    captured_ = backdrop_complete(amount.blur, full_blur);
    if (captured_) {
      // The copy has to follow the live draw directly, before any row is queued, or the menu's own
      // text would be baked into the backdrop.
      if (!graphics.device->copy_to_texture(*graphics.color_target, *target_.texture)) {
        platform::fatal("copy color_target -> image_target");
      }
    }
    return;
  }
  draw::ImageDrawParams params;
  // Top and bottom exchanged: the copy holds the bottom row first.
  params.rect = {-1.0F, -1.0F, 1.0F, 1.0F};
  // The same depth as the live blur, so switching between the two paths does not change what the
  // backdrop covers.
  params.z = k_menu_backdrop_depth;
  backdrop_->draw(graphics, params);
}

// Turns the rows from menu_rows into queued text and quads. The page holds each entry's rect and
// pointer state, while the row holds its label and kind.
void MenuView::queue_rows(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const MenuScreen screen = state.screens_in_front().menu;
  const common::MenuPage& page = state.menus.page(screen);
  // Only the UI scale drag on the video menu makes a preview.
  const bool previewing =
      screen == MenuScreen::VideoMenu && state.menus.ui_scale_drag_started.has_value();
  const MenuRows rows = menu_rows(screen, state.sound_disabled, state.menus.language);
  for (std::uint8_t r = 0; r < rows.count; ++r) {
    const MenuRow& row = rows.rows[r];
    // During a preview just the sliders stay, so the scene can be judged at the new scale without
    // the other rows over it.
    if (previewing && row.kind != MenuRowKind::Slider) continue;
    switch (row.kind) {
      case MenuRowKind::Button:
        // Button, choice and slider rows carry an entry index, and note rows do not, so the index
        // is read only in these cases. std::get throws if the page's entry is of another type, so
        // page and menu table must agree on the kinds.
        queue_button_row(frame, std::get<common::MenuButton>(page.entries[*row.entry]), row.label);
        break;
      case MenuRowKind::Choice: {
        const std::optional<ChoiceValue> value = choice_value(screen, *row.entry, state.menus);
        if (value) {
          queue_choice_row(frame, std::get<common::MenuButton>(page.entries[*row.entry]), row.label,
                           *value);
        }
        break;
      }
      case MenuRowKind::Slider: {
        const common::Slider& slider = std::get<common::Slider>(page.entries[*row.entry]);
        queue_slider_row(graphics, frame, slider, row.label, row.mutable_slider);
        if (previewing) {
          // Stored anew on each preview frame with the current time and track, which leaves draw
          // the last values to fade out from when the drag ends.
          preview_band_ = PreviewBand{frame.time, slider.track().top, slider.track().bottom};
          // The fade in counts from the start of the drag, not from the time just stored in the
          // band.
          queue_band(graphics, *preview_band_,
                     preview_band_in(frame.time, *state.menus.ui_scale_drag_started), frame);
        }
        break;
      }
      case MenuRowKind::SoundNote:
        queue_sound_note(frame);
        break;
      case MenuRowKind::Translation:
        queue_translation_note(frame);
        break;
    }
  }
}

void MenuView::queue_button_row(const FrameContext& frame, const common::MenuButton& button,
                                std::string_view label) {
  const compute::State& state = frame.state;
  const auto [w, h] = frame.window_size;
  const RowFont rf = row_font(state);
  // Half the GL height times the window height is the row's height in pixels: a rect from 0.2 down
  // to 0.1 in a window 1080 high gives 54.
  const float s = (button.rect.top - button.rect.bottom) / 2.0F * h * rf.factor;
  const Rgba k =
      menu_label_color(state.style.button_normal, state.style.button_disabled,
                       state.style.button_hover_factor, button.hover.has_value(), button.disabled);
  // Centred across the rect and hung from its top edge, as the text height is taken from the rect
  // itself.
  font::TextSection section =
      menu_section(px_x((button.rect.left + button.rect.right) / 2.0F, w), px_y(button.rect.top, h),
                   font::HorizontalAlign::Center, font::VerticalAlign::Top);
  section.texts.push_back({menu_tr(label), {s, s}, rf.id, k, k_menu_depth});
  brush_.queue(section);
}

// Draws two sections around the button's centre, the label ending to its left and the value
// starting to its right, so the columns line up whatever the lengths of the words.
void MenuView::queue_choice_row(const FrameContext& frame, const common::MenuButton& button,
                                std::string_view label, const ChoiceValue& value) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const RowFont rf = row_font(state);
  const float s = (button.rect.top - button.rect.bottom) / 2.0F * h * rf.factor;
  const common::GlRect& track =
      state.menus.page(MenuScreen::VideoMenu).slider(k_ui_scale_entry).rect;
  // The gap is a share of the UI scale track's width, read from the video page on every screen.
  // With a track 0.5 wide and a pad of 0.1, p is 0.05: the label ends 0.05 left of centre and the
  // value starts 0.025 right of it.
  const float p = (track.right - track.left) * style.menu_label_pad;
  const float centre = (button.rect.left + button.rect.right) / 2.0F;
  const bool hovered = button.hover.has_value();
  const Rgba k = menu_label_color(style.button_normal, style.button_disabled,
                                  style.button_hover_factor, hovered, button.disabled);
  font::TextSection label_section =
      menu_section(px_x(centre - p, w), px_y(button.rect.top, h), font::HorizontalAlign::Right,
                   font::VerticalAlign::Top, false);
  label_section.texts.push_back({menu_tr(label), {s, s}, rf.id, k, k_menu_depth});
  brush_.queue(label_section);

  Rgba value_colour = k;
  // An off value takes the disabled colour while its label stays normal, and it still brightens on
  // hover. In a disabled row k is already the disabled colour, so nothing changes.
  if (value.off && !button.disabled) {
    value_colour = hovered ? hover_color(style.button_disabled, style.button_hover_factor)
                           : faded(style.button_disabled, 1.0F);
  }
  font::TextSection value_section =
      menu_section(px_x(centre + p / 2.0F, w), px_y(button.rect.top, h),
                   font::HorizontalAlign::Left, font::VerticalAlign::Top, false);
  // Only values flagged as translated go through the lookup; a language's own name is drawn as it
  // stands.
  value_section.texts.push_back({value.translated ? menu_tr(value.text) : value.text,
                                 {s, s},
                                 rf.id,
                                 value_colour,
                                 k_menu_depth});
  brush_.queue(value_section);
}

void MenuView::queue_slider_row(draw::GfxContext& graphics, const FrameContext& frame,
                                const common::Slider& slider, std::string_view label,
                                bool mutable_slider) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const RowFont rf = row_font(state);
  // A held slider keeps the track it was grabbed on, so nothing moves under the pointer.
  const common::GlRect& r = slider.track();
  // The language factor is left out here and applied to the label alone, so the handle keeps its
  // size when the language changes.
  const float s = (r.top - r.bottom) / 2.0F * h;
  const float x0 = r.left;
  const float x1 = r.right;
  const float yc = (r.top + r.bottom) / 2.0F;
  // A grab counts as well as a hover, so the slider stays lit when the pointer leaves it in
  // mid-drag.
  const bool lit = slider.hover.has_value() || slider.grab.has_value();
  const Rgba k = menu_label_color(style.button_normal, style.button_disabled,
                                  style.button_hover_factor, lit, false);

  // The label shrinks until it fits the window.
  font::TextSection label_section =
      menu_section(px_x(x0 - (x1 - x0) * style.menu_label_pad, w), px_y(yc, h),
                   font::HorizontalAlign::Right, font::VerticalAlign::Center, false);
  const std::string_view text = menu_tr(label);
  float scale = s * rf.factor;
  label_section.texts.push_back({text, {scale, scale}, rf.id, k, k_menu_depth});
  // The right edge is fixed beside the track, so a long label runs out of the window on the left.
  // Each pass takes off 5% of the row height, so with s at 40 and a factor of 1 the sizes tried
  // are 40, 38, 36 and so on. Without bounds to check, the current size is kept.
  while (scale > 0.0F) {
    const std::optional<compute::common::PixelRect> bounds = brush_.measure(label_section);
    if (!bounds || (bounds->left >= 0.0F && bounds->right <= w)) break;
    scale -= 0.05F * s;
    label_section.texts[0].scale = {scale, scale};
  }
  // A label that shrank to nothing without fitting is not queued.
  if (scale > 0.0F) brush_.queue(label_section);

  // This one position places the handle, decides the muted colour and divides the track, so the
  // three cannot disagree.
  const float e = slider_handle_x(slider);
  // Only the handle turns grey at the left end, and only on volume sliders; the label keeps its
  // colour.
  const Rgba handle_colour =
      slider_muted(mutable_slider, e, x0) ? faded(style.button_disabled, 1.0F) : k;
  const float icon = style.menu_slider_icon * s;
  font::TextSection handle = menu_section(px_x(e, w), px_y(yc, h), font::HorizontalAlign::Center,
                                          font::VerticalAlign::Center, false);
  handle.texts.push_back({k_handle_icon, {icon, icon}, k_icon_font, handle_colour, k_menu_depth});
  brush_.queue(handle);

  const float t = track_half_thickness(r.top, r.bottom, style.menu_slider_height, h);
  draw::Quad filled;
  filled.top_color = k;
  // The filled part ends at the handle and the rest begins there. Both share the same half
  // thickness, so they meet without overlap or step.
  filled.rect = draw::GlRect{x0, yc + t, e, yc - t};
  filled.z = k_menu_depth;
  // The noise goes with hover alone; a slider held without hover keeps it although it is lit.
  filled.noise_factor = slider.hover ? 0.0F : style.button_normal.noise_factor;
  filled.queue(graphics.quad_brush);
  draw::Quad rest;
  rest.top_color = faded(style.button_disabled, 1.0F);
  rest.rect = draw::GlRect{e, yc + t, x1, yc - t};
  rest.z = k_menu_depth;
  rest.noise_factor = style.button_disabled.noise_factor;
  rest.queue(graphics.quad_brush);
}

// Takes the place of the two volume sliders that menu_rows left out, centred between the top of
// the sound slider and the bottom of the music slider. Their rects are still read from the audio
// page although neither is drawn.
void MenuView::queue_sound_note(const FrameContext& frame) {
  const compute::State& state = frame.state;
  const auto [w, h] = frame.window_size;
  const common::MenuPage& page = state.menus.page(MenuScreen::AudioMenu);
  const common::GlRect& sound = page.slider(k_sound_entry).rect;
  const common::GlRect& music = page.slider(k_music_entry).rect;
  const RowFont rf = row_font(state);
  const float s = (sound.top - sound.bottom) / 2.0F * h;
  const Rgba colour = faded(state.style.button_disabled, 1.0F);
  const float icon = state.style.menu_icon_size * s;
  font::TextSection section =
      menu_section(w / 2.0F, px_y((sound.top + music.bottom) / 2.0F, h),
                   font::HorizontalAlign::Center, font::VerticalAlign::Center);
  section.texts.push_back(
      {"Sound disabled", {s * rf.factor, s * rf.factor}, rf.id, colour, k_menu_depth});
  // The space is set in the icon font at icon size, so the gap before the warning sign grows with
  // the sign.
  section.texts.push_back({" ", {icon, icon}, k_icon_font, colour, k_menu_depth});
  section.texts.push_back({k_warning_icon, {icon, icon}, k_icon_font, colour, k_menu_depth});
  brush_.queue(section);
}

// Places two texts on the game menu: the list of translated parts above the language row, and the
// call for help below the Back button.
void MenuView::queue_translation_note(const FrameContext& frame) {
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const auto [w, h] = frame.window_size;
  const common::MenuPage& page = state.menus.page(MenuScreen::GameMenu);
  const common::GlRect& row = std::get<common::MenuButton>(page.entries[k_language_entry]).rect;
  const common::GlRect& back = std::get<common::MenuButton>(page.entries[k_game_back_entry]).rect;
  // The CJK scale applies for every language here, since the words of both texts are drawn in the
  // CJK font whatever the rows use.
  const float q =
      (row.top - row.bottom) / 2.0F * style.cjk_scale * h * style.translation_info_scale;
  const float icon = style.menu_icon_size * q;
  float bottom = px_y(row.top, h);
  // Pixels grow downwards, so subtracting lifts the note by a fifth of its text size, clear of the
  // CJK row text below.
  if (uses_cjk_font(state.menus.language)) bottom -= 0.2F * q;

  font::TextSection head = menu_section(px_x((row.left + row.right) / 2.0F, w), bottom,
                                        font::HorizontalAlign::Center, font::VerticalAlign::Bottom);
  // The text may use the full window width and the height above the language row. It is anchored
  // at the bottom, so wrapped lines push it upwards and not into the row.
  head.bounds = {w, bottom};
  const Rgba head_colour = faded(style.translation_info_head, 1.0F);
  const Rgba good = faded(style.button_success, 1.0F);
  const Rgba bad = faded(style.translation_info_bad, 1.0F);
  head.texts.push_back({k_warning_icon, {icon, icon}, k_icon_font, head_colour, k_menu_depth});
  head.texts.push_back({" Partially translated: ", {q, q}, k_cjk_font, head_colour, k_menu_depth});
  const std::array<TranslationPart, 5> parts = translation_parts(state.menus.language);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      // A comma is good only between two translated parts. For PtBr the comma after "Interface,
      // Tutorials" is good, and the one after "Company mails" is bad because "Primer" follows.
      const bool both = parts[i - 1].translated && parts[i].translated;
      head.texts.push_back({", ", {q, q}, k_cjk_font, both ? good : bad, k_menu_depth});
    }
    head.texts.push_back(
        {parts[i].name, {q, q}, k_cjk_font, parts[i].translated ? good : bad, k_menu_depth});
  }
  brush_.queue(head);

  const float back_bottom = px_y(back.bottom, h);
  font::TextSection help =
      menu_section(px_x((back.left + back.right) / 2.0F, w), back_bottom + (h - back_bottom) / 3.0F,
                   font::HorizontalAlign::Center, font::VerticalAlign::Center);
  help.texts.push_back({"Help translate the game at ",
                        {q, q},
                        k_cjk_font,
                        faded(style.translation_info_help, 1.0F),
                        k_menu_depth});
  help.texts.push_back({k_translation_help_link,
                        {q, q},
                        k_cjk_font,
                        faded(style.translation_info_link, 1.0F),
                        k_menu_depth});
  brush_.queue(help);
}

// Spans the whole window width at the slider's height, in the menu background's colour, so the
// slider stays readable while the backdrop is clear. The caller supplies the alpha for fading in
// or out.
void MenuView::queue_band(draw::GfxContext& graphics, const PreviewBand& band, float alpha,
                          const FrameContext& frame) {
  const compute::style::StyleColor& colour = frame.state.style.menu_background;
  draw::Quad quad;
  quad.top_color = faded(colour, alpha);
  quad.rect = draw::GlRect{-1.0F, band.top, 1.0F, band.bottom};
  quad.z = k_menu_depth;
  quad.noise_factor = colour.noise_factor;
  quad.queue(graphics.quad_brush);
}

// Sizes the icon to the button's rect in two steps: a square glyph is measured at a known size,
// then the menu glyph is queued at the size that makes that square fit.
void MenuView::queue_menu_button(const FrameContext& frame) {
  const compute::State& state = frame.state;
  const auto [w, h] = frame.window_size;
  const common::GlRect& r = state.menu_button.rect;
  const Rgba colour = state.menu_button.hover
                          ? hover_color(state.style.button_normal, state.style.button_hover_factor)
                          : faded(state.style.button_normal, 1.0F);
  const float cx = px_x((r.left + r.right) / 2.0F, w);
  const float cy = px_y((r.top + r.bottom) / 2.0F, h);
  // This section is measured and never queued, so the square does not appear on screen.
  font::TextSection measure =
      menu_section(cx, cy, font::HorizontalAlign::Center, font::VerticalAlign::Center);
  measure.texts.push_back(
      {k_measure_icon, {k_measure_px, k_measure_px}, k_icon_font, colour, k_menu_depth});
  const std::optional<compute::common::PixelRect> bounds = brush_.measure(measure);
  // The scale below divides by these bounds, so there is no way to go on without them.
  if (!bounds) platform::fatal("button pixel bounds");
  // Pixels times 2 over the window width gives GL units. For a rect 0.1 wide, a measured width of
  // 24 and a window of 1920, the glyph spans 0.025 and sx is 4.
  const float sx = (r.right - r.left) / ((bounds->right - bounds->left) * 2.0F / w);
  const float sy = (r.top - r.bottom) / ((bounds->bottom - bounds->top) * 2.0F / h);
  // The smaller ratio wins, so the square fits both ways: with ratios 4 and 3 the size is 24 * 3 =
  // 72.
  float scale = k_measure_px * std::min(sx, sy);
  // Written as a negated comparison so that a NaN also ends up as 1, which a plain "scale < 1"
  // would let through.
  if (!(scale > 1.0F)) scale = 1.0F;
  font::TextSection icon =
      menu_section(cx, cy, font::HorizontalAlign::Center, font::VerticalAlign::Center);
  icon.texts.push_back({k_menu_icon, {scale, scale}, k_icon_font, colour, k_menu_depth});
  brush_.queue(icon);
}

}  // namespace tessarine::views::screens
