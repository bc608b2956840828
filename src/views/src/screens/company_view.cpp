// The company screens. Main thread.
#include "views/screens/company_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "draw/ktx_texture.hpp"
#include "draw/quad.hpp"
#include "embedded/picture_ending.hpp"
#include "tessarine_compute/facility/vault_screen.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute/sound/cue_table.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/depth_layers.hpp"
#include "views/hud/button_rules.hpp"
#include "views/screens/company_rules.hpp"
#include "views/screens/facility_frame_layout.hpp"

namespace tessarine::views::screens {
namespace {

namespace cf = compute::facility;
namespace font = compute::font;
namespace markup = compute::markup;
using compute::common::Mat4;
using compute::style::StyleColor;
using translation::CompanyId;

// The text brush's fonts by id.
constexpr font::FontId k_bold = 0;
constexpr font::FontId k_italic = 2;
constexpr font::FontId k_italic_second = 3;
constexpr font::FontId k_icons = 4;
constexpr font::FontId k_light = 5;
constexpr font::FontId k_light_second = 6;

// The receiving indicator's spinner and the inbox toggle's glyph in the icon font.
constexpr std::string_view k_spinner = "\xEF\x87\x8E";     // U+F1CE
constexpr std::string_view k_inbox_icon = "\xEF\x80\x9C";  // U+F01C

// The order is the contract with the font ids above: each id is a position in this list, so a font
// put in the middle shifts the ids after it.
font::FontList company_fonts() {
  return {font::EXO_BOLD.get(),         font::EXO2_BOLD.get(),    font::EXO_BOLD_ITALIC.get(),
          font::EXO2_BOLD_ITALIC.get(), font::FONT_AWESOME.get(), font::EXO_LIGHT.get(),
          font::OPEN_SANS_LIGHT.get()};
}

font::Rgba style_rgba(const StyleColor& c, float alpha_factor = 1.0F) {
  return {c.red, c.green, c.blue, c.alpha * alpha_factor};
}

// Looked up again at each call, so a change of language shows in the next frame drawn.
std::string_view company_text_now(CompanyId id) {
  return translation::with_current_language(
      [id](std::string_view language) { return translation::company_text(language, id); });
}

// Russian selects the second faces and sizes.
bool russian(const compute::State& state) {
  return state.menus.language == translation::Language::Ru;
}

// Text without bounds counts as zero high, so the layout sums that use it still work.
float text_height(const std::optional<compute::common::PixelRect>& bounds) {
  return bounds ? bounds->bottom - bounds->top : 0.0F;
}

// The rectangle is in clip coordinates, from -1 to 1, and so needs no window size. The quad is
// queued here and drawn when the brush is flushed.
void full_window_quad(draw::GfxContext& graphics, const StyleColor& colour, float alpha, float z) {
  draw::Quad quad;
  quad.top_color = {colour.red, colour.green, colour.blue, colour.alpha * alpha};
  quad.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  quad.z = z;
  quad.noise_factor = colour.noise_factor;
  quad.queue(graphics.quad_brush);
}

}  // namespace

// Blurs what lies behind the company screen and tints it in one draw, over the whole colour
// target. The kept pointer lets the caller hand in a stored result; the renderer's own callback
// passes its kept_ member.
void draw_company_backdrop(draw::GfxContext& graphics, draw::ScreenGaussBrush& gauss,
                           const CompanyBackdrop& backdrop, draw::KeptBackdrop* kept) {
  draw::GaussProps props;
  props.blur_factor = backdrop.strength;
  const StyleColor& tint = backdrop.tint;
  draw::BlurBackdrop{
      gauss,
      props,
      draw::BlurTint{{tint.red, tint.green, tint.blue, tint.alpha}, tint.noise_factor},
      backdrop.z,
      backdrop.quality,
      kept,
      backdrop.scene}
      .draw(graphics, {static_cast<float>(graphics.color_target->width()),
                       static_cast<float>(graphics.color_target->height())});
}

std::uint8_t backdrop_quality(compute::progress::FxResolution effects) {
  switch (effects) {
    case compute::progress::FxResolution::Low:
      return 0;
    case compute::progress::FxResolution::Medium:
      return 1;
    // High, and any setting without a case of its own, takes the best quality.
    default:
      return 2;
  }
}

// Without a backdrop callback the renderer uses its own, which captures this and reaches gauss_
// and kept_. The renderer must therefore stay at the same address for as long as that callback can
// be called.
CompanyRenderer::CompanyRenderer(draw::GfxContext& graphics, FacilityOf facility_of,
                                 CompanyBackdropDraw backdrop)
    : text_(*graphics.device, company_fonts(), draw::TextBrushSettings{1024}),
      gauss_(graphics),
      facility_of_(std::move(facility_of)),
      backdrop_(backdrop
                    ? std::move(backdrop)
                    : CompanyBackdropDraw([this](draw::GfxContext& g, const CompanyBackdrop& b) {
                        draw_company_backdrop(g, gauss_, b, &kept_);
                      })) {}

// Answers from shown_, which the draw methods set, so before this frame's draw it still tells what
// the last one showed.
CompanyMode CompanyRenderer::mode() const {
  switch (shown_) {
    case CompanyFace::Facility:
      return CompanyMode::MailScreen;
    case CompanyFace::Ending:
      return CompanyMode::Letter;
    case CompanyFace::None:
      break;
  }
  return CompanyMode::None;
}

void CompanyRenderer::update_targets(draw::GfxContext& graphics) {
  gauss_.update_targets(graphics);
  kept_.update_targets();
  // The picture exists only between the ending's first draw and the reset in draw_inbox.
  if (vault_picture_) vault_picture_->update_targets(graphics);
}

// The state's vault must be set before this is called. A slot past the end draws nothing and
// leaves shown_ and the cached mail as they were.
void CompanyRenderer::draw_letter(draw::GfxContext& graphics, const FrameContext& frame,
                                  std::uint8_t slot, FirstLetter first) {
  const auto& slots = frame.state.vault->slots;
  if (slot >= slots.size()) return;
  draw_vault(graphics, frame, slots[slot], first);
}

CompanyBackdrop CompanyRenderer::backdrop_of(const FrameContext& frame, float alpha) const {
  const compute::style::Style& style = frame.state.style;
  CompanyBackdrop backdrop;
  backdrop.strength = style.company_background_blur * alpha;
  backdrop.tint = style.company_background_tint;
  backdrop.tint.alpha *= alpha;
  backdrop.z = k_company_depth;
  backdrop.quality = backdrop_quality(frame.state.menus.settings.effects);
  backdrop.scene = still_scene_;
  return backdrop;
}

// An open message fades in from its opening time. Once it is gone, the cached mail carries the
// fade-out, and with no cached mail the answer is zero.
float CompanyRenderer::face_alpha(const FrameContext& frame,
                                  const cf::CompanyScreen& screen) const {
  const double t = frame.time;
  if (screen.message) return ramp_cubic_in(t, screen.message->opened_at, screen.fade_in_s);
  if (shown_ == CompanyFace::None || !cache_) return 0.0F;
  const float fade_out = fade_cubic_out(t, cache_->last_seen, frame.state.style.company_fade_out);
  const float fade_in = ramp_cubic_in(t, cache_->mail.opened_at, screen.fade_in_s);
  // Taking the smaller value stops a jump when a mail closes during its fade-in. Opened at 10 with
  // a fade-in of 1 s and last seen at 10.5, it stands at 0.125, while the fade-out alone would
  // start from 1.
  return std::isnan(fade_out) ? fade_in : std::min(fade_in, fade_out);
}

// Works out the backdrop that draw_facility_face would draw this frame, without drawing or
// changing anything. Both use face_alpha and backdrop_of, which keeps the two answers equal.
std::optional<CompanyBackdrop> CompanyRenderer::mail_backdrop(const FrameContext& frame) const {
  const cf::Facility* facility = facility_of_ ? facility_of_(frame.state) : nullptr;
  if (facility == nullptr) return std::nullopt;
  const float alpha = face_alpha(frame, facility->company);
  if (!(alpha > 0.0F)) return std::nullopt;
  return backdrop_of(frame, alpha);
}

std::optional<CompanyBackdrop> CompanyRenderer::inbox_backdrop(const FrameContext& frame) const {
  const cf::Facility* facility = facility_of_ ? facility_of_(frame.state) : nullptr;
  const compute::State& state = frame.state;
  const compute::ScreensInFront front = state.screens_in_front();
  // These are the tests draw_inbox makes before it draws; the two must change together, or the
  // inbox could appear without its backdrop.
  if (facility == nullptr || !facility_on_screen(front, *facility) || front.ending) {
    return std::nullopt;
  }
  const cf::Inbox& inbox = facility->inbox;
  const auto fade = inbox_fade(inbox.open(), inbox.button.click_time, frame.time);
  if (!fade) return std::nullopt;
  // The inbox is shaded as the company's mails are.
  return backdrop_of(frame, *fade);
}

// Tells whether the stored blur still fits this frame: same scene, same strength, same quality.
// Tint and depth are not compared. Without a still scene there is nothing to match, and a view
// that draws no backdrop also gives false.
bool CompanyRenderer::keeps_backdrop(const FrameContext& frame, CompanyView view) const {
  if (!still_scene_) return false;
  const std::optional<CompanyBackdrop> backdrop =
      view == CompanyView::MailScreen ? mail_backdrop(frame) : inbox_backdrop(frame);
  if (!backdrop) return false;
  draw::GaussProps props;
  props.blur_factor = backdrop->strength;
  return kept_.holds(*still_scene_, props, backdrop->quality);
}

void CompanyRenderer::play_arrival(const FrameContext& frame) {
  frame.state.cue_requests.post(compute::sound::PlayCue{compute::sound::Cue::NewMail});
}

void CompanyRenderer::draw_screen(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!facility_of_) return;
  const cf::Facility* facility = facility_of_(frame.state);
  if (facility == nullptr) return;
  draw_facility_face(graphics, frame, facility->company);
}

