// The menu screens' entries: layout, focus, hover, presses and slider holds. Compute thread.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute_common/button.hpp"

namespace tessarine::compute::common {

namespace {

// Runs a menu page whose entries are buttons and sliders in one variant type, stacked in a column.
// Focus has no field of its own: the first selectable entry with a hover value is the focused one,
// so keys and pointer share that state. Presses leave marks on the buttons, which take_activated
// and take_back_activated later collect and clear. layout_menu_pages derives the entry size from
// the window and gives each page its rectangles.
std::optional<PointerRest>& highlight_of(MenuItem& item) {
  return std::visit([](auto& entry) -> std::optional<PointerRest>& { return entry.hover; }, item);
}

// The entry index of the first selectable highlighted entry, with its place among the
// selectable ones.
struct Focus {
  // With a disabled button, an enabled button and a focused slider, entry is 2 and rank is 1.
  // entry indexes the array; rank is used for stepping.
  std::size_t entry = 0;
  std::size_t rank = 0;
};

std::optional<Focus> focused(std::span<const MenuItem> items) {
  std::size_t rank = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!selectable(items[i])) continue;
    if (highlight(items[i])) return Focus{i, rank};
    ++rank;
  }
  return std::nullopt;
}

// Highlights the selectable entry at place target; a target past the last one highlights nothing.
// The old highlight is not removed here, so callers reset it first.
void focus_rank(std::span<MenuItem> items, std::size_t target) {
  std::size_t rank = 0;
  for (MenuItem& item : items) {
    if (!selectable(item)) continue;
    if (rank == target) {
      // Key focus writes the same kind of value as pointer hover, stamped with the current time.
      highlight_of(item) = PointerRest{platform::seconds_since_start(), 0.0F, 0.0F, 0};
      return;
    }
    ++rank;
  }
}

std::size_t selectable_count(std::span<const MenuItem> items) {
  return static_cast<std::size_t>(std::ranges::count_if(items, selectable));
}

}  // namespace

bool selectable(const MenuItem& item) {
  const auto* button = std::get_if<MenuButton>(&item);
  // Only buttons can be disabled, so a slider is always selectable.
  return button == nullptr || !button->disabled;
}

const std::optional<PointerRest>& highlight(const MenuItem& item) {
  return std::visit(
      [](const auto& entry) -> const std::optional<PointerRest>& { return entry.hover; }, item);
}

// Stacks the entries downwards from y = 1, then moves the whole column down to centre it. Sizes
// are in GL units, where the window spans -1 to 1; both gaps are fractions of the entry height.
void MenuPage::layout(float w, float h, float gap, float extra_gap) {
  float y = 1.0F;
  for (std::size_t i = 0; i < count; ++i) {
    std::visit(
        [&](auto& entry) {
          // A slider takes only the right half of the column, from the centre to w / 2, while a
          // button takes the full width.
          const bool is_slider = std::is_same_v<std::decay_t<decltype(entry)>, Slider>;
          entry.rect = GlRect{is_slider ? 0.0F : -w / 2.0F, y, w / 2.0F, y - h};
        },
        entries[i]);
    // With h = 0.2 and gap = 0.5, the next entry starts 0.3 lower.
    y -= h * (1.0F + gap);
    if (gap_after[i]) y -= extra_gap * h;
  }
  // Without entries, count - 1 would wrap round and index outside the array.
  if (count == 0) return;
  const float last_bottom =
      std::visit([](const auto& e) { return e.rect.bottom; }, entries[count - 1]);
  // Half the space left under the column goes above it: a last bottom of -0.4 leaves 0.6, so a
  // shift of 0.3 puts the column between 0.7 and -0.7.
  const float shift = std::fabs(last_bottom + 1.0F) / 2.0F;
  for (MenuItem& item : items()) {
    std::visit(
        [&](auto& entry) {
          entry.rect.top -= shift;
          entry.rect.bottom -= shift;
        },
        item);
  }
}

void MenuPage::focus_next() {
  const std::size_t n = selectable_count(items());
  if (n == 0) return;
  // With nothing focused, the first selectable entry gets the focus.
  std::size_t target = 0;
  if (const auto focus = focused(items())) {
    highlight_of(entries[focus->entry]).reset();
    // Wraps at the end: with n = 3, rank 2 goes to 0. Ranks count selectable entries whether
    // highlighted or not, so the reset does not change them.
    target = (focus->rank + 1) % n;
  }
  focus_rank(items(), target);
}

void MenuPage::focus_previous() {
  const std::size_t n = selectable_count(items());
  if (n == 0) return;
  std::size_t target = n - 1;
  if (const auto focus = focused(items())) {
    highlight_of(entries[focus->entry]).reset();
    // Rank 0 wraps to the last entry; subtracting 1 from the unsigned 0 would give a huge number.
    target = focus->rank == 0 ? n - 1 : focus->rank - 1;
  }
  focus_rank(items(), target);
}

void MenuPage::activate() {
  const auto focus = focused(items());
  if (!focus) return;
  // A focused slider ignores activation.
  if (auto* b = std::get_if<MenuButton>(&entries[focus->entry])) b->mark_clicked(0);
}

