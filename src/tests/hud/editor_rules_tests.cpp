// The editor's caret and key-table rules: blinking, the conditions that hide the caret, which
// text area shows the key table and how it fades in, and the table's rows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "views/hud/editor_rules.hpp"

namespace tessarine::views::hud {
namespace {

// Checks the decisions behind the caret and the key table as plain function calls, with times
// passed in as numbers, so no clock or panel is needed. Blinking and caret permission are tables
// of independent cases. The key table is followed from whether blank areas want it, through its
// fade curve, to the claim that lets one text area hold it at a time. That last test is a
// sequence: its frames share one claim, so their order matters. The row tests then check how the
// table's text is split.
struct BlinkCase {
  double since_activity;
  bool any_run;
  bool lit;
};

class CaretBlink : public testing::TestWithParam<BlinkCase> {};

TEST_P(CaretBlink, FollowsTheTable) {
  EXPECT_EQ(caret_lit(GetParam().since_activity, GetParam().any_run), GetParam().lit)
      << GetParam().since_activity << (GetParam().any_run ? " running" : "");
}

// The caret changes about every 0.45 seconds, and 0.45 itself still belongs to the lit phase. At
// 1.85 four phases have passed, so it is lit; at 2.3 five have, so it is dark. During a run it
// stays lit for the first phase only and does not come back, as 0.91 and 10.0 show.
INSTANTIATE_TEST_SUITE_P(Table, CaretBlink,
                         testing::Values(BlinkCase{0.0, false, true}, BlinkCase{0.45, false, true},
                                         BlinkCase{0.46, false, false},
                                         BlinkCase{0.89, false, false},
                                         BlinkCase{0.91, false, true}, BlinkCase{1.85, false, true},
                                         BlinkCase{2.3, false, false}, BlinkCase{0.0, true, true},
                                         BlinkCase{0.45, true, true}, BlinkCase{0.46, true, false},
                                         BlinkCase{0.91, true, false},
                                         BlinkCase{10.0, true, false}));

struct CaretCase {
  const char* name;
  CaretConditions conditions;
  bool allowed;
};

class CaretAllowed : public testing::TestWithParam<CaretCase> {};

TEST_P(CaretAllowed, FollowsTheTable) {
  EXPECT_EQ(caret_allowed(GetParam().conditions), GetParam().allowed);
}

// The least that allows a caret; each refused case below differs from it in a single flag.
constexpr CaretConditions k_shown{.has_outcome = true, .focused = true};

INSTANTIATE_TEST_SUITE_P(
    Table, CaretAllowed,
    testing::Values(
        CaretCase{"focused", k_shown, true},
        CaretCase{"statistics", {.stats_shown = true, .has_outcome = true, .focused = true}, false},
        CaretCase{"no_outcome", {.focused = true}, false},
        CaretCase{"other_area_focused", {.has_outcome = true}, false},
        CaretCase{"branch_list_open",
                  {.has_outcome = true, .focused = true, .branch_list_open = true},
                  false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(KeyHelpWanted, BlankAreasAfterTheEditorLevel) {
  const std::vector<std::string_view> blank{"", "   ", "\t"};
  const std::vector<std::string_view> code{"", "loop"};
  // No text areas at all count as blank, while a single line of code in one of them is enough to
  // refuse the table.
  const std::vector<std::string_view> none{};
  EXPECT_TRUE(key_help_wanted(blank, true));
  EXPECT_TRUE(key_help_wanted(none, true));
  EXPECT_FALSE(key_help_wanted(blank, false));
  EXPECT_FALSE(key_help_wanted(code, true));
}

TEST(KeyHelpFade, CubicOutOverHalfASecond) {
  EXPECT_EQ(key_help_fade(-1.0F), 0.0F);
  EXPECT_EQ(key_help_fade(0.0F), 0.0F);
  // Half of the fade has passed: 1 - (1 - 0.5)^3 = 0.875. Times outside the half second are held
  // at 0 and 1.
  EXPECT_FLOAT_EQ(key_help_fade(0.25F), 0.875F);
  EXPECT_EQ(key_help_fade(0.5F), 1.0F);
  EXPECT_EQ(key_help_fade(3.0F), 1.0F);
}

// Frames in order: which area asks, whether it wants the table, the time, and the alpha drawn.
struct KeyHelpFrame {
  std::uint64_t area;
  bool wanted;
  double now;
  // Empty means the area draws no table, unlike 0, which means it holds the table at the start of
  // the fade.
  std::optional<float> alpha;
};

TEST(KeyHelpStep, OneAreaAtATimeAndTheFadeRestarts) {
  const std::vector<KeyHelpFrame> frames{
      {0, true, 10.0, 0.0F},           // area 0 takes the table
      {1, true, 10.0, std::nullopt},   // area 1 waits while area 0 holds it
      {0, true, 10.25, 0.875F},        //
      {0, false, 11.0, std::nullopt},  // area 0 got code: it lets go
      {1, true, 12.0, 0.0F},           // area 1 takes it, fading in from the start
      {1, true, 13.0, 1.0F},           //
      {0, false, 13.0, std::nullopt},  // another area's change does not free it
      {1, true, 13.1, 1.0F}};
  // Carried from frame to frame: the step takes, keeps or releases it. The last frame proves that
  // area 0 did not release area 1's claim, since a new claim would start again at 0 instead of 1.
  std::optional<KeyHelpClaim> claim;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    const auto alpha = key_help_step(claim, f.area, f.wanted, f.now);
    // Stops at the first mismatch, because the expected alpha is read below and later frames build
    // on this claim.
    ASSERT_EQ(alpha.has_value(), f.alpha.has_value()) << "frame " << i;
    if (alpha) {
      EXPECT_FLOAT_EQ(*alpha, *f.alpha) << "frame " << i;
    }
  }
}

TEST(KeyHelpRows, SeventeenRowsLabelsTranslatedKeysKept) {
  // The brackets stand in for a translation and show exactly what was passed to it: the label
  // without its padding, and never the keys.
  const auto rows = key_help_rows(k_editor_key_help, [](std::string_view label) {
    return std::string("<").append(label).append(">");
  });
  ASSERT_EQ(rows.size(), 17U);
  EXPECT_EQ(rows.front(), (KeyHelpRow{"<Undo>", "ctrl z"}));
  EXPECT_EQ(rows[6], (KeyHelpRow{"<Move line/selection>", "ctrl \u2191, ctrl \u2193"}));
  EXPECT_EQ(rows[12], (KeyHelpRow{"<Comment/uncomment selection>", "ctrl /"}));
  EXPECT_EQ(rows.back(), (KeyHelpRow{"<Autocomplete close>", "escape"}));
}

TEST(KeyHelpRows, EveryLabelIsPaddedToTheBar) {
  std::string_view table = k_editor_key_help;
  while (!table.empty()) {
    const auto end = table.find("\r\n");
    // Every row, the last included, must end in a line break; without this stop the position would
    // overflow in the step to the next row.
    ASSERT_NE(end, std::string_view::npos);
    // Counted in bytes from the row's start, so the arrows among the keys, which come after the
    // bar, do not shift it.
    EXPECT_EQ(table.substr(0, end).find('|'), 28U) << table.substr(0, end);
    table.remove_prefix(end + 2);
  }
}

}  // namespace
}  // namespace tessarine::views::hud
