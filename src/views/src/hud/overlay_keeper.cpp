// The guidance kept from frame to frame. Main thread.
#include "views/hud/overlay_keeper.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "views/hud/overlay_view.hpp"

namespace tessarine::views::hud {
namespace {

using compute::common::PixelRect;
using compute::overlay::HintMessage;
using compute::overlay::HintTarget;
using K = TutorialOverlay;

// How far what a message points at may move and it stays where it is, pixels: less is the
// rounding of one place.
constexpr float k_still = 0.5F;
// How much more of what a message keeps clear of may come under it and it stays, square pixels:
// less is rounding.
constexpr float k_came_in = 0.5F;

// Whether a message pointing at `target` points into the world, which it follows as the camera
// glides.
bool in_world(HintTarget target) {
  return target == HintTarget::exit_path || target == HintTarget::hidden_exit;
}

// Whether a message pointing at `target` moves along with it instead of being placed again: the
// row being evaluated moves as the run steps, a point of the world as the camera comes to rest
// elsewhere.
bool follows(HintTarget target) {
  return target == HintTarget::code_evaluation || in_world(target);
}

// `item` moved by (dx, dy), its wrapping as it was.
void shift(OverlayItem& item, float dx, float dy) {
  item.x += dx;
  item.y += dy;
  item.anchor = {item.anchor[0] + dx, item.anchor[1] + dy};
  item.geometry.icon_left += dx;
  item.geometry.icon_top += dy;
  item.geometry.text_x += dx;
  item.geometry.text_y += dy;
  item.text_box = item.text_box.moved(dx, dy);
  item.arrow_box = item.arrow_box.moved(dx, dy);
}

// Whether `a` and `b` lie where each other lies, wrapped and sized alike.
bool same_place(const OverlayItem& a, const OverlayItem& b) {
  return a.text_box == b.text_box && a.arrow_box == b.arrow_box && a.geometry == b.geometry &&
         a.text_share == b.text_share;
}

// How much of what message `i` of `plan` keeps clear of lies under it in `in`, square pixels:
// under its text what the player reads, every control, an open panel it does not point into, the
// play field and its floor; under its arrow all of those but the control it points at, the field
// and the floor, which it may cross; under either the plan's other messages.
float lying_under(const OverlayPlan& plan, std::size_t i, const OverlayAnchors& in) {
  const OverlayItem& item = plan.shown()[i];
  float area = 0;
  for (const KeepClear& k : in.keep_clear) {
    const bool pointed_at = may_cover(item.target, k);
    const bool floor = k.what == ClearOf::field || k.what == ClearOf::tiles;
    if (k.what != ClearOf::open_panel || !pointed_at) area += overlap_area(item.text_box, k.rect);
    if (!floor && !pointed_at) area += overlap_area(item.arrow_box, k.rect);
  }
  for (std::size_t j = 0; j < plan.shown().size(); ++j) {
    if (j == i) continue;
    const OverlayItem& other = plan.shown()[j];
    for (const PixelRect& mine : {item.text_box, item.arrow_box}) {
      for (const PixelRect& theirs : {other.text_box, other.arrow_box}) {
        area += overlap_area(mine, theirs);
      }
    }
  }
  return area;
}

// The messages of lesson `kind` (none: the coding hint) that find what they point at in `in`, a
// bit each.
std::uint8_t anchored_messages(std::optional<K> kind, const OverlayAnchors& in,
                               const MessageLook& look) {
  if (!kind) return in.code ? 1 : 0;
  std::uint8_t anchored = 0;
  const std::span<const HintMessage> messages =
      compute::overlay::tutorial_hint(*kind).shown_messages();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const HintMessage& m = messages[i];
    const OverlayItem item{.target = m.target, .english = m.text, .words = m.words, .cell = m.cell};
    if (item_anchor(item, in, look)) anchored |= static_cast<std::uint8_t>(1U << i);
  }
  return anchored;
}

// Whether a message of a fading lesson of `kind` pointing at `target` still shows: not behind a
// screen in front, nor under the open reference where its row hides it, nor pointing into the
// reference once it is closed.
bool fading_shows(K kind, HintTarget target, const compute::ScreensInFront& front) {
  const bool open = front.reference_tab != compute::ReferenceTab::Closed;
  const compute::overlay::TutorialHint& row = compute::overlay::tutorial_hint(kind);
  return !front.guidance_hidden() &&
         !(open && row.hidden_by_reference == compute::overlay::HiddenByReference::yes) &&
         (open || target != HintTarget::reference_page);
}

}  // namespace

