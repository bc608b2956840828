// The editor panel's pointer input and shortcuts: hovers, presses into the entries, double
// clicks, clicks on the selector and the panel's buttons, the execution-rate switch, the wheel,
// the pointer shape, Ctrl+Tab and the check after every edit key. Compute thread.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <variant>

#include "codeinput/code_inputs.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::codeinput {
namespace {

using robo_api::CodeableKind;

// What a button of the rate switch turns each rate into.
constexpr std::array<std::uint8_t, 6> k_slower_rate{0, 0, 1, 2, 3, 4};
constexpr std::array<std::uint8_t, 6> k_faster_rate{1, 2, 3, 4, 5, 5};
static_assert(k_slower_rate.size() == k_execution_pauses.size() &&
              k_faster_rate.size() == k_execution_pauses.size());

// Whether the entry's area holds the point: from the window's left edge to the panel's, between
// the entry's top and bottom.
bool entry_holds(const CodeEntry& entry, float x, float y) {
  return x <= 2.0F * entry.right_edge - 1.0F && entry.bottom_y <= y && y <= entry.top_y;
}

// Whether x lies on the entry's scrollbar strip along its right edge.
bool on_scrollbar(const CodeEntry& entry, float x, std::uint32_t width) {
  const auto w = static_cast<float>(width);
  return common::pixel_x(x, w) > entry.right_edge * w - entry.scrollbar_px;
}

// The index of a rate, checked: the rate switch only ever holds one of the six.
std::size_t rate_index(std::uint8_t rate) {
  if (rate >= k_execution_pauses.size()) {
    platform::fatal(fmt::format("Execution rate {} out of range", rate));
  }
  return rate;
}

}  // namespace

void CodeInputs::hover(float x, float y, compute::common::Modifiers modifiers) {
  const std::uint32_t bits = modifiers.bits;
  BranchSelect& selector = branch_select;
  selector.bar.on_hover(x, y, bits);
  selector.toggle.on_hover(x, y, bits);
  selector.delete_button.on_hover(x, y, bits);
  bool on_row = false;
  for (BranchEntry& row : selector.entries) {
    row.button.on_hover(x, y, bits);
    on_row = on_row || row.button.hover.has_value();
  }
  // The open list hangs over the entries; what lies under it keeps its hover.
  if (selector.bar.hover || (selector.open && on_row)) return;

  for (common::Button* button : {&run_button, &rate_switch.slower, &rate_switch.faster,
                                 &reference_button, &archive_button}) {
    button->on_hover(x, y, bits);
  }
  if (steps_offered()) {
    step_button.on_hover(x, y, bits);
    if (entries.size() >= 2) first_step_button.on_hover(x, y, bits);
  } else {
    step_button.hover.reset();
    first_step_button.hover.reset();
  }
  for (auto& [kind, entry] : entries) {
    for (markup::NameButton& name : entry.api_summary.names) name.button.on_hover(x, y, bits);
  }
}

void CodeInputs::press(float x, float y, std::uint32_t width, std::uint32_t height,
                       compute::common::Modifiers modifiers) {
  const float edge = 2.0F * panel_edge - 1.0F;
  if (x > edge || y >= reference_button.rect.bottom || x < -1.0F) return;
  if (run_button.rect.contains(x, y)) return;
  if (steps_offered() && (step_button.rect.contains(x, y) ||
                          (entries.size() >= 2 && first_step_button.rect.contains(x, y)))) {
    return;
  }

  for (auto& [kind, entry] : entries) {
    if (!entry_holds(entry, x, y)) continue;
    if (!entry.text.press(x, y, width, height, modifiers, on_scrollbar(entry, x, width))) continue;
    if (focus && *focus != kind) {
      const auto left = entries.find(*focus);
      if (left != entries.end()) left->second.text.selection.reset();
    }
    focus = kind;
    return;
  }
}

void CodeInputs::double_click(float x, float y, std::uint32_t /*width*/, std::uint32_t /*height*/,
                              compute::common::Modifiers /*modifiers*/) {
  const float edge = 2.0F * panel_edge - 1.0F;
  if (x > edge || y >= reference_button.rect.bottom) return;
  if (run_button.rect.contains(x, y) || (steps_offered() && step_button.rect.contains(x, y))) {
    return;
  }
  if (!focus) return;
  const auto focused = entries.find(*focus);
  if (focused != entries.end()) focused->second.text.select_word();
}