// The alpha is taken before the cache is refreshed, and the cache then outlives the message, so a
// closed mail can still be drawn while it fades out.
void CompanyRenderer::draw_facility_face(draw::GfxContext& graphics, const FrameContext& frame,
                                         const cf::CompanyScreen& screen) {
  const double t = frame.time;
  const float alpha = face_alpha(frame, screen);
  // At the exact opening time the ramp is still zero, so a new mail passes through here once and
  // counts as shown from the first frame with some opacity.
  if (!(alpha > 0.0F)) {
    shown_ = CompanyFace::None;
    cache_.reset();
    return;
  }
  if (screen.message) {
    // The sound belongs to the step from nothing to a mail. A message that replaces another while
    // the screen is still up, or still fading out, arrives silently.
    if (shown_ == CompanyFace::None) play_arrival(frame);
    // Stamped each frame the message is there, so last_seen ends up as the time of its last frame,
    // from which the fade-out is counted.
    cache_ = CachedMail{*screen.message, t};
    shown_ = CompanyFace::Facility;
  }
  // The cache is filled here in every case: either the message was just stored, or an alpha above
  // zero without a message means face_alpha found a cached mail.
  const cf::OpenMail& mail = cache_->mail;
  backdrop_(graphics, backdrop_of(frame, alpha));
  // The mail waits for the fade-in and then the receiving time. Opened at 10 with 1 s and 2 s, the
  // spinner shows until 13 and the mail is drawn from 13 on.
  if (mail.opened_at + screen.fade_in_s + screen.receive_s > t) {
    draw_receiving(graphics, frame, screen, alpha);
    return;
  }
  draw_mail(graphics, frame, screen, mail, alpha, MailFace::facility);
}

