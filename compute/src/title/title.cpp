// The title screen's layout, pointer and key handling and its turn update. Compute thread.
#include "tessarine_compute/title/title.hpp"

#include <cmath>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "style/button_style.hpp"
#include "tessarine_translation/language.hpp"
#include "title/title_style.hpp"

namespace tessarine::compute::title {

namespace {

// The members of the focus cycle in forward order: per slot its select button when the slot is
// not the current one, its confirmation when that shows; `begin` last. Never empty.
std::vector<common::Button*> focus_cycle(Title& title) {
  std::vector<common::Button*> cycle;
  for (TitleSlot& slot : title.slots) {
    if (!slot.select.active) {
      cycle.push_back(&slot.select);
    } else if (slot.confirm.active) {
      cycle.push_back(&slot.confirm);
    }
  }
  cycle.push_back(&title.begin);
  return cycle;
}

// Moves the focus one member on along `cycle`: the focused member and those before it lose
// their hover, the member after it (the first one when none is focused or the last one was)
// gains it.
template <std::ranges::range Cycle>
void move_focus(Cycle&& cycle) {
  common::Button* target = nullptr;
  bool next_is_target = false;
  for (common::Button* member : cycle) {
    if (next_is_target) {
      target = member;
      break;
    }
    next_is_target = member->hover.has_value();
    member->hover.reset();
  }
  if (target == nullptr) target = *std::ranges::begin(cycle);
  target->hover = common::PointerRest{platform::seconds_since_start(), 0.0F, 0.0F, 0};
}

// The number at "title" → `key`, or 1.0 when it is missing or not a number.
float slot_value(const style::YamlValue& document, std::string_view key) {
  return static_cast<float>(document["title"][key].number().value_or(1.0));
}

}  // namespace

bool is_fresh(const progress::Progress& profile) {
  return profile.levels.size() == 1 && !profile.levels.front().company_message_read;
}

void title_style(Title& title, const style::YamlValue& document, std::uint32_t width,
                 std::uint32_t height, float ui_scale) {
  const style::YamlValue& button = document["title"]["button"];
  style::read_button_style(title.button_style, button, 1.0F);
  const float unscaled_vpad = title.button_style.size_vpad;
  style::read_button_style(title.button_style, button, ui_scale);
  title.button_style.size_vpad = unscaled_vpad;

  const common::ButtonStyle& look = title.button_style;
  const float side = std::round(static_cast<float>(std::min(width, height)) * look.size);
  const auto [bw, bh] = common::button_extent(look, width, height);
  const float gap = look.size_hpad * bw;
  for (std::size_t i = 0; i < title.slots.size(); ++i) {
    TitleSlot& slot = title.slots[i];
    slot.delete_size = slot_value(document, "delete_size");
    slot.delete_confirm_gap = slot_value(document, "delete_confirm_gap");

    const float left = -1.5F * bw - gap + static_cast<float>(i) * (bw + gap);
    slot.select.rect = {left, bh / 2.0F, left + bw, -bh / 2.0F};

    const float centre_x = left + bw / 2.0F;
    const float centre_y = -bh;
    const float half_width = slot.delete_size * side / static_cast<float>(width);
    const float half_height = slot.delete_size * bh / 2.0F;
    slot.delete_button.rect = {centre_x - half_width, centre_y + half_height, centre_x + half_width,
                               centre_y - half_height};
    const float square = 2.0F * half_width;
    const float confirm_left = slot.delete_button.rect.right + slot.delete_confirm_gap * square;
    slot.confirm.rect = {confirm_left, slot.delete_button.rect.top, confirm_left + square,
                         slot.delete_button.rect.bottom};
  }
  const float begin_top = -bh / 2.0F - look.size_vpad * bh;
  title.begin.rect = {-1.0F, begin_top, 1.0F, begin_top - bh};
}

std::string_view kept_aside_notice_text(progress::SavesKeptAside kept) {
  switch (kept) {
    case progress::SavesKeptAside::Newest:
      return k_kept_aside_notice;
    case progress::SavesKeptAside::OnlySave:
      return k_only_save_kept_aside_notice;
    case progress::SavesKeptAside::Both:
      return k_neither_read_notice;
    case progress::SavesKeptAside::None:
      break;
  }
  return {};
}

std::string notice_text(std::string_view notice, std::string_view error_log) {
  const std::size_t at = notice.find("{}");
  if (at == std::string_view::npos) return std::string(notice);
  std::string text(notice.substr(0, at));
  text += error_log;
  text += notice.substr(at + 2);
  return text;
}

void Title::enter_profile(const progress::Progress& profile, std::uint64_t slot,
                          bool in_title_screen, SlotFiles files) {
  showing = in_title_screen || is_fresh(profile);
  // The kept-aside notice speaks of the profile on screen, never of one taken over before.
  kept_aside_notice = false;
  kept_aside_text = kept_aside_notice_text(files.kept_aside);
  error_log = std::move(files.error_log);
  if (slot < k_title_slots) {
    const auto bit = static_cast<std::uint8_t>(1U << slot);
    if (files.held) {
      if ((held_slots_noticed & bit) == 0) {
        held_slots_noticed |= bit;
        held_notice = true;
        showing = true;
      }
    } else if (files.kept_aside != progress::SavesKeptAside::None &&
               (kept_aside_slots_noticed & bit) == 0) {
      kept_aside_slots_noticed |= bit;
      kept_aside_notice = true;
      showing = true;
    }
  }
  // A notice that went with the profile before leaves the screen now, not at the next update.
  if (!held_notice && !kept_aside_notice) notice_label = {};
}

bool Title::hold_quit_for_notice(std::uint64_t slot, bool slot_held,
                                 std::string_view error_log_place) {
  if (!slot_held || slot >= k_title_slots) return false;
  const auto bit = static_cast<std::uint8_t>(1U << slot);
  if ((held_slots_noticed_at_quit & bit) != 0) return false;
  held_slots_noticed_at_quit |= bit;
  held_slots_noticed |= bit;
  // Already on screen: the player has read it and quits all the same.
  if (showing && held_notice) return false;
  held_notice = true;
  showing = true;
  error_log = error_log_place;
  return true;
}

void Title::hover(float x, float y, std::uint32_t modifiers) {
  begin.on_hover(x, y, modifiers);
  for (TitleSlot& slot : slots) {
    slot.select.on_hover(x, y, modifiers);
    for (common::Button* shown_only : {&slot.delete_button, &slot.confirm}) {
      if (shown_only->active) {
        shown_only->on_hover(x, y, modifiers);
      } else {
        shown_only->hover.reset();
      }
    }
  }
}

void Title::click(float x, float y, std::uint32_t modifiers) {
  (void)begin.click(x, y, modifiers);
  for (TitleSlot& slot : slots) {
    (void)slot.select.click(x, y, modifiers);
    if (slot.delete_button.active) (void)slot.delete_button.click(x, y, modifiers);
    if (slot.confirm.active) slot.confirm.active = slot.confirm.click(x, y, modifiers);
  }
}

void Title::focus_next() {
  move_focus(focus_cycle(*this));
}

void Title::focus_previous() {
  move_focus(focus_cycle(*this) | std::views::reverse);
}

void Title::activate_focused() {
  for (common::Button* member : focus_cycle(*this)) {
    if (member->hover) {
      member->mark_clicked(0);
      return;
    }
  }
}

void Title::press_delete() {
  for (TitleSlot& slot : slots) {
    if (slot.delete_button.active) {
      slot.delete_button.mark_clicked(0);
      return;
    }
  }
}

TitleAction Title::update(const progress::Progress& current, std::uint64_t current_slot) {
  if (!showing) return {};
  const bool fresh = is_fresh(current);
  translation::with_current_language([&](std::string_view language) {
    label = translation::translate(language, fresh ? "Begin" : "Continue");
    const std::string_view shown = held_notice         ? k_held_slot_notice
                                   : kept_aside_notice ? kept_aside_text
                                                       : std::string_view();
    notice_label = shown.empty() ? std::string()
                                 : notice_text(translation::translate(language, shown), error_log);
  });
  if (begin.take_click()) {
    showing = false;
    held_notice = false;
    kept_aside_notice = false;
    notice_label = {};
    hidden_at = platform::seconds_since_start();
    return {TitleAction::Begin{}};
  }
  for (std::uint64_t i = 0; i < slots.size(); ++i) {
    TitleSlot& slot = slots[i];
    const bool is_current = i == current_slot;
    slot.select.active = is_current;
    slot.delete_button.active = is_current && !fresh;
    if (!slot.delete_button.active) slot.confirm.active = false;
    if (slot.select.take_click() && !is_current) return {TitleAction::SelectSlot{i}};
    // Only a shown delete button arms the confirmation: a click marked on another slot's must
    // never lead to deleting the current profile.
    if (slot.delete_button.take_click() && slot.delete_button.active) slot.confirm.active = true;
    if (slot.confirm.take_click() && slot.confirm.active) return {TitleAction::DeleteSlot{i}};
  }
  return {};
}

}  // namespace tessarine::compute::title
