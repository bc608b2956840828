// The reference panel's pages: function document order (one per function, the probe-scan
// splice), archive order and rules, the section and code block maps over a real layout, and
// the scroll maths.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute/reference/reference_pages.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "world_test_support.hpp"

namespace tessarine::compute::reference {
namespace {

using translation::ColonyId;
using translation::FunctionDocId;
using translation::PrimerId;
namespace unlock = world::unlock;

using world::read_view;

// Short texts that name their id, so an expected page can be written out in full. Letters read
// like "letter vault".
world::UnlockTexts fake_texts() {
  return {[](ColonyId id) { return "letter " + std::string(translation::id_text(id)); },
          [](PrimerId id) {
            // Whether a primer opens with a heading follows from its id's number: even ones do,
            // odd ones do not. The tests thus get both kinds, "# loops" and "comments", and can
            // see that the two are spaced differently.
            const bool heading = static_cast<int>(id) % 2 == 0;
            return (heading ? "# " : "") + std::string(translation::id_text(id));
          }};
}

// Joins each section's text and the gap above it into one string, such as "# loops|13", so that a
// single comparison covers order, text and spacing, and a failure prints all three.
std::vector<std::string> texts_of(const PageSections& page) {
  std::vector<std::string> texts;
  for (const auto& section : page.sections) {
    texts.push_back(std::string(section.text) + "|" + std::to_string(section.top_gap));
  }
  return texts;
}

TEST(ReferencePages, FunctionDocumentsAreArrangedLikeThis) {
  const struct {
    const char* name;
    std::vector<std::string_view> documents;
    std::vector<std::string_view> arranged;
  } cases[] = {
      {"distinct functions keep their order",
       {"`a()` one", "`b()` two"},
       {"`a()` one", "`b()` two"}},
      {"an update replaces the text at the first place",
       {"`a()` old", "`b()` b", "`a()` new"},
       {"`a()` new", "`b()` b"}},
      {"two updates: the newest text at the oldest place",
       {"`a()` v1", "`b()` b", "`a()` v2", "`c()` c", "`a()` v3"},
       {"`a()` v3", "`b()` b", "`c()` c"}},
      {"documents without a name are never merged", {"plain", "plain"}, {"plain", "plain"}},
      {"the probe scan follows its first mention, which is cut there",
       {"`probo_scan()` scans", "`probo()` uses `probo_scan()` later", "`x()` x"},
       {"`probo()` uses ", "`probo_scan()` scans", "`x()` x"}},
      {"without a mention the probe scan is dropped",
       {"`probo_scan()` scans", "`x()` x"},
       {"`x()` x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Documents are matched by the name in backticks they open with. In the splice case the probe
    // scan leaves its first place, the text of `probo()` is cut at the mention, which also drops "
    // later", and the probe scan's own document goes in right after it, ahead of `x()`.
    EXPECT_EQ(arrange_function_documents(c.documents), c.arranged);
  }
}

TEST(ReferencePages, PagesListTheirDocumentsInThisOrder) {
  // Two lists in level order. Together they hold every kind the pages must tell apart: functions
  // and primers for the reference, messages and debugging letters for the archive, and a lost
  // function that appears on neither page.
  const std::vector<world::UnlockListView> views{
      read_view({unlock::Message{ColonyId::Vault}, unlock::Function{FunctionDocId::Scan, false},
                 unlock::Primer{PrimerId::Loops}, unlock::Debugging{ColonyId::Pause}}),
      read_view({unlock::Message{ColonyId::ScansUnreliable},
                 unlock::FunctionUpdate{FunctionDocId::ScanU1}, unlock::FunctionLost{},
                 unlock::Primer{PrimerId::Comments}}),
  };
  // Both documents open with the same function name, so the update has to replace the first text
  // in its place and not add a second section.
  auto doc = [](FunctionDocId id) -> std::string_view {
    return id == FunctionDocId::Scan ? "`robo_scan()` first" : "`robo_scan()` updated";
  };
  const auto reference = code_reference_sections(views, 12.5F, "Functions", doc, fake_texts());
  // The gap of 12.5 is rounded to 13 and goes only above the primer that opens with a heading;
  // "comments" has none and gets 0. The functions come before the primers, although the lists mix
  // them.
  EXPECT_EQ(texts_of(reference),
            (std::vector<std::string>{"# Functions|0", "`robo_scan()` updated|0", "# loops|13",
                                      "comments|0"}));
  const auto archive = archive_sections(views, "Recovered Messages", fake_texts());
  // The later list comes first, while the letters within a list keep their order:
  // scans-unreliable, then vault and pause. A rule stands between two letters and not after the
  // last one.
  EXPECT_EQ(texts_of(archive), (std::vector<std::string>{
                                   "# Recovered Messages|0", "letter scans-unreliable|0",
                                   "\n---\n|0", "letter vault|0", "\n---\n|0", "letter pause|0"}));
  // Two messages and one debugging letter; the title and the rules do not count.
  EXPECT_EQ(archive_count(views), 3U);
  // With nothing unlocked the page still has its title, so it holds one section and not none.
  EXPECT_TRUE(archive_sections({}, "Recovered Messages", fake_texts()).sections.size() == 1);
}

TEST(ReferencePages, UnreadListsAreLeftOut) {
  auto unread = read_view({unlock::Message{ColonyId::Vault}});
  // The list keeps its one entry and only the count of read entries drops to 0, so it is that
  // count which leaves the view out.
  unread.read = 0;
  const std::vector<world::UnlockListView> views{unread};
  EXPECT_TRUE(reference_views(views).empty());
}

// One section laid out like the reference page, with sizes fixed here in pixels so that the maps
// do not depend on the style document. The top and gap of 20 are plain layout values; the tests
// compare positions with each other and not with numbers.
markup::MarkupLayoutParams reference_params(std::string_view doc) {
  markup::MarkupLayoutParams params;
  params.sections = {{doc, 0}};
  params.body = {1, {18.0F, 18.0F}, {1, 1, 1, 1}};
  params.quote = params.body;
  params.heading = {1, {30.0F, 30.0F}, {1, 1, 1, 1}};
  params.code = {0, {16.0F, 16.0F}, {1, 1, 1, 1}};
  params.code_block = {0, {15.0F, 15.0F}, {1, 1, 1, 1}};
  params.width = 700.0F;
  params.left = 30.0F;
  params.top = 20.0F;
  params.gap = 20.0F;
  params.rule_thickness = 2;
  return params;
}

TEST(ReferencePages, SectionMapAndBlocksOverARealLayout) {
  font::GlyphCalculator fonts(font::reference_fonts());
  // The first function has a runnable block and a no_run block, the second a block with an option
  // after its fence. The option must not keep that block out of the map.
  const std::string_view doc =
      "# Functions\n`robo_left()` Turns left.\n```\nrobo_left()\n```\n"
      "```no_run\nrobo_left()\n```\n`robo_forward()` Moves.\n```max_run=11\nrobo_forward()\n```";
  const auto params = reference_params(doc);
  const auto elements =
      markup::collect_markup_elements(markup::layout_markup(fonts, params, 1920, 1080));
  const auto sections = section_map(elements);
  ASSERT_TRUE(sections.contains("robo_left"));
  ASSERT_TRUE(sections.contains("robo_left()"));
  // A function is entered under two keys, with and without its parentheses, and both have to lead
  // to the same place, since a lookup may use either spelling.
  EXPECT_EQ(sections.at("robo_left"), sections.at("robo_left()"));
  ASSERT_TRUE(sections.contains("robo_forward()"));
  // Positions grow down the page, so the function documented first has the smaller one.
  EXPECT_LT(sections.at("robo_left"), sections.at("robo_forward"));

  const auto blocks = demo_block_map(elements);
  ASSERT_EQ(blocks.size(), 2U);  // the no_run block is not runnable
  for (const auto& [y, index] : blocks) {
    // Checked before the element is read, because an index past the end would be undefined
    // behaviour and not a failed test.
    ASSERT_LT(index, elements.size());
    const auto* block =
        std::get_if<markup::MarkupElement::Parts::CodeBlock>(&elements[index].value);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block->flag.kind, markup::CodeBlockFlag::Kind::NoRun);
    // Asked for at its own position, a block is at distance 0 and must be the one found.
    EXPECT_EQ(block_near(blocks, y), index);
  }
}

TEST(ReferencePages, TheRealDocumentsMapTheirFunctions) {
  translation::set_language("");
  font::GlyphCalculator fonts(font::reference_fonts());
  // The shipped text is used here, so a change to how the documents write their function names
  // shows up as a missing key.
  const std::string_view doc = markup::function_doc_markup(FunctionDocId::LeftForward);
  const auto params = reference_params(doc);
  const auto elements =
      markup::collect_markup_elements(markup::layout_markup(fonts, params, 1920, 1080));
  const auto sections = section_map(elements);
  EXPECT_TRUE(sections.contains("robo_left") && sections.contains("robo_left()")) << doc;
}

TEST(ReferencePages, BlockNearestThePointer) {
  // Keys are vertical positions and values are element indices, numbered differently so that one
  // cannot be taken for the other.
  const std::map<std::int32_t, std::size_t> blocks{{100, 1}, {200, 2}, {300, 3}};
  const struct {
    std::int32_t q;
    std::optional<std::size_t> index;
  } cases[] = {{0, 1},
               {100, 1},
               {149, 1},
               {150, 2},
               {151, 2},
               {250, 3},
               {1000, 3},
               {std::numeric_limits<std::int32_t>::min(), 1},
               {std::numeric_limits<std::int32_t>::max(), 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.q);
    // At 150 the blocks at 100 and 200 are both 50 away, and the lower one on the page wins; 250
    // goes to the block at 300 in the same way. The two extreme positions need a distance wider
    // than 32 bits: from the smallest value to 100 is 2147483748, which is more than an int32
    // holds.
    EXPECT_EQ(block_near(blocks, c.q), c.index);
  }
  // Without blocks there is no nearest one, and the empty result must come before any look at a
  // first or last entry.
  EXPECT_EQ(block_near({}, 5), std::nullopt);
}

TEST(ReferencePages, ScrollMaths) {
  const struct {
    const char* name;
    float total;
    float gap;
    float visible;
    std::int32_t max_scroll;
  } scroll_cases[] = {
      {"a short page does not scroll", 300.0F, 20.0F, 1000.0F, 0},
      {"a long page scrolls by its overflow", 1500.5F, 20.0F, 1000.0F, 541},
      {"not a number scrolls nothing", std::numeric_limits<float>::quiet_NaN(), 0.0F, 10.0F, 0},
      {"huge pages saturate", 1e30F, 0.0F, 0.0F, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : scroll_cases) {
    SCOPED_TRACE(c.name);
    // The gap counts twice, above and below: 1500.5 + 40 - 1000 = 540.5, which becomes 541. For
    // the short page the sum is negative and gives 0. Not a number and 1e30 have no int32 value,
    // and converting them directly would be undefined.
    EXPECT_EQ(page_max_scroll(c.total, c.gap, c.visible), c.max_scroll);
  }

  const struct {
    const char* name;
    std::int32_t max_scroll;
    float y;
    std::int32_t scroll;
  } drag_cases[] = {
      {"top of the track", 1000, 1.0F, 0},
      {"bottom of the track", 1000, -1.0F, 1000},
      {"a page that does not scroll", 0, -1.0F, 0},
  };
  for (const auto& c : drag_cases) {
    SCOPED_TRACE(c.name);
    // The pointer's y runs from 1 at the top to -1 at the bottom of the window. At -1 it is on row
    // 1080, below the track's end at 1000, and the result still stops at the furthest scroll.
    EXPECT_EQ(scrollbar_scroll(c.max_scroll, 1080.0F, 1000.0F, c.y), c.scroll);
  }
  // Half-way down the travel between the thumb's two end positions gives half the scroll.
  const float thumb = *scrollbar_thumb(1000, 1080.0F);
  // The thumb's centre travels from thumb/2 to 1000 - thumb/2. The middle of that is 500 whatever
  // the thumb's size, so y is 1 - 1000/1080, about 0.074.
  const float middle_px = thumb / 2.0F + (1000.0F - thumb) / 2.0F;
  EXPECT_EQ(scrollbar_scroll(1000, 1080.0F, 1000.0F, 1.0F - 2.0F * middle_px / 1080.0F), 500);

  EXPECT_EQ(scrollbar_thumb(0, 1080.0F), std::nullopt);  // no thumb, no division by zero
  // A page that overflows by exactly one window height shows half of itself, so the thumb takes
  // half of 1080.
  EXPECT_FLOAT_EQ(*scrollbar_thumb(1080, 1080.0F), 540.0F);

  const struct {
    float ui;
    float width;
    std::uint32_t px;
  } width_cases[] = {
      {1.0F, 1920.0F, 7}, {1.0F, 800.0F, 7}, {1.0F, 3840.0F, 10}, {2.0F, 1920.0F, 10}};
  for (const auto& c : width_cases) {
    SCOPED_TRACE(c.width);
    // Narrow windows share a least width: 800 and 1920 both give 7. Above that, window width and
    // UI scale count alike, as doubling either one from 1920 at scale 1 gives 10.
    EXPECT_EQ(scrollbar_width(c.ui, c.width), c.px);
  }
}

}  // namespace
}  // namespace tessarine::compute::reference
