// The reference panel over the real documents: section jumps, scrolling and its clamps, the
// close button, pointer moves that lay nothing out, the published copy, and the demo of the
// code block nearest to the pointer (which starts a runtime thread).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reference/code_demo.hpp"
#include "tessarine_compute/reference/reference.hpp"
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

// The embedded style's reference values at UI scale 1.
ReferenceStyle embedded_style() {
  // Filled in by hand, so these tests do not go through the style reader. A field not set here
  // keeps the default of ReferenceStyle.
  ReferenceStyle style;
  style.max_width = 0.52F;
  style.max_width_narrow = 0.7F;
  style.body_size = 0.018F;
  style.message_body_size = 0.018F;
  style.code_size = 0.015F;
  style.code_block_size = 0.0125F;
  style.head_size = 0.035F;
  style.section_gap = 1.0F;
  style.line_thickness = 0.0015F;
  style.cjk_scale = 0.8F;
  style.button_size = 0.03F;
  style.button_vpad = 0.35F;
  return style;
}

class ReferencePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    translation::set_language("");
    // Comes before rebuild(), which lays out both pages and needs the sizes to do so.
    panel.apply_style(embedded_style(), 1920, 1080, 0.4F, 1.0F);
    // Three levels' worth of unlocks. The two letters, vault and pause, make up the archive; the
    // functions and primers make the reference page long enough to scroll, which several tests
    // rely on.
    const std::vector<world::UnlockListView> views{
        read_view(
            {unlock::Function{FunctionDocId::LeftForward, true}, unlock::Message{ColonyId::Vault}}),
        read_view({unlock::Function{FunctionDocId::Scan, false}, unlock::Primer{PrimerId::Loops},
                   unlock::Debugging{ColonyId::Pause}}),
        read_view({unlock::Function{FunctionDocId::DetectAdjacent, false},
                   unlock::Function{FunctionDocId::Location, false},
                   unlock::Primer{PrimerId::Conditionals}, unlock::Primer{PrimerId::Variables}}),
    };
    // Builds the pages and the maps but opens no tab, so each test begins with a closed panel
    // scrolled to the top.
    panel.rebuild(views, 1920, 1080, 1.0F, translation::Language::En);
  }

  Reference panel{std::make_shared<font::GlyphCalculator>(font::reference_fonts())};
};

TEST_F(ReferencePanel, PagesAndMapsFollowTheUnlocks) {
  // One message and one debugging letter. The latter is also what unlocks debugging.
  EXPECT_EQ(panel.archive_count(), 2U);
  EXPECT_TRUE(panel.debugging_unlocked());
  for (const char* name : {"robo_left", "robo_left()", "robo_forward", "robo_scan()"}) {
    EXPECT_TRUE(panel.sections().contains(name)) << name;
  }
  // If the page fitted its window, the scroll tests below would compare 0 with 0 and prove
  // nothing.
  EXPECT_GT(panel.reference_page().max_scroll, 0);
  EXPECT_EQ(panel.scrollbar_width(), 7U);
  EXPECT_FALSE(panel.demo_blocks().empty());
}

TEST_F(ReferencePanel, OpenAtJumpsToTheSection) {
  // The panel is closed at this point, so the call has to open the tab as well as scroll. The
  // spaces around the name must not prevent the match.
  panel.open_at("  robo_scan ");
  EXPECT_EQ(panel.tab(), ReferenceTab::CodeReference);
  const auto& page = panel.reference_page();
  // A section near the end of the page cannot be brought to the top, so the jump stops at the
  // furthest scroll.
  EXPECT_EQ(page.scroll, std::min(page.max_scroll, panel.sections().at("robo_scan")));
  const std::int32_t before = page.scroll;
  // An unknown name leaves the page where the reader had it and does not send it back to the top.
  panel.open_at("no_such_function");
  EXPECT_EQ(panel.reference_page().scroll, before);
}

