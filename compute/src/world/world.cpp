// The world record: its levels and level selection, the speed switch, the world buttons, the
// derived outcome and the hand-offs to the score service. Compute thread.
#include "tessarine_compute/world/world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "style/button_style.hpp"
#include "style/yaml_value.hpp"

namespace tessarine::compute::world {

namespace {

using robo_api::CodeableKind;

constexpr std::string_view k_no_levels = "World has no levels";

// The reset button's side when the style gives none.
constexpr double k_default_reset_scale = 0.05;

// A stage button's last click time before any click, so that no button starts animated.
constexpr double k_unclicked_time = -10.0;

// The larger of two bounds; a bound that is not a number (none held yet) gives way to the new.
float wider(float held, float next) {
  // std::max compares with "<", which is false for NaN, so without the test a NaN held first would
  // never be replaced.
  return std::isnan(held) || std::isnan(next) ? next : std::max(held, next);
}

// The smaller of two bounds, as `wider`.
float lower(float held, float next) {
  return std::isnan(held) || std::isnan(next) ? next : std::min(held, next);
}

// Time units of a whole number `total` not yet played when `played` have been.
std::uint64_t unplayed(std::uint64_t total, double played) {
  // A unit counts as played only once it is complete: 2.7 of 5 played leaves 3. The sign is tested
  // before the cast because a negative value has no unsigned form.
  const double left = static_cast<double>(total) - std::floor(played);
  return left > 0.0 ? static_cast<std::uint64_t>(left) : 0;
}

}  // namespace

// Success comes back only when every stage succeeded, or when there are none. An undecided stage
// does not hide a fall or a stop; between those two, the later stage in the list decides.
AggregateOutcome aggregate_outcome(std::span<const SharedStage> stages) {
  AggregateOutcome fold = AggregateOutcome::Success;
  for (const SharedStage& stage : stages) {
    // A stage without an outcome is still running or has not run, so the fold cannot stay at
    // Success.
    if (!stage->outcome) {
      if (fold != AggregateOutcome::Fell && fold != AggregateOutcome::Stopped) {
        fold = AggregateOutcome::Undecided;
      }
    } else if (*stage->outcome == StageOutcome::Fell) {
      fold = AggregateOutcome::Fell;
    } else if (*stage->outcome == StageOutcome::Stopped) {
      fold = AggregateOutcome::Stopped;
    }
  }
  return fold;
}

// The dark stages count only once all normal ones have succeeded.
AggregateOutcome level_outcome(const Level& level) {
  const AggregateOutcome normal = aggregate_outcome(level.stages);
  return normal == AggregateOutcome::Success ? aggregate_outcome(level.dark_stages) : normal;
}

// Starts with one level in the list, because current() ends the program when there is none.
World World::create(float code_panel_complement) {
  World world;
  world.levels.push_back(Level::placeholder());
  world.stopped_reset_button.hidden = true;
  world.code_panel_complement = code_panel_complement;
  return world;
}

// An index past the end falls back to the first level; only an empty list is fatal.
Level& World::current() {
  if (levels.empty()) {
    platform::fatal(std::string(k_no_levels));
  }
  return current_level < levels.size() ? levels[current_level] : levels.front();
}

const Level& World::current() const {
  // The cast only lets both versions share one lookup; the other current() changes nothing.
  return const_cast<World*>(this)->current();
}

// The pointer leads into `levels`, so it must not be kept across set_levels, which replaces the
// list.
Level* World::find_level(std::string_view id) {
  const auto found =
      std::ranges::find_if(levels, [&](const Level& level) { return level.id.view() == id; });
  return found == levels.end() ? nullptr : &*found;
}

// An empty list changes nothing. Of levels with the same id, the last wins but takes the first
// one's place: A, B, A' becomes A', B.
void World::set_levels(std::vector<Level> new_levels, std::uint32_t width, std::uint32_t height) {
  if (new_levels.empty()) {
    return;
  }
  std::vector<Level> kept;
  kept.reserve(new_levels.size());
  for (Level& level : new_levels) {
    const auto same = std::ranges::find_if(
        kept, [&](const Level& held) { return held.id.view() == level.id.view(); });
    if (same == kept.end()) {
      kept.push_back(std::move(level));
    } else {
      *same = std::move(level);
    }
  }
  levels = std::move(kept);
  // Rebuilt from scratch so that no id of the previous list remains.
  optional_levels.clear();
  for (const Level& level : levels) {
    if (level.optional) {
      optional_levels.emplace(level.id.view());
    }
  }
  // The selection is reset before the layout, which makes as many stage buttons as the current
  // level needs.
  current_level = 0;
  layout_buttons(width, height);
}

void World::set_preferred_speed(std::int32_t preferred) {
  // Clamped before narrowing, so that -1 becomes 0 and not 255. Unlike the buttons, a preferred
  // speed may be 0.
  speed = static_cast<std::uint8_t>(std::clamp<std::int32_t>(preferred, 0, k_max_world_speed));
}

void World::sync_progress(const LevelRestore& restore, const SavedPlace& place, std::uint32_t width,
                          std::uint32_t height) {
  for (Level& level : levels) restore(level);
  // A saved id that no level carries leaves the selection as it was.
  if (place.current_level_id) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
      if (levels[i].id.view() == *place.current_level_id) current_level = i;
    }
  }
  set_preferred_speed(place.preferred_speed);
  // Comes after the selection, since the row of stage buttons depends on the current level.
  layout_buttons(width, height);
}