// Unlike the facility's mail, a letter does not fade out when its message goes: it holds at full
// opacity for a while, then vanishes. It has no receiving phase and plays no arrival sound.
void CompanyRenderer::draw_vault(draw::GfxContext& graphics, const FrameContext& frame,
                                 const cf::CompanyScreen& screen, FirstLetter first) {
  if (!vault_picture_) {
    // Seen once, at the very end: it loads when the ending first draws, without holding up a
    // frame where the graphics context loads pictures beside the frames.
    const draw::Picture picture = draw::load_picture(
        graphics,
        {pictures::picture_ending_bytes(), draw::Mipmaps::Chain, gpu::Format::Bc1RgbaSrgb},
        draw::PictureWhen::WhenDrawn);
    vault_picture_.emplace(graphics, draw::brush_image(picture), draw::random_noise_seed(),
                           gpu::Filter::Trilinear, gpu::Wrap::Clamp);
  }
  const double t = frame.time;
  const compute::style::Style& style = frame.state.style;
  float alpha = 1.0F;
  bool holding = false;
  if (!screen.message) {
    if (shown_ == CompanyFace::None || !cache_) {
      shown_ = CompanyFace::None;
      return;
    }
    // The last letter stays for twice the credits background time, counted from its last frame:
    // with 3 s it holds for 6 s. Drawing after that clears the state, so mode() reports None.
    if (t > cache_->last_seen + 2.0 * static_cast<double>(style.credits_background_s)) {
      shown_ = CompanyFace::None;
      cache_.reset();
      return;
    }
    holding = true;
  } else {
    alpha = ramp_cubic_in(t, screen.message->opened_at, screen.fade_in_s);
    cache_ = CachedMail{*screen.message, t};
    shown_ = CompanyFace::Ending;
    // Clears what was just stored, so a letter with no opacity yet neither counts as shown nor
    // leaves a cached mail to hold.
    if (!(alpha > 0.0F)) {
      shown_ = CompanyFace::None;
      cache_.reset();
      return;
    }
  }
  if (alpha < 1.0F && !holding) {
    draw::Quad veil;
    // The veil darkens much faster than the letter appears: it starts from 0.1 and is fully black
    // at alpha 0.225, before the picture begins to show at one third.
    veil.top_color = {0.0F, 0.0F, 0.0F, std::min(4.0F * alpha + 0.1F, 1.0F)};
    veil.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
    veil.z = k_company_shadow_depth;
    veil.queue(graphics.quad_brush);
  }
  // Veil and picture share one depth, so their order decides which is on top. The flush draws the
  // veil now, ahead of the picture.
  graphics.quad_brush.flush(*graphics.device);
  draw::ImageDrawParams picture;
  picture.z = k_company_shadow_depth;
  // For the first letter the picture comes in over the last two thirds of the fade: 0 at alpha
  // 1/3, 0.5 at 2/3 and 1 at 1. For later letters it stands at full opacity from the start, so it
  // does not blink between them.
  picture.alpha = holding || first == FirstLetter::yes ? 1.5F * (alpha - 1.0F / 3.0F) : 1.0F;
  picture.fit.mode = draw::ImageFit::Cover{0.0F, 1.0F, 0.0F};
  vault_picture_->draw(graphics, picture);
  const cf::OpenMail mail = cache_->mail;
  draw_mail(graphics, frame, screen, mail, alpha, MailFace::vault);
}

