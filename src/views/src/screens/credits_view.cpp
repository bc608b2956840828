// The credits view's drawing. Main thread.
#include "views/screens/credits_view.hpp"

#include <algorithm>

#include "draw/quad.hpp"
#include "tessarine_compute/credits/credits.hpp"
#include "tessarine_compute_common/matrix.hpp"
#include "views/depth_layers.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;
namespace credits = compute::credits;

constexpr std::uint16_t k_credits_cache_side = 2048;
// The backdrop lies over everything but the splash and the credits text.
// The text's wrap width against the window's.
constexpr float k_wrap_fraction = 0.9F;
constexpr font::Rgba k_white{1.0F, 1.0F, 1.0F, 1.0F};

// Only the alpha varies: the quad is black and its rect spans the whole window in device units. It
// is merely queued on the shared quad brush, so it appears once that brush is flushed.
void queue_credits_backdrop(draw::GfxContext& graphics, double alpha) {
  draw::Quad quad;
  quad.top_color = {0.0F, 0.0F, 0.0F, static_cast<float>(alpha)};
  quad.rect = draw::GlRect{-1.0F, 1.0F, 1.0F, -1.0F};
  quad.z = k_credits_depth;
  quad.queue(graphics.quad_brush);
}

font::Rgba credits_white(double alpha) {
  font::Rgba colour = k_white;
  colour[3] = static_cast<float>(alpha);
  return colour;
}

}  // namespace

CreditsView::CreditsView(draw::GfxContext& graphics)
    : brush_(*graphics.device, font::FontList{font::EXO_BOLD_ITALIC.get()},
             draw::TextBrushSettings{.cache_side = k_credits_cache_side}) {}

// While the credits are in front, each call stores the frame's time and draws the backdrop and
// texts. Once they are gone, the stored time starts a fade-out of the backdrop alone, so the texts
// vanish at once.
void CreditsView::draw(draw::GfxContext& graphics, const FrameContext& frame) {
  const compute::State& state = frame.state;
  const credits::CreditsTimes times = credits::credits_times(state.style);
  // An empty last_running_at_ means there is nothing to fade, so a view whose credits never ran
  // costs no drawing here.
  if (!state.screens_in_front().credits) {
    if (!last_running_at_) return;
    const double alpha = credits::fade_out_alpha(frame.time - *last_running_at_, times);
    queue_credits_backdrop(graphics, alpha);
    // Forgetting the time ends the fade; without this a fully clear backdrop would be queued every
    // frame from then on.
    if (!(alpha > 0.0)) last_running_at_.reset();
    return;
  }
  last_running_at_ = frame.time;
  const double left = state.credits_left;
  const double total = state.credits_duration;
  // The state counts down, so this turns it round: with 60 in total and 45 left, elapsed is 15 and
  // progress 0.25. The fades go by elapsed, the scroll by progress.
  const double elapsed = total - left;
  const double progress = elapsed / total;
  const auto [w, h] = frame.window_size;
  // Text sizes follow the shorter side of the window, so a 1920 by 1080 window scales them by
  // 1080.
  const float m = std::min(w, h);
  queue_credits_backdrop(graphics, credits::backdrop_alpha(elapsed, times));

  const double maker = credits::maker_alpha(elapsed, times);
  if (maker > 0.0) {
    const float size = state.style.credits_maker_scale * m;
    font::TextSection section;
    section.position = {0.5F * w, 0.5F * h};
    section.layout = {.wrap = true,
                      .breaks = font::LineBreaks::Unicode,
                      .horizontal = font::HorizontalAlign::Center,
                      .vertical = font::VerticalAlign::Center};
    section.texts.push_back({credits::maker_line(), {size, size}, 0, credits_white(maker), 0.0F});
    brush_.queue(section);
    // This line is drawn before the long text is queued on the same brush, because that text goes
    // out with a shifted matrix which would move this line too.
    graphics.draw_queued_text(brush_);
  }

  const double text = credits::text_alpha(elapsed, times);
  if (!(text > 0.0)) return;
  const credits::CreditsParts parts = credits::split_credits(credits::credits_text());
  const float roles = state.style.credits_colon_scale * m;
  const float rest = state.style.credits_scale * m;
  font::TextSection section;
  // The unshifted text hangs from the window's bottom edge, just out of sight, and the scroll
  // below lifts it into view.
  section.position = {0.5F * w, h};
  // The unlimited height lets the text run far past the window without being cut; only the width
  // wraps it, at 900 pixels in a window 1000 wide.
  section.bounds = {k_wrap_fraction * w, std::numeric_limits<float>::infinity()};
  section.layout = {.wrap = true,
                    .breaks = font::LineBreaks::Unicode,
                    .horizontal = font::HorizontalAlign::Center,
                    .vertical = font::VerticalAlign::Top};
  // Both parts go into one section, so they are wrapped and measured as a single block though
  // their sizes differ.
  section.texts.push_back({parts.roles, {roles, roles}, 0, credits_white(text), 0.0F});
  section.texts.push_back({parts.rest, {rest, rest}, 0, credits_white(text), 0.0F});
  // The scroll needs the height of the wrapped text. Text without bounds leaves here before it is
  // queued, so nothing stays behind in the brush.
  const std::optional<compute::common::PixelRect> bounds = brush_.measure(section);
  if (!bounds) return;
  brush_.queue(section);
  const float offset = credits::scroll_offset(progress, bounds->bottom - bounds->top, h);
  compute::common::Mat4 shift = compute::common::k_mat4_identity;
  // Element 13 is the vertical translation of a column-major matrix. It is in pixels, which grow
  // downwards, so the minus lifts the text: an offset of 200 puts its top at h - 200.
  shift[13] = -offset;
  graphics.draw_queued_text(brush_, compute::common::mat4_mul(draw::pixel_transform(w, h), shift));
}

}  // namespace tessarine::views::screens
