// The facility overview: building the level graph, laying the nodes out, applying a profile's
// progress (locks, completion, unveiling, the next company mail) and the view's input.
// Compute thread.
#include "tessarine_compute/facility/facility.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <set>
#include <utility>

#include "platform/fatal.hpp"
#include "style/button_style.hpp"
#include "style/yaml_value.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute_common/tween.hpp"

namespace tessarine::compute::facility {
namespace {

// Whether two maxima count as the same: equal, or within one step of single precision
// absolutely or relative to the larger.
bool nearly_equal(float a, float b) {
  // Equal infinities are settled here, since their difference would be NaN and fail the comparison
  // below.
  if (a == b) return true;
  // A finite value against an infinite one gives an infinite difference and an infinite tolerance,
  // which would compare as equal without this line.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const float difference = std::fabs(a - b);
  constexpr float epsilon = std::numeric_limits<float>::epsilon();
  return difference <= epsilon || difference <= epsilon * std::max(std::fabs(a), std::fabs(b));
}

// A number from the section, or `fallback` when missing or not a number.
float number_or(const style::YamlValue& section, std::string_view key, double fallback) {
  return static_cast<float>(section[key].number().value_or(fallback));
}

// The first match wins. The pointer leads into the caller's span, so it lives no longer than the
// levels do; null means no level has that id.
const world::Level* find_level(std::span<const world::Level> levels, std::string_view id) {
  const auto found =
      std::ranges::find_if(levels, [id](const world::Level& level) { return level.id == id; });
  return found == levels.end() ? nullptr : &*found;
}

}  // namespace

float Tween::value_at(double t) const {
  return common::tween_value_of<float>(start, duration, from, to, easing, static_cast<float>(t));
}

// Layers the levels by dependency: each pass of the loop makes one row out of the levels whose
// requirements all stand in earlier rows. With A first, B needing A, C needing B and an optional E
// needing C, the rows are {A}, {B}, {C, E}. The flattened row order is the index order that
// node(), the laid out nodes and the unveiled count all share, so a change of order here moves all
// of them.
std::vector<FacilityRow> facility_rows(std::span<const world::Level> levels) {
  std::vector<FacilityRow> rows;
  if (levels.empty()) return rows;
  std::set<std::string, std::less<>> placed;
  const auto node_of = [](const world::Level& level) {
    return FacilityNode{level.id, level.required_ids, level.optional};
  };
  // The first level is the root whatever its own requirements say; without it nothing would be
  // placed for later rows to build on.
  rows.push_back({node_of(levels.front())});
  placed.insert(std::string(levels.front().id.view()));
  std::vector<bool> is_placed(levels.size(), false);
  is_placed[0] = true;
  while (true) {
    std::vector<std::size_t> row;
    std::set<std::string, std::less<>> in_row;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const auto& required = *levels[i].required_ids;
      // A level without requirements, other than the first, is skipped in each pass and so never
      // gets a node.
      if (is_placed[i] || required.empty()) continue;
      if (std::ranges::all_of(required,
                              [&](const std::string& id) { return placed.contains(id); })) {
        row.push_back(i);
      }
    }
    // Each pass that gets past here places at least one level, so the loop ends. Levels whose
    // requirements form a cycle or name an unknown id are left out instead of looping forever.
    if (row.empty()) break;
    // Optional levels join the row of what they depend on rather than the row below it.
    for (const std::size_t i : row) in_row.insert(std::string(levels[i].id.view()));
    // The second pass checks against this snapshot, so an optional level that depends on another
    // optional level added in that same pass waits for the next row.
    const std::set<std::string, std::less<>> first_pass = in_row;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const auto& required = *levels[i].required_ids;
      if (!levels[i].optional || is_placed[i] || required.empty()) continue;
      if (std::ranges::find(row, i) != row.end()) continue;
      if (std::ranges::all_of(required, [&](const std::string& id) {
            return placed.contains(id) || first_pass.contains(id);
          })) {
        row.push_back(i);
      }
    }
    FacilityRow nodes;
    for (const std::size_t i : row) {
      // Levels are marked as placed only once the row is complete; marking them while collecting
      // would let a level join the row of the one it requires.
      is_placed[i] = true;
      placed.insert(std::string(levels[i].id.view()));
      nodes.push_back(node_of(levels[i]));
    }
    rows.push_back(std::move(nodes));
  }
  return rows;
}