// An unknown id changes nothing. Otherwise an unfinished run of the level being left is thrown
// away before the switch, and choosing the current level again restarts it in the same way.
void World::select_level(std::string_view id, std::uint32_t width, std::uint32_t height) {
  if (levels.empty()) {
    return;
  }
  const auto found =
      std::ranges::find_if(levels, [&](const Level& level) { return level.id.view() == id; });
  if (found == levels.end()) {
    return;
  }
  // Taken before current_level changes, so that the outcome check and the reset apply to the level
  // being left.
  Level& now = current();
  const AggregateOutcome normal = aggregate_outcome(now.stages);
  const AggregateOutcome dark = aggregate_outcome(now.dark_stages);
  // A level whose normal and dark stages all succeeded keeps its stage runs. In any other case the
  // queued messages go too, or they would reach the next run.
  if (normal != AggregateOutcome::Success || dark != AggregateOutcome::Success) {
    for (auto& [subject, queue] : probe_inbox) queue.clear();
    for (auto& [subject, queue] : robot_inbox) queue.clear();
    now.reset_stage_runs();
    stopped_reset_button.hidden = true;
  }
  const auto index = static_cast<std::size_t>(found - levels.begin());
  // Choosing the level already shown starts no teleport.
  if (&*found != &now) {
    current_level = index;
    found->bot.teleport = TELEPORT_SECONDS;
  }
  layout_buttons(width, height);
  // The button is hidden here as well because the branch above is skipped after a full success.
  stopped_reset_button.hidden = true;
}

void World::faster() {
  if (speed >= k_max_world_speed) {
    return;
  }
  ++speed;
  const double now = platform::seconds_since_start();
  // Both buttons get the time, whichever way the speed went. At the limit the early return leaves
  // the times alone.
  speed_switch.slower.click_time = now;
  speed_switch.faster.click_time = now;
}

void World::slower() {
  // Stops at 1, and leaves a speed of 0 where it is.
  if (speed <= 1) {
    return;
  }
  --speed;
  const double now = platform::seconds_since_start();
  speed_switch.slower.click_time = now;
  speed_switch.faster.click_time = now;
}

