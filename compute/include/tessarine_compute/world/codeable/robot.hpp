// The robot of a level: where it stands on the current stage, what it is doing (a chain of
// timed moves or a call in progress), its launcher charge, the delays the level caused it and
// its teleport animation; with the geometry and time constants its moves are built from.
// Compute thread; copies travel to the render thread with the game state (which draws the robot
// from `pos`, `moves`, `facing`, `api_process` and `launcher_charge`) and share the stage.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kestrel_lang/value.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/environmental_delay.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/tile.hpp"
#include "tessarine_compute_common/easing.hpp"

namespace tessarine::compute::world {

// A stage as levels, units and state copies hold it: shared and never changed in place.
using SharedStage = std::shared_ptr<const LevelStage>;

// Seconds the robot takes to materialise at a start or dematerialise at an exit.
inline constexpr double TELEPORT_SECONDS = 0.55;

// Time units that pass per second of world time at speed factor 1.
inline constexpr double k_time_units_per_second = 1000.0;

// One world speed: how fast world time runs, and how fast a robot's teleport counts down.
struct WorldSpeed {
  double factor = 1.0;         // world seconds per second
  double teleport_rate = 1.0;  // teleport countdown seconds per real second
};

// The world speeds by index; index 0 stops the world, the last (the fastest) is for dark stages.
inline constexpr std::array<WorldSpeed, 6> k_world_speeds = {{
    {.factor = 0.0, .teleport_rate = 1.0},
    {.factor = 1.0, .teleport_rate = 1.0},
    {.factor = 3.3, .teleport_rate = 1.0},
    {.factor = 10.0, .teleport_rate = 1.0},
    {.factor = 22.0, .teleport_rate = 2.0},
    {.factor = 10000.0, .teleport_rate = 10000.0},
}};

// The fastest world speed index.
inline constexpr std::uint8_t k_max_world_speed = k_world_speeds.size() - 1;

// The robot's place inside its tile per facing, added to the tile origin. ORDER: as Facing.
inline constexpr std::array<Vec2, 6> FACING_OFFSETS = {{{0.0F, 0.747F},
                                                        {0.1905F, 0.332F},
                                                        {0.1905F, 0.3735F},
                                                        {0.0F, 0.05F},
                                                        {-0.1905F, 0.3735F},
                                                        {-0.1905F, 0.332F}}};

// The grid step to the neighbour across each side. ORDER: as Facing.
inline constexpr std::array<GridPos, 6> FACING_STEPS = {
    {{0, 1}, {1, 0}, {1, 0}, {0, -1}, {-1, 0}, {-1, 0}}};

// Heights of a tile's centre above its origin, for point-down and point-up tiles.
inline constexpr float k_point_down_centre_y = 0.415F;
inline constexpr float k_point_up_centre_y = 0.2905F;
// Height of a point-down exit's centre, where a move into the exit ends: higher than the tile
// centre so the robot stands inside the exit's frame. A point-up exit's is its tile centre.
inline constexpr float k_point_down_exit_centre_y = 0.5395F;

// What a move chain was started by.
enum class MoveReason : std::uint8_t { ApiCallForward, ApiCallLeft, Launched };

// One straight segment of motion.
struct Move {
  Vec2 destination;
  std::uint64_t time = 0;  // time units
  // Called as easing(elapsed, 0, 1, time): the fraction of the segment covered.
  common::EasingF32 easing = &common::ease_linear_f32;

  friend bool operator==(const Move&, const Move&) = default;
};

// The motion caused by one call or one launch.
struct MoveChain {
  MoveReason reason = MoveReason::ApiCallForward;
  Vec2 start;
  std::vector<Move> moves;
  double moved = 0.0;              // time units already played, never beyond max_time_use
  bool has_api_output = false;     // the move call is answered when the chain ends on solid ground
  bool fall_after = false;         // the unit falls when the chain ends
  std::uint64_t max_time_use = 0;  // time units granted so far