// Draws the label with the spinner beneath it, the pair centred halfway between the window's top
// and the acknowledge button. Both heights have to be measured before either can be placed.
void CompanyRenderer::draw_receiving(draw::GfxContext& graphics, const FrameContext& frame,
                                     const cf::CompanyScreen& screen, float alpha) {
  const compute::style::Style& style = frame.state.style;
  const float width = static_cast<float>(graphics.color_target->width());
  const float height = static_cast<float>(graphics.color_target->height());
  const float s = std::min(width, height) * graphics.ui_scale;
  const bool ru = russian(frame.state);
  const float x = width * 0.5F;
  float label_y = compute::common::pixel_y(screen.ack_button.rect.top, height) * 0.5F;
  const float label_size =
      std::round((ru ? style.company_ui_alt_scale : style.company_ui_scale) * s);
  const float icon_size = std::round(style.company_icon_scale * s);
  const font::Rgba colour = style_rgba(style.company_color, alpha);

  font::TextSection label;
  label.position = {x, label_y};
  label.layout.horizontal = font::HorizontalAlign::Center;
  label.layout.vertical = font::VerticalAlign::Center;
  label.texts.push_back({company_text_now(CompanyId::Receiving),
                         {label_size, label_size},
                         ru ? k_italic_second : k_italic,
                         colour,
                         k_company_depth});
  font::TextSection icon;
  icon.layout = label.layout;
  icon.texts.push_back({k_spinner, {icon_size, icon_size}, k_icons, colour, k_company_depth});
  const float label_h = text_height(text_.measure(label));
  const float pad = s * style.company_icon_padding;
  // The vertical position can wait, since only the height is read from this measurement.
  icon.position = {x, 0.0F};
  const float icon_h = text_height(text_.measure(icon));
  float icon_y = label_y + label_h + pad;
  // Half the pair's full height, taken off both positions. With a label of 40, padding of 10 and
  // an icon of 50, the lift is 50: the label moves up by 50 and the icon lands on the starting
  // line.
  const float lift = (label_h + pad + icon_h) * 0.5F;
  label_y -= lift;
  icon_y -= lift;
  label.position.y = label_y;
  icon.position.y = icon_y;

  text_.queue(label);
  // The label is drawn before the icon is queued, because a transform applies to a whole draw and
  // the label must not turn with the spinner.
  graphics.draw_queued_text(text_);

  // The angle comes from the frame time and not from a running sum, so the speed does not depend
  // on the frame rate.
  const double angle = frame.time * static_cast<double>(style.company_icon_rotation_speed);
  const auto c = static_cast<float>(std::cos(angle));
  const auto sn = static_cast<float>(std::sin(angle));
  Mat4 rotate = compute::common::k_mat4_identity;
  rotate[0] = c;
  rotate[1] = sn;
  rotate[4] = -sn;
  rotate[5] = c;
  Mat4 to = compute::common::k_mat4_identity;
  to[12] = x;
  to[13] = icon_y;
  Mat4 back = compute::common::k_mat4_identity;
  back[12] = -x;
  back[13] = -icon_y;
  // Read from right to left: move the icon's centre to the origin, turn it, move it back, then go
  // from pixels to clip space. Without the two moves it would circle the window's corner.
  const Mat4 turn = compute::common::mat4_mul(
      draw::pixel_transform(width, height),
      compute::common::mat4_mul(to, compute::common::mat4_mul(rotate, back)));
  text_.queue(icon);
  graphics.draw_queued_text(text_, turn);
}

