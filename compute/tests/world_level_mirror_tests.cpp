// Stages and levels mirrored left to right: the text transform, the check that a parsed mirror
// is the image of its stage, and whole levels built from a document with mirrored stages.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "world/level_mirror.hpp"

namespace tessarine::compute::world {
namespace {

TEST(LevelMirror, TheTextIsPaddedReversedAndItsSidedGlyphsSwapped) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view mirrored;
  };
  const Case cases[] = {
      {"rows padded to the widest", "x n n\n. s\n", "n n x\n. s .\n"},
      {"comment lines and blank lines dropped", "# a remark\nx n\n\n s\n", "n x\n. s\n"},
      {"launchers swap their diagonal sides", "\U0001F866 ^ \U0001F867\n. s .\n",
       "\U0001F866 ^ \U0001F867\n. s .\n"},
      {"labels and unknown marks stay with their token", "xa? ka n\n. . s\n", "n ka xa?\ns . .\n"},
      {"direction stores swap left and right", "\u21e1\u21e0\u21e2 x\n. s\n",
       "x \u21e1\u21e2\u21e0\ns .\n"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(mirror_stage_text(each.text), each.mirrored);
  }
}

TEST(LevelMirror, AParsedMirrorIsTheImageOfItsStageUnlessItsOrientationFlips) {
  struct Case {
    const char* name;
    std::string_view text;
    bool mirrors;
  };
  const Case cases[] = {
      {"odd width", "x n n\n. s\n", true},
      {"even width", "x n\nn s\n", true},
      {"launchers and stores", ". x \U0001F866 n\nka n s\n. . \u21e2\u21e3a ?a\n", true},
      // Without a start the last tile holds the robot; the mirror ties both orientations and
      // the parser keeps the one that turns every triangle over.
      {"no start to fix the orientation", "x n\n", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const auto original = LevelStage::parse(each.text);
    const auto mirrored = LevelStage::parse(mirror_stage_text(each.text));
    ASSERT_TRUE(original);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrors(*original, *mirrored), each.mirrors);
  }
  // A stage is not the mirror of itself when it is not symmetric.
  const auto stage = LevelStage::parse("x n n\n. s\n");
  ASSERT_TRUE(stage);
  EXPECT_FALSE(mirrors(*stage, *stage));
}

TEST(LevelMirror, AMirroredLevelKeepsItsFunctionsAndEntriesAndDropsStagesWithoutAMirror) {
  const std::string document =
      "# header\r\n"
      "#!next id{aa01} name{First} api{robo_left(), robo_forward()}\r\n"
      "x\r\ns\r\n"
      "#!next id{aa02} name{Second} api{robo_left(), robo_forward(), robo_scan()}\r\n"
      "x n n\r\n. s\r\n"
      "#!variant\r\n"
      "x n\r\n"
      "#!variant dark\r\n"
      "n n x\r\ns\r\n"
      "#!unlock type{primer} id{loops}\r\n"
      "#!next id{aa03} api{robo_left()}\r\n"
      "s\r\n";
  const auto level = mirrored_level(document, "aa02");
  ASSERT_TRUE(level) << level.error().message;
  EXPECT_EQ(level->id.view(), "aa02");
  EXPECT_EQ(level->name.view(), "Second");
  EXPECT_EQ(level->stages.size(), 1U) << "the stage without a start has no mirror";
  EXPECT_EQ(level->dark_stages.size(), 1U);
  EXPECT_EQ(level->apis->at(robo_api::CodeableKind::Robot).size(), 3U);
  EXPECT_EQ(level->unlocks->size(), 1U);
  const auto original = LevelStage::parse("x n n\n. s\n");
  ASSERT_TRUE(original);
  EXPECT_TRUE(mirrors(*original, *level->stages.front()));

  EXPECT_FALSE(mirrored_level(document, "ffff"));
  EXPECT_FALSE(mirrored_level("#!next id{aa04} api{robo_left()}\r\nx n\r\n", "aa04"))
      << "no normal stage is left";
}

}  // namespace
}  // namespace tessarine::compute::world
