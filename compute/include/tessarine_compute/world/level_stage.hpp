// Level stages: one layout of a level with the run state built up on it (location numbers,
// direction use, flipped power switches, the outcome), the row parser that reads a stage text,
// the stage design hash, and the checks of a player's program text that two early levels
// require. The immutable parts are shared between copies; `tile_ids` is written by the compute
// thread while the render thread reads it, behind its own readers-writer lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/read_error.hpp"
#include "tessarine_compute/world/tile.hpp"

namespace tessarine::compute::world {

// World-space size of one grid step; tile (x, y) sits at (x × width, y × height) plus its
// stage's offset. 32-bit floats, as the drawing side uses them.
inline constexpr float k_tile_width = 0.635F;
inline constexpr float k_tile_height = 0.83F;

// Location numbers are four-digit so players can read and type them.
inline constexpr std::uint32_t k_first_location_number = 1000;
inline constexpr std::uint32_t k_last_location_number = 9999;
inline constexpr std::size_t k_location_number_count =
    k_last_location_number - k_first_location_number + 1;

// How a stage run ended; a stage without one is undecided.
enum class StageOutcome : std::uint8_t { Success, Fell, Stopped };

// The tiles of a parsed stage text in row-major order (top row first), with the index of the
// start tile when the text marks one.
struct TileRows {
  std::vector<TriangleTile> tiles;
  std::optional<std::size_t> start;
};

// Parses the rows of a stage text; `parity` (0 or 1) chooses whether the first token of the top
// row points down (0) or up (1). A text without rows is an EmptyLevel error, a bad tile or start
// a Content error.
[[nodiscard]] std::expected<TileRows, ReadError> parse_tile_rows(std::string_view text, int parity);

// The normalised form of a stage text that its design hash covers: trimmed, without carriage
// returns, runs of spaces made one, no space at the start or end of a line. Tabs stay.
[[nodiscard]] std::string normalise_stage_text(std::string_view text);

// Location numbers handed out during a run, both ways, behind a readers-writer lock: the
// compute thread adds numbers while the render thread reads them through its state copy.
class TileIds {
 public:
  TileIds() = default;
  // Copies the maps under the source's read lock.
  TileIds(const TileIds& other);
  TileIds& operator=(const TileIds& other);

  // The number of a grid position, if it has one.
  [[nodiscard]] std::optional<std::uint32_t> number_at(GridPos pos) const;
  // The grid position of a number, if it was handed out.
  [[nodiscard]] std::optional<GridPos> position_of(std::uint32_t number) const;
  // Whether `number` is taken.
  [[nodiscard]] bool contains(std::uint32_t number) const;
  // How many numbers are taken.
  [[nodiscard]] std::size_t size() const;
  // Stores both directions under the write lock, overwriting what was there.
  void store(GridPos pos, std::uint32_t number);

 private:
  mutable std::shared_mutex mutex_;
  std::map<GridPos, std::uint32_t> by_position_;
  std::map<std::uint32_t, GridPos> by_number_;
};

// Where the robot starts on a stage and which way it faces.
struct BotStart {
  GridPos pos;
  Facing facing = Facing::North;

  friend bool operator==(const BotStart&, const BotStart&) = default;
};

// The world point of a location number and whether a triangle there points down.
struct TileIdPosition {
  Vec2 point;
  bool point_down = false;

  friend bool operator==(const TileIdPosition&, const TileIdPosition&) = default;
};

// A stage's rectangle in world space.
struct StageBounds {
  Vec2 min;
  Vec2 max;

  friend bool operator==(const StageBounds&, const StageBounds&) = default;
};

// Tiles of a stage keyed by grid position.
using TileMap = std::map<GridPos, TriangleTile>;

// One layout of a level and the state one run builds on it. Copying shares the immutable
// parts and copies the run state.
struct LevelStage {
  std::shared_ptr<const TileMap> tiles;
  std::shared_ptr<const std::map<char32_t, GridPos>> label_tiles;  // tiles that keep a label
  mutable TileIds tile_ids;  // written through shared stages; see `location_id`
  std::optional<StageOutcome> outcome;
  std::map<GridPos, std::uint64_t> used_directions;  // how far each direction tile was used
  BotStart bot_initial;
  std::shared_ptr<const std::string> design_hash;  // 64 lower-case hexadecimal digits
  std::set<char32_t> power_toggles;  // labels of switches flipped from their initial state

  // Reads a stage from its text, choosing the tile orientation that leaves the fewest tiles
  // without a neighbour. Errors as parse_tile_rows; rows of "." alone are a Content error.
  [[nodiscard]] static std::expected<LevelStage, ReadError> parse(std::string_view text);

  // One normal point-down tile at the origin: the stage of the text "n".
  [[nodiscard]] static LevelStage default_stage();

  // The same layout for a new run: shared immutable parts, empty run state, no outcome.
  [[nodiscard]] LevelStage fresh_copy() const;

  // The tile that keeps `label`, if any.
  [[nodiscard]] std::optional<TriangleTile> tile_by_label(char32_t label) const;

  // Where location number `number` lies; none when it was never handed out or the stage has
  // no tiles.
  [[nodiscard]] std::optional<TileIdPosition> tile_id_position(std::uint32_t number) const;

  // The location number of a grid position (with or without a tile), handing out an unused
  // random one on the first request. Fails only when every number of the range is taken: a
  // program can ask for more positions than there are four-digit numbers.
  [[nodiscard]] std::expected<std::uint32_t, std::string> location_id(std::int32_t x,
                                                                      std::int32_t y) const;

  // Whether the exit at a grid position is open; false where there is no exit.
  [[nodiscard]] bool is_powered(std::int32_t x, std::int32_t y) const;
};

// Reseeds the calling thread's generator of location numbers, so a run can be replayed; each
// thread otherwise starts from a seed of the operating system.
void seed_location_numbers(std::uint64_t seed);

// The stage's rectangle in world space; all zero for a stage without tiles.
[[nodiscard]] StageBounds stage_bounds(const LevelStage& stage);

// Whether some program line holds a `<` or `>`.
[[nodiscard]] bool lines_contain_comparison(std::span<const std::string> lines);

// Whether a program meets a level's syntax requirement: with `flag` false it must hold a
// `loop` line; with `flag` true an `else` or `while` line and a comparison or `and`/`or`.
[[nodiscard]] bool syntax_requirement_met(bool flag, std::span<const std::string> lines);

}  // namespace tessarine::compute::world