// Lays the mail out at the top of the window, measures it, moves it into place and only then
// applies the reveal. Facility and vault mails share these steps and differ in colours and
// shadows.
void CompanyRenderer::draw_mail(draw::GfxContext& graphics, const FrameContext& frame,
                                const cf::CompanyScreen& screen, const cf::OpenMail& mail,
                                float alpha, MailFace face) {
  const bool vault = face == MailFace::vault;
  const compute::State& state = frame.state;
  const compute::style::Style& style = state.style;
  const float width = static_cast<float>(graphics.color_target->width());
  const float height = static_cast<float>(graphics.color_target->height());
  const float s = std::min(width, height) * graphics.ui_scale;
  const bool ru = russian(state);
  const font::Rgba body =
      style_rgba(vault ? style.company_vault_color : style.company_color, alpha);
  const std::string_view text = company_text_now(mail.company_id);

  // The height test keeps the division from running on an empty window, which takes the narrow
  // width. A window exactly at the limit is narrow too.
  const float fraction = height > 0.0F && width / height > style.company_message_narrow_aspect
                             ? style.company_message_width
                             : style.company_message_width_narrow;
  const float column = fraction * state.ui_scale * width;
  const float body_size =
      std::round(s * (ru ? style.company_body_alt_scale : style.company_body_scale));
  const float title_size =
      std::round(s * (ru ? style.company_title_alt_scale : style.company_title_scale));
  markup::MarkupLayoutParams params;
  params.sections = {markup::DocSection{text, 0}};
  // Every language's mails in the one face that draws Latin names at the size of its own letters.
  params.body = {k_bold, {body_size, body_size}, body};
  params.quote = {k_bold, {10.0F, 10.0F}, {1.0F, 1.0F, 1.0F, 1.0F}};
  params.heading = {k_bold, {title_size, title_size}, body};
  params.code = params.quote;
  params.code_block = params.quote;
  params.depth = k_company_depth;
  params.width = column;
  // Centres the column: a window 1920 wide with a column of 960 puts the left edge at 480.
  params.left = width * 0.5F - column * 0.5F;
  // The layout starts at zero because the final height is not known yet; mail_block_shift gives
  // the offset once the block has been measured.
  params.top = 0.0F;
  params.gap = 0.0F;
  params.rule_thickness = 1;
  params.image_reference = 1100.0F;
  const std::vector<markup::MarkupElement> elements =
      markup::layout_mail_markup(text_.calculator(), params, static_cast<std::uint16_t>(width),
                                 static_cast<std::uint16_t>(height));
  if (elements.empty()) return;
  // The mail is drawn from the first element alone, which has to be a text block. Anything else
  // ends the draw here, without the acknowledge button.
  const auto* block = std::get_if<markup::MarkupElement::Parts::Text>(&elements.front().value);
  if (block == nullptr) return;
  font::TextSection section = markup::section_view(block->section);
  const auto bounds = text_.measure(section);
  if (!bounds) return;
  const float anchor = compute::common::pixel_y(screen.ack_button.rect.top, height);
  // Placed by the height of the whole mail, hidden pieces included, so the block keeps its
  // position as the paragraphs appear.
  section.position.y +=
      mail_block_shift(anchor, bounds->bottom - bounds->top, style.company_v_nudge);
  section.texts =
      reveal_runs(section.texts, mail.revealed, frame.time, style.company_paragraph_fade_s);
  if (vault) {
    // The ending's white text stands on a bright picture: a shadow one depth step behind it.
    font::TextSection shadow = section;
    // Built from the same rounded size as the body text, so the offset keeps its proportion to the
    // letters: a size of 32 with a factor of 0.05 gives 1.6 pixels.
    const float gap =
        std::round(s * (ru ? style.company_body_alt_scale : style.company_body_scale)) *
        style.company_vault_gap_factor;
    shadow.position.x += gap;
    shadow.position.y += gap;
    for (auto& run : shadow.texts) {
      // Read before the colour is replaced. The shadow's own alpha is multiplied by it, so hidden
      // pieces cast no shadow and fading ones a faint one.
      const float own = run.colour[3];
      run.colour = style_rgba(style.company_vault_text_shadow, own);
      run.z += k_shadow_step;
    }
    text_.queue(shadow);
  }
  text_.queue(section);

  // Counted on the full text and not on the runs, which the layout and the reveal may have split
  // further. ack_fade needs this to equal the number of reveal times.
  const std::size_t pieces = cf::company_piece_bounds(text).size();
  if (const auto fade =
          ack_fade(pieces, mail.revealed, frame.time, style.company_paragraph_fade_s)) {
    // Multiplied by the screen's alpha, so the button also leaves with the mail when the screen
    // fades out.
    const float f = *fade * alpha;
    const auto& rect = screen.ack_button.rect;
    const float top = compute::common::pixel_y(rect.top, height);
    const float bottom = compute::common::pixel_y(rect.bottom, height);
    // Only the top and bottom come from the button's rectangle; the lines run the full width of
    // the text column.
    const float left = width * 0.5F - column * 0.5F;
    const float right = width * 0.5F + column * 0.5F;
    const bool hovered = screen.ack_button.hover.has_value();
    const StyleColor& line =
        vault ? (hovered ? style.company_vault_ack_hover_line_color
                         : style.company_vault_ack_line_color)
              : (hovered ? style.company_ack_hover_line_color : style.company_ack_line_color);
    const StyleColor& label_colour =
        vault ? (hovered ? style.company_vault_ack_hover_text_color
                         : style.company_vault_ack_text_color)
              : (hovered ? style.company_ack_hover_text_color : style.company_ack_text_color);
    // Two lines one pixel high, both inside the button: with top 800 and bottom 850 they cover 800
    // to 801 and 849 to 850.
    for (const auto& [y0, y1] : {std::pair{top, top + 1.0F}, std::pair{bottom - 1.0F, bottom}}) {
      draw::Quad quad;
      quad.top_color = {line.red, line.green, line.blue, line.alpha * f};
      quad.rect = draw::PixelRect{left, y0, right, y1};
      quad.noise_factor = line.noise_factor;
      quad.z = k_company_depth;
      quad.queue(graphics.quad_brush);
    }
    const float ack_size = std::round(s * style.company_ack_scale);
    font::TextSection ack;
    ack.position = {width * 0.5F, (top + bottom) * 0.5F};
    ack.bounds = {column, bottom - top};
    ack.layout.horizontal = font::HorizontalAlign::Center;
    ack.layout.vertical = font::VerticalAlign::Center;
    ack.texts.push_back({company_text_now(CompanyId::Ack),
                         {ack_size, ack_size},
                         ru ? k_italic_second : k_italic,
                         style_rgba(label_colour, f),
                         k_company_depth});
    if (vault) {
      font::TextSection ack_shadow = ack;
      const float gap = style.company_vault_gap_factor * style.company_body_scale * s;
      ack_shadow.position.x += gap;
      ack_shadow.position.y += gap;
      // The label's alpha already holds the button's fade and the screen's, so the shadow follows
      // both without further factors.
      ack_shadow.texts[0].colour =
          style_rgba(style.company_vault_text_shadow, ack.texts[0].colour[3]);
      ack_shadow.texts[0].z = k_company_shadow_depth;
      text_.queue(ack_shadow);
    }
    text_.queue(ack);
  }
  // Body, label and shadows were only queued so far, and this one call draws them together.
  graphics.draw_queued_text(text_);
}

