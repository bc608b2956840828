// Tile decals: the word hash, the seeded generator and the choice per area. Main thread.
#include "views/world/decals.hpp"

#include <bit>
#include <cstring>
#include <variant>

namespace tessarine::views::world {
namespace {

namespace cw = compute::world;

// Multiplier of the word hash. Each decal seed passes through it, so another value would reshuffle
// the decals of every level.
constexpr std::uint64_t k_fx_seed = 0x517cc1b727220a95ULL;

// One step of the PCG32 stream that expands a 64-bit seed: advance, then the XSH-RR output.
std::uint32_t pcg32(std::uint64_t& state) {
  constexpr std::uint64_t k_mul = 6364136223846793005ULL;
  constexpr std::uint64_t k_inc = 11634580027462260723ULL;
  state = state * k_mul + k_inc;
  const std::uint64_t s = state;
  const auto xorshifted = static_cast<std::uint32_t>(((s >> 18) ^ s) >> 27);
  const auto rot = static_cast<int>(s >> 59);
  // The top five bits give a rotation of 0 to 31, which fits the 32-bit word.
  return std::rotr(xorshifted, rot);
}

// Builds the value byte by byte, lowest first, so the hash is the same on any byte order and the
// text needs no alignment. The unsigned char cast keeps bytes above 0x7F from sign-extending into
// the higher bits.
template <typename T>
T read_le(const char* bytes) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes[i])) << (8 * i));
  }
  return value;
}

}  // namespace

void FxHasher::write_u64(std::uint64_t word) {
  hash_ = (std::rotl(hash_, 5) ^ word) * k_fx_seed;
}

// Feeds the text in the largest pieces that fit: 11 bytes become words of 8, 2 and 1 bytes, then
// the 0xFF end mark. The mark is written for an empty text too. Changing the split changes each
// seed derived from a level id.
void FxHasher::write_text(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  while (left >= 8) {
    write_u64(read_le<std::uint64_t>(at));
    at += 8;
    left -= 8;
  }
  if (left >= 4) {
    write_u64(read_le<std::uint32_t>(at));
    at += 4;
    left -= 4;
  }
  if (left >= 2) {
    write_u64(read_le<std::uint16_t>(at));
    at += 2;
    left -= 2;
  }
  if (left >= 1) write_u64(static_cast<unsigned char>(*at));
  write_u64(0xFF);
}

void FxHasher::write_f32(float value) {
  write_u64(float_key(value));
}

// Gives equal floats equal keys: every NaN shares one key and both zeros give 0. Others pack sign,
// mantissa and exponent, then flip the sign bit. 1.0F has exponent 127, so 2025 (0x7E9) goes to
// the top, and the key is 0xFE90000000800000.
std::uint64_t float_key(float value) {
  if (value != value) return 0x7ff8000000000000ULL;
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint64_t fraction = bits & 0x7FFFFFU;
  const std::uint64_t exponent = (bits >> 23) & 0xFFU;
  if (fraction == 0 && exponent == 0) return 0;
  const std::uint64_t sign = static_cast<std::uint64_t>(bits >> 31) << 63;
  // Normal numbers get their implicit leading bit back; subnormal ones have none and are doubled
  // instead.
  const std::uint64_t mantissa = exponent != 0 ? (fraction | 0x800000U) : fraction * 2;
  // From exponent 150 on, the sum reaches 2048 and would spill into the sign bit. The mask drops
  // that bit, and 150 then yields 0, a value no smaller exponent produces.
  const std::uint64_t rebased = ((exponent + 1898) << 52) & 0x7ff0000000000000ULL;
  return (sign | mantissa | rebased) ^ 0x8000000000000000ULL;
}

// Fills the four words with eight outputs of the seed stream, low half first. The halves are
// separate statements because C++ leaves the order of two calls within one expression open, and
// swapping them would change the sequence.
Xoshiro256pp::Xoshiro256pp(std::uint64_t seed) {
  for (std::uint64_t& word : state_) {
    const std::uint64_t low = pcg32(seed);
    const std::uint64_t high = pcg32(seed);
    word = low | high << 32;
  }
}

Xoshiro256pp Xoshiro256pp::from_state(const std::array<std::uint64_t, 4>& state) {
  // The seed 0 merely makes an object; the next line replaces all of its state.
  Xoshiro256pp generator(0);
  generator.state_ = state;
  return generator;
}

std::uint64_t Xoshiro256pp::next_u64() {
  auto& s = state_;
  // Taken from the state before it is advanced. The xor steps below read words that earlier steps
  // have changed, so their order is part of the sequence.
  const std::uint64_t result = std::rotl(s[0] + s[3], 23) + s[0];
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return result;
}