float facility_scale(float ui_scale, float scale_factor) {
  // Scales the distance from 1.15, which is the fixed point: a UI scale of 1.65 with a factor of
  // 0.5 gives 0.25 + 1.15 = 1.4, and a factor of 1 leaves the UI scale as it is.
  return (ui_scale - 1.15F) * scale_factor + 1.15F;
}

Facility Facility::create(std::span<const world::Level> levels, double now) {
  if (levels.empty()) platform::fatal("no levels");
  Facility facility;
  facility.rows = std::make_shared<const std::vector<FacilityRow>>(facility_rows(levels));
  facility.viewing_changed_at = now;
  facility.company.receive_s = 0.0;
  facility.company.fade_in_s = 0.0;
  facility.company.word_s = 8.0;
  return facility;
}

Facility Facility::clone() const {
  // The rows are held through a shared pointer to const, so the copy shares them. It loses the
  // profile, so a later update_nodes on the copy would treat any progress as another profile's and
  // skip the unveiling animation.
  Facility copy = *this;
  copy.drop_compute_parts();
  return copy;
}

void Facility::drop_compute_parts() {
  profile.reset();
}

std::size_t Facility::node_count() const {
  std::size_t count = 0;
  for (const FacilityRow& row : *rows) count += row.size();
  return count;
}

const FacilityNode& Facility::node(std::size_t index) const {
  // Walks the rows, taking each row's size off the index until it falls inside one. With rows of
  // 1, 1 and 2 nodes, index 3 becomes 2, then 1, and picks the second node of the third row.
  for (const FacilityRow& row : *rows) {
    if (index < row.size()) return row[index];
    index -= row.size();
  }
  platform::fatal("facility node index out of range");
}

void Facility::apply_style(const style::YamlValue& document, std::uint32_t width,
                           std::uint32_t height, float ui_scale,
                           const common::ButtonStyle& menu_button_style,
                           std::span<const world::Level> levels) {
  UnveilTimings& timings = unveil_timings.get();
  const style::YamlValue& section = document["facility"];
  const float f = facility_scale(ui_scale, number_or(section, "scale_factor", 1.0));
  style::read_button_style(button_style, section["button"], f);
  style::read_button_style(below_ground_button_style, section["below_ground_button"], f);
  company.apply_style(document, ui_scale);

  const float w_px = static_cast<float>(width);
  const float h_px = static_cast<float>(height);
  // Button sizes are fractions of the shorter window side, rounded to whole pixels and then turned
  // into window coordinates, which span 2 per axis. With a size of 0.05 and an aspect of 2 in a
  // 1920 by 1080 window, b is 54 pixels, h is 0.1 and w is 0.1125.
  const float m = std::min(w_px, h_px);
  const float b = std::round(button_style.size * m);
  const float w = button_style.aspect * 2.0F * b / w_px;
  const float h = 2.0F * b / h_px;
  // Column and row pitch: one button plus its padding on both sides.
  const float c = w * (1.0F + 2.0F * button_style.size_hpad);
  const float r = h * (1.0F + 2.0F * button_style.size_vpad);
  const float h_below = 2.0F * std::round(below_ground_button_style.size * m) / h_px;
  const float r_below = h_below * (1.0F + 2.0F * below_ground_button_style.size_vpad);

  float y = 0.0F;
  bool below = false;
  std::size_t index = 0;
  for (const FacilityRow& row : *rows) {
    const auto mandatory =
        std::ranges::count_if(row, [](const FacilityNode& n) { return !n.optional; });
    // Only the mandatory nodes are counted for centring. Three of them give an offset of one
    // column, so they stand at -c, 0 and c, and an optional fourth hangs on at 2c. A row with no
    // mandatory node is clamped to an offset of 0.
    const float o = static_cast<float>(std::max<std::ptrdiff_t>(mandatory - 1, 0)) / 2.0F * c;
    if (!below &&
        std::ranges::any_of(row, [](const FacilityNode& n) { return n.id == k_ground_level; })) {
      // The ground line runs half a row above the centre of the first row holding the ground
      // level. From that row on the steps down use the below-ground pitch.
      ground_y = y + r / 2.0F;
      below = true;
    }
    for (std::size_t i = 0; i < row.size(); ++i, ++index) {
      // Nodes are added when missing and otherwise only get a new rectangle, so hover, done and
      // hidden states survive a resize or a style reload.
      if (nodes.size() <= index) nodes.emplace_back();
      const float x = static_cast<float>(i) * c - o;
      nodes[index].rect = {x - w / 2.0F, y + h / 2.0F, x + w / 2.0F, y - h / 2.0F};
    }
    y -= below ? r_below : r;
  }
  // Without a ground level the line goes halfway between the seventh row, at -6r, and the eighth,
  // at -7r.
  if (!below) ground_y = -6.5F * r;

  company.place_ack_button(width, height);
  // Has to follow the node loop, because max_scroll reads the new rectangles. A target still
  // within the new end is kept; one beyond it, or NaN, is pulled back to the end.
  const float end = max_scroll();
  if (end < scroll.to || std::isnan(scroll.to)) scroll.to = end;

  timings = {number_or(section, "unveil_scroll_duration", 0.0),
             number_or(section, "unveil_node_delay", 0.0),
             number_or(section, "unveil_node_duration", 0.0)};
  intro_s = section["intro_s"].number().value_or(1.0);

  // The inbox needs its window size before layout_labels, which lays the mails out for that size.
  inbox.set_geometry(menu_button_style, width, height, ui_scale);
  layout_labels(levels);
}

