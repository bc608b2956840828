// The robot of a level: where it stands on the current stage, what it is doing (a chain of
// timed moves or a call in progress), its launcher charge and the delays the level caused it.
// Compute thread; copies travel to the render thread with the game state and share the stage.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "kestrel_lang/value.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_compute/world/environmental_delay.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/tile.hpp"

namespace tessarine::compute::world {

// A stage as levels, units and state copies hold it: shared and never changed in place.
using SharedStage = std::shared_ptr<const LevelStage>;

// Seconds the robot takes to materialise at a start or dematerialise at an exit.
inline constexpr double k_teleport_seconds = 0.55;

// The robot's place inside its tile per facing, added to the tile origin. ORDER: as Facing.
inline constexpr Vec2 k_facing_offsets[] = {{0.0F, 0.747F},      {0.1905F, 0.332F},
                                            {0.1905F, 0.3735F},  {0.0F, 0.05F},
                                            {-0.1905F, 0.3735F}, {-0.1905F, 0.332F}};

// What a move chain was started by.
enum class MoveReason : std::uint8_t { ApiCallForward, ApiCallLeft, Launched };

// How a move covers its segment over time.
enum class Easing : std::uint8_t { Linear, SineOut, SineIn };

// One straight segment of motion.
struct Move {
  Vec2 destination;
  std::uint64_t time = 0;  // time units
  Easing easing = Easing::Linear;
};

// The motion caused by one call or one launch.
struct MoveChain {
  MoveReason reason = MoveReason::ApiCallForward;
  Vec2 start;
  std::vector<Move> moves;
  double moved = 0.0;  // time units already played
  bool has_api_output = false;
  bool fall_after = false;
  std::uint64_t max_time_use = 0;  // time units granted so far
};

// How a call in progress is tied to the transmission queues.
namespace transmission {
// Not a transmission.
struct None {};
// A receive; `received` says whether a value was waiting when the call began.
struct ReceiveSubject {
  std::int32_t subject = 0;
  bool received = false;
};
// A transmit of `data` under `subject`.
struct Transmission {
  std::int32_t subject = 0;
  kestrel::Value data;
};
}  // namespace transmission

// ORDER: None, ReceiveSubject, Transmission.
using Transmission =
    std::variant<transmission::None, transmission::ReceiveSubject, transmission::Transmission>;

// A non-moving game-function call in progress.
struct ApiProcess {
  robo_api::Api api;
  std::int32_t result = 0;
  std::uint8_t flag = 0;
  std::uint64_t delay = 0;  // total duration in time units
  double done = 0.0;        // time units already spent
  std::uint64_t max_time_use = 0;
  Transmission associated;
};

// The charge collected on a launcher.
struct LauncherCharge {
  std::optional<robo_api::Api> last_api_call;  // served on the launcher, not yet confirmed
  std::uint64_t confirmed_charge = 0;
};

// Time units on a launcher after which the robot is thrown: a forward and a left move plus a
// small margin, from the robot's price table.
[[nodiscard]] std::uint64_t launch_charge();

// The robot of a level.
struct Bot {
  Vec2 pos;  // where it is drawn
  std::optional<MoveChain> moves;
  std::optional<ApiProcess> api_process;
  std::optional<LauncherCharge> launcher_charge;
  GridPos tile_key;
  Facing facing = Facing::North;
  bool fallen = false;
  SharedStage level;  // the stage being played
  std::vector<EnvironmentalDelay> environmental_delays;
  std::optional<double> teleport;  // real seconds of the teleport animation left

  // A robot on the start of `stage`; a start without a tile is a broken invariant.
  [[nodiscard]] static Bot create(SharedStage stage);

  // Puts the robot back on the start of the stage it holds; a start elsewhere than where it
  // stands replays the teleport animation.
  void reset_to_start();
};

}  // namespace tessarine::compute::world