// The top 23 bits become the fraction of a float in [1, 2), which is moved to [0, 1) and scaled.
// With only the top bit set and a range of 0 to 1, 0x3FC00000 is 1.5 and the result 0.5. Rounding
// can land on high, which draws again; high must exceed low or the loop does not end.
float Xoshiro256pp::uniform_f32(float low, float high) {
  while (true) {
    const auto bits = static_cast<std::uint32_t>(next_u64() >> 41) | 0x3F800000U;
    const float value = (std::bit_cast<float>(bits) - 1.0F) * (high - low) + low;
    if (value < high) return value;
  }
}

double Xoshiro256pp::uniform_f64(double low, double high) {
  while (true) {
    const std::uint64_t bits = (next_u64() >> 12) | 0x3FF0000000000000ULL;
    const double value = (std::bit_cast<double>(bits) - 1.0) * (high - low) + low;
    if (value < high) return value;
  }
}

bool Xoshiro256pp::coin() {
  return (next_u64() >> 63) != 0;
}

// Widening multiply with rejection: the upper half of v * 2 is the pick, and a lower half above
// 0x7FFFFFFF draws again. v = 0x80000001 gives 1, v = 0x40000000 is rejected. It can use up
// several words, so coin is no substitute for it.
std::uint32_t Xoshiro256pp::pick_of_two() {
  while (true) {
    const std::uint64_t v = next_u64() >> 32;
    const std::uint64_t product = v * 2;
    if ((product & 0xFFFFFFFFULL) > 0x7FFFFFFFULL) continue;
    return static_cast<std::uint32_t>(product >> 32);
  }
}

// Filled by position, so this order has to match the members of DecalThresholds. Deep has no
// damage value.
DecalThresholds decal_thresholds(const compute::style::Style& s) {
  return {s.decal_crack_scaffold,     s.decal_crack_shallow,   s.decal_crack_underground,
          s.decal_crack_deep,         s.decal_damage_scaffold, s.decal_damage_shallow,
          s.decal_damage_underground, s.decal_env_scaffold,    s.decal_env_shallow,
          s.decal_env_underground,    s.decal_env_deep};
}