bool Facility::update_nodes(const progress::Progress& progress,
                            std::span<const world::Level> levels, double now) {
  const UnveilTimings timings = unveil_timings.get();
  // Taken before unveiled changes, because max_scroll depends on it; the comparison further down
  // needs the old end.
  const float old_max = max_scroll();
  const std::uint64_t old_unveiled = unveiled;
  const std::optional<progress::Uuid> old_profile = profile;
  profile = progress.profile_id;
  const bool same_profile = old_profile.has_value() && *old_profile == *profile;
  const std::size_t count = node_count();
  // The nodes come from apply_style, so that has to run first; enter() checks laid_out() for this
  // reason.
  if (nodes.size() < count) platform::fatal("facility nodes not laid out");

  for (common::Button& button : nodes) {
    button.hidden = false;
    button.done = false;
  }
  std::set<std::string, std::less<>> done_ids;
  for (const auto& record : progress.levels) {
    const std::string_view id = record.id ? std::string_view(*record.id) : std::string_view();
    for (std::size_t i = 0; i < count; ++i) {
      if (node(i).id != id) continue;
      // A node counts as done only when the level succeeded with its requirements satisfied. A
      // cheesed level still goes into done_ids, so it opens the levels that depend on it without
      // being shown as done.
      nodes[i].done = record.succeeded && record.satisfied_requirements;
      if (nodes[i].done || record.cheesed) done_ids.insert(std::string(id));
      break;
    }
  }
  // With nothing done only the root is unveiled. Otherwise everything is, unless the loop below
  // finds a gate level whose requirements are not all done.
  std::uint64_t new_unveiled = done_ids.empty() ? 1 : count;
  for (std::size_t i = 0; i < count; ++i) {
    const FacilityNode& n = node(i);
    const bool all_done = std::ranges::all_of(
        *n.requires_ids, [&](const std::string& id) { return done_ids.contains(id); });
    // A done node stays unlocked even if a requirement of it is not done. A node without
    // requirements is unlocked too, since all_of holds for an empty list.
    nodes[i].hidden = !nodes[i].done && !all_done;
    // The comparison with count makes the first closed gate win. A closed gate at index 12 sets
    // the count to 12, so nodes 0 to 11 are unveiled and the gate itself is not.
    if (!done_ids.empty() && new_unveiled == count && !all_done &&
        std::ranges::find(k_gate_levels, n.id.view()) != std::end(k_gate_levels)) {
      new_unveiled = i;
    }
  }
  unveiled = new_unveiled;

  bool animating = false;
  if (unveiled != old_unveiled) {
    // Only progress within the same profile animates, counting from the old number of nodes to the
    // new one after the node delay. A profile switch or a shrinking count jumps straight to the
    // new number.
    if (unveiled > old_unveiled && same_profile) {
      unveil = {common::ease_cubic_out_f32, static_cast<float>(now) + timings.node_delay,
                timings.node_duration, static_cast<float>(old_unveiled),
                static_cast<float>(unveiled)};
      animating = true;
    } else {
      unveil = Tween::fixed(static_cast<float>(unveiled));
    }
  }

  const float new_max = max_scroll();
  // The scroll is touched only when the end really moved; otherwise each update would restart the
  // glide and override where the player had scrolled.
  if (!nearly_equal(new_max, old_max)) {
    // The new tween starts from the position on screen right now, so a glide already under way is
    // redirected without a jump.
    const float current = scroll.value_at(now);
    // Another profile glides to its own end, even above the top, at the quick pace.
    scroll = same_profile ? Tween{common::ease_cubic_out_f32, static_cast<float>(now),
                                  timings.scroll_duration, current, unveil_scroll_target(new_max)}
                          : Tween{common::ease_cubic_out_f32, static_cast<float>(now), k_glide_s,
                                  current, new_max};
  }

  if (progress.viewing_facility != viewing) {
    viewing = progress.viewing_facility;
    viewing_changed_at = now;
    inbox.close();
  }

  // At most one mail is opened per update: the unread one of the first unlocked node in row order.
  // Further ones wait for a later update, once this one counts as read.
  std::optional<translation::CompanyId> mail;
  for (std::size_t i = 0; i < count && !mail; ++i) {
    if (nodes[i].hidden) continue;
    const world::Level* level = find_level(levels, node(i).id.view());
    if (level != nullptr && level->company && !level->company->read) mail = level->company->id;
  }
  if (mail) {
    // The mail waits for the unveiling to finish. At time 100 with a delay of 1 and a duration of
    // 2, the tween starts at 101 and the mail arrives at 103; with no unveiling pending it arrives
    // now.
    double arrival = std::max(now, static_cast<double>(unveil.start) + unveil.duration);
    // While only the root is unveiled the intro plays first, so the mail is put off by its length
    // as well.
    if (unveiled == 1) {
      arrival += intro_s;
      intro_started_at = now;
    } else {
      intro_started_at.reset();
    }
    // A click left over from the previous mail must not acknowledge the new one.
    company.ack_button.clicked.reset();
    company.open(*mail, arrival);
  } else {
    company.message.reset();
    intro_started_at.reset();
  }

  // The inbox lists only read mails, so it is laid out again from the levels passed in with this
  // progress.
  layout_labels(levels);
  return animating;
}