// Each button is offered the release first. Only the speed switch's clicks are taken here; those
// of the stage, reset and exit buttons are left on the buttons.
void World::handle_release(float x, float y, std::uint32_t modifiers) {
  for (common::Button& button : variant_select.buttons) {
    button.click(x, y, modifiers);
  }
  stopped_reset_button.click(x, y, modifiers);
  exit_level_button.click(x, y, modifiers);
  speed_switch.slower.click(x, y, modifiers);
  speed_switch.faster.click(x, y, modifiers);

  const std::uint8_t before = speed;
  if (speed_switch.slower.take_click()) {
    // The speed is unsigned, so stepping down from 0 would wrap to 255 without this test.
    speed = speed == 0 ? 0 : static_cast<std::uint8_t>(speed - 1);
  }
  if (speed_switch.faster.take_click()) {
    speed = std::min<std::uint8_t>(speed + 1, k_max_world_speed);
  }
  // Also true at top speed, and when a step down and a step up cancel out; the click times then
  // stay as they were.
  if (speed == before) {
    return;
  }
  if (speed == 0) {
    // The buttons never pause the world.
    speed = before;
    return;
  }
  const double now = platform::seconds_since_start();
  speed_switch.slower.click_time = now;
  speed_switch.faster.click_time = now;
}

// Reads the styles and then places the buttons. layout_buttons has to come last, because it uses
// the stage button style, the panel complement and the reset button's size and height set here.
void World::layout(const style::YamlValue& document, std::uint32_t width, std::uint32_t height,
                   float code_panel_fraction, float ui_scale) {
  style::read_speed_switch(speed_switch, document, ui_scale);
  const style::YamlValue& section = document["world"];
  const style::YamlValue& stage_buttons = section["variant_select"];
  // Unless all three sizes are numbers, the stage buttons keep the style they have.
  if (stage_buttons["size"].number() && stage_buttons["size_hpad"].number() &&
      stage_buttons["size_vpad"].number()) {
    variant_select.style.aspect = 1.0F;
    style::read_button_style(variant_select.style, stage_buttons, ui_scale);
  }
  code_panel_complement = 1.0F - code_panel_fraction;
  const style::YamlValue& reset = section["stopped_reset_button"];
  // The default is scaled by ui_scale like a given value; position_y below is not scaled.
  reset_button_scale =
      static_cast<float>(reset["scale"].number().value_or(k_default_reset_scale)) * ui_scale;
  reset_button_y = static_cast<float>(reset["position_y"].number().value_or(0.0));
  style::read_button_style(exit_button_style, section["exit_level_button"], ui_scale);
  const auto [w, h] = common::button_extent(exit_button_style, width, height);
  // The button sits in the corner at x = 1, y = -1, held off by its padding. With w 0.2 and
  // size_hpad 0.5, right is 0.9 and left 0.7. Rectangles are left, top, right, bottom.
  const float right = 1.0F - exit_button_style.size_hpad * w;
  const float bottom = exit_button_style.size_vpad * h - 1.0F;
  exit_level_button.rect = {right - w, bottom + h, right, bottom};
  layout_buttons(width, height);
}

void World::layout_buttons(std::uint32_t width, std::uint32_t height) {
  const Level& level = current();
  // All dark stages share one button after the normal ones: three normal and two dark stages make
  // four buttons.
  const std::size_t count = level.stages.size() + (level.dark_stages.empty() ? 0 : 1);
  const auto [bw, bh] = common::button_extent(variant_select.style, width, height);
  const float px = variant_select.style.size_hpad * bw;
  const float py = variant_select.style.size_vpad * bh;
  const float step = bw + 2.0F * px;
  // Undoes the complement, so this is the code panel fraction that layout was given.
  const float centre = 1.0F - code_panel_complement;
  // Centres the row: four buttons with step 0.1 around 0.3 start at 0.1, and the first spans 0.1 +
  // px to 0.2 - px.
  const float left0 = centre - static_cast<float>(count) * step / 2.0F;
  // Replaces every button, so clicks not yet taken from the old ones are lost.
  variant_select.buttons.assign(count, common::Button{});
  for (std::size_t i = 0; i < count; ++i) {
    common::Button& button = variant_select.buttons[i];
    button.click_time = k_unclicked_time;
    const auto index = static_cast<float>(i);
    button.rect = {left0 + index * step + px, py - 1.0F + bh, left0 + (index + 1.0F) * step - px,
                   py - 1.0F};
  }
  speed_switch.layout(1.0F, 1.0F, width, height);
  const float left = centre - reset_button_scale / 2.0F;
  // reset_button_y is the middle of the square, so half its side goes above and half below.
  const float top = reset_button_y + reset_button_scale / 2.0F;
  stopped_reset_button.rect = {left, top, left + reset_button_scale, top - reset_button_scale};
}

