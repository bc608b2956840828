// The tooltips' pure rules. Main thread.
#include "views/screens/tooltip_rules.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"

namespace tessarine::views::screens {
namespace {

namespace font = compute::font;

// ORDER: the kinds, as they are searched.
constexpr std::array<TooltipText, k_tooltip_kinds> k_texts{{
    {"Code Reference", "F1"},
    {"Message Archive", "F2"},
    {"Increase Speed", "ctrl +"},
    {"Decrease Speed", "ctrl -"},
    {"Increase Code Execution Rate", ""},
    {"Decrease Code Execution Rate", ""},
    {"Menu", "Esc"},
    {"Exit Level", "ctrl q"},
    {"", "ctrl 1"},
    {"", "ctrl 2"},
    {"", "ctrl 3"},
    {"", "ctrl 4"},
    {"", "ctrl 5"},
    {"Dark Stage", "ctrl 2"},
    {"Dark Stage", "ctrl 3"},
    {"Dark Stage", "ctrl 4"},
    {"Dark Stage", "ctrl 5"},
    {"Dark Stage", "ctrl 6"},
    {"Run", "ctrl r"},
    {"Pause", "ctrl t"},
    {"Stop", "ctrl alt r"},
    {"Run (paused)", "ctrl t"},
    {"Reset", "ctrl alt r"},
    {"Step forward", "arrow-right"},
    {"Step over", "arrow-down"},
    {"Delete profile", ""},
    {"Confirm delete", ""},
    {"Load / Save new approach", ""},
    {"Delete name", ""},
    {"Company Inbox", "F1"},
}};

// These are positions in k_texts, and the case labels in source() count the same way, so an entry
// inserted in the table means renumbering both.
constexpr std::uint8_t k_first_stage = 8;
constexpr std::uint8_t k_first_dark_stage = 13;
constexpr std::uint8_t k_delete_profile = 25;
constexpr std::uint8_t k_confirm_delete = 26;
constexpr std::uint8_t k_company_inbox = 29;

bool hovered(const Button* button) {
  return button != nullptr && button->hover.has_value();
}

// Whether the common conditions let `kind` show.
bool allowed(std::uint8_t kind, const compute::ScreensInFront& front) {
  // The menu's tooltip passes before the other checks, so it can still show while an open menu or
  // unread notices hold back the rest.
  if (kind == k_menu_tooltip) return true;
  if (front.menu_open() || front.unread_notices) return false;
  // A title kind is exempt from the title's ban but does not require the title to be in front.
  const bool title_kind = kind == k_delete_profile || kind == k_confirm_delete;
  if (front.title && !title_kind) return false;
  if (front.facility && kind != k_company_inbox) return false;
  return true;
}

// The button whose hover a kind reads, when the kind's own condition holds.
const Button* source(std::uint8_t kind, const TooltipSources& s) {
  const Button* step = hovered(s.step) ? s.step : s.second_step;
  const bool step_active =
      (s.step != nullptr && s.step->active) || (s.second_step != nullptr && s.second_step->active);
  const bool run_active = s.run != nullptr && s.run->active;
  // Splits the step button between two kinds: 23 reads it when this is false, 24 when it is true,
  // so both cannot match at once.
  const bool step_over = s.step_pulse || (s.alt_held && step_active);
  switch (kind) {
    case 0:
      return s.reference;
    case 1:
      return s.archive;
    case 2:
      return s.speed_up;
    case 3:
      return s.speed_down;
    case 4:
      return s.show_rate_switch ? s.rate_up : nullptr;
    case 5:
      return s.show_rate_switch ? s.rate_down : nullptr;
    case 6:
      return s.menu;
    case 7:
      return s.exit_level;
    case 18:
      // Kinds 18, 20 and 22 share the run button without clashing. With an outcome, 18 takes it
      // while the run is idle, and 20 once the run is active or Alt is held with an active step
      // button. Without an outcome, 22 takes it.
      return s.has_outcome && !run_active && !(s.alt_held && step_active) ? s.run : nullptr;
    case 19:
      // Kinds 19 and 21 read the same button as 23 and 24 and do not exclude them. The search
      // order decides: Pause is found before Step forward when both would match.
      return s.show_rate_switch && run_active ? step : nullptr;
    case 20:
      return s.has_outcome && (run_active || (s.alt_held && step_active)) ? s.run : nullptr;
    case 21:
      return s.show_rate_switch && s.has_outcome && s.rate_above_zero && !run_active ? step
                                                                                     : nullptr;
    case 22:
      if (!s.has_outcome) return s.run;
      return s.stopped_reset != nullptr && !s.stopped_reset->hidden ? s.stopped_reset : nullptr;
    case 23:
      return step_over ? nullptr : step;
    case 24:
      return step_over ? step : nullptr;
    case k_delete_profile:
    case k_confirm_delete: {
      const auto& buttons = kind == k_delete_profile ? s.slot_delete : s.slot_confirm;
      for (const Button* b : buttons) {
        // An inactive button is passed over even when hovered, and the loop goes on to the next
        // slot.
        if (hovered(b) && b->active) return b;
      }
      return nullptr;
    }
    case 27:
      // A visible delete button under the pointer takes the hover away from the bar. Without this,
      // 27 would be found first and 28 would not get its turn.
      return hovered(s.branch_delete_name) && !s.branch_delete_name->hidden ? nullptr
                                                                            : s.branch_main;
    case 28:
      return s.branch_delete_name != nullptr && !s.branch_delete_name->hidden ? s.branch_delete_name
                                                                              : nullptr;
    case k_company_inbox:
      return s.inbox;
    default:
      break;
  }
  if (kind >= k_first_stage && kind < k_first_dark_stage) {
    const std::size_t k = kind - k_first_stage;
    if (s.normal_stages > k && s.stage_buttons.size() > k) return &s.stage_buttons[k];
    return nullptr;
  }
  if (kind >= k_first_dark_stage && kind < k_first_dark_stage + 5) {
    // Dark kinds start at the second button: kind 13 gives k = 13 - 12 = 1, matching its ctrl 2.
    // With three normal stages and five buttons, kinds 8 to 10 read buttons 0 to 2, and kinds 15
    // and 16 read buttons 3 and 4.
    const std::size_t k = kind - (k_first_dark_stage - 1);
    if (s.stage_buttons.size() > k && s.normal_stages <= k) return &s.stage_buttons[k];
  }
  return nullptr;
}

}  // namespace

TooltipText tooltip_text(std::uint8_t kind) {
  if (kind >= k_texts.size()) return {};
  return k_texts[kind];
}

// Gathers the buttons and flags that allowed() and source() choose from. The result points into
// the state's world, code input and title, so it must not outlive them, and all three have to
// exist because they are dereferenced here.
TooltipSources tooltip_sources(const compute::State& state) {
  TooltipSources s;
  s.front = state.screens_in_front();
  s.alt_held = state.modifiers.has(compute::common::Modifier::Alt);
  const compute::world::World& world = *state.world;
  s.has_outcome = state.level_open();
  s.normal_stages = state.level().stages.size();
  const compute::codeinput::CodeInputsView& panel = *state.code_input;
  s.rate_above_zero = panel.rate != 0;
  s.show_rate_switch = state.show_rate_switch;
  // The step button pulses while a step over runs for its unit: the main step button steps the
  // probe when the level has two units, the other one the robot.
  if (const auto& origin = panel.step_over_origin) {
    using compute::robo_api::CodeableKind;
    const bool main_hovered = panel.step_button.hover.has_value();
    const CodeableKind kind =
        main_hovered && panel.entries.size() > 1 ? CodeableKind::Probe : CodeableKind::Robot;
    s.step_pulse = origin->contains(kind);
  }
  s.reference = &panel.reference_button;
  s.archive = &panel.archive_button;
  s.speed_up = &world.speed_switch.faster;
  s.speed_down = &world.speed_switch.slower;
  s.rate_up = &panel.rate_switch.faster;
  s.rate_down = &panel.rate_switch.slower;
  s.menu = &state.menu_button;
  s.exit_level = &world.exit_level_button;
  s.stage_buttons = world.variant_select.buttons;
  // A run button the lesson holds back ignores clicks and keys, so it offers no action either.
  if (!panel.run_button.hidden) s.run = &panel.run_button;
  // Hidden step buttons are not drawn, so they have no tooltip either.
  if (!panel.step_button.hidden) {
    s.step = &panel.step_button;
    s.second_step = &panel.first_step_button;
  }
  // Handed over even while hidden, like the branch delete button below; source() tests the hidden
  // flag of both.
  s.stopped_reset = &world.stopped_reset_button;
  for (std::size_t n = 0; n < compute::title::k_title_slots; ++n) {
    s.slot_delete[n] = &state.title->slots[n].delete_button;
    s.slot_confirm[n] = &state.title->slots[n].confirm;
  }
  s.branch_main = &panel.branch_select.bar;
  s.branch_delete_name = &panel.branch_select.delete_button;
  return s;
}

// Tells whether a kind applies now and since when the pointer has rested. Wheel and button times
// count too: with a rest since 10.0 s and a wheel turn at 10.4 s the result is 10.4, so the
// tracker's wait starts afresh.
std::optional<TooltipHover> tooltip_hover(std::uint8_t kind, const TooltipSources& sources) {
  if (kind >= k_tooltip_kinds || !allowed(kind, sources.front)) return std::nullopt;
  const Button* button = source(kind, sources);
  if (!hovered(button)) return std::nullopt;
  const compute::common::PointerRest& rest = *button->hover;
  return TooltipHover{std::max({rest.time, sources.last_wheel_time, sources.last_button_time}),
                      rest.x, rest.y, button->rect};
}

// Rises as the square of the elapsed share, so halfway through it gives 0.5 * 0.5 = 0.25. A t0 in
// the future gives 0, which lets the tracker pass the end of the wait directly.
float tooltip_fade_in(double now, double t0) {
  const double e = now - t0;
  if (e <= 0.0) return 0.0F;
  if (e >= k_tooltip_fade_in_seconds) return 1.0F;
  const double f = e / k_tooltip_fade_in_seconds;
  return static_cast<float>(f * f);
}

float tooltip_fade_out(double now, double t1) {
  const double e = now - t1;
  if (e <= 0.0) return 1.0F;
  if (e >= k_tooltip_fade_out_seconds) return 0.0F;
  const double f = 1.0 - e / k_tooltip_fade_out_seconds;
  return static_cast<float>(f * f);
}

// Advances the tooltips by one frame: finds or refreshes the current one, then lists those fading
// out, then the current one. The returned span views shown_, which the next call clears, so it has
// to be used before then.
std::span<const ShownTooltip> TooltipTracker::update(double now, double last_wheel_time,
                                                     double last_button_time, const Query& query) {
  shown_.clear();
  bool just_found = false;  // a tooltip that became current waits a frame before drawing
  // The search runs only without a current tooltip, and the first match wins. A current one stays
  // until its own kind stops matching, even if a lower kind starts to match meanwhile.
  if (!current_) {
    for (std::uint8_t kind = 0; kind < k_tooltip_kinds; ++kind) {
      if (const std::optional<TooltipHover> hover = query(kind)) {
        current_ = Current{kind, *hover};
        just_found = true;
        break;
      }
    }
  } else if (const std::optional<TooltipHover> hover = query(current_->kind)) {
    // The new hover brings its own time: a wheel turn or press moves it forward, and the alpha
    // below drops to 0 until the wait has passed again.
    current_->hover = *hover;
  } else {
    fading_.push_back({current_->kind, current_->hover, now});
    current_.reset();
  }
  for (const Fading& f : fading_) {
    const double rest = std::max({f.hover.since, last_wheel_time, last_button_time});
    // The fade in runs on beneath the fade out, and the lower value counts. A tooltip left when
    // its fade in stood at 0.25 goes on from there instead of jumping to 1.
    const float alpha = std::min(tooltip_fade_out(now, f.hidden_at),
                                 tooltip_fade_in(now, rest + k_tooltip_wait_seconds));
    if (alpha > 0.0F) shown_.push_back({f.kind, f.hover.x, f.hover.y, alpha, f.hover.button});
  }
  std::erase_if(fading_, [now](const Fading& f) {
    // An entry stays while its fade out is running and its wait was already over. One left before
    // its wait ended goes in the same call, so sweeping the pointer across buttons does not fill
    // the list.
    return !(f.hidden_at > now - k_tooltip_fade_out_seconds &&
             f.hover.since + k_tooltip_wait_seconds < now);
  });
  if (current_ && !just_found) {
    const float alpha = tooltip_fade_in(now, current_->hover.since + k_tooltip_wait_seconds);
    if (alpha > 0.0F) {
      shown_.push_back(
          {current_->kind, current_->hover.x, current_->hover.y, alpha, current_->hover.button});
    }
  }
  return shown_;
}

TooltipPlacement tooltip_placement(float x, float y, float width, float height, float distance) {
  namespace font = compute::font;
  const float px = (x + 1.0F) / 2.0F * width;
  const float py = height - (y + 1.0F) / 2.0F * height;
  const bool right_half = px >= width / 2.0F;
  const bool lower_half = py >= height / 2.0F;
  TooltipPlacement placement;
  placement.position = {right_half ? px - distance : px + distance,
                        lower_half ? py - distance : py + distance};
  placement.horizontal = right_half ? font::HorizontalAlign::Right : font::HorizontalAlign::Left;
  placement.vertical = lower_half ? font::VerticalAlign::Bottom : font::VerticalAlign::Top;
  return placement;
}

namespace {

using compute::common::PixelRect;

bool boxes_overlap(const PixelRect& a, const PixelRect& b) {
  // Strict comparisons: rectangles that share an edge do not overlap, so a box moved flush against
  // a control counts as clear of it.
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// The area `at` covers of `rects`.
float covered_area(const PixelRect& at, std::span<const PixelRect> rects) {
  float area = 0.0F;
  for (const PixelRect& r : rects) {
    if (!boxes_overlap(at, r)) continue;
    area += (std::min(at.right, r.right) - std::max(at.left, r.left)) *
            (std::min(at.bottom, r.bottom) - std::max(at.top, r.top));
  }
  return area;
}

// The gap between two rectangles; 0 where they touch or overlap.
float rect_gap(const PixelRect& a, const PixelRect& b) {
  const float dx = std::max({0.0F, b.left - a.right, a.left - b.right});
  const float dy = std::max({0.0F, b.top - a.bottom, a.top - b.bottom});
  return std::hypot(dx, dy);
}

// How far the middle of `control` lies from `box`; 0 inside it.
float middle_apart(const PixelRect& box, const PixelRect& control) {
  // Settles ties in reads_as_label_of(), where a wide box can have the same gap to several buttons
  // of a row.
  const float x = (control.left + control.right) / 2.0F;
  const float y = (control.top + control.bottom) / 2.0F;
  return std::hypot(std::max({0.0F, box.left - x, x - box.right}),
                    std::max({0.0F, box.top - y, y - box.bottom}));
}

// Distances closer than this are equal: the buttons of one row lie a rounding apart.
constexpr float k_equal_px = 0.5F;

}  // namespace

bool reads_as_label_of(const PixelRect& box, const PixelRect& own,
                       std::span<const PixelRect> others) {
  const float own_gap = rect_gap(box, own);
  const float own_middle = middle_apart(box, own);
  return std::ranges::none_of(others, [&](const PixelRect& other) {
    const float other_gap = rect_gap(box, other);
    if (std::fabs(other_gap - own_gap) <= k_equal_px) {
      return middle_apart(box, other) < own_middle - k_equal_px;
    }
    return other_gap < own_gap;
  });
}

// Tries the plain place first, then a list of places with shifts off what they cover, and last a
// grid around the button. `box` measures a placement and may give nothing. Without a clean place
// the best score from the list is used, and failing that the plain place.
TooltipPlacement tooltip_placement_clear(float x, float y, float width, float height,
                                         float distance, const PixelRect& button,
                                         const TooltipBox& box, const TooltipSurroundings& around) {
  using font::HorizontalAlign;
  using font::VerticalAlign;
  const TooltipPlacement toward_middle = tooltip_placement(x, y, width, height, distance);
  // How well a box sits: whether it reads as another control's label, how much it hides of its
  // own button (the one under the pointer), of the text and of the other controls, how far it
  // lies from its button; less is better, in that order.
  using Score = std::tuple<bool, float, float, float, float>;
  const auto score = [&](const PixelRect& at) {
    // Tuples compare from the left and false sorts before true, so a box that reads as the
    // button's label beats one that does not, whatever either covers.
    return Score{!reads_as_label_of(at, button, around.controls),
                 covered_area(at, std::span(&button, 1)), covered_area(at, around.text),
                 covered_area(at, around.controls), rect_gap(at, button)};
  };
  // A place that reads as its button's label and covers nothing, the button included.
  const auto clean = [](const Score& s) {
    return !std::get<0>(s) && std::get<1>(s) == 0.0F && std::get<2>(s) == 0.0F &&
           std::get<3>(s) == 0.0F;
  };
  const std::optional<PixelRect> first = box(toward_middle);
  if (!first || clean(score(*first))) return toward_middle;

  const auto in_window = [&](const PixelRect& at) {
    return at.left >= 0 && at.top >= 0 && at.right <= width && at.bottom <= height;
  };
  const float px = (x + 1.0F) / 2.0F * width;
  const float py = height - (y + 1.0F) / 2.0F * height;
  const float middle_x = (button.left + button.right) / 2.0F;
  const float middle_y = (button.top + button.bottom) / 2.0F;
  const auto at = [](float ax, float ay, HorizontalAlign h, VerticalAlign v) {
    return TooltipPlacement{{ax, ay}, h, v};
  };
  const auto flip_h = [](HorizontalAlign h) {
    return h == HorizontalAlign::Right ? HorizontalAlign::Left : HorizontalAlign::Right;
  };
  const auto flip_v = [](VerticalAlign v) {
    return v == VerticalAlign::Bottom ? VerticalAlign::Top : VerticalAlign::Bottom;
  };
  const TooltipPlacement& m = toward_middle;
  const float below = button.bottom + distance;
  const float above = button.top - distance;
  // The order matters, because offer() keeps the earlier of two equal scores. The three places
  // after the plain one mirror it across the pointer: with the pointer at 750 and the anchor at
  // 730, 2 * 750 - 730 = 770, with the alignment flipped to match.
  const std::array<TooltipPlacement, 14> places{
      m,
      at(2.0F * px - m.position.x, m.position.y, flip_h(m.horizontal), m.vertical),
      at(m.position.x, 2.0F * py - m.position.y, m.horizontal, flip_v(m.vertical)),
      at(2.0F * px - m.position.x, 2.0F * py - m.position.y, flip_h(m.horizontal),
         flip_v(m.vertical)),
      at(button.right + distance, middle_y, HorizontalAlign::Left, VerticalAlign::Center),
      at(button.left - distance, middle_y, HorizontalAlign::Right, VerticalAlign::Center),
      at(m.position.x, below, m.horizontal, VerticalAlign::Top),
      at(m.position.x, above, m.horizontal, VerticalAlign::Bottom),
      at(middle_x, below, HorizontalAlign::Center, VerticalAlign::Top),
      at(middle_x, above, HorizontalAlign::Center, VerticalAlign::Bottom),
      at(button.left, below, HorizontalAlign::Left, VerticalAlign::Top),
      at(button.left, above, HorizontalAlign::Left, VerticalAlign::Bottom),
      at(button.right, below, HorizontalAlign::Right, VerticalAlign::Top),
      at(button.right, above, HorizontalAlign::Right, VerticalAlign::Bottom),
  };
  std::optional<TooltipPlacement> best;
  Score best_score;
  const auto offer = [&](const TooltipPlacement& place, const PixelRect& placed) {
    if (!in_window(placed)) return;
    const Score s = score(placed);
    if (best && !(s < best_score)) return;
    best = place;
    best_score = s;
  };
  for (TooltipPlacement start : places) {
    std::optional<PixelRect> placed = box(start);
    if (!placed) continue;
    // A place that runs past the window's edge moves in, as far as it must.
    const float in_x = std::max(0.0F, -placed->left) - std::max(0.0F, placed->right - width);
    const float in_y = std::max(0.0F, -placed->top) - std::max(0.0F, placed->bottom - height);
    if (in_x != 0.0F || in_y != 0.0F) {
      // Whole pixels, so that the moved box lies inside after a rounding.
      start.position.x += std::copysign(std::ceil(std::fabs(in_x)), in_x);
      start.position.y += std::copysign(std::ceil(std::fabs(in_y)), in_y);
      placed = box(start);
      if (!placed) continue;
    }
    offer(start, *placed);
    const float reach = k_tooltip_reach * (placed->bottom - placed->top);
    // On past what it covers, each way, as far as its reach.
    for (const auto& [dx, dy] : {std::pair{1.0F, 0.0F}, std::pair{-1.0F, 0.0F},
                                 std::pair{0.0F, 1.0F}, std::pair{0.0F, -1.0F}}) {
      // Collects the one shift that clears everything covered in this direction. For a box from
      // 100 to 200 over a control from 150 to 180, right needs 180 - 100 = 80 and left 200 - 150 =
      // 50. The shift may land on something new, so the moved box is scored afresh.
      float need = 0.0F;
      for (const std::span<const PixelRect> rects : {around.text, around.controls}) {
        for (const PixelRect& r : rects) {
          if (!boxes_overlap(*placed, r)) continue;
          if (dx > 0) need = std::max(need, r.right - placed->left);
          if (dx < 0) need = std::max(need, placed->right - r.left);
          if (dy > 0) need = std::max(need, r.bottom - placed->top);
          if (dy < 0) need = std::max(need, placed->bottom - r.top);
        }
      }
      // Whole pixels, so that the moved box does not still touch what it left by a rounding.
      need = std::ceil(need);
      if (need <= 0.0F || need > reach) continue;
      TooltipPlacement moved = start;
      moved.position.x += dx * need;
      moved.position.y += dy * need;
      if (const std::optional<PixelRect> moved_box = box(moved)) offer(moved, *moved_box);
    }
  }
  if (best && clean(best_score)) return *best;

  // Crowded around the button: the nearest clean place of the box's size, looked for an eighth
  // of its height apart over its whole reach, and placed by its top left corner.
  const TooltipPlacement corner_at_origin{{0.0F, 0.0F}, HorizontalAlign::Left, VerticalAlign::Top};
  const std::optional<PixelRect> corner = box(corner_at_origin);
  if (!corner) return best.value_or(toward_middle);
  const float w = corner->right - corner->left;
  const float h = corner->bottom - corner->top;
  const float reach = k_tooltip_reach * h;
  // A box 40 high is tried every 5 pixels. The minimum of 1 keeps the loops advancing for very
  // small boxes.
  const float step = std::max(1.0F, h / 8.0F);
  // Half a pixel inside the window, so that the text's layout rounding keeps the box there.
  constexpr float k_margin = 0.5F;
  std::optional<PixelRect> nearest;
  for (float top = std::max(k_margin, button.top - reach - h);
       top + h <= std::min(height - k_margin, button.bottom + reach + h); top += step) {
    for (float left = std::max(k_margin, button.left - reach - w);
         left + w <= std::min(width - k_margin, button.right + reach + w); left += step) {
      const PixelRect place{left, top, left + w, top + h};
      const float apart = rect_gap(place, button);
      // The gap tests come before the score, which goes through the text and control rectangles.
      // Equal gaps keep the place found first, the upper one, then the left one.
      if (apart < distance || apart > reach) continue;
      if (nearest && apart >= rect_gap(*nearest, button)) continue;
      if (clean(score(place))) nearest = place;
    }
  }
  if (!nearest) return best.value_or(toward_middle);
  // The box measured at the origin need not start at 0, since it can extend beyond the text's
  // anchor. Subtracting its corner gives the anchor: a corner at -6 and a wanted left edge of 100
  // give 106.
  return {{nearest->left - corner->left, nearest->top - corner->top},
          HorizontalAlign::Left,
          VerticalAlign::Top};
}

}  // namespace tessarine::views::screens