  friend bool operator==(const MoveChain&, const MoveChain&) = default;
};

// How a call in progress is tied to the transmission queues.
namespace transmission {
// Not a transmission.
struct None {
  friend bool operator==(const None&, const None&) = default;
};
// A receive; `received` says whether a value was waiting when the call began.
struct ReceiveSubject {
  std::int32_t subject = 0;
  bool received = false;
  friend bool operator==(const ReceiveSubject&, const ReceiveSubject&) = default;
};
// A transmit of `data` under `subject`, sent when the call finishes.
struct Transmission {
  std::int32_t subject = 0;
  kestrel::Value data;
  friend bool operator==(const Transmission&, const Transmission&) = default;
};
}  // namespace transmission

// ORDER: None, ReceiveSubject, Transmission.
using Transmission =
    std::variant<transmission::None, transmission::ReceiveSubject, transmission::Transmission>;

// A non-moving game-function call in progress.
struct ApiProcess {
  robo_api::Api api;
  std::int32_t result = 0;
  std::uint8_t flag = 0;    // the value flag of `result`
  std::uint64_t delay = 0;  // total duration in time units: the price and any extra cost
  double done = 0.0;        // time units already spent, never beyond max_time_use
  std::uint64_t max_time_use = 0;
  Transmission associated;
  // When set, the call is answered with this error instead of `result`: the stage ran out of
  // location numbers.
  std::optional<std::string> failure;

  friend bool operator==(const ApiProcess&, const ApiProcess&) = default;
};

namespace detail {
// The launch threshold from the robot's price table; a missing move price is a broken invariant.
[[nodiscard]] std::uint64_t launch_charge_from_prices();
}  // namespace detail

// Time units on a launcher after which the robot is thrown: a forward and a left move plus a
// small margin, from the robot's price table.
inline const std::uint64_t LAUNCH_CHARGE = detail::launch_charge_from_prices();

// The charge collected on a launcher.
struct LauncherCharge {
  std::optional<robo_api::Api> last_api_call;  // served on the launcher, not yet confirmed
  std::uint64_t confirmed_charge = 0;          // time units of finished calls on the launcher

  // The charge beyond the launch threshold, counting a pending call that is not a move at its
  // full price; 0 below the threshold.
  [[nodiscard]] std::uint64_t overcharge() const;

  // The charge meter in 0..1: the confirmed charge (unless left out) and `progress`, or else
  // the pending call's price, over the launch threshold.
  [[nodiscard]] float fraction(std::optional<std::uint64_t> progress, bool without_confirmed) const;

  friend bool operator==(const LauncherCharge&, const LauncherCharge&) = default;
};

// Values transmitted to one unit, by subject, oldest first; each keeps its value flag.
using TransmissionQueues = std::unordered_map<std::int32_t, std::deque<kestrel::Value>>;

// The robot of a level.
struct Bot {
  Vec2 pos;  // where it is drawn: the current point of its motion
  std::optional<MoveChain> moves;
  std::optional<ApiProcess> api_process;
  std::optional<LauncherCharge> launcher_charge;  // present exactly while on a launcher
  GridPos tile_key;                               // changed at the start of a move
  Facing facing = Facing::North;                  // changed at the start of a move
  bool fallen = false;
  SharedStage level;  // the stage being played; shared by clones
  std::vector<EnvironmentalDelay> environmental_delays;
  std::optional<double> teleport;  // real seconds of the teleport animation left

  // A robot on the start of `stage`; a start without a tile is a broken invariant.
  [[nodiscard]] static Bot create(SharedStage stage);

  // Puts the robot back on the start of the stage it holds; a start elsewhere than where it
  // stands replays the teleport animation.
  void reset_to_start();
};

// The debug form of a robot, as warnings name it.
[[nodiscard]] std::string to_string(const Bot& bot);

}  // namespace tessarine::compute::world