// Depends only on its arguments: the seed comes from the level id and the tile's origin, so a tile
// gets the same decals each frame. Slot 0 takes the crack, 1 the damage, 2 the scenery. Tiles
// neither normal nor usable get none.
DecalChoice pick_decals(const DecalThresholds& t, std::string_view level_id, LevelArea area,
                        const cw::TriangleTile& tile, bool right_open) {
  const cw::Vec2 origin = tile_origin(tile.pos, tile.level_offset);
  FxHasher hasher;
  hasher.write_text(level_id);
  hasher.write_f32(origin.x);
  hasher.write_f32(origin.y);
  DecalChoice choice;
  choice.seed = hasher.finish();
  Xoshiro256pp generator(choice.seed);
  const auto draw = [&] {
    ++choice.draws;
    return generator.uniform_f32(0.0F, 1.0F);
  };
  const auto coin = [&]() -> std::uint8_t {
    ++choice.draws;
    return generator.coin() ? 1 : 0;
  };
  const bool normal = std::holds_alternative<cw::tile_kind::Normal>(tile.variant);
  const bool usable = std::holds_alternative<cw::tile_kind::Usable>(tile.variant);
  const bool down = tile.point_down;
  const auto plain = [](std::uint8_t row, std::uint8_t col) { return TileDecal{false, row, col}; };
  const auto deep = [](std::uint8_t row, std::uint8_t col) { return TileDecal{true, row, col}; };
  const std::uint8_t scaffold_row = down ? 0 : 1;
  const std::uint8_t ground_row = down ? 2 : 3;

  if (normal) {
    // Drawn before the area is looked at, as is the damage value below even for Deep, which does
    // not use it. An added, dropped or moved draw shifts the later ones and changes the scenery.
    // As r lies in [0, 1), a threshold of 0 gives no crack and 1 gives one each time.
    const float r = draw();
    switch (area) {
      case LevelArea::Scaffold:
        if (t.crack_scaffold > r) choice.decals[0] = plain(scaffold_row, 1);
        break;
      case LevelArea::Shallow:
        if (t.crack_shallow > r) choice.decals[0] = plain(ground_row, 1);
        break;
      case LevelArea::Underground:
        if (t.crack_underground > r) choice.decals[0] = plain(ground_row, 1);
        break;
      case LevelArea::Deep:
        if (t.crack_deep > r) {
          choice.decals[0] = down ? deep(1, 2) : deep(2, static_cast<std::uint8_t>(1 + coin()));
        }
        break;
    }
    const float d = draw();
    switch (area) {
      case LevelArea::Scaffold:
        if (t.damage_scaffold > d) choice.decals[1] = plain(scaffold_row, 0);
        break;
      case LevelArea::Shallow:
        if (t.damage_shallow > d) choice.decals[1] = plain(ground_row, 0);
        break;
      case LevelArea::Underground:
        if (t.damage_underground > d) choice.decals[1] = plain(ground_row, 0);
        break;
      case LevelArea::Deep:
        break;
    }
  }
  if (normal || usable) {
    const float r = draw();
    const float threshold = area == LevelArea::Scaffold      ? t.env_scaffold
                            : area == LevelArea::Shallow     ? t.env_shallow
                            : area == LevelArea::Underground ? t.env_underground
                                                             : t.env_deep;
    if (threshold > r) {
      std::optional<TileDecal>& scenery = choice.decals[2];
      switch (area) {
        case LevelArea::Scaffold:
          if (down) {
            if (normal) {
              // On a point-down tile the piece depends on whether the right side is open. A usable
              // tile with a closed right side gets nothing, even though its draw passed.
              scenery = plain(0, right_open ? 2 : 3);
            } else if (right_open) {
              scenery = plain(0, 2);
            }
          } else {
            scenery = normal ? plain(1, static_cast<std::uint8_t>(2 + coin())) : plain(1, 4);
          }
          break;
        case LevelArea::Shallow:
          if (down) {
            if (normal) scenery = plain(2, 2);
          } else {
            scenery = plain(3, usable ? 3 : 2);
          }
          break;
        case LevelArea::Underground:
          if (down) {
            scenery = plain(2, static_cast<std::uint8_t>(3 + coin()));
          } else {
            // Counts one pick, however many words the rejection loop takes.
            ++choice.draws;
            scenery = plain(generator.pick_of_two() == 0 ? 0 : 3, 4);
          }
          break;
        case LevelArea::Deep:
          if (down) {
            scenery = deep(coin(), 0);
          } else {
            scenery = usable ? deep(0, 1) : deep(coin(), 1);
          }
          break;
      }
    }
  }
  for (const auto& decal : choice.decals) {
    if (!decal || decal->deep) continue;
    // Column 4 counts in row 1 only; in row 0 it is a piece the underground uses.
    if ((decal->row == 0 && (decal->col == 2 || decal->col == 3)) ||
        (decal->row == 1 && decal->col >= 2 && decal->col <= 4)) {
      choice.scaffold_scenery = true;
    }
  }
  return choice;
}

bool is_lamp(const TileDecal& decal) {
  return !decal.deep && ((decal.row == 2 && decal.col == 3) || (decal.row == 3 && decal.col == 4));
}

// Thins out lamps standing close together. A lamp gives way if another within two columns and one
// row has a lower seed, so the result does not depend on the order in which tiles are visited.
DecalChoice floor_decals(const DecalThresholds& thresholds, std::string_view level_id,
                         LevelArea area, const cw::TileMap& tiles, const cw::TriangleTile& tile) {
  const auto right_open = [&](cw::GridPos pos) {
    const auto right = tiles.find({pos.x + 1, pos.y});
    return right == tiles.end() ||
           std::holds_alternative<cw::tile_kind::Absent>(right->second.variant);
  };
  DecalChoice choice = pick_decals(thresholds, level_id, area, tile, right_open(tile.pos));
  std::optional<TileDecal>& scenery = choice.decals[2];
  if (!scenery || !is_lamp(*scenery)) return choice;
  for (std::int32_t dy = -1; dy <= 1; ++dy) {
    for (std::int32_t dx = -2; dx <= 2; ++dx) {
      const auto near = tiles.find({tile.pos.x + dx, tile.pos.y + dy});
      if ((dx == 0 && dy == 0) || near == tiles.end() || near->second.unknown) continue;
      // The neighbour is judged by its first pick, not by whether it gives way itself. In a row of
      // three with rising seeds, the third therefore yields to the second although the second
      // yields to the first.
      const DecalChoice other =
          pick_decals(thresholds, level_id, area, near->second, right_open(near->first));
      if (!other.decals[2] || !is_lamp(*other.decals[2])) continue;
      // The position settles equal seeds, so exactly one of two lamps gives way.
      if (std::pair{other.seed, near->first} < std::pair{choice.seed, tile.pos}) {
        // The lamp's neighbour in the sheet: rubble on a point-down tile, a keg on a point-up one.
        scenery = scenery->row == 2 ? TileDecal{false, 2, 4} : TileDecal{false, 0, 4};
        return choice;
      }
    }
  }
  return choice;
}

}  // namespace tessarine::views::world
