// Demo blocks: header settings, their defaults and logged fallbacks, and the scene's placement.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "test_support.hpp"

namespace tessarine::compute::markup {
namespace {

using View = MarkupElementView::Parts;

// Expected values in the table below follow from these numbers: height_factor multiplies the body
// scale of 10, pad_top multiplies the gap of 8, and left 12 with width 300 puts a scene's edges at
// 12 and 312. Changing one of them shifts the expected rects or spaces.
MarkupLayoutParams demo_page() {
  MarkupLayoutParams params;
  params.body.scale = {10.0F, 10.0F};
  params.width = 300.0F;
  params.left = 12.0F;
  params.gap = 8.0F;
  return params;
}

// Turns signature text, parentheses included, into the Api that an expected DemoCall is compared
// with. The rows that use it are built with the table, so these lookups run before the first case
// does.
robo_api::Api api(std::string_view signature) {
  return robo_api::api_by_signature_text(signature).value();
}

TEST(MarkupDemoBlock, HeadersGiveTheseScenes) {
  const struct {
    const char* name;
    std::string block;
    // Height of the space before the scene, pad_top times the gap: 0.5 × 8 = 4. Nullopt means no
    // space element at all, which is also what pad_top=0 and an unreadable pad_top give.
    std::optional<float> leading_space;
    // Left, top, right, bottom. The top is 100 plus the leading space and the height is
    // height_factor times the body scale: 8 × 10 = 80 gives 104 to 184 in the documented example,
    // and the default factor of 10 gives 100 to 200.
    WholePixelRect rect;
    std::vector<char> steps;
    DemoDecoration decoration;
    std::optional<DemoCall> call;
    // Beginnings of the expected log lines, in order. An empty list demands silence, as for
    // unreadable numbers.
    std::vector<std::string> log;
    // Last and defaulted, so a row may leave it out. An infinite width must still give a
    // whole-pixel rect: the right edge becomes 12 + 1000000000.
    float width = 300.0F;
  } cases[] = {
      {"empty header",
       "\nn s n",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {}},
      {"no line break: all header, default stage",
       "height_factor=2",
       std::nullopt,
       {12, 100, 312, 120},
       {},
       DemoDecoration::None,
       std::nullopt,
       {"warning Demo level error: "}},
      {"the documented example",
       "start=ll,height_factor=8,pad_top=0.5,decorate=robo_forward_location,"
       "call=robo_forward_location():0.25\nn s n",
       4.0F,
       {12, 104, 312, 184},
       {'l', 'l'},
       DemoDecoration::RoboForwardLocation,
       DemoCall{api("robo_forward_location()"), 0.25},
       {}},
      {"pad_top=0 gives no space",
       "pad_top=0\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {}},
      {"pad_top=1.0 gives one gap",
       "pad_top=1.0\nn",
       8.0F,
       {12, 108, 312, 208},
       {},
       DemoDecoration::None,
       std::nullopt,
       {}},
      {"unreadable numbers take defaults",
       "height_factor=big,pad_top=x\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {}},
      {"start keeps only l and f",
       "start=l2xFf-l\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {'l', 'f', 'l'},
       DemoDecoration::None,
       std::nullopt,
       {}},
      {"decorations",
       "decorate=robo_left\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::RoboLeft,
       std::nullopt,
       {}},
      {"unknown decoration is logged once",
       "decorate=robo_use\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {"warning Unknown decorate=robo_use"}},
      {"time above 1 is 1",
       "call=robo_use():3\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       DemoCall{api("robo_use()"), 1.0},
       {}},
      {"missing time is 0",
       "call=robo_scan()\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       DemoCall{api("robo_scan()"), 0.0},
       {}},
      {"unknown function: a warning and no call",
       "call=robo_fly():0.5\nn",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {"warning Unknown call="}},
      {"broken rows show one normal tile",
       "\nzz zz",
       std::nullopt,
       {12, 100, 312, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {"warning Demo level error: "}},
      {"an unbounded column is capped",
       "\nn",
       std::nullopt,
       {12, 100, 1000000012, 200},
       {},
       DemoDecoration::None,
       std::nullopt,
       {},
       std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before the layout call, because the warnings come while the block is laid out.
    // A new capture per case keeps one case's lines out of the next.
    platform::test_support::LogCapture log("tessarine_compute::markup");
    auto params = demo_page();
    params.width = c.width;
    const auto elements = layout_demo_block(params, c.block, 100.0F);
    std::size_t at = 0;
    // The sequence is an optional space, the scene, then a space of one gap. Asserting the count
    // first makes the indexing below valid, and at ends up pointing to the scene.
    if (c.leading_space) {
      ASSERT_EQ(elements.size(), 3U);
      EXPECT_EQ(std::get<View::Space>(elements[0].value).height, *c.leading_space);
      at = 1;
    } else {
      ASSERT_EQ(elements.size(), 2U);
    }
    const auto& demo = std::get<View::Demo>(elements[at].value);
    EXPECT_EQ(demo.rect, c.rect);
    EXPECT_EQ(demo.start_steps, c.steps);
    EXPECT_EQ(demo.decoration, c.decoration);
    EXPECT_EQ(demo.call, c.call);
    ASSERT_NE(demo.stage, nullptr);
    EXPECT_EQ(std::get<View::Space>(elements[at + 1].value).height, params.gap);
    const auto lines = log.lines();
    // The count is exact but the texts are compared by prefix, so the detail after "Demo level
    // error: " may change while a second warning fails the case. It also keeps the loop below
    // inside c.log.
    ASSERT_EQ(lines.size(), c.log.size()) << log.text();
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.log[i]));
  }
}

TEST(MarkupDemoBlock, BrokenRowsFallBackToTheDefaultStage) {
  // The block opens with a line break, so its header is empty and no leading space is made:
  // element 0 is the scene.
  const auto elements = layout_demo_block(demo_page(), "\nzz zz", 0.0F);
  const auto& demo = std::get<View::Demo>(elements.at(0).value);
  // Compares the tiles themselves rather than the pointers, so it does not matter whether the two
  // stages share them.
  EXPECT_EQ(*demo.stage->tiles, *world::LevelStage::default_stage().tiles);
}

}  // namespace
}  // namespace tessarine::compute::markup