// Draws the open or fading inbox, then the toggle, which shows even while the inbox is closed. The
// picture is released before the tests that may return early, so this must not run between the
// ending's frames, or the picture would be loaded again.
void CompanyRenderer::draw_inbox(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!facility_of_) return;
  const cf::Facility* facility = facility_of_(frame.state);
  const compute::State& state = frame.state;
  // Nothing shows any more: the ending picture can go.
  vault_picture_.reset();
  // The ending's mails cover the facility: the inbox waits behind them.
  const compute::ScreensInFront front = state.screens_in_front();
  if (facility == nullptr || !facility_on_screen(front, *facility) || front.ending) {
    return;
  }
  const compute::style::Style& style = state.style;
  const cf::Inbox& inbox = facility->inbox;
  const auto width = static_cast<std::uint16_t>(graphics.color_target->width());
  const auto height = static_cast<std::uint16_t>(graphics.color_target->height());

  // A closed inbox still gives a value until its fade-out is over, so the messages must stay in
  // place for that long after closing.
  if (const auto fade = inbox_fade(inbox.open(), inbox.button.click_time, frame.time)) {
    const float q = *fade;
    // Handed to the callback before the mails are drawn, so that the blur takes in the scene and
    // not the text.
    if (const auto backdrop = inbox_backdrop(frame)) backdrop_(graphics, *backdrop);

    // The mails as the compute side laid them out, moved up by the scroll.
    const font::Rgba colour = style_rgba(style.company_color, q);
    const auto scroll = static_cast<float>(inbox.scroll);
    for (const markup::MarkupElement& element : *inbox.messages) {
      const auto* block = std::get_if<markup::MarkupElement::Parts::Text>(&element.value);
      // Elements other than text are passed over, and the rest keep the positions the layout gave
      // them.
      if (block == nullptr) continue;
      font::TextSection section = markup::section_view(block->section);
      section.position.y -= scroll;
      // Colour and depth from the layout are replaced in every run, so headings and body fade as
      // one, in the company colour.
      for (font::TextRun& run : section.texts) {
        run.colour = colour;
        run.z = k_company_depth;
      }
      text_.queue(section);
    }
  }

  // The toggle, lit while hovered and, brightened, while the inbox is open.
  font::Rgba icon_colour = style_rgba(style.button_normal);
  // Hover is tested first, so an open inbox under the pointer shows the brightened normal colour
  // and not the success one.
  if (inbox.button.hover) {
    icon_colour = hud::hover_color(icon_colour, style.button_hover_factor);
  } else if (inbox.open()) {
    icon_colour = hud::hover_color(style_rgba(style.button_success), style.button_hover_factor);
  }
  text_.queue(hud::button_text_sections(text_, icon_scales_, k_inbox_icon, inbox.button,
                                        icon_colour, width, height, k_company_depth, k_icons));
  graphics.draw_queued_text(text_);
}

