// The knowledge check: floor facts and counts learnt from a traced run, and a search over the
// layouts that agree with them.
#include "runner/knowledge_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessarine_compute/world/codeable/robot.hpp"
#include "world/codeable/unit.hpp"

namespace tessarine::compute::runner {

namespace {

using world::Facing;
using world::GridPos;

constexpr std::int32_t k_scan_no_floor = -1;
constexpr std::int32_t k_scan_unreadable = -999;

// The geometry of moves, kept apart from the robot's own so that the check does not take the
// robot's word for where its detectors look.
GridPos across(GridPos pos, Facing facing) {
  const GridPos step = world::FACING_STEPS[static_cast<std::size_t>(facing)];
  return {pos.x + step.x, pos.y + step.y};
}

Facing veered_right(Facing facing) {
  return static_cast<Facing>((static_cast<int>(facing) + 1) % 6);
}

using Places = std::array<GridPos, 3>;

// The places reached by a walk of forward ('F') and left ('L') moves after the moves numbered
// in `looked_at` (from 1).
Places places_along(GridPos pos, Facing facing, std::string_view walk,
                    std::array<std::size_t, 3> looked_at) {
  Places places{};
  std::size_t found = 0;
  for (std::size_t move = 1; move <= walk.size(); ++move) {
    if (walk[move - 1] == 'F') {
      pos = across(pos, facing);
      facing = veered_right(facing);
    } else {
      facing = turned_left(facing);
    }
    if (found < places.size() && looked_at[found] == move) places[found++] = pos;
  }
  return places;
}

// The three places each counting function looks at from a pose; none for other functions.
std::optional<Places> counted_places(std::string_view signature, GridPos pos, Facing facing) {
  if (signature == "robo_detect_adjacent()") {
    const Facing left = turned_left(facing);
    return Places{across(pos, facing), across(pos, left), across(pos, turned_left(left))};
  }
  if (signature == "robo_detect_3()") return places_along(pos, facing, "FFLF", {1, 2, 4});
  if (signature == "robo_detect_3l()") return places_along(pos, facing, "FLFF", {1, 3, 4});
  return std::nullopt;
}

// Where a launcher throws: two rows up, or three columns over and a row down. ORDER: as
// DownTileSide.
constexpr std::array<GridPos, 3> k_throws = {{{0, 2}, {3, -1}, {-3, -1}}};

// The launcher at a place, if the stage has one there.
const world::tile_kind::Launcher* launcher_at(const world::LevelStage& stage, GridPos pos) {
  const auto found = stage.tiles->find(pos);
  if (found == stage.tiles->end()) return nullptr;
  return std::get_if<world::tile_kind::Launcher>(&found->second.variant);
}

GridPos landing(GridPos pos, world::DownTileSide side) {
  const GridPos step = k_throws[static_cast<std::size_t>(side)];
  return {pos.x + step.x, pos.y + step.y};
}

std::string place(GridPos pos) {
  return fmt::format("({}, {})", pos.x, pos.y);
}

// How many of three places hold floor.
struct Count {
  Places places;
  std::int32_t floor = 0;
};

using Assignment = std::map<GridPos, bool>;  // place -> holds floor

// What an answer proved of one place.
enum class Ground : bool { none, floor };

// What the answers have proved: places known to hold floor or not, and counts over places.
class Knowledge {
 public:
  // Adds a fact; false when it contradicts one already known.
  bool learn(GridPos pos, Ground ground) {
    const bool floor = ground == Ground::floor;
    const auto [at, added] = known_.emplace(pos, floor);
    return added || at->second == floor;
  }

  void learn(const Count& count) { counts_.push_back(count); }

  // Whether some layout agrees with everything learnt, as far as a count over these places
  // reaches.
  [[nodiscard]] bool consistent_around(const Places& places) const {
    return satisfiable(known_, places);
  }

  // Whether every layout that agrees with everything learnt has floor at `pos`.
  [[nodiscard]] bool proves_floor(GridPos pos) const {
    if (const auto found = known_.find(pos); found != known_.end()) return found->second;
    Assignment trial = known_;
    trial.emplace(pos, false);
    return !satisfiable(std::move(trial), std::array{pos});
  }

 private:
  // Whether the counts can all hold with `assigned` fixed. Only the counts linked to the seed
  // places, directly or through places not yet known, are searched: the rest held before and
  // do not depend on what the seeds change.
  template <std::size_t N>
  [[nodiscard]] bool satisfiable(Assignment assigned, const std::array<GridPos, N>& seeds) const {
    std::vector<const Count*> linked;
    std::set<GridPos> reached(seeds.begin(), seeds.end());
    std::vector<GridPos> frontier(seeds.begin(), seeds.end());
    std::set<const Count*> taken;
    while (!frontier.empty()) {
      const GridPos at = frontier.back();
      frontier.pop_back();
      for (const Count& count : counts_) {
        if (taken.contains(&count) || std::ranges::find(count.places, at) == count.places.end()) {
          continue;
        }
        taken.insert(&count);
        linked.push_back(&count);
        for (const GridPos other : count.places) {
          if (!known_.contains(other) && reached.insert(other).second) frontier.push_back(other);
        }
      }
    }
    return search(std::move(assigned), linked);
  }

