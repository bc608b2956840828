// What the heads-up display reads of the level and the editor: the dark stage, completed levels,
// the coding hint of a level and the font a handwritten message takes in each language.
#include <gtest/gtest.h>

#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/hud/overlay_view.hpp"
#include "views/hud/screen_flags.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud {
namespace {

// Runs the display's small queries against a real state built from the embedded levels, changing
// one field at a time and asking again, so each answer is tied to that field. The helper reports a
// failed parse with EXPECT, since a fatal ASSERT cannot be used in a function that returns a
// value. Each test that needs a state builds its own, so changes do not carry over. The font test
// needs no state and walks a table.
compute::State state_with_levels() {
  compute::State state = compute::State::create(1920, 1080, compute::Fullscreen::no);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  if (levels) state.world->set_levels(std::move(*levels), 1920, 1080);
  return state;
}

TEST(ScreenFlags, DarkStageAndCompletedLevels) {
  compute::State state = state_with_levels();
  const compute::world::Level& level = state.world->current();
  EXPECT_FALSE(in_dark_stage(level));
  EXPECT_FALSE(level_completed(*state.world, level.id.view()));
  // The flag alone turns the answer. The level is then looked up by its id, and an id that no
  // level has answers false instead of failing.
  state.world->current().succeeded = true;
  EXPECT_TRUE(level_completed(*state.world, state.world->current().id.view()));
  EXPECT_FALSE(level_completed(*state.world, "no such level"));
}

TEST(ScreenFlags, StatisticsShowFromACompletionUntilTheRunsReset) {
  compute::State state = state_with_levels();
  EXPECT_FALSE(stats_shown(state));
  // A default-made record is enough: its presence counts, not its values.
  state.world->current().completed_info = compute::world::CompletedInfo{};
  EXPECT_TRUE(stats_shown(state));
  state.world->current().reset_stage_runs();
  EXPECT_FALSE(stats_shown(state));
}

TEST(ScreenFlags, OnlyTheUnitsOfAStepOverPulse) {
  using compute::robo_api::CodeableKind;
  compute::State state = state_with_levels();
  EXPECT_FALSE(step_pulses(state, CodeableKind::Robot));
  // A step over that is under way but has no unit recorded makes nothing pulse. Once the Probe has
  // an entry, the Robot still does not.
  state.code_input->step_over_origin.emplace();
  EXPECT_FALSE(step_pulses(state, CodeableKind::Robot));
  (*state.code_input->step_over_origin)[CodeableKind::Probe] = {.line = 3, .depth = 1};
  EXPECT_TRUE(step_pulses(state, CodeableKind::Probe));
  EXPECT_FALSE(step_pulses(state, CodeableKind::Robot));
}

TEST(CodingHint, OnlyTheLevelsThatTeachItWhileTheirRequirementStands) {
  compute::State state = state_with_levels();
  const struct {
    const char* id;
    bool met;
    // Hint 0 is a real hint, so it must stay distinct from nullopt, which means no hint.
    std::optional<std::uint8_t> hint;
  } cases[] = {
      {"24ee", false, 0},           {"8017", false, 1},           {"9ea0", false, std::nullopt},
      {"24ee", true, std::nullopt}, {"8017", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.met ? " met" : " standing"));
    // Works on a copy, so dropping the requirement leaves the world's level as it was. The lookup
    // is dereferenced unchecked, so every id in the table must exist in the embedded levels.
    compute::world::Level level = *state.world->find_level(c.id);
    if (c.met) level.requirement.reset();
    EXPECT_EQ(level_hint(level), c.hint);
  }
}

TEST(MessageFont, HandwritingInEnglishCjkInChineseItalicElsewhere) {
  const struct {
    translation::Language language;
    compute::font::FontId font;
  } cases[] = {{translation::Language::En, k_overlay_hand_font},
               {translation::Language::Ru, k_overlay_alt_font},
               {translation::Language::De, k_overlay_alt_font},
               {translation::Language::ZhCn, k_overlay_cjk_font},
               {translation::Language::ZhTw, k_overlay_cjk_font},
               {translation::Language::El, k_overlay_alt_font}};
  for (const auto& c : cases) EXPECT_EQ(message_font(c.language), c.font);
}

}  // namespace
}  // namespace tessarine::views::hud