// Draws the intro over the facility: a backdrop, and on it a text that types itself, holds and
// fades. Everything follows from the start time and the frame time, so no state is kept between
// frames.
void CompanyRenderer::draw_cutaway(draw::GfxContext& graphics, const FrameContext& frame) {
  if (!facility_of_) return;
  const cf::Facility* facility = facility_of_(frame.state);
  if (facility == nullptr || !facility->intro_started_at) return;
  const compute::style::Style& style = frame.state.style;
  const double now = frame.time;
  const IntroTimes times =
      intro_times(*facility->intro_started_at, facility->intro_s,
                  IntroStyle{style.cutaway_before_text_duration_s, style.cutaway_text_duration_s,
                             style.cutaway_text_transition_s, style.cutaway_between_text_pause_s,
                             style.cutaway_background_fade_s});
  const float width = static_cast<float>(graphics.color_target->width());
  const float height = static_cast<float>(graphics.color_target->height());
  const bool ru = russian(frame.state);

  if (now > times.typing_start) {
    const std::array<std::string_view, 3> runs = intro_runs(company_text_now(CompanyId::Await));
    float size = std::round(std::min(width, height) * graphics.ui_scale * style.cutaway_text_size);
    font::TextSection section;
    section.position = {width * 0.5F, height * 0.5F};
    section.layout.horizontal = font::HorizontalAlign::Center;
    section.layout.vertical = font::VerticalAlign::Center;
    const font::FontId face = ru ? k_light_second : k_light;
    const font::Rgba colour = style_rgba(style.cutaway_color);
    // The three runs go into one section, so the newlines they carry break the lines and the whole
    // is centred as one block.
    for (const std::string_view run : runs) {
      section.texts.push_back({run, {size, size}, face, colour, k_front_depth});
    }
    if (const auto bounds = text_.measure(section)) {
      const float text_width = bounds->right - bounds->left;
      if (text_width > width) {
        // Shrinks the text in proportion when it is wider than the window: size 50 and text width
        // 1000 in a window of 800 give 40. Rounding down keeps the result from growing past the
        // edge again.
        size = std::floor(size * width / text_width);
        for (auto& run : section.texts) run.scale = {size, size};
      }
    }
    if (now <= times.typing_end) {
      // Newlines are counted as characters, so the first two runs each spend a moment of their
      // typing time on an invisible one.
      const std::array<std::size_t, 3> counts{scalar_count(runs[0]), scalar_count(runs[1]),
                                              scalar_count(runs[2])};
      const std::array<std::size_t, 3> typed = intro_typed(now, times, counts);
      // The untyped rest stays in the layout, transparent, so the text never moves.
      std::vector<font::TextRun> cut;
      for (std::size_t k = 0; k < 3; ++k) {
        // The typed count is in characters and the text in bytes, so it has to be converted before
        // the cut.
        const std::size_t bytes = scalar_prefix_bytes(runs[k], typed[k]);
        font::TextRun shown = section.texts[k];
        shown.text = runs[k].substr(0, bytes);
        // Copied from the shown part to keep its font and size; with another size the line would
        // change width while typing.
        font::TextRun hidden = shown;
        hidden.text = runs[k].substr(bytes);
        hidden.colour = {0.0F, 0.0F, 0.0F, 0.0F};
        if (!shown.text.empty()) cut.push_back(shown);
        if (!hidden.text.empty()) cut.push_back(hidden);
      }
      section.texts = std::move(cut);
    } else {
      // From here on the whole text is used, whatever count the typing had reached, and just its
      // opacity changes.
      const float fade = intro_text_alpha(now, times);
      for (auto& run : section.texts) run.colour[3] *= fade;
    }
    text_.queue(section);
  }
  // Queued on every frame of the intro, also before the text starts, so the facility stays covered
  // from the first moment. Its depth differs from the text's, which is why it can be queued after
  // it.
  full_window_quad(graphics, style.title_background, intro_backdrop_alpha(now, times),
                   k_title_depth);
  graphics.draw_queued_text(text_);
}

}  // namespace tessarine::views::screens
