// Tile decals: up to three random marks over each plain or usable floor tile (a crack, damage and
// a piece of scenery), chosen by area with the style's probabilities from a small generator
// seeded by a hash of the level id and the tile's world position, so a tile keeps its decals in
// every frame and after every restart; a lamp post gives way where another tile near it has one.
// The hash and the generator are fixed algorithms, pinned by known answers. Main thread (pure but
// for the queueing).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/level_stage.hpp"
#include "tessarine_compute/world/tile.hpp"
#include "views/world/sprite_frames.hpp"
#include "views/world/sprite_sheet.hpp"

namespace tessarine::views::world {

// A 64-bit multiply-rotate hash over words: h = (rotl(h, 5) ^ w) * 0x517cc1b727220a95.
class FxHasher {
 public:
  // Feeds one 64-bit word.
  void write_u64(std::uint64_t word);
  // Feeds a text: its bytes in little-endian words of 8, then 4-, 2- and 1-byte remainders,
  // then the byte 0xFF.
  void write_text(std::string_view text);
  // Feeds an f32 by its key (see float_key).
  void write_f32(float value);

  [[nodiscard]] std::uint64_t finish() const { return hash_; }

 private:
  std::uint64_t hash_ = 0;
};

// The 64-bit key of an f32 that the hash takes: one key for every NaN, 0 for both zeros, and
// otherwise the sign, the fraction with its implicit bit and the rebased exponent, inverted in
// the top bit.
[[nodiscard]] std::uint64_t float_key(float value);

// The xoshiro256++ generator with its state expanded from one 64-bit seed by the PCG32 stream.
class Xoshiro256pp {
 public:
  explicit Xoshiro256pp(std::uint64_t seed);

  // A generator at exactly `state` (not all zero), for checks against published outputs.
  [[nodiscard]] static Xoshiro256pp from_state(const std::array<std::uint64_t, 4>& state);

  // The next 64-bit output.
  std::uint64_t next_u64();
  // Uniform in [low, high) from the top 23 bits of one output, drawing again at high.
  float uniform_f32(float low, float high);
  // Uniform in [low, high) from the top 52 bits of one output, drawing again at high.
  double uniform_f64(double low, double high);
  // The top bit of one output.
  bool coin();
  // 0 or 1 by the top bit of the upper half of an output, drawing again when bit 30 of that
  // half is set.
  std::uint32_t pick_of_two();

  [[nodiscard]] const std::array<std::uint64_t, 4>& state() const { return state_; }

 private:
  std::array<std::uint64_t, 4> state_{};
};

// The style's decal probabilities.
struct DecalThresholds {
  float crack_scaffold = 0.0F;
  float crack_shallow = 0.0F;
  float crack_underground = 0.0F;
  float crack_deep = 0.0F;
  float damage_scaffold = 0.0F;
  float damage_shallow = 0.0F;
  float damage_underground = 0.0F;
  float env_scaffold = 0.0F;
  float env_shallow = 0.0F;
  float env_underground = 0.0F;
  float env_deep = 0.0F;
};

// The thresholds of a style record.
[[nodiscard]] DecalThresholds decal_thresholds(const compute::style::Style& style);

// One chosen decal: a cell of the decal sheet (Deep false) or of the deep decal sheet.
struct TileDecal {
  bool deep = false;
  std::uint8_t row = 0;
  std::uint8_t col = 0;

  friend bool operator==(const TileDecal&, const TileDecal&) = default;
};

// The decals of one tile: crack, damage, scenery, and whether one is a scaffold scenery decal.
struct DecalChoice {
  std::array<std::optional<TileDecal>, 3> decals{};
  bool scaffold_scenery = false;
  std::uint64_t seed = 0;
  std::uint32_t draws = 0;  // generator outputs taken

  friend bool operator==(const DecalChoice&, const DecalChoice&) = default;
};

// The decals of `tile` of level `level_id` in `area`: pure, the same for the same inputs.
[[nodiscard]] DecalChoice pick_decals(const DecalThresholds& thresholds, std::string_view level_id,
                                      LevelArea area, const compute::world::TriangleTile& tile,
                                      bool right_open);

// Whether `decal` is one of the underground's lamp posts.
[[nodiscard]] bool is_lamp(const TileDecal& decal);

// The decals of `tile`, one of `tiles`, as the floor shows them: its own choice, but where it
// is a lamp post and another tile near it (beside it or across a corner: up to two places along
// the row, in its own row and the rows above and below) would carry a lamp too, only the one of
// lower seed keeps its lamp and the other shows the post's neighbour in the sheet instead (a
// heap of rubble, a keg), so no two lamps stand on neighbouring tiles. Pure.
[[nodiscard]] DecalChoice floor_decals(const DecalThresholds& thresholds, std::string_view level_id,
                                       LevelArea area, const compute::world::TileMap& tiles,
                                       const compute::world::TriangleTile& tile);

}  // namespace tessarine::views::world