void CodeInputs::click(float x, float y, std::uint32_t /*width*/, std::uint32_t /*height*/,
                       compute::common::Modifiers modifiers) {
  if (x > 2.0F * panel_edge - 1.0F) return;
  const std::uint32_t bits = modifiers.bits;

  BranchSelect& selector = branch_select;
  if (selector.toggle.click(x, y, bits)) return;
  if (!selector.delete_button.hidden && selector.delete_button.click(x, y, bits)) return;
  if (selector.bar.click(x, y, bits)) return;
  if (selector.open) {
    for (BranchEntry& row : selector.entries) {
      if (row.button.click(x, y, bits)) return;
    }
  }
  selector.close_requested = true;

  run_button.click(x, y, bits);
  if (steps_offered()) step_button.click(x, y, bits);
  reference_button.click(x, y, bits);
  archive_button.click(x, y, bits);
  if (steps_offered() && entries.size() >= 2) first_step_button.click(x, y, bits);
  for (auto& [kind, entry] : entries) press_summary(entry.api_summary, x, y);

  // The rate switch acts at once. Lowering at rate 1 keeps the rate and, with a single entry
  // whose run goes on, pauses it through the step action instead.
  const std::uint8_t before = rate;
  rate_switch.slower.click(x, y, bits);
  rate_switch.faster.click(x, y, bits);
  if (rate_switch.slower.take_click()) rate = k_slower_rate[rate_index(rate)];
  const bool raised = rate_switch.faster.take_click();
  if (raised) rate = k_faster_rate[rate_index(rate)];

  if (before != k_paused_rate && !raised && rate == k_paused_rate) {
    rate = before;
    if (entries.size() == 1 && run_button.active && !step_button.hidden) {
      step_button.mark_clicked(compute::common::Modifiers{}.bits);
    }
  }
  if (before == k_paused_rate && raised) {
    // Every waiting phase goes on at once; the next turn gives the entries the new rate.
    for (auto& [kind, entry] : entries) entry.compute->unpause_phase();
  }
}

void CodeInputs::scroll_up(float x, float y) {
  if (x < -1.0F) return;
  const auto found = std::ranges::find_if(
      entries, [&](const auto& item) { return entry_holds(item.second, x, y); });
  if (found != entries.end()) found->second.text.scroll_up();
}

void CodeInputs::scroll_down(float x, float y) {
  if (x < -1.0F) return;
  const auto found = std::ranges::find_if(
      entries, [&](const auto& item) { return entry_holds(item.second, x, y); });
  if (found != entries.end()) found->second.text.scroll_down();
}

std::optional<CursorIcon> CodeInputs::cursor_icon(float x, float y, std::uint32_t width,
                                                  std::uint32_t height) const {
  if (x > 2.0F * panel_edge - 1.0F) return std::nullopt;
  if (run_button.rect.contains(x, y) ||
      (steps_offered() && (step_button.rect.contains(x, y) ||
                           (entries.size() >= 2 && first_step_button.rect.contains(x, y))))) {
    return std::nullopt;
  }
  if (branch_select.open && std::ranges::any_of(branch_select.entries, [&](const BranchEntry& row) {
        return row.button.rect.contains(x, y);
      })) {
    return std::nullopt;
  }

  const float from_top = common::pixel_y(y, height);
  for (const auto& [kind, entry] : entries) {
    if (!entry_holds(entry, x, y) || on_scrollbar(entry, x, width)) continue;
    const TextEntry& text = entry.text;
    if (from_top <= static_cast<float>(text.text_top_px) - text.row_gap_px() / 2.0F) continue;
    if (text.suggestion_at(x, y, width, height)) continue;
    return CursorIcon::Text;
  }
  return std::nullopt;
}

void CodeInputs::select_next_entry() {
  const auto next = std::ranges::find_if(
      entries, [&](const auto& item) { return !focus || item.first != *focus; });
  if (next == entries.end()) return;
  focus = next->first;
  TextEntry& text = next->second.text;
  text.scroll_to_cursor(text.cursor);
}

void CodeInputs::on_key() {
  if (!branch_select.current) return;
  const auto* best = std::get_if<Branch::Best>(&branch_select.current->data);
  if (best == nullptr || shows_code(best->code ? *best->code : world::CodeMap{})) return;
  branch_select.switch_to(std::nullopt, live_code());
}

}  // namespace tessarine::compute::codeinput