void MenuPage::decrease() {
  const auto focus = focused(items());
  if (!focus) return;
  MenuItem& item = entries[focus->entry];
  if (auto* s = std::get_if<Slider>(&item)) {
    // A slider already at 0 is not marked as changed.
    if (s->value > 0.0) {
      // The step is 0.1 unless the slider has its own, and the result stops at 0: 0.05 goes to 0,
      // not -0.05.
      s->value = std::max(s->value - s->step.value_or(0.1), 0.0);
      s->changed = true;
    }
    return;
  }
  auto& b = std::get<MenuButton>(item);
  // On a button, decrease is a back press, kept apart from the ordinary click and collected by
  // take_back_activated.
  b.back_activated = 0;
  b.click_time = platform::seconds_since_start();
}

void MenuPage::increase() {
  const auto focus = focused(items());
  if (!focus) return;
  MenuItem& item = entries[focus->entry];
  if (auto* s = std::get_if<Slider>(&item)) {
    if (s->value < 1.0) {
      s->value = std::min(s->value + s->step.value_or(0.1), 1.0);
      s->changed = true;
    }
    return;
  }
  // On a button, increase does the same as activate.
  std::get<MenuButton>(item).mark_clicked(0);
}

void MenuPage::hover(float x, float y, std::uint32_t modifiers) {
  for (MenuItem& item : items()) {
    std::visit([&](auto& entry) { entry.on_hover(x, y, modifiers); }, item);
  }
}

void MenuPage::click(float x, float y, std::uint32_t modifiers) {
  // The result is dropped because presses are collected later through take_activated.
  for (MenuItem& item : items()) (void)click_menu_item(item, x, y, modifiers);
}

void MenuPage::clear_focus() {
  for (MenuItem& item : items()) highlight_of(item).reset();
}

// Stops at the first slider that accepts the grab, so one call never grabs two. The result tells
// the caller whether the pointer now holds a slider.
bool MenuPage::grab_slider(float x, float y, std::uint32_t modifiers) {
  for (MenuItem& item : items()) {
    if (auto* s = std::get_if<Slider>(&item); s && s->grab_at(x, y, modifiers)) {
      return true;
    }
  }
  return false;
}

void MenuPage::drag_slider(float x, float y, std::uint32_t modifiers) {
  for (MenuItem& item : items()) {
    if (auto* s = std::get_if<Slider>(&item)) s->drag_to(x, y, modifiers);
  }
}

void MenuPage::release_slider() {
  for (MenuItem& item : items()) {
    if (auto* s = std::get_if<Slider>(&item)) s->release();
  }
}

// Returns the index of a pressed, enabled button and clears the presses of all buttons. If several
// were pressed since the last call, the last in the list wins.
std::optional<std::size_t> MenuPage::take_activated() {
  std::optional<std::size_t> taken;
  for (std::size_t i = 0; i < count; ++i) {
    auto* b = std::get_if<MenuButton>(&entries[i]);
    if (b == nullptr) continue;
    // Every press is cleared, so a disabled button's click cannot linger until it is enabled.
    if (b->take_click() && !b->disabled) taken = i;
  }
  return taken;
}

std::optional<std::size_t> MenuPage::take_back_activated() {
  std::optional<std::size_t> taken;
  for (std::size_t i = 0; i < count; ++i) {
    auto* b = std::get_if<MenuButton>(&entries[i]);
    if (b == nullptr) continue;
    // Read before the reset, which also clears the presses of disabled buttons.
    const bool pressed = b->back_activated.has_value();
    b->back_activated.reset();
    if (pressed && !b->disabled) taken = i;
  }
  return taken;
}

MenuButton& MenuPage::button(std::size_t index) {
  // The bound is tested first, as entries beyond count are not part of the page.
  auto* b = index < count ? std::get_if<MenuButton>(&entries[index]) : nullptr;
  if (b == nullptr) platform::fatal("menu entry is not a button");
  return *b;
}

Slider& MenuPage::slider(std::size_t index) {
  auto* s = index < count ? std::get_if<Slider>(&entries[index]) : nullptr;
  if (s == nullptr) platform::fatal("menu entry is not a slider");
  return *s;
}

const Slider& MenuPage::slider(std::size_t index) const {
  // The cast is sound because the non-const overload only looks the entry up and changes nothing.
  return const_cast<MenuPage&>(*this).slider(index);
}

bool layout_menu_pages(std::span<MenuPage> pages, const MenuSizes& sizes, std::uint32_t width,
                       std::uint32_t height, float ui_scale) {
  // Both sides are divisors below. On false, the pages keep their previous rectangles.
  if (width == 0 || height == 0) return false;
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const float m = std::min(w, h);
  // Sizes are fractions of the shorter window side, and 2 / w converts pixels to GL units. In a
  // 1600 x 900 window at scale 1, a button_width of 0.4 is 360 pixels, or 0.45.
  const float entry_width = static_cast<float>(sizes.button_width) * m * ui_scale * 2.0F / w;
  const float entry_height = static_cast<float>(sizes.button_height) * m * ui_scale * 2.0F / h;
  for (MenuPage& page : pages) {
    page.layout(entry_width, entry_height, static_cast<float>(sizes.gap),
                static_cast<float>(sizes.extra_gap));
  }
  return true;
}

}  // namespace tessarine::compute::common