  // Fills in what the counts force, then tries both values of a place still open.
  static bool search(Assignment assigned, const std::vector<const Count*>& counts) {
    for (bool changed = true; changed;) {
      changed = false;
      for (const Count* count : counts) {
        std::int32_t floor = 0;
        std::vector<GridPos> open;
        for (const GridPos pos : count->places) {
          if (const auto found = assigned.find(pos); found != assigned.end()) {
            floor += found->second ? 1 : 0;
          } else if (std::ranges::find(open, pos) == open.end()) {
            open.push_back(pos);
          }
        }
        const auto open_count = static_cast<std::int32_t>(open.size());
        if (floor > count->floor || floor + open_count < count->floor) return false;
        if (open.empty()) continue;
        if (floor == count->floor || floor + open_count == count->floor) {
          for (const GridPos pos : open) assigned.emplace(pos, floor != count->floor);
          changed = true;
        }
      }
    }
    for (const Count* count : counts) {
      for (const GridPos pos : count->places) {
        if (assigned.contains(pos)) continue;
        for (const bool floor : {true, false}) {
          Assignment trial = assigned;
          trial.emplace(pos, floor);
          if (search(std::move(trial), counts)) return true;
        }
        return false;
      }
    }
    return true;
  }

  Assignment known_;
  std::vector<Count> counts_;
};

bool holds_floor(const world::LevelStage& stage, GridPos pos) {
  const auto found = stage.tiles->find(pos);
  return found != stage.tiles->end() &&
         !std::holds_alternative<world::tile_kind::Absent>(found->second.variant);
}

bool is_location_store(const world::LevelStage& stage, GridPos pos) {
  const auto found = stage.tiles->find(pos);
  if (found == stage.tiles->end()) return false;
  const world::Usable* usable = world::usable_of(found->second);
  return usable != nullptr && std::holds_alternative<world::usable::TileId>(*usable);
}

}  // namespace

std::vector<std::string> unproven_moves(const world::LevelStage& stage,
                                        std::span<const RobotTraceEntry> trace) {
  std::vector<std::string> unproven;
  Knowledge knowledge;
  std::map<std::int32_t, GridPos> numbered;  // location numbers the robot has seen, by place
  std::set<std::int32_t> named;              // location numbers that stores named
  std::size_t answers = 0;
  bool contradicted = false;
  const auto learn = [&](GridPos pos, Ground ground) {
    if (!knowledge.learn(pos, ground) && !contradicted) {
      unproven.push_back(fmt::format("answers contradict each other at {}", place(pos)));
      contradicted = true;
    }
  };
  learn(stage.bot_initial.pos, Ground::floor);

  for (const RobotTraceEntry& entry : trace) {
    if (entry.kind != RobotTraceEntry::Kind::Answer) {
      const std::string_view move = entry.kind == RobotTraceEntry::Kind::Throw ? "throw" : "step";
      if (!knowledge.proves_floor(entry.tile)) {
        unproven.push_back(fmt::format("{} from {} onto {} after {} answers", move,
                                       place(entry.from), place(entry.tile), answers));
      } else if (const auto* launcher = launcher_at(stage, entry.tile)) {
        // A launcher throws once the calls made on it, the step onto it included, have run for
        // more than a step and a turn with 80 time units to spare: after the step on there is
        // time for calls of up to 355 time units (a turn, a scan) and a step off, across the side
        // ahead or across the left one after a turn. A detector takes longer, so arriving there
        // commits the robot to the landing unless one of those two sides was proved floor.
        const GridPos thrown_to = landing(entry.tile, launcher->side);
        if (!knowledge.proves_floor(thrown_to) &&
            !knowledge.proves_floor(across(entry.tile, entry.facing)) &&
            !knowledge.proves_floor(across(entry.tile, turned_left(entry.facing)))) {
          unproven.push_back(fmt::format(
              "{} from {} onto the launcher {} with neither its landing {} nor a way off proved "
              "after {} answers",
              move, place(entry.from), place(entry.tile), place(thrown_to), answers));
        }
      }
      if (holds_floor(stage, entry.tile)) learn(entry.tile, Ground::floor);
      continue;
    }
    ++answers;
    if (!entry.value) continue;
    const std::int32_t value = *entry.value;
    const std::string_view signature = entry.signature;
    const GridPos ahead = across(entry.tile, entry.facing);
    if (signature == "robo_scan()") {
      if (value == k_scan_no_floor) {
        learn(ahead, Ground::none);
      } else if (value != k_scan_unreadable) {
        learn(ahead, Ground::floor);
      }
    } else if (const auto places = counted_places(signature, entry.tile, entry.facing)) {
      knowledge.learn(Count{*places, value});
      if (!contradicted && !knowledge.consistent_around(*places)) {
        unproven.push_back(fmt::format("answers contradict each other at {}", place(ahead)));
        contradicted = true;
      }
    } else if (signature == "robo_location()") {
      numbered.insert_or_assign(value, entry.tile);
    } else if (signature == "robo_forward_location()") {
      numbered.insert_or_assign(value, ahead);
    } else if (signature == "robo_use()" && is_location_store(stage, entry.tile)) {
      named.insert(value);
    } else if (signature == "robo_forward()" || signature == "robo_left()") {
      learn(entry.tile, Ground::floor);
    }
    for (const std::int32_t number : named) {
      if (const auto found = numbered.find(number); found != numbered.end()) {
        learn(found->second, Ground::floor);
      }
    }
  }
  return unproven;
}

}  // namespace tessarine::compute::runner