TEST_F(ReferencePanel, ScrollingStaysWithinThePage) {
  panel.scroll_down();
  EXPECT_EQ(panel.reference_page().scroll, 0);  // closed: nothing moves
  panel.toggle(ReferenceTab::CodeReference);
  const std::int32_t max = panel.reference_page().max_scroll;
  // Far more steps than the page needs, so the result shows the clamp and not the size of one
  // step.
  for (int i = 0; i < 1000; ++i) panel.scroll_down();
  EXPECT_EQ(panel.reference_page().scroll, max);
  panel.page_up();
  // A page is the height of the track. On a page with less than that to scroll, the step ends at 0
  // and does not go negative.
  EXPECT_EQ(panel.reference_page().scroll, std::max(0, max - panel.track_bottom()));
  for (int i = 0; i < 100; ++i) panel.page_up();
  EXPECT_EQ(panel.reference_page().scroll, 0);
  // Asking for the other tab switches to it; asking for the tab already open would close the
  // panel.
  panel.toggle(ReferenceTab::MessageArchive);
  panel.page_down();
  EXPECT_EQ(panel.archive_page().scroll, panel.archive_page().max_scroll);  // short page: 0
}

TEST_F(ReferencePanel, ScrollbarDragsOnlyInItsStrip) {
  panel.toggle(ReferenceTab::CodeReference);
  // The y is that of the track's end, so if this press were taken for a drag the page would jump
  // to its furthest scroll.
  panel.press(0.0F, -1.0F);  // left of the strip
  panel.release(0.0F, -1.0F);
  EXPECT_EQ(panel.reference_page().scroll, 0);
  // The strip is 7 pixels wide at the right edge, from about x = 0.9927 in a 1920 pixel window.
  // The press alone moves the page, before any pointer move.
  panel.press(0.9999F, -1.0F);
  EXPECT_EQ(panel.reference_page().scroll, panel.reference_page().max_scroll);
  // The pointer is now far outside the strip, yet the drag goes on: only the press decides whether
  // it is one, and afterwards y alone counts.
  panel.mouse_move(-0.5F, 1.0F, 1920, 1080);  // the drag keeps the press's x
  EXPECT_EQ(panel.reference_page().scroll, 0);
  panel.release(-0.5F, 1.0F);
}

TEST_F(ReferencePanel, PointerMovesLayNothingOut) {
  panel.toggle(ReferenceTab::CodeReference);
  // Counted after the tab is opened, so that any layout caused by opening does not disturb the
  // comparison.
  const std::uint64_t layouts = panel.layout_count();
  const auto elements = panel.reference_page().elements;
  for (int i = 0; i < 50; ++i) {
    // Sweeps from y = 1 down to -0.96, nearly the whole window, and so past many code blocks.
    panel.mouse_move(0.5F, 1.0F - static_cast<float>(i) / 25.0F, 1920, 1080);
  }
  panel.scroll_down();
  // The count catches a layout that gives equal results, and the next check catches elements that
  // were replaced without being counted.
  EXPECT_EQ(panel.layout_count(), layouts);
  EXPECT_EQ(panel.reference_page().elements, elements);
}

TEST_F(ReferencePanel, TheCloseButtonClosesOnTheNextUpdate) {
  panel.toggle(ReferenceTab::MessageArchive);
  const auto& rect = panel.close_button().rect;
  const float x = (rect.left + rect.right) / 2.0F;
  const float y = (rect.top + rect.bottom) / 2.0F;
  panel.press(x, y);
  panel.release(x, y);
  // Press and release only note the request. The tab closes in the next update, so callers still
  // see it open in between.
  EXPECT_EQ(panel.tab(), ReferenceTab::MessageArchive);
  panel.update_demo(Reference::Clock::time_point{});
  EXPECT_EQ(panel.tab(), ReferenceTab::Closed);
}

TEST_F(ReferencePanel, TheCopySharesThePagesWithoutMaps) {
  const Reference copy = panel;
  EXPECT_EQ(copy.reference_page().elements, panel.reference_page().elements);
  EXPECT_EQ(copy.archive_page().elements, panel.archive_page().elements);
  // The maps serve jumps and the pointer, which the live panel handles, so the copy leaves them
  // empty and shares the elements alone.
  EXPECT_TRUE(copy.sections().empty());
  EXPECT_TRUE(copy.demo_blocks().empty());
}

