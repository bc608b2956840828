// The facility inbox: which read mails it lists, its column, its toggle and its scrolling.
// Compute thread.
#include "tessarine_compute/facility/inbox.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <variant>

#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"

namespace tessarine::compute::facility {
namespace {

// A pixel count from a float, rounded half away from zero and kept inside 32 bits.
std::uint32_t pixel_count(double value) {
  const double rounded = std::round(value);
  // Written as a negation so that NaN ends up as 0 along with negative values.
  if (!(rounded > 0.0)) return 0;
  constexpr double top = std::numeric_limits<std::uint32_t>::max();
  // Capped before the cast, because converting a double beyond the 32-bit range is undefined
  // behaviour.
  return static_cast<std::uint32_t>(std::min(rounded, top));
}

}  // namespace

// The two ending mails come first, then the read level mails from the last level back to the
// first. Inbox::lay_out keeps this order from top to bottom.
std::vector<translation::CompanyId> inbox_companies(std::span<const world::Level> levels) {
  std::vector<translation::CompanyId> companies;
  const auto closing = std::ranges::find_if(
      levels, [](const world::Level& level) { return level.id == k_closing_level; });
  // A syntax requirement not yet met keeps the ending mails back, as it keeps the completion.
  if (closing != levels.end() && closing->succeeded && closing->requirement.value_or(true)) {
    companies.push_back(translation::CompanyId::Promotion);
    companies.push_back(translation::CompanyId::Final);
  }
  for (const world::Level& level : std::views::reverse(levels)) {
    if (level.company && level.company->read) companies.push_back(level.company->id);
  }
  return companies;
}

InboxColumn inbox_column(const style::Style& style, std::uint32_t width, std::uint32_t height,
                         float ui_scale, bool russian) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Gap and text sizes follow the shorter window side, while the column's width follows the
  // window's width.
  const float s = std::min(w, h) * ui_scale;
  InboxColumn column;
  column.gap = style.company_inbox_gap * s;
  // The wide column needs a strictly wider window than the narrow aspect.
  const float fraction = h > 0.0F && w / h > style.company_message_narrow_aspect
                             ? style.company_message_width
                             : style.company_message_width_narrow;
  // A fraction of 0.5 at UI scale 1 in a 1920 pixel window gives a width of 960 and, centred, a
  // left edge at 480.
  column.width = ui_scale * w * fraction;
  column.left = w / 2.0F - column.width / 2.0F;
  // Russian mails keep their own sizes, in the face every language's mails are set in.
  column.font = k_inbox_mail_font;
  column.heading_size =
      std::round((russian ? style.company_title_alt_scale : style.company_title_scale) * s);
  column.body_size =
      std::round((russian ? style.company_body_alt_scale : style.company_body_scale) * s);
  return column;
}

float inbox_centring_shift(float height, float gap, float total_height) {
  // Mails that do not fit below the gap stay where the layout put them and are scrolled instead.
  if (!(height > gap + total_height)) return 0.0F;
  // The texts already start at the gap, so it is taken off the centred position. A height of 1000,
  // a gap of 50 and a total of 400 give a shift of 250: the texts start at 300 and leave 300
  // below.
  return (height - total_height) / 2.0F - gap;
}

std::uint32_t inbox_scroll_limit(const InboxExtent& extent, std::uint32_t height) {
  const double h = height;
  const double end = static_cast<double>(extent.total_height) + extent.top;
  if (h > end) return 0;
  // At the limit the end of the mails stands three quarters down the window: an end at 3000 in a
  // window of 1000 allows 2250, leaving it at 750. A window taller than the end does not scroll at
  // all.
  return pixel_count(std::max(end - 0.75 * h, 0.0));
}

void Inbox::set_geometry(const common::ButtonStyle& menu_style, std::uint32_t new_width,
                         std::uint32_t new_height, float new_ui_scale) {
  menu_button_style = menu_style;
  ui_scale = new_ui_scale;
  width = new_width;
  height = new_height;
  const double m = std::min(width, height);
  // One line step is 6.5 % of the shorter side times the UI scale, 70 pixels for 1080 at scale 1,
  // and at least one pixel so that a tiny window can still scroll.
  step = pixel_count(std::max(static_cast<double>(ui_scale) * 0.065 * m, 1.0));
  const float b = std::round(menu_style.size * static_cast<float>(m));
  const float w = menu_style.aspect * 2.0F * b / static_cast<float>(width);
  const float h = 2.0F * b / static_cast<float>(height);
  const float x0 = -1.0F + 3.0F * menu_style.size_hpad * w;
  // Leaves one full button width free to the left of this button, after the side padding.
  button.rect.left = x0 + w;
  button.rect.right = x0 + 2.0F * w;
  button.rect.top = 1.0F - menu_style.size_vpad * h;
  button.rect.bottom = button.rect.top - h;
}