KeptGuidance::Change KeptGuidance::update(std::optional<TutorialOverlay> kind,
                                          std::string_view coding_hint, const OverlayAnchors& in,
                                          const MessageLook& look,
                                          compute::font::TextMeasurer& measurer, double now) {
  const Shown shown{.kind = kind,
                    .coding_hint = coding_hint,
                    .look = look,
                    .hidden = in.guidance_hidden,
                    .reference_open = in.reference_open,
                    .code = in.code.has_value(),
                    .anchored = anchored_messages(kind, in, look)};
  Change change = Change::kept;
  if (shown_ != shown) {
    place(shown, in, measurer, now);
    moved_ = {};
    change = Change::placed;
  } else {
    bool moved = false;
    for (OverlayItem& item : plan_.shown()) {
      const std::optional<std::array<float, 2>> at = item_anchor(item, in, look);
      if (!at) continue;
      const float dx = (*at)[0] - item.anchor[0];
      const float dy = (*at)[1] - item.anchor[1];
      if (std::abs(dx) <= k_still && std::abs(dy) <= k_still) continue;
      if (follows(item.target)) {
        shift(item, dx, dy);
      } else {
        moved = true;
      }
    }
    bool came_in = false;
    for (std::size_t i = 0; i < plan_.shown().size(); ++i) {
      came_in = came_in || lying_under(plan_, i, in) > under_.at(i) + k_came_in;
    }
    // A placement stays at least while it fades in: it moves once, never back and forth.
    if ((moved || came_in) && !(now < placed_at_ + k_overlay_fade_seconds)) {
      const OverlayPlan before = plan_;
      place(shown, in, measurer, now);
      // Only the messages that go elsewhere fade out and in.
      left_ = {};
      for (const OverlayItem& old : before.shown()) {
        const auto same = [&old](const OverlayItem& item) { return same_place(item, old); };
        if (std::ranges::none_of(plan_.shown(), same)) left_.push(old);
      }
      for (std::size_t i = 0; i < plan_.shown().size(); ++i) {
        const auto same = [&](const OverlayItem& old) { return same_place(plan_.shown()[i], old); };
        moved_.at(i) = std::ranges::none_of(before.shown(), same);
      }
      replaced_at_ = now;
      change = left_.shown().empty() ? Change::kept : Change::replaced;
    }
  }
  // The marks of the lines typed change without moving anything; a text stands on its backing
  // wherever the play field comes under it.
  for (OverlayItem& item : plan_.shown()) {
    item.lines_done = in.lines_done;
    item.backed = on_play_field(item.text_box, in);
  }
  return change;
}

float KeptGuidance::fade_in(std::size_t i, double now) const {
  return moved_.at(i) ? overlay_fade_in(now, replaced_at_, 0) : 1.0F;
}

void KeptGuidance::place(const Shown& shown, const OverlayAnchors& in,
                         compute::font::TextMeasurer& measurer, double now) {
  plan_ = shown.kind ? overlay_plan(*shown.kind, in, shown.look, measurer, 1.0F, 1.0F)
                     : coding_hint_plan(shown.coding_hint, in, shown.look, measurer);
  for (std::size_t i = 0; i < plan_.shown().size(); ++i) under_.at(i) = lying_under(plan_, i, in);
  shown_ = shown;
  placed_at_ = now;
}

void GuidanceKeeper::update(const compute::State& state, float width, float height, float ui_scale,
                            double now, const MessageLook& look,
                            compute::font::TextMeasurer& overlay,
                            const KeepClearMeasurers& measurers) {
  const std::optional<TutorialOverlay> previous = last_kind_;
  last_kind_.reset();
  const std::optional<TutorialOverlay> kind =
      state.overlay ? std::optional(state.overlay->kind) : std::nullopt;
  // A lesson that stops being current fades out where it was drawn.
  if (previous && kind != previous) {
    fading_.push_back({stopped_overlay(*previous, now), kept_.plan()});
  }
  std::erase_if(fading_, [now](const FadingPlan& f) { return faded_out(f.overlay, now); });

  current_ = {};
  std::optional<OverlayAnchors> in;
  if (const std::optional<std::string_view> hint = coding_hint_shown(state)) {
    // A frame that shows the coding hint shows no lesson and records none.
    if (!hint->empty()) {
      in = overlay_anchors(state, std::nullopt, width, height, ui_scale, measurers);
      (void)kept_.update(std::nullopt, *hint, *in, look, overlay, now);
      current_ = kept_.plan();
    }
  } else if (kind) {
    last_kind_ = kind;
    in = overlay_anchors(state, kind, width, height, ui_scale, measurers);
    if (kept_.update(kind, {}, *in, look, overlay, now) == KeptGuidance::Change::replaced) {
      fading_.push_back({FadingOverlay{.kind = *kind, .stopped = now}, kept_.left_behind()});
      // The messages placed anew wait for where they were, as a new lesson waits.
      held_ = {};
    }
  }

  // The fading plans, hidden as the lessons are: the current lesson's messages wait for those
  // they would lie on.
  const compute::ScreensInFront front = state.screens_in_front();
  fading_boxes_.clear();
  for (FadingPlan& fading : fading_) {
    const float alpha = fading_overlay_alpha(fading.overlay, now);
    for (OverlayItem& item : fading.plan.shown()) {
      const bool shows = fading_shows(fading.overlay.kind, item.target, front);
      item.alpha = shows ? alpha : 0.0F;
      if (!shows) continue;
      fading_boxes_.push_back({item.text_box, faded_out_at(fading.overlay)});
      fading_boxes_.push_back({item.arrow_box, faded_out_at(fading.overlay)});
    }
  }

  if (!kind || !last_kind_) return;
  current_ = kept_.plan();
  const OverlayAlphas alphas = current_overlay_alphas(state, now);
  const std::span<const HintMessage> messages =
      compute::overlay::tutorial_hint(*kind).shown_messages();
  for (std::size_t i = 0; i < current_.shown().size(); ++i) {
    OverlayItem& item = current_.shown()[i];
    // A message whose anchor is missing is left out of the plan: the wait goes by the message.
    const auto message = std::ranges::find(messages, item.english, &HintMessage::text);
    const std::size_t index =
        std::min(static_cast<std::size_t>(message - messages.begin()), std::size_t{1});
    const std::array boxes{item.text_box, item.arrow_box};
    const float alpha = std::min(index == 0 ? alphas.first : alphas.second, kept_.fade_in(i, now));
    item.alpha =
        held_fade_in(held_, *kind, state.overlay->since, index, alpha, boxes, fading_boxes_, now);
    // Drawn where the world shows what it points at now, while the camera glides.
    if (in_world(item.target)) shift(item, in->world_drift[0], in->world_drift[1]);
  }
}

}  // namespace tessarine::views::hud