void Facility::set_open(bool open, double now) {
  // Returning early keeps viewing_changed_at at the moment of the real change and leaves an open
  // inbox alone.
  if (viewing == open) return;
  viewing = open;
  viewing_changed_at = now;
  inbox.close();
}

// Turns the input recorded by click(), activate() and the buttons into at most one outcome per
// call. A chosen level is returned first, so the tween, intro, inbox and mail handling below wait
// for the next call.
FacilityOutcome Facility::take_selection(double now) {
  const std::optional<std::size_t> chosen = std::exchange(selection, std::nullopt);
  if (chosen && *chosen < node_count()) {
    if (viewing) {
      viewing = false;
      viewing_changed_at = now;
      inbox.close();
    }
    return Level{std::string(node(*chosen).id.view())};
  }
  // A finished unveiling is replaced by a constant, after which is_fixed() tells that nothing is
  // moving any more.
  if (!unveil.is_fixed() && static_cast<float>(now) > unveil.start + unveil.duration) {
    unveil = Tween::fixed(static_cast<float>(unveiled));
  }
  if (intro_started_at && !(now - *intro_started_at < intro_s)) intro_started_at.reset();
  if (inbox.button.take_click()) inbox.toggle();
  // update() returns false once the mail has been acknowledged and is gone.
  if (!company.update(now)) return MessageAcknowledged{};
  return Nothing{};
}

void Facility::mouse_move(float x, float y, std::uint32_t modifiers, double now) {
  // A shown mail is modal: neither the inbox button nor the nodes react to the pointer until it is
  // acknowledged.
  if (company.message) {
    company.ack_button.on_hover(x, y, modifiers);
    return;
  }
  inbox.button.on_hover(x, y, modifiers);
  if (inbox.open()) return;
  const float s = scroll.value_at(now);
  // Node rectangles are stored unscrolled and drawn s higher, so the pointer is moved back by s.
  // With s at 0.5, a node laid out at -1.2 appears at -0.7, and a pointer at -0.7 is tested at
  // -1.2.
  for (common::Button& button : nodes) button.on_hover(x, y - s, modifiers);
}

