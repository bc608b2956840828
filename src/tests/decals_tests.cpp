// Tile decals as tables: the word hash, the float keys, the seeded generator and its seed
// expansion against known answers; the choice per area and tile kind, which is the same for the
// same level and tile, never damages Deep tiles nor gives Usable tiles cracks or damage, and
// still advances the generator when every threshold is 0. Test thread.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <tuple>

#include "views/world/decals.hpp"

namespace tessarine::views::world {
namespace {

namespace cw = compute::world;

// A draw below its threshold places the decal, so 0.22 gives scenery to about 22 tiles in 100.
// Deep has a crack and a scenery value but none for damage. The rows of KnownChoices hold for
// these numbers; changing one can turn a decal there on or off.
DecalThresholds style_thresholds() {
  DecalThresholds t;
  t.crack_scaffold = 0.1F;
  t.crack_shallow = 0.1F;
  t.crack_underground = 0.07F;
  t.crack_deep = 0.15F;
  t.damage_scaffold = 0.1F;
  t.damage_shallow = 0.1F;
  t.damage_underground = 0.05F;
  t.env_scaffold = 0.22F;
  t.env_shallow = 0.22F;
  t.env_underground = 0.35F;
  t.env_deep = 0.24F;
  return t;
}

// Fills the eleven fields by position: four for cracks, three for damage, four for scenery. Their
// order does not matter while the values are equal, but their count does: a field added to the
// struct without a value here would take its default instead of the one under test.
DecalThresholds all(float value) {
  return {value, value, value, value, value, value, value, value, value, value, value};
}

// Nothing here ties point_down to the parity of x and y; the caller chooses both.
cw::TriangleTile tile_at(int x, int y, bool point_down,
                         const cw::TileKind& kind = cw::tile_kind::Normal{}, cw::Vec2 offset = {}) {
  cw::TriangleTile tile;
  tile.pos = {x, y};
  tile.point_down = point_down;
  tile.variant = kind;
  tile.level_offset = offset;
  return tile;
}

TEST(FxHash, KnownAnswers) {
  const auto text = [](std::string_view t) {
    FxHasher h;
    h.write_text(t);
    return h.finish();
  };
  FxHasher word;
  // From an empty state a single word is only multiplied by the hash's constant, so hashing 1
  // gives the constant itself. The empty text adds its end byte 0xff alone: 255 times the
  // constant, modulo 2^64, is 0x2b44f56ffae88a6b, the second row.
  word.write_u64(1);
  const struct {
    const char* name;
    std::uint64_t hash;
    std::uint64_t expected;
  } cases[] = {
      {"the word 1", word.finish(), 0x517cc1b727220a95ULL},
      {"empty text: the end byte alone", text(""), 0x2b44f56ffae88a6bULL},
      {"one byte", text("a"), 0xaa44c3c5b8e22affULL},
      {"a four-byte word", text("24ee"), 0xf08e4bee4a1786b5ULL},
      {"eight, two and one bytes", text("abcdefghijk"), 0x150f87a4d9fd6ae0ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.hash, c.expected) << c.name;
}

// A key packs the fraction into the low bits, the power of two above it and a top bit that is set
// for positive values. 1.0F is 0x800000 times 2^-23; -23 in eleven bits is 0x7e9, and the top bit
// makes it 0xfe9, followed by the fraction. -1.0F differs in the top bit alone.
TEST(FxHash, FloatKeys) {
  const struct {
    float value;
    std::uint64_t key;
  } cases[] = {
      {0.0F, 0},
      {-0.0F, 0},  // both zeros give the same key
      {1.0F, 0xfe90000000800000ULL},
      {-1.0F, 0x7e90000000800000ULL},
      {0.635F, 0xfe80000000a28f5cULL},
      {1e-45F, 0xf6a0000000000002ULL},  // the smallest subnormal: its fraction doubled
      {std::numeric_limits<float>::quiet_NaN(), 0x7ff8000000000000ULL},
      {-std::numeric_limits<float>::quiet_NaN(), 0x7ff8000000000000ULL},
  };
  // The keys are compared as integers, so the NaN rows work too; as floats, a NaN would not equal
  // even itself.
  for (const auto& c : cases) EXPECT_EQ(float_key(c.value), c.key) << c.value;
  // The two zeros compare equal though their sign bits differ, so hashing the raw bits would tell
  // equal values apart.
  FxHasher plus;
  FxHasher minus;
  plus.write_f32(0.0F);
  minus.write_f32(-0.0F);
  EXPECT_EQ(plus.finish(), minus.finish());
}

TEST(Xoshiro256pp, KnownOutputsAndSeedExpansion) {
  // The published outputs of the generator from the state {1, 2, 3, 4}.
  Xoshiro256pp reference = Xoshiro256pp::from_state({1, 2, 3, 4});
  // The first output can be followed by hand: the first and last state words add up to 5, rotating
  // that left by 23 bits gives 41943040, and adding the first word makes 41943041. The later
  // values also check how the state moves on, so their order matters.
  for (const std::uint64_t expected :
       {41943041ULL, 58720359ULL, 3588806011781223ULL, 3591011842654386ULL}) {
    EXPECT_EQ(reference.next_u64(), expected);
  }
  // The PCG32 stream's expansion of one 64-bit seed into the four state words.
  const struct {
    std::uint64_t seed;
    std::array<std::uint64_t, 4> state;
  } cases[] = {
      {0,
       {0x45cdb581f973f2ecULL, 0xad6cad067346f087ULL, 0x67e71733e3a3d0d0ULL,
        0xfe7d8ad772ea9bf2ULL}},
      {42,
       {0x0a3d32587ba18fa4ULL, 0xb8140169cca1b8eaULL, 0x54f7b41875c88c2bULL,
        0xf220dfe4a16e448dULL}},
  };
  for (const auto& c : cases) EXPECT_EQ(Xoshiro256pp(c.seed).state(), c.state) << c.seed;
  // Joins the two parts checked above: the state expanded from a seed has to feed the same
  // stepping.
  Xoshiro256pp seeded(42);
  for (const std::uint64_t expected :
       {0x28cbba42949fbeadULL, 0x4de30ce5d48e3f2eULL, 0x4baa256270b580a1ULL}) {
    EXPECT_EQ(seeded.next_u64(), expected);
  }
}

TEST(Xoshiro256pp, DrawsStayInTheirRanges) {
  // A fixed seed makes the thousand rounds the same on every run, so the checks below cannot fail
  // by chance now and then.
  Xoshiro256pp generator(7);
  std::set<std::uint32_t> picks;
  std::set<bool> coins;
  for (int i = 0; i < 1000; ++i) {
    const float f = generator.uniform_f32(0.25F, 0.5F);
    EXPECT_GE(f, 0.25F);
    EXPECT_LT(f, 0.5F);
    const double d = generator.uniform_f64(-1.0, 1.0);
    EXPECT_GE(d, -1.0);
    EXPECT_LT(d, 1.0);
    picks.insert(generator.pick_of_two());
    coins.insert(generator.coin());
  }
  // Equality checks both ways: each of the two picks turned up, and no other value did.
  EXPECT_EQ(picks, (std::set<std::uint32_t>{0, 1}));
  EXPECT_EQ(coins.size(), 2U);
}

TEST(Decals, KnownChoices) {
  const DecalThresholds t = style_thresholds();
  const struct {
    const char* name;
    std::string level;
    cw::TriangleTile tile;
    LevelArea area;
    bool right_open;
    std::uint64_t seed;
    // In the order of the draws: crack, damage, scenery.
    std::array<std::optional<TileDecal>, 3> decals;
    bool scaffold_scenery;
  } cases[] = {
      // Draws 0.174, 0.216, 0.403: nothing passes the scaffold thresholds.
      {"24ee (1, 1)",
       "24ee",
       tile_at(1, 1, true),
       LevelArea::Scaffold,
       false,
       0x1e661348dc2d6420ULL,
       {},
       false},
      // Draws 0.803, 0.667, 0.134: scenery, the right neighbour present.
      {"24ee (2, 0) closed",
       "24ee",
       tile_at(2, 0, true),
       LevelArea::Scaffold,
       false,
       0xe7efa37fbae1f30eULL,
       {std::nullopt, std::nullopt, TileDecal{false, 0, 3}},
       true},
      {"24ee (2, 0) open to the right",
       "24ee",
       tile_at(2, 0, true),
       LevelArea::Scaffold,
       true,
       0xe7efa37fbae1f30eULL,
       {std::nullopt, std::nullopt, TileDecal{false, 0, 2}},
       true},
      // Draws 0.188, 0.871, 0.0009: shallow scenery on a point-up tile.
      {"8017 (1, 1)",
       "8017",
       tile_at(1, 1, false),
       LevelArea::Shallow,
       false,
       0x38871658b158d0bbULL,
       {std::nullopt, std::nullopt, TileDecal{false, 3, 2}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecalChoice choice = pick_decals(t, c.level, c.area, c.tile, c.right_open);
    // The seed is checked apart from the decals: a wrong seed points to the hashing, a right seed
    // with wrong decals to the draws or the thresholds. The two rows for (2, 0) share one seed, so
    // the open right side changes which scenery is picked without changing the draws.
    EXPECT_EQ(choice.seed, c.seed);
    EXPECT_EQ(choice.decals, c.decals);
    EXPECT_EQ(choice.scaffold_scenery, c.scaffold_scenery);
    // The same tile of the same level chooses the same, every time.
    EXPECT_EQ(pick_decals(t, c.level, c.area, c.tile, c.right_open), choice);
  }
}

TEST(Decals, LevelIdAndPositionChangeThePattern) {
  // At one half, decals both appear and stay away, which leaves the patterns room to differ; at 0
  // both levels would get nothing everywhere.
  const DecalThresholds t = all(0.5F);
  int differences = 0;
  for (int x = -5; x <= 5; ++x) {
    for (int y = -3; y <= 3; ++y) {
      // A negative odd sum leaves -1, not 1, so the test is against 0, which holds on both sides
      // of the origin.
      const cw::TriangleTile tile = tile_at(x, y, (x + y) % 2 == 0);
      differences += pick_decals(t, "24ee", LevelArea::Shallow, tile, false).decals !=
                     pick_decals(t, "8017", LevelArea::Shallow, tile, false).decals;
    }
  }
  // The loops cover 11 by 7, or 77 tiles. The bound is loose because two levels may well agree on
  // a tile by chance, most simply when both leave it bare.
  EXPECT_GT(differences, 20);
}

TEST(Decals, WhatEachKindAndAreaMayGet) {
  // With every threshold at 1 each draw passes, so a decal that is missing below is held back by
  // the rules for kind and area, not by chance.
  const DecalThresholds always = all(1.0F);
  // The rows hold references to these four, so they have to outlive the loop over the table.
  const cw::TileKind normal = cw::tile_kind::Normal{};
  const cw::TileKind usable = cw::tile_kind::Usable{cw::usable::TileId{U'a'}};
  const cw::TileKind launcher = cw::tile_kind::Launcher{};
  const cw::TileKind exit = cw::tile_kind::Exit{};
  // The cases refer to the kinds: an array of variants that may own a vector is, to GCC 12
  // optimising, one whose destruction may read memory never written.
  const struct {
    const char* name;
    LevelArea area;
    const cw::TileKind& kind;
    bool point_down;
    bool right_open;
    bool crack;
    bool damage;
    bool scenery;
    // A lower bound, as choosing among pictures can take further draws once a decal passes: a
    // Normal tile in Deep takes at least 4 here, but exactly 3 when every threshold is 0.
    std::uint32_t draws_at_least;
  } cases[] = {
      {"scaffold normal: all three", LevelArea::Scaffold, normal, true, false, true, true, true, 3},
      {"deep normal point-down: never damaged", LevelArea::Deep, normal, true, false, true, false,
       true, 4},
      {"deep normal point-up: never damaged", LevelArea::Deep, normal, false, false, true, false,
       true, 5},
      {"usable: scenery only", LevelArea::Shallow, usable, false, false, false, false, true, 1},
      {"scaffold usable point-down, neighbour right: nothing", LevelArea::Scaffold, usable, true,
       false, false, false, false, 1},
      {"scaffold usable point-down, open to the right", LevelArea::Scaffold, usable, true, true,
       false, false, true, 1},
      {"shallow usable point-down: never scenery", LevelArea::Shallow, usable, true, true, false,
       false, false, 1},
      {"launcher: nothing", LevelArea::Scaffold, launcher, false, true, false, false, false, 0},
      {"exit: nothing", LevelArea::Deep, exit, true, true, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int x = 0; x < 8; ++x) {
      const DecalChoice choice =
          pick_decals(always, "lvl", c.area, tile_at(x, 1, c.point_down, c.kind), c.right_open);
      EXPECT_EQ(choice.decals[0].has_value(), c.crack);
      EXPECT_EQ(choice.decals[1].has_value(), c.damage);
      EXPECT_EQ(choice.decals[2].has_value(), c.scenery);
      EXPECT_GE(choice.draws, c.draws_at_least);
    }
  }
}

// The count must not depend on the thresholds' being 0, or the later draws would shift. Tile (2,
// 0) of "24ee" draws 0.803, 0.667, 0.134 and gets scenery from the last; with the crack's draw
// skipped, scenery would meet 0.667 and be lost.
TEST(Decals, ThresholdZeroChoosesNothingButStillDraws) {
  const DecalThresholds never = all(0.0F);
  const cw::TileKind usable = cw::tile_kind::Usable{cw::usable::TileId{U'a'}};
  const struct {
    cw::TileKind kind;
    std::uint32_t draws;
  } cases[] = {{cw::tile_kind::Normal{}, 3}, {usable, 1}, {cw::tile_kind::Launcher{}, 0}};
  for (const LevelArea area :
       {LevelArea::Scaffold, LevelArea::Shallow, LevelArea::Underground, LevelArea::Deep}) {
    for (const auto& c : cases) {
      for (int x = 0; x < 6; ++x) {
        const DecalChoice choice =
            pick_decals(never, "24ee", area, tile_at(x, 0, x % 2 == 0, c.kind), true);
        EXPECT_EQ(choice.decals, (std::array<std::optional<TileDecal>, 3>{}));
        // Exact counts, in each area: a Normal tile draws for crack, damage and scenery, even in
        // Deep where damage cannot happen, a Usable tile for scenery alone, and a Launcher not at
        // all.
        EXPECT_EQ(choice.draws, c.draws);
        EXPECT_FALSE(choice.scaffold_scenery);
      }
    }
  }
}

// The flag tells scaffold scenery from other scenery, so it has to be set for both tips in
// Scaffold and stay unset for the underground tiles, whose threshold is 1 as well.
TEST(Decals, ScaffoldSceneryIsReported) {
  const DecalThresholds always = all(1.0F);
  int reported = 0;
  for (int x = 0; x < 10; ++x) {
    const DecalChoice down =
        pick_decals(always, "a", LevelArea::Scaffold, tile_at(x, 0, true), false);
    EXPECT_TRUE(down.scaffold_scenery);
    const DecalChoice up =
        pick_decals(always, "a", LevelArea::Scaffold, tile_at(x, 0, false), false);
    EXPECT_TRUE(up.scaffold_scenery);
    const DecalChoice ground =
        pick_decals(always, "a", LevelArea::Underground, tile_at(x, 0, false), false);
    reported += ground.scaffold_scenery;
  }
  EXPECT_EQ(reported, 0);  // the underground cell of row 0 is column 4, not scaffold scenery
}

}  // namespace
}  // namespace tessarine::views::world