// The first fold that is not a success is the answer, normal stages before dark. When everything
// succeeded, a level without a requirement gives no outcome instead of Success.
std::optional<AggregateOutcome> World::current_outcome() const {
  const Level& level = current();
  if (const AggregateOutcome normal = aggregate_outcome(level.stages);
      normal != AggregateOutcome::Success) {
    return normal;
  }
  if (const AggregateOutcome dark = aggregate_outcome(level.dark_stages);
      dark != AggregateOutcome::Success) {
    return dark;
  }
  if (level.requirement) {
    return AggregateOutcome::Success;
  }
  return std::nullopt;
}

ViewBounds World::view_bounds(float code_panel_fraction, float width, float height,
                              float zoom) const {
  const Level& level = current();
  // NaN means that no bound is held yet; `wider` and `lower` replace it with the first stage's
  // value. A level without stages therefore gives NaN bounds.
  constexpr float k_none = std::numeric_limits<float>::quiet_NaN();
  float widest = k_none;
  float bottom = k_none;
  float top = k_none;
  for (const auto* stages : {&level.stages, &level.dark_stages}) {
    for (const SharedStage& stage : *stages) {
      const StageBounds bounds = stage_bounds(*stage);
      // The width is that of the widest single stage, while bottom and top span all stages
      // together.
      widest = wider(widest, std::abs(bounds.max.x - bounds.min.x));
      bottom = lower(bottom, bounds.min.y);
      top = wider(top, bounds.max.y);
    }
  }
  // The view is centred left of zero by the panel's share: fraction 0.3, a 1600 by 800 window and
  // zoom 10 give -6, so a widest stage of 4 runs from -8 to -4.
  const float centre = -code_panel_fraction * (width / height) * zoom;
  return {centre - widest / 2.0F, bottom, centre + widest / 2.0F, top};
}

RunScores World::run_scores(std::span<const UnitRunStats> runs) const {
  RunScores scores;
  const Level& level = current();
  for (const UnitRunStats& run : runs) {
    scores.solution_size += run.distinct_node_count;
    scores.run_size += run.total_node_count;
    // Both sizes add up over all runs, but only robot runs cost time.
    if (run.kind != CodeableKind::Robot) continue;
    const SourceCompletedInfo info =
        source_completed_info_from_counts(run.kind, run.call_stats, run.distinct_node_count,
                                          run.total_node_count, level.bot.environmental_delays);
    std::uint64_t spent = 0;
    for (const auto& [name, cost] : info.costs) spent += cost;
    // Time the robot has still to play, in its chain of moves and its current call, is taken off
    // the cost. With moves of 3 and 4, 2.5 played and 12 spent, 5 are ahead and 7 count.
    std::uint64_t ahead = 0;
    if (const auto& chain = level.bot.moves) {
      std::uint64_t chain_time = 0;
      for (const Move& move : chain->moves) chain_time += move.time;
      ahead += unplayed(chain_time, chain->moved);
    }
    if (const auto& call = level.bot.api_process) ahead += unplayed(call->delay, call->done);
    // The test keeps the unsigned difference from wrapping when more lies ahead than was spent.
    scores.time_units += spent > ahead ? spent - ahead : 0;
  }
  return scores;
}