void Facility::click(float x, float y, std::uint32_t modifiers, double now) {
  if (company.click(x, y, modifiers, now)) return;
  if (inbox.button.click(x, y, modifiers)) inbox.button.click_time = now;
  if (inbox.open()) return;
  const float s = scroll.value_at(now);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].hidden || !nodes[i].rect.contains(x, y - s)) continue;
    // Only the index is recorded here; take_selection turns it into a level and clears it.
    selection = i;
    return;
  }
}

void Facility::drag_to(float x, float y, std::uint32_t width, std::uint32_t height, double now) {
  if (!drag) return;
  // Adds the pointer's upward movement since the last event to the scroll, so the content follows
  // the pointer.
  const float v = scroll.value_at(now) + (y - drag->y);
  const float end = max_scroll();
  float value = std::isnan(v) ? end : std::min(v, end);
  value = std::max(value, 0.0F);
  // A fixed value cancels any glide, which would otherwise pull the view away from the pointer.
  scroll = Tween::fixed(value);
  // The current position becomes the next reference; keeping the first one would add the same
  // distance again on each event.
  drag = FacilityDrag{x, y, width, height};
}

void Facility::press(float x, float y, std::uint32_t width, std::uint32_t height) {
  if (company.message || inbox.open()) return;
  drag = FacilityDrag{x, y, width, height};
}

// A shown mail takes the key first, and only that path can return a company id. Otherwise the
// hovered or focused unlocked node is chosen, or failing that the first unlocked one not yet done,
// and take_selection delivers it.
std::optional<translation::CompanyId> Facility::activate(double now) {
  if (company.message) return company.key(now);
  if (inbox.open()) return std::nullopt;
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < nodes.size() && !chosen; ++i) {
    if (!nodes[i].hidden && nodes[i].hover) chosen = i;
  }
  for (std::size_t i = 0; i < nodes.size() && !chosen; ++i) {
    if (!nodes[i].hidden && !nodes[i].done) chosen = i;
  }
  if (chosen) selection = chosen;
  return std::nullopt;
}

void Facility::click_inbox_closed(double now) {
  if (!inbox.open()) return;
  // Closing goes through a recorded click, so the toggle itself happens in take_selection, as it
  // does for a mouse click.
  inbox.button.mark_clicked(0);
  inbox.button.click_time = now;
}

bool Facility::enter(const progress::Progress& progress, std::span<const world::Level> levels,
                     double now) {
  bool unveiling = false;
  if (laid_out()) unveiling = update_nodes(progress, levels, now);
  // Comes after update_nodes, which sets viewing from the progress and could close the facility
  // again.
  set_open(true, now);
  return unveiling;
}

void Facility::toggle_inbox(double now) {
  if (inbox.button.active) {
    click_inbox_closed(now);
  } else {
    inbox.toggle();
  }
}

void Facility::scroll_inbox(common::ScrollStep step) {
  using common::ScrollStep;
  if (company.message || !inbox.open()) return;
  const bool by_page = step == ScrollStep::PageUp || step == ScrollStep::PageDown;
  const std::uint32_t amount = by_page ? inbox.height : inbox.step;
  if (step == ScrollStep::LineDown || step == ScrollStep::PageDown) {
    inbox.scroll_deeper(amount);
  } else {
    inbox.scroll_back(amount);
  }
}

void Facility::scroll_wheel(bool deeper, double now) {
  if (company.message) return;
  if (inbox.open()) {
    if (deeper) {
      inbox.scroll_deeper(inbox.step);
    } else {
      inbox.scroll_back(inbox.step);
    }
    return;
  }
  const float v = scroll.value_at(now);
  const float t = scroll.to;
  // Notches in one direction add up from the pending target: at 0.2 on the way to 0.5, another
  // deeper notch aims at 0.5 plus a step. A reversal starts from the visible 0.2 instead, so the
  // view turns round at once.
  const float wanted = deeper ? std::max(t, v) + k_wheel_step : std::min(t, v) - k_wheel_step;
  const float target = std::min(max_scroll(), std::max(wanted, 0.0F));
  scroll = {common::ease_cubic_out_f32, static_cast<float>(now), k_glide_s, v, target};
}

