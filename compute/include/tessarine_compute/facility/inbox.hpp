// The facility inbox: the company mails already read, newest first, as one scrollable column
// over the facility, opened with a small toggle in the top-left corner. The column is laid out
// here, on the compute thread, whenever the facility is laid out or its mails change; published
// copies share the laid-out elements and are only read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::world {
struct Level;
}
namespace tessarine::compute::style {
struct Style;
}
namespace tessarine::compute::font {
class TextMeasurer;
}

namespace tessarine::compute::facility {

// The column the inbox's mails are laid out in, in window pixels.
struct InboxColumn {
  float left = 0.0F;
  float width = 0.0F;
  float gap = 0.0F;           // above the first mail and between mails
  float heading_size = 0.0F;  // pixels, rounded
  float body_size = 0.0F;     // pixels, rounded
  std::uint32_t font = 0;     // index into the facility fonts

  friend bool operator==(const InboxColumn&, const InboxColumn&) = default;
};

// The extent of the laid-out column: the sum of its element heights and the smallest text top.
struct InboxExtent {
  float total_height = 0.0F;
  float top = 0.0F;

  friend bool operator==(const InboxExtent&, const InboxExtent&) = default;
};

// The mails the inbox lists, in order: the two closing mails once `closing_level` is completed
// with its requirements met, then every read mail from the last level to the first.
[[nodiscard]] std::vector<translation::CompanyId> inbox_companies(
    std::span<const world::Level> levels);

// The facility font mails are set in: the bold face, whose Latin and Cyrillic letters share one
// size (font::TextKind::Mail).
inline constexpr std::uint32_t k_inbox_mail_font = 0;

// The column for a window of width × height pixels; `russian` picks the alternative sizes.
[[nodiscard]] InboxColumn inbox_column(const style::Style& style, std::uint32_t width,
                                       std::uint32_t height, float ui_scale, bool russian);

// How far every element of a column of `total_height` moves down so that a short inbox stands
// in the middle of a window `height` high; 0 when it is not short.
[[nodiscard]] float inbox_centring_shift(float height, float gap, float total_height);

// The deepest scroll offset: the column may scroll until its end stands three quarters of the
// window height below the top edge; 0 while it fits.
[[nodiscard]] std::uint32_t inbox_scroll_limit(const InboxExtent& extent, std::uint32_t height);

// The level that, once completed, puts the two closing mails on top.
inline constexpr std::string_view k_closing_level = "8234";

// The laid-out mails of an inbox, shared by every copy.
using InboxMessages = std::shared_ptr<const std::vector<markup::MarkupElement>>;

// The extent of laid-out elements: the sum of their heights and the smallest of that sum and the
// top of every text.
[[nodiscard]] InboxExtent inbox_extent(std::span<const markup::MarkupElement> elements);

// The list of read mails and its toggle; the button's `active` flag says the inbox is open.
struct Inbox {
  std::shared_ptr<const std::vector<translation::CompanyId>> companies =
      std::make_shared<const std::vector<translation::CompanyId>>();  // as laid out, shared
  // The mails laid out in the column, a short inbox centred in the window; drawn moved up by
  // `scroll`.
  InboxMessages messages = std::make_shared<const std::vector<markup::MarkupElement>>();
  InboxExtent extent{};  // of `messages`
  InboxColumn column{};  // where and in which face the mails are set
  // The measurer the layout uses, over the facility fonts; made on first use. Copies hold none.
  common::ComputeOnly<std::shared_ptr<font::TextMeasurer>> measurer{
      std::shared_ptr<font::TextMeasurer>()};
  common::Button button{};
  std::uint32_t scroll = 0;  // pixels scrolled up, 0 at the top
  common::ButtonStyle menu_button_style{0.05F, 0.0F, 0.0F, 1.0F};
  float ui_scale = 0.0F;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t step = 100;  // pixels of one scroll step

  // Whether the inbox is open.
  [[nodiscard]] bool open() const { return button.active; }

  // Sets the step and places the toggle for a window of width × height pixels.
  void set_geometry(const common::ButtonStyle& menu_style, std::uint32_t width,
                    std::uint32_t height, float ui_scale);

  // Lists the read mails of the world's levels and lays them out in `column` over the window of
  // the last geometry, in the current language; the scroll stays. A copy ends the thread.
  void lay_out(std::span<const world::Level> levels);

  // Scrolls back towards the top by `amount` pixels, stopping at 0.
  void scroll_back(std::uint32_t amount);

  // Scrolls deeper by `amount` pixels, stopping at the limit.
  void scroll_deeper(std::uint32_t amount);

  // Opens a closed inbox, closes an open one.
  void toggle() { button.active = !button.active; }

  // Closes the inbox.
  void close() { button.active = false; }
};

}  // namespace tessarine::compute::facility