void World::rebuild_reference(const ReferenceRebuild& rebuild, std::uint32_t width,
                              std::uint32_t height, float ui_scale,
                              translation::Language language) const {
  // The list lasts only for this call, and its pointers lead into `levels`.
  const std::vector<const Level*> covered = reference_levels();
  rebuild(covered, width, height, ui_scale, language);
}

SharedCodeMap collect_codeable_programs(std::span<const UnitRunStats> runs) {
  CodeMap code;
  for (const UnitRunStats& run : runs) {
    code.emplace(run.kind, run.program);
  }
  // Moved into a const map, so that all holders share one copy that none of them can change
  // through it.
  return std::make_shared<const CodeMap>(std::move(code));
}

BestScoreUpdate World::record_completion(std::span<const UnitRunStats> runs, double now) {
  // Stricter than current(), whose fallback to the first level would credit the score to the wrong
  // one.
  if (current_level >= levels.size()) {
    platform::fatal(
        fmt::format("completion recorded for level index {} of {}", current_level, levels.size()));
  }
  Level& level = levels[current_level];
  CompletedStats stats;
  for (const UnitRunStats& run : runs) {
    // Stays empty for a run that is not the robot's in a level without a probe. The delays are
    // copied because the level keeps its own.
    std::vector<EnvironmentalDelay> delays;
    if (run.kind == CodeableKind::Robot) {
      delays = level.bot.environmental_delays;
    } else if (level.probe) {
      delays = level.probe->environmental_delays;
    }
    stats.emplace(run.kind, source_completed_info_from_counts(
                                run.kind, run.call_stats, run.distinct_node_count,
                                run.total_node_count, std::move(delays)));
  }
  return level.update_best_scores(completed_info(now, std::move(stats)),
                                  collect_codeable_programs(runs));
}

void World::set_best_score_upload_state(std::string_view level_id, std::uint64_t fingerprint,
                                        UploadState state) {
  // The qualification is needed: inside the class, the plain name would find this member and not
  // the free function.
  world::set_best_score_upload_state(levels, level_id, fingerprint, state);
}

void World::set_stat_summary(std::string_view level_id, StatSummaryReceived summary) {
  // A summary for a level no longer in the list is dropped.
  if (Level* level = find_level(level_id)) {
    level->stat_summary = std::move(summary);
  }
}

void World::mark_stat_summary_requested(std::string_view level_id, UtcTime now) {
  Level* level = find_level(level_id);
  if (level == nullptr) {
    return;
  }
  // Only a pending summary holds a request time; one in any other state is left alone.
  if (auto* pending = std::get_if<StatSummaryPending>(&level->stat_summary)) {
    pending->last_request = now;
  }
}

void World::spawn_dark_fail_report(std::string profile, SharedCodeMap code,
                                   const DarkFailReporter& reporter) const {
  const Level& level = current();
  // Ids and hash are copied into strings, so the report does not depend on the level staying in
  // place.
  reporter(DarkFailReport{std::move(profile), std::string(level.id.view()),
                          std::string(level.design_hash.view()), std::move(code)});
}

// Solved levels come first, then the unsolved ones that are open, each group in list order. If A
// is solved, B needs A and C needs B, the result is A, B.
std::vector<const Level*> World::reference_levels() const {
  std::vector<const Level*> result;
  // The views point at the ids inside `levels`, which does not change during this call.
  std::set<std::string_view> solved;
  for (const Level& level : levels) {
    if (level.succeeded) {
      result.push_back(&level);
      solved.insert(level.id.view());
    }
  }
  // Needs a second pass, because a level may require one that stands later in the list.
  for (const Level& level : levels) {
    if (level.succeeded) {
      continue;
    }
    // A level that requires nothing is open, since all_of is true for an empty list.
    // `required_ids` is dereferenced without a test, so every unsolved level must have it set.
    const bool open = std::ranges::all_of(
        *level.required_ids, [&](const std::string& id) { return solved.contains(id); });
    if (open) {
      result.push_back(&level);
    }
  }
  return result;
}

}  // namespace tessarine::compute::world
