// Tiles of a stage: the triangle record, its kinds and the grammar of one tile token. Pure values
// and functions; any thread.
#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessarine::compute::world {

// A grid position: x grows to the right, y upwards.
struct GridPos {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const GridPos&, const GridPos&) = default;
  friend auto operator<=>(const GridPos&, const GridPos&) = default;
};

// A point or offset in world space.
struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;

  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// The sides a triangle can have; a unit always faces one side of its tile.
// ORDER: values 0 to 5 are stored and compared by the robot's turning rules.
enum class Facing : std::uint8_t { North, NorthEast, SouthEast, South, SouthWest, NorthWest };

// The three sides of a point-down triangle: where a launcher throws.
enum class DownTileSide : std::uint8_t { North, SouthEast, SouthWest };

// A value held by a direction store.
enum class StoreDirection : std::uint8_t { Up, Down, Left, Right };

// The kinds of usable tile, each with what it holds.
namespace usable {
// Tells the location of the tile carrying the same label.
struct TileId {
  char32_t label = 0;
  friend bool operator==(const TileId&, const TileId&) = default;
};
// Holds a sequence of directions.
struct Direction {
  std::vector<StoreDirection> directions;
  friend bool operator==(const Direction&, const Direction&) = default;
};
// Powers the exits carrying the same label.
struct PowerSwitch {
  char32_t label = 0;
  bool initially_on = false;
  friend bool operator==(const PowerSwitch&, const PowerSwitch&) = default;
};
}  // namespace usable

// A tile the robot can use.
using Usable = std::variant<usable::TileId, usable::Direction, usable::PowerSwitch>;

// What a tile is.
namespace tile_kind {
// A floor tile.
struct Normal {
  friend bool operator==(const Normal&, const Normal&) = default;
};
// Throws the robot towards `side`; only on point-up triangles.
struct Launcher {
  DownTileSide side = DownTileSide::North;
  friend bool operator==(const Launcher&, const Launcher&) = default;
};
// A tile the robot can use.
struct Usable {
  world::Usable usable;
  friend bool operator==(const Usable&, const Usable&) = default;
};
// A place of the stage without floor.
struct Absent {
  friend bool operator==(const Absent&, const Absent&) = default;
};
// The stage exit; `open` is its state when the stage starts.
struct Exit {
  bool open = true;
  friend bool operator==(const Exit&, const Exit&) = default;
};
}  // namespace tile_kind

// ORDER: Normal, Launcher, Usable, Absent, Exit, as logs and saved layouts know them.
using TileKind = std::variant<tile_kind::Normal, tile_kind::Launcher, tile_kind::Usable,
                              tile_kind::Absent, tile_kind::Exit>;

// One triangle of a stage.
struct TriangleTile {
  GridPos pos;
  Vec2 level_offset;  // the stage's place in the world; set for all tiles when a level is built
  bool point_down = false;
  TileKind variant = tile_kind::Normal{};
  bool unknown = false;           // written with `?`: scans do not reveal it
  std::optional<char32_t> label;  // kept only when the kind does not take it over

  friend bool operator==(const TriangleTile&, const TriangleTile&) = default;
};

// The usable part of a tile, if it is usable.
[[nodiscard]] inline const Usable* usable_of(const TriangleTile& tile) {
  const auto* kind = std::get_if<tile_kind::Usable>(&tile.variant);
  return kind == nullptr ? nullptr : &kind->usable;
}

// Names of the enumerations, as logs and messages write them ("SouthEast").
[[nodiscard]] std::string_view to_string(Facing facing);
[[nodiscard]] std::string_view to_string(DownTileSide side);
[[nodiscard]] std::string_view to_string(StoreDirection direction);

// Text forms for messages and logs: "Launcher(SouthWest)", "TriangleTile { pos: ... }".
[[nodiscard]] std::string to_string(const TileKind& kind);
[[nodiscard]] std::string to_string(const TriangleTile& tile);

// Reads one tile token into a tile whose `pos` and `point_down` are set (no label, not
// unknown); the error names the offending token part.
[[nodiscard]] std::expected<void, std::string> parse_tile_token(TriangleTile& tile,
                                                                std::string_view token);

}  // namespace tessarine::compute::world

template <>
struct fmt::formatter<tessarine::compute::world::TriangleTile> : fmt::formatter<std::string_view> {
  auto format(const tessarine::compute::world::TriangleTile& tile, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tessarine::compute::world::to_string(tile),
                                                    ctx);
  }
};
