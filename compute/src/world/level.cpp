// Building levels, their design hash, moving between stages and the stage events of the world
// step. Compute thread.
#include "tessarine_compute/world/level.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/unicode_text.hpp"
#include "world/hashing.hpp"
#include "world/level_placement.hpp"

namespace tessarine::compute::world {

namespace {

using robo_api::Api;
using robo_api::CodeableKind;

// Calls `visit` for every tile of every stage, normal stages first.
template <class Visit>
void for_each_tile(std::span<const LevelStage> stages, std::span<const LevelStage> dark_stages,
                   Visit&& visit) {
  // The list copies two spans, not the stages behind them.
  for (const auto list : {stages, dark_stages}) {
    for (const LevelStage& stage : list) {
      for (const auto& [pos, tile] : *stage.tiles) {
        visit(tile);
      }
    }
  }
}

// The same layout placed `index` stage spacings below the first stage.
LevelStage placed(LevelStage stage, std::size_t index) {
  if (index == 0) {
    return stage;
  }
  // The tile map is shared and const, so a copy is shifted and put in its place; other holders of
  // the old map see no change. The stage's design hash is not recomputed.
  TileMap tiles = *stage.tiles;
  place_stage_tiles(tiles, index);
  stage.tiles = std::make_shared<const TileMap>(std::move(tiles));
  return stage;
}

// Whether a level's builder still has to move its stages into place.
enum class PlaceStages : std::uint8_t { no, yes };

// Makes a new object with a new address. current_stage_slot compares addresses, so whoever
// replaces a stage this way must also point the units at the new one.
SharedStage share(LevelStage&& stage) {
  return std::make_shared<LevelStage>(std::move(stage));
}

// The world height of a stage, judged by the first tile its map yields; 0 without tiles.
float stage_height(const LevelStage& stage) {
  if (stage.tiles->empty()) {
    return 0.0F;
  }
  const TriangleTile& tile = stage.tiles->begin()->second;
  return static_cast<float>(tile.pos.y) * k_tile_height + tile.level_offset.y;
}

}  // namespace

// Having a requirement matters apart from its value: add_solve_time then keeps counting after
// success, and the unlock views get false as their last flag. Other levels start without one.
std::optional<bool> starting_requirement(std::string_view id) {
  if (id == k_level_keep_going) return false;
  if (id == k_level_testing_grounds) return true;
  return std::nullopt;
}

ApiMap sort_apis_by_kind(std::span<const Api> apis) {
  std::vector<Api> robot;
  std::vector<Api> probe;
  for (const Api& api : apis) {
    const bool for_robot = api.signature.starts_with("robo");
    const bool for_probe = api.signature.starts_with("probo");
    // A function with neither prefix goes to both units; one with a prefix goes to that unit
    // alone.
    if (for_robot || !for_probe) {
      robot.push_back(api);
    }
    if (for_probe || !for_robot) {
      probe.push_back(api);
    }
  }
  ApiMap map;
  // A kind without functions gets no entry at all. build_level relies on this to decide whether
  // the level has a probe.
  if (!robot.empty()) {
    map.emplace(CodeableKind::Robot, std::move(robot));
  }
  if (!probe.empty()) {
    map.emplace(CodeableKind::Probe, std::move(probe));
  }
  return map;
}

std::string level_design_hash(std::span<const LevelStage> stages,
                              std::span<const LevelStage> dark_stages, const ApiMap& apis) {
  // The digest depends on the order of the feeds: stage hashes, then functions with prices, then
  // the optional tile costs. Changing the order or the wording of a fed text changes the hash of
  // the levels it touches. Each stage must already have its design hash.
  Blake2s hasher;
  for (const auto list : {stages, dark_stages}) {
    for (const LevelStage& stage : list) {
      hasher.update(*stage.design_hash);
    }
  }
  // Prices are part of the design: a changed price makes old scores incomparable.
  for (const auto& [kind, functions] : apis) {
    hasher.update(robo_api::kind_text(kind));
    // A sorted copy keeps the order in which the level lists its functions out of the hash.
    std::vector<Api> sorted = functions;
    std::ranges::stable_sort(sorted, {}, &Api::signature);
    const robo_api::PriceTable& prices = robo_api::price_table(kind);
    for (const Api& api : sorted) {
      const auto price = prices.find(api);
      if (price == prices.end()) {
        platform::fatal(fmt::format("{}: {} not priced", robo_api::kind_text(kind), api.signature));
      }
      hasher.update(api.signature);
      hasher.update(fmt::format("{}", price->second));
    }
  }

  // Tile costs are fed only if such a tile exists, so changing the cost of a launcher leaves the
  // hash of a level without launchers as it was.
  bool has_launcher = false;
  bool has_direction = false;
  std::u32string tile_id_labels;
  for_each_tile(stages, dark_stages, [&](const TriangleTile& tile) {
    has_launcher = has_launcher || std::holds_alternative<tile_kind::Launcher>(tile.variant);
    if (const Usable* usable = usable_of(tile)) {
      if (const auto* tile_id = std::get_if<usable::TileId>(usable)) {
        tile_id_labels.push_back(tile_id->label);
      }
      has_direction = has_direction || std::holds_alternative<usable::Direction>(*usable);
    }
  });
  if (has_launcher) {
    hasher.update(fmt::format("launcher-delay-cost:{}-{}", LAUNCH_CHARGE, k_launch_delay_cost));
  }
  if (!tile_id_labels.empty()) {
    // Sorting removes the influence of map and stage order: labels found as b, a are fed as "ab".
    // Repeated labels stay in.
    std::ranges::sort(tile_id_labels);
    hasher.update(fmt::format("usable-tile-id-labels:{},cost:{}",
                              platform::encode_utf8(tile_id_labels), k_use_tile_id_cost));
  }
  if (has_direction) {
    hasher.update(fmt::format("usable-directions:{}", k_use_direction_cost));
  }
  return to_hex(hasher.digest());
}

namespace {

// A level from its definition, its stages moved into place first when `place` says so.
Level build_level(LevelDefinition definition, PlaceStages place) {
  // The units are created on the first normal stage below, so the list must not be empty.
  if (definition.stages.empty()) {
    platform::fatal(fmt::format("level {} has no normal stage", definition.id.view()));
  }
  Level level;
  level.id = std::move(definition.id);
  level.name = std::move(definition.name);
  level.apis = std::make_shared<const ApiMap>(sort_apis_by_kind(definition.apis));
  // Must come before the loops below, which move the stages out of the definition.
  level.design_hash = level_design_hash(definition.stages, definition.dark_stages, *level.apis);

  // The count runs on from normal to dark stages: after 2 normal ones the first dark stage gets
  // index 2 and lies two spacings down. at_place must therefore be called once per stage, in
  // order.
  std::size_t index = 0;
  const auto at_place = [&](LevelStage& stage) {
    const std::size_t stage_index = index++;
    if (place == PlaceStages::yes) {
      return share(placed(std::move(stage), stage_index));
    }
    return share(std::move(stage));
  };
  for (LevelStage& stage : definition.stages) {
    level.stages.push_back(at_place(stage));
  }
  for (LevelStage& stage : definition.dark_stages) {
    level.dark_stages.push_back(at_place(stage));
  }

  // The units hold the same pointer as the stage list, which is how current_stage_slot finds their
  // stage again.
  level.bot = Bot::create(level.stages.front());
  if (level.apis->contains(CodeableKind::Probe)) {
    level.probe = Probe::create(level.stages.front());
  }
  level.requirement = starting_requirement(level.id);
  if (!definition.companies.empty()) {
    level.company = CompanyMessage{definition.companies.front(), false};
  }
  // Capped by the list length, so 5 scans over 3 unlocks count as 3. The size has to be read
  // before the next statement moves the list away.
  level.total_scans = std::min(definition.total_scans, definition.unlocks.size());
  level.unlocks = std::make_shared<const std::vector<LevelUnlock>>(std::move(definition.unlocks));
  level.total_pre_scans = definition.pre_scan_unlocks.size();
  level.pre_scan_unlocks =
      std::make_shared<const std::vector<LevelUnlock>>(std::move(definition.pre_scan_unlocks));
  // An absent set becomes an empty one, so readers of the level need no null check.
  level.required_ids = definition.required_ids ? std::move(definition.required_ids)
                                               : std::make_shared<const LevelIdSet>();
  level.area = definition.area;
  level.optional = definition.optional;
  return level;
}

}  // namespace

void place_stage_tiles(TileMap& tiles, std::size_t index) {
  if (index == 0) {
    return;
  }
  // Subtracted from the present offset, so placing the same tiles twice would move them twice as
  // far. Index 3 lowers them by three spacings.
  const float drop = k_stage_spacing * static_cast<float>(index);
  for (auto& [pos, tile] : tiles) {
    tile.level_offset.y -= drop;
  }
}

Level Level::create(LevelDefinition definition) {
  return build_level(std::move(definition), PlaceStages::yes);
}

// For stages whose tiles already lie in place; sending them through Level::create would shift them
// again.
Level create_placed_level(LevelDefinition definition) {
  return build_level(std::move(definition), PlaceStages::no);
}

Level Level::placeholder() {
  LevelDefinition definition;
  definition.id = k_placeholder_level_id;
  definition.stages.push_back(LevelStage::default_stage());
  definition.area = 1;
  return create(std::move(definition));
}

void Level::mark_succeeded() {
  for (auto* list : {&stages, &dark_stages}) {
    for (SharedStage& stage : *list) {
      // The shared record is not edited; a fresh copy takes its place in the list.
      LevelStage solved = stage->fresh_copy();
      solved.outcome = StageOutcome::Success;
      stage = share(std::move(solved));
    }
  }
  // The old pointers no longer match the list, so both units get the new first stage. Unlike
  // move_units_to, this does not reset them to the start.
  bot.level = stages.front();
  if (probe) {
    probe->level = stages.front();
  }
  succeeded = true;
  cheesed = true;
}

void Level::reset_stage_runs() {
  for (auto* list : {&stages, &dark_stages}) {
    for (SharedStage& stage : *list) {
      stage = share(stage->fresh_copy());
    }
  }
  // Has to follow the loop, or the units would hold a stage that has just been replaced. The flags
  // succeeded and cheesed keep their values.
  move_units_to(stages.front());
  completed_info.reset();
  bot.environmental_delays.clear();
}

// One index covers both lists: with 3 normal and 2 dark stages, 3 is the first dark stage and 5 is
// fatal. The subtraction is reached only when the index is not below the normal count, so it
// cannot wrap.
void Level::stage_run(std::size_t index) {
  if (index < stages.size()) {
    move_units_to(stages[index]);
  } else if (index - stages.size() < dark_stages.size()) {
    move_units_to(dark_stages[index - stages.size()]);
  } else {
    platform::fatal(fmt::format("level {} has no stage {} ({} normal, {} dark)", id.view(), index,
                                stages.size(), dark_stages.size()));
  }
}

// The outcome of the stage just left must be set before this call; while undecided, that stage
// could be chosen again as the next one.
StageExit Level::check_stage_exit() {
  if (bot.moves || !bot.level->is_powered(bot.tile_key.x, bot.tile_key.y)) {
    platform::fatal(fmt::format(
        "level {}: stage exit checked while the robot at ({}, {}) is not on an open exit",
        id.view(), bot.tile_key.x, bot.tile_key.y));
  }
  const auto undecided = [](const SharedStage& stage) { return !stage->outcome.has_value(); };
  // Once true this stays true. It needs success on the normal stages alone; dark stages do not
  // count.
  if (!cheesed) {
    cheesed = std::ranges::all_of(
        stages, [](const SharedStage& stage) { return stage->outcome == StageOutcome::Success; });
  }

  const SharedStage* next = nullptr;
  for (const SharedStage& stage : stages) {
    // Takes the highest undecided stage, and on equal heights the later one: with heights 10, 4
    // and 4 and the first decided, the third is next.
    if (undecided(stage) && (next == nullptr || stage_height(*stage) >= stage_height(**next))) {
      next = &stage;
    }
  }
  if (next != nullptr) {
    move_units_to(*next);
    return StageExit::NextStage;
  }
  // Dark stages come up once no normal stage is undecided, and in list order rather than by
  // height.
  if (const auto dark = std::ranges::find_if(dark_stages, undecided); dark != dark_stages.end()) {
    move_units_to(*dark);
    return StageExit::NextDarkStage;
  }
  succeeded = true;
  return StageExit::LevelDone;
}

void Level::set_stage_outcome(StageOutcome outcome) {
  change_current_stage([outcome](LevelStage& stage) { stage.outcome = outcome; });
}

void Level::count_direction_use(std::int32_t x, std::int32_t y) {
  // A missing entry starts at 0, so the first use stores 1, which use_tile takes as the index of
  // the next value.
  change_current_stage([x, y](LevelStage& stage) { ++stage.used_directions[GridPos{x, y}]; });
}

void Level::toggle_power_switch(char32_t label) {
  change_current_stage([label](LevelStage& stage) {
    // The set holds the labels flipped an odd number of times: a second flip erases what the first
    // inserted.
    if (stage.power_toggles.erase(label) == 0) {
      stage.power_toggles.insert(label);
    }
  });
}

void Level::add_solve_time(std::chrono::nanoseconds elapsed) {
  // The clock stops at success, except on a level with a requirement.
  if (succeeded && !requirement) {
    return;
  }
  solve = solve.saturating_add(SolveDuration::from(elapsed));
}

UnlockListView Level::scan_view() const {
  return {unlocks, scans_read, total_scans, !requirement.has_value()};
}

UnlockListView Level::pre_scan_view() const {
  return {pre_scan_unlocks, pre_scans_read, total_pre_scans, !requirement.has_value()};
}

std::span<const LevelUnlock> Level::visible_unlocks() const {
  return revealed_unlocks(scan_view());
}

std::span<const LevelUnlock> Level::visible_pre_scan_unlocks() const {
  return revealed_unlocks(pre_scan_view());
}

// Compares pointers, not contents, so an equal copy of a stage does not match. Null means the
// robot holds a stage outside both lists, and change_current_stage then does nothing.
SharedStage* Level::current_stage_slot() {
  for (auto* list : {&stages, &dark_stages}) {
    for (SharedStage& stage : *list) {
      if (stage == bot.level) {
        return &stage;
      }
    }
  }
  return nullptr;
}

void Level::change_current_stage(const std::function<void(LevelStage&)>& change) {
  SharedStage* slot = current_stage_slot();
  if (slot == nullptr) {
    return;
  }
  // Published copies of the level may hold the record, so the change goes to a private copy.
  auto changed = std::make_shared<LevelStage>(**slot);
  change(*changed);
  *slot = std::move(changed);
  // Both units must follow the replaced record. With the old pointer in the robot, the next search
  // would find no slot and later changes would be lost.
  bot.level = *slot;
  if (probe) {
    probe->level = *slot;
  }
}

// Both units receive the very pointer passed in, so callers hand over an element of the stage
// lists to keep the stage findable.
void Level::move_units_to(const SharedStage& stage) {
  if (probe) {
    probe->level = stage;
    probe->reset_to_start();
  }
  bot.level = stage;
  bot.reset_to_start();
}

BestScoreUpdate Level::update_best_scores(const CompletedInfo& info, const SharedCodeMap& code) {
  const BestScoreUpdate status = apply_completion(best_scores, info, code);
  // Recorded whatever the update status is, so it shows the latest completion rather than the best
  // one.
  completed_info = info;
  return status;
}

UtcTime StatSummaryReceived::parsed() const {
  if (!summaries) platform::fatal("received score summary without its record");
  return summaries->parsed;
}

bool Level::stat_summary_due(const Now& now) const {
  if (const auto* received = std::get_if<StatSummaryReceived>(&stat_summary)) {
    return stat_summary_due_since(received->parsed(), now);
  }
  const auto& pending = std::get<StatSummaryPending>(stat_summary);
  // With nothing received yet, a summary is due at once if none was requested; otherwise the last
  // request serves as the reference time.
  return !pending.last_request || stat_summary_due_since(*pending.last_request, now);
}

bool Level::stat_summary_due_since(UtcTime reference, const Now& now) const {
  // Age alone makes a summary due, and strictly: at exactly the maximum age it is not due yet.
  if (reference < now.utc - k_stat_summary_max_age) {
    return true;
  }
  if (!best_scores) {
    return false;
  }
  // A best score that came after the last fetch changes the summary once it has settled.
  const UtcTime best = latest_best_time(*best_scores, now);
  // If the settle time were 5 minutes, a fetch at 10:00 and a best score at 10:20 would make the
  // summary due just after 10:25. A best score no newer than the reference does not.
  return reference < best && best < now.utc - k_stat_summary_best_settle;
}

void set_best_score_upload_state(std::span<Level> levels, std::string_view level_id,
                                 std::uint64_t fingerprint, UploadState state) {
  const auto level = std::find_if(levels.begin(), levels.end(),
                                  [&](const Level& candidate) { return candidate.id == level_id; });
  // An unknown level or one without best scores is logged and skipped, not treated as a broken
  // invariant.
  if (level == levels.end() || !level->best_scores) {
    platform::logger("tessarine_compute::world")
        ->warn("Level {} / best_scores not found", level_id);
    return;
  }
  level->best_scores->update_upload_states(level_id, fingerprint, state);
}

}  // namespace tessarine::compute::world