float Facility::unveil_scroll_target(float deepest) const {
  const std::size_t shown = std::min<std::size_t>(unveiled, nodes.size());
  if (shown == 0) return std::max(deepest, 0.0F);
  const common::GlRect& last = nodes[shown - 1].rect;
  const float e = std::fabs(last.top - last.bottom);
  // Deep enough that the last unveiled node stands a node's height above the window's bottom,
  // and no deeper: the rows above it, the node just solved among them, stay in view.
  const float last_in_view = -1.0F - last.bottom + 2.0F * e;
  // For a last node from -1.7 down to -1.9, e is 0.2 and the scroll wanted is -1 + 1.9 + 0.4 =
  // 1.3, which puts its bottom edge at -0.6. The full scroll range still caps this.
  return std::min(std::max(deepest, 0.0F), std::max(last_in_view, 0.0F));
}

void Facility::scroll_to_show(float top, float bottom, double now) {
  const float s = scroll.value_at(now);
  const float e = std::fabs(top - bottom);
  float target = 0.0F;
  // In layout coordinates the window reaches from -1 - s to 1 - s. A node above it is brought to
  // one node height below the top edge, one below it to two heights above the bottom edge, and a
  // node fully in view leaves the scroll alone.
  if (top > 1.0F - s) {
    target = std::min(max_scroll(), std::max(1.0F - top - e, 0.0F));
  } else if (bottom < -1.0F - s) {
    target = std::min(max_scroll(), std::max(-1.0F - bottom + 2.0F * e, 0.0F));
  } else {
    return;
  }
  scroll = {common::ease_cubic_out_f32, static_cast<float>(now), k_glide_s, s, target};
}

void Facility::focus_step(FocusWay way, double now) {
  if (company.message) {
    // Keyboard focus is stored as a pointer resting on the button, so hovering and focusing share
    // one field and activate() needs no separate case.
    company.ack_button.hover = common::PointerRest{0.0, 0.0F, 0.0F, 0};
    return;
  }
  if (inbox.open()) return;
  // Locked nodes are left out, so focus steps over them.
  std::vector<std::size_t> unlocked;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].hidden) unlocked.push_back(i);
  }
  if (unlocked.empty()) return;
  const auto focused =
      std::ranges::find_if(unlocked, [&](std::size_t i) { return nodes[i].hover.has_value(); });
  std::size_t position = 0;  // from 0 here
  const bool forward = way == FocusWay::forward;
  if (focused == unlocked.end()) {
    position = forward ? 0 : unlocked.size() - 1;
  } else {
    const auto p = static_cast<std::size_t>(focused - unlocked.begin());
    nodes[*focused].hover.reset();
    // Focus stops at both ends instead of wrapping round.
    position = forward ? std::min(p + 1, unlocked.size() - 1) : (p == 0 ? 0 : p - 1);
  }
  common::Button& button = nodes[unlocked[position]];
  button.hover = common::PointerRest{now, 0.0F, 0.0F, 0};
  scroll_to_show(button.rect.top, button.rect.bottom, now);
}

void Facility::focus_next(double now) {
  focus_step(FocusWay::forward, now);
}

void Facility::focus_previous(double now) {
  focus_step(FocusWay::backward, now);
}

float Facility::max_scroll() const {
  if (unveiled < 2 || nodes.size() < 3) return 0.0F;
  // The range is measured from the third node, so at full scroll the last unveiled node stands
  // where the third one stands at rest. With one node per row, a pitch of 0.3 and 8 unveiled, that
  // is 5 rows or 1.5. With 2 unveiled the result can be negative, so callers that need a resting
  // position inside the range clamp it at 0.
  const std::size_t last = std::min<std::uint64_t>(unveiled - 1, nodes.size() - 1);
  return nodes[2].rect.bottom - nodes[last].rect.bottom;
}

float Facility::unveil_offset(double now) const {
  return unveil.value_at(now);
}

void Facility::layout_labels(std::span<const world::Level> levels) {
  inbox.lay_out(levels);
}

}  // namespace tessarine::compute::facility