InboxExtent inbox_extent(std::span<const markup::MarkupElement> elements) {
  InboxExtent extent;
  for (const markup::MarkupElement& element : elements) extent.total_height += element.height();
  // Starting from the total makes this an upper bound for the minimum below; an empty list gives 0
  // for both values.
  extent.top = extent.total_height;
  for (const markup::MarkupElement& element : elements) {
    if (const auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&element.value)) {
      extent.top = std::min(extent.top, text->section.position.y);
    }
  }
  return extent;
}

// Rebuilds the list, the laid out mails and their extent together. It reads the size stored by
// set_geometry and the column, so both must be up to date before the call.
void Inbox::lay_out(std::span<const world::Level> levels) {
  std::shared_ptr<font::TextMeasurer>& fonts = measurer.get();
  // The measurer is created on first use and kept, so later layouts do not load the fonts again.
  if (!fonts) fonts = std::make_shared<font::GlyphCalculator>(font::facility_fonts());
  // A new list replaces the old one and is never changed in place, so a copy of the inbox that
  // shares the old pointer keeps a consistent list.
  companies = std::make_shared<const std::vector<translation::CompanyId>>(inbox_companies(levels));

  // The drawing gives the texts their colour, fade and depth; the layout sets them in white.
  constexpr font::Rgba k_white{1.0F, 1.0F, 1.0F, 1.0F};
  constexpr float k_unused_size = 10.0F;  // mails hold no quotes or code
  markup::MarkupLayoutParams params;
  for (const translation::CompanyId id : *companies) {
    params.sections.push_back(markup::company_section(id));
  }
  params.body = {column.font, {column.body_size, column.body_size}, k_white};
  params.heading = {column.font, {column.heading_size, column.heading_size}, k_white};
  params.quote = {0, {k_unused_size, k_unused_size}, k_white};
  params.code = params.quote;
  params.code_block = params.quote;
  params.width = column.width;
  params.left = column.left;
  params.top = column.gap;
  params.gap = column.gap;
  params.rule_thickness = 1;
  // Without a window or a column there is nothing to lay the mails out in.
  if (width == 0 || height == 0 || !(column.width > 0.0F)) {
    messages = std::make_shared<const std::vector<markup::MarkupElement>>();
    // An empty extent also brings the scroll limit to 0.
    extent = {};
    return;
  }
  std::vector<markup::MarkupElement> elements =
      markup::collect_markup_elements(markup::layout_markup(*fonts, params, width, height));

  float total = 0.0F;
  for (const markup::MarkupElement& element : elements) total += element.height();
  const float shift = inbox_centring_shift(static_cast<float>(height), column.gap, total);
  for (markup::MarkupElement& element : elements) {
    if (auto* text = std::get_if<markup::MarkupElement::Parts::Text>(&element.value)) {
      text->section.position.y += shift;
    }
  }
  // Measured after the shift, because the extent's top is read from the moved text positions.
  extent = inbox_extent(elements);
  messages = std::make_shared<const std::vector<markup::MarkupElement>>(std::move(elements));
}

void Inbox::scroll_back(std::uint32_t amount) {
  // Unsigned subtraction would wrap round to a huge offset, so it stops at 0.
  scroll = scroll > amount ? scroll - amount : 0;
}

void Inbox::scroll_deeper(std::uint32_t amount) {
  const std::uint32_t limit = inbox_scroll_limit(extent, height);
  // Added in 64 bits so that a large amount cannot wrap. The limit fits in 32 bits, which makes
  // the cast back lossless, and an offset left beyond a shortened list is pulled back to the limit
  // here.
  const std::uint64_t wanted = static_cast<std::uint64_t>(scroll) + amount;
  scroll = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, limit));
}

}  // namespace tessarine::compute::facility