TEST_F(ReferencePanel, TheCopyKeepsEveryValueDrawingReads) {
  // A window size other than the fixture's, so a copy that fell back to other dimensions would not
  // match.
  panel.apply_style(embedded_style(), 1600, 900, 0.3F, 1.0F);
  panel.open_at("robo_scan");
  panel.mouse_move(0.5F, 0.25F, 1600, 900);
  panel.press(0.995F, 0.0F);  // a scrollbar drag begins
  // A precondition: at scroll 0 a copy that lost the value would still compare equal.
  ASSERT_NE(panel.reference_page().scroll, 0);
  const Reference copy = panel;
  EXPECT_EQ(copy.tab(), ReferenceTab::CodeReference);
  EXPECT_EQ(copy.reference_page().elements, panel.reference_page().elements);
  EXPECT_EQ(copy.reference_page().scroll, panel.reference_page().scroll);
  EXPECT_EQ(copy.reference_page().max_scroll, panel.reference_page().max_scroll);
  EXPECT_EQ(copy.archive_page().max_scroll, panel.archive_page().max_scroll);
  EXPECT_EQ(copy.archive_count(), panel.archive_count());
  EXPECT_TRUE(copy.debugging_unlocked());
  EXPECT_EQ(copy.demo_element(), panel.demo_element());
  EXPECT_EQ(static_cast<const unlocks::NoticeStyle&>(copy.style()),
            static_cast<const unlocks::NoticeStyle&>(panel.style()));
  EXPECT_EQ(copy.cjk(), panel.cjk());
  EXPECT_EQ(copy.window_width(), 1600U);
  EXPECT_EQ(copy.window_height(), 900U);
  EXPECT_EQ(copy.panel_left_fraction(), panel.panel_left_fraction());
  EXPECT_EQ(copy.close_button(), panel.close_button());
  EXPECT_EQ(copy.scrollbar_width(), panel.scrollbar_width());
  EXPECT_EQ(copy.track_bottom(), panel.track_bottom());
  EXPECT_EQ(copy.layout_count(), panel.layout_count());
  // Guards the equality above in the same way, since two counts of 0 would agree without showing
  // anything.
  EXPECT_GT(copy.layout_count(), 0U);
}

TEST_F(ReferencePanel, TheBlockNearestThePointerRunsAsADemo) {
  panel.toggle(ReferenceTab::CodeReference);
  // The map is ordered by position, so this is the topmost block. It must not be empty here, which
  // the first test of this fixture checks for the same unlocks.
  const auto [centre, index] = *panel.demo_blocks().begin();
  // Turns the block's row into the pointer's y: a centre at row 270 gives 1 - 540/1080 = 0.5. This
  // holds because the page is not scrolled, so its rows are the window's rows.
  panel.mouse_move(0.5F, 1.0F - 2.0F * static_cast<float>(centre) / 1080.0F, 1920, 1080);
  // The pointer move only changes which block is nearest; the run starts in the update.
  panel.update_demo(Reference::Clock::time_point{});
  ASSERT_NE(panel.live_demo(), nullptr);
  EXPECT_EQ(panel.demo_element(), index);
  const Reference copy = panel;  // the published demo owns no run
  ASSERT_TRUE(copy.demo().has_value());
  EXPECT_EQ(copy.live_demo(), nullptr);
  // Compares addresses and not contents: the copy shares the live demo's lines, so publishing does
  // not duplicate the text.
  EXPECT_EQ(copy.demo()->entry.text.lines.get(), panel.live_demo()->entry().text.lines.get());
  panel.toggle(ReferenceTab::CodeReference);  // closing drops the demo and its run
  EXPECT_EQ(panel.live_demo(), nullptr);
}

}  // namespace
}  // namespace tessarine::compute::reference
