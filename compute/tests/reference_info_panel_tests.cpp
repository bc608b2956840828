// The information panel over the real fonts: the acknowledge button's place under the notice,
// when a scanning phase begins and when the panel was dismissed, the demos of a notice's
// runnable code blocks (which start runtime threads), acknowledgement by click and by key, the
// style's caps and the published copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "reference/code_demo.hpp"
#include "reference/reference_style.hpp"
#include "style/style_document.hpp"
#include "tessarine_compute/markup/demo_camera.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::reference {
namespace {

namespace unlock = world::unlock;

// A notice whose text is its own: two runnable code blocks around one that must not run.
constexpr const char* k_three_blocks =
    "Functions lost\n\n```\nrobo_left()\n```\n\nThen\n\n```no_run\nrobo_forward()\n```\n\n"
    "And\n\n```\nrobo_scan()\n```\n";

// Gives each text its own entry of kind FunctionLost, so a test chooses what the notice says
// through the text alone. The vector is taken by value so that its strings can be moved into the
// entries, and each call makes a separate list.
world::UnlockList list_of(std::vector<std::string> texts) {
  std::vector<world::LevelUnlock> entries;
  for (std::string& text : texts) entries.push_back({unlock::FunctionLost{}, std::move(text)});
  return std::make_shared<const std::vector<world::LevelUnlock>>(std::move(entries));
}

// The element indices of the demos a published copy of `panel` carries, as drawing reads them.
std::vector<std::size_t> published_demos(const InfoPanel& panel) {
  // The demos are read from a copy and not from the live panel, so the callers check what copying
  // carries over.
  const InfoPanel published = panel;
  std::vector<std::size_t> elements;
  // Keeps the order in which demos() is walked. One test compares the result with an ascending
  // list of element indices, so that order matters.
  for (const auto& [index, demo] : published.demos()) elements.push_back(index);
  return elements;
}

class InfoPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    translation::set_language("");
    values = read_reference_style(style::style_document(), 1.0F, ReferenceStyle{});
    // The style goes in before the first show(), for the same 1920 x 1080 window and UI scale 1
    // that show() passes, because the layout depends on both.
    panel.apply_style(values, 1920, 1080, 1.0F);
  }

  // The order of arguments differs from set_scan_progress: here `read` and `total` stand side by
  // side and `skip` comes last, while the panel takes `skip` between them. An entry is on show
  // while `read` is below `total`; equal counts mean idle.
  void show(const world::UnlockList& list, std::size_t read, std::size_t total, double now,
            bool skip = false) {
    panel.set_scan_progress(list, read, skip, total, 1920, 1080, 1.0F, translation::Language::En,
                            now);
  }

  ReferenceStyle values;
  // GoogleTest builds a new fixture for each test, so no phase, demo or acknowledgement passes
  // from one test to the next.
  InfoPanel panel{std::make_shared<font::GlyphCalculator>(font::reference_fonts())};
};

TEST_F(InfoPanelTest, TheButtonSitsCentredUnderTheNotice) {
  show(list_of({"A short notice."}), 0, 1, 5.0);
  ASSERT_FALSE(panel.notice()->empty());
  // The expected place is worked out from the elements' own heights, apart from the panel's
  // arithmetic.
  double height = 0.0;
  for (const markup::MarkupElement& element : *panel.notice()) height += element.height();
  const double s = 32.0;  // 1080 × 0.03 = 32.4
  const double top =
      1.0 - 2.0 * (std::ceil(height) + panel.notice_top()) / 1080.0 - 0.35 * 2.0 * s / 1080.0;
  // Rows count down from the top while the rectangle runs from 1 at the top to -1 at the bottom,
  // so row y becomes 1 - 2y/1080. The gap of 0.35 of the button's 32 pixels is 11.2 pixels, which
  // is about 0.0207 in these units.
  const common::GlRect& rect = panel.button().rect;
  // Half the button's width: 32 pixels span 2 x 32/1920 of the window's -1 to 1, so each side lies
  // 32/1920, about 0.0167, from the centre.
  EXPECT_FLOAT_EQ(rect.right, static_cast<float>(s / 1920.0));
  EXPECT_FLOAT_EQ(rect.left, -rect.right);
  EXPECT_FLOAT_EQ(rect.top, static_cast<float>(top));
  EXPECT_NEAR((rect.top - rect.bottom) * 1080.0F / 2.0F, s, 1e-3);
}

// The lowest pixel row any element of a laid-out notice reaches, a demo's hanging floor too,
// drawn in a `width` x `height` window with the style `values`.
double notice_bottom(const std::vector<markup::MarkupElement>& notice, const ReferenceStyle& values,
                     std::uint32_t width, std::uint32_t height) {
  // The floor under a demo depends on the window and the tile thickness, so the caller has to pass
  // the size and style the notice was laid out with.
  const markup::DemoSight sight{static_cast<float>(width), static_cast<float>(height),
                                values.demo_tile_thickness};
  double bottom = 0.0;
  for (const markup::MarkupElement& element : notice) {
    // Each kind of element keeps its extent in a different field, hence one branch per kind. A
    // kind without a branch leaves `bottom` as it was.
    std::visit(
        [&bottom, &sight](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          using Parts = markup::MarkupElement::Parts;
          if constexpr (std::is_same_v<T, Parts::Image> || std::is_same_v<T, Parts::Rule>) {
            bottom = std::max(bottom, static_cast<double>(e.rect.y1));
          } else if constexpr (std::is_same_v<T, Parts::Demo>) {
            // A demo's floor may hang its rock below the scene's rectangle.
            const double below =
                e.stage ? markup::demo_floor_below(e.rect, *e.stage, sight).value_or(0.0F) : 0.0;
            // Only an overhang may add to the rectangle. A floor ending 5 pixels above the lower
            // edge gives -5, which counts as 0, as does a demo without a stage or without a floor
            // value.
            bottom = std::max(bottom, e.rect.y1 + std::max(below, 0.0));
          } else if constexpr (std::is_same_v<T, Parts::Text>) {
            // The section's position is the text's top edge, so its height is added to reach the
            // last row.
            bottom = std::max(bottom, static_cast<double>(e.section.position.y + e.height));
          } else if constexpr (std::is_same_v<T, Parts::CodeBlock>) {
            // An empty block has no first line to measure from, and front() on an empty container
            // is undefined.
            if (!e.lines.empty()) {
              // The first line starts `pad_y` below the block's top, while `height` covers the
              // whole block. A line at 110 with a pad of 10 and a height of 60 therefore ends at
              // 110 - 10 + 60 = 160.
              bottom = std::max(
                  bottom, static_cast<double>(e.lines.front().position.y - e.pad_y + e.height));
            }
          }
        },
        element.value);
  }
  // An empty notice gives 0, the same as one that reaches no further than the window's top.
  return bottom;
}

// Every notice of the embedded levels, at the window sizes and UI scales players use: the
// acknowledge button keeps its padding from the lowest of what the notice shows, pictures and
// the rock under a demo's floor too, or, for a notice taller than its view, from the view, which
// scrolls as far as the notice reaches; and the button stands inside the window.
TEST_F(InfoPanelTest, TheButtonKeepsClearOfEveryNoticesContent) {
  auto levels = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(levels.has_value());
  struct Window {
    std::uint32_t width;
    std::uint32_t height;
    float ui_scale;
  };
  // Counts the notices that scroll. Without the check on it at the end, the scrolling branch could
  // go unvisited and the test would still pass.
  int scrolling = 0;
  for (const Window window : {Window{1280, 720, 0.8F}, Window{1280, 720, 1.15F},
                              Window{1920, 1080, 1.15F}, Window{3840, 2160, 1.5F}}) {
    const ReferenceStyle scaled =
        read_reference_style(style::style_document(), window.ui_scale, ReferenceStyle{});
    panel.apply_style(scaled, window.width, window.height, window.ui_scale);
    // The button's side in whole pixels, from the shorter side of the window. At 3840 x 2160 and
    // UI scale 1.5 the fraction is 0.045, so 97.2 rounds to 97.
    const double s = std::round(std::min(window.width, window.height) * scaled.button_size);
    for (const world::Level& level : *levels) {
      for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
        // `read` stops short of the list's size, since a count equal to the total would make the
        // panel idle instead of showing an entry.
        for (std::size_t read = 0; read < list->size(); ++read) {
          panel.set_scan_progress(list, read, false, list->size(), window.width, window.height,
                                  window.ui_scale, translation::Language::En, 5.0);
          if (panel.notice()->empty()) continue;
          const std::string where = std::string(level.id.view()) + " notice " +
                                    std::to_string(read) + " at " + std::to_string(window.width) +
                                    "x" + std::to_string(window.height);
          const double h = window.height;
          // The way back from the button's coordinates to rows: 1 gives row 0 and -1 gives row h.
          // The larger coordinate, `top`, thus becomes the smaller row.
          const double button_top = (1.0 - panel.button().rect.top) * h / 2.0;
          const double button_bottom = (1.0 - panel.button().rect.bottom) * h / 2.0;
          const double content =
              notice_bottom(*panel.notice(), scaled, window.width, window.height);
          const double view_bottom = panel.notice_top() + panel.notice_view_height();
          EXPECT_LE(button_bottom, h) << where;
          EXPECT_GE(panel.notice_top(), 0) << where;
          if (panel.notice_max_scroll() > 0) {
            ++scrolling;
            // A scrolling notice is cut off at its view, so the padding is measured from there.
            // The one pixel allowed covers rounding to whole pixels.
            EXPECT_GE(button_top - view_bottom, scaled.button_vpad * s - 1.0) << where;
            // Scrolling moves the content up. With content to row 900 and a furthest scroll of
            // 200, the last row shows at 700, which must not lie below the view.
            EXPECT_LE(content - panel.notice_max_scroll(), view_bottom + 1.0)
                << where << ": scrolled to its end, all of it shows";
          } else {
            EXPECT_GE(button_top - content, scaled.button_vpad * s - 1.0)
                << where << ": content to " << content << ", button from " << button_top;
          }
        }
      }
    }
  }
  EXPECT_GT(scrolling, 0) << "the launcher letter is taller than a 720 pixel window";
}

// The notice that needs the most room at 1920 x 1080 and UI scale 1.15 is the launcher letter
// of Leap Of Faith, with its three diagrams: it scrolls there and in a 1280 x 720 window, with
// its heading and frame above its content inside the window.
TEST_F(InfoPanelTest, TheLongestNoticeIsTheLauncherLetterAndItScrolls) {
  auto levels = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(levels.has_value());
  const ReferenceStyle scaled =
      read_reference_style(style::style_document(), 1.15F, ReferenceStyle{});
  panel.apply_style(scaled, 1920, 1080, 1.15F);
  double tallest = 0.0;
  std::string tallest_at;
  world::UnlockList tallest_list;
  std::size_t tallest_read = 0;
  for (const world::Level& level : *levels) {
    for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
      for (std::size_t read = 0; read < list->size(); ++read) {
        panel.set_scan_progress(list, read, false, list->size(), 1920, 1080, 1.15F,
                                translation::Language::En, 5.0);
        // Measured from the notice's own top, so the room kept for heading and frame above it does
        // not count towards its height.
        const double height =
            notice_bottom(*panel.notice(), scaled, 1920, 1080) - panel.notice_top();
        // On a tie the first notice found stays the tallest.
        if (height <= tallest) continue;
        tallest = height;
        tallest_at = std::string(level.id.view()) + " notice " + std::to_string(read);
        // The list itself is kept, not only its name, because the same entry is shown again below
        // at two window sizes.
        tallest_list = list;
        tallest_read = read;
      }
    }
  }
  EXPECT_EQ(tallest_at, "cab9 notice 0") << tallest << " pixels";
  // No list is held if no notice had any height, and the next line reads through it.
  ASSERT_TRUE(tallest_list);
  // get_if gives null when the entry is of another kind, so the assertion must come before `id` is
  // read.
  const auto* message = std::get_if<unlock::Message>(&(*tallest_list)[tallest_read].kind);
  ASSERT_NE(message, nullptr) << "a letter";
  EXPECT_EQ(message->id, translation::ColonyId::Launch);

  struct Window {
    std::uint32_t width;
    std::uint32_t height;
  };
  for (const Window window : {Window{1920, 1080}, Window{1280, 720}}) {
    SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
    // The window size enters both calls: the style has to be applied again before the entry is
    // laid out for the new size.
    panel.apply_style(scaled, window.width, window.height, 1.15F);
    panel.set_scan_progress(tallest_list, tallest_read, false, tallest_list->size(), window.width,
                            window.height, 1.15F, translation::Language::En, 5.0);
    EXPECT_GT(panel.notice_max_scroll(), 0);
    // Above the content: the heading "Message recovered" (at least its size tall), three pads
    // and the border; pads and border from the panel's width.
    const double panel_width = static_cast<double>(panel.style().max_width) * window.width;
    // The width behind this pad comes from panel.style() and not from `scaled`, because the
    // panel's own style is where the width caps show.
    const double pad = std::round(panel_width * static_cast<double>(scaled.unlock_pad));
    const double head = std::round(std::min(window.width, window.height) *
                                   static_cast<double>(scaled.unlock_head_size));
    // A lower bound and not the exact place: half the heading's size plus three pads.
    EXPECT_GE(panel.notice_top(), head * 0.5 + 3.0 * pad) << "room for the heading";
    // Adding one pad to the button's lower row gives the frame's lower edge, which has to lie
    // between row 0 and the window's height.
    EXPECT_GE((1.0 - panel.button().rect.bottom) * window.height / 2.0 + pad, 0.0);
    EXPECT_LE((1.0 - panel.button().rect.bottom) * window.height / 2.0 + pad,
              static_cast<double>(window.height))
        << "the frame under the button ends inside the window";
  }
}

// The rows run in order on one panel, so each expectation depends on the rows before it; moving or
// removing a row changes the later ones.
TEST_F(InfoPanelTest, AScanningPhaseBeginsWithANewListAndNotWithItsNextEntry) {
  const world::UnlockList three = list_of({"one", "two", "three"});
  struct Step {
    const char* name;
    std::size_t read;
    std::size_t total;
    double now;
    double scan_start;
    double dismissed_at;
    bool reading;
  } steps[] = {
      {"first entry of a new list", 0, 3, 10.0, 10.0, k_info_panel_unused_time, true},
      {"the next entry keeps the phase", 1, 3, 11.0, 10.0, k_info_panel_unused_time, true},
      {"the third too", 2, 3, 12.0, 10.0, k_info_panel_unused_time, true},
      {"read again from the start", 0, 3, 13.0, 13.0, k_info_panel_unused_time, true},
      {"a changed total is a new list", 1, 2, 14.0, 14.0, k_info_panel_unused_time, true},
      {"all read: idle and dismissed", 2, 2, 15.0, 14.0, 15.0, false},
      {"idle again: nothing stamped", 2, 2, 16.0, 14.0, 15.0, false},
  };
  for (const Step& step : steps) {
    // The same list is passed in every row, so only the counts can begin a phase. Going from 2
    // read back to 0 does so, and so does a total falling from 3 to 2, even with 1 entry already
    // read.
    show(three, step.read, step.total, step.now);
    EXPECT_EQ(panel.scan_start(), step.scan_start) << step.name;
    // The unused time stands until the counts meet at 2 of 2, which stamps 15. The same counts at
    // 16 leave that stamp alone, as the panel is idle already.
    EXPECT_EQ(panel.dismissed_at(), step.dismissed_at) << step.name;
    EXPECT_EQ(panel.reading(), step.reading) << step.name;
    EXPECT_EQ(panel.notice()->empty(), !step.reading) << step.name;
    // The garbled notice has one element for each element of the plain one, and both are empty
    // when the panel is idle.
    EXPECT_EQ(panel.garbled_notice()->size(), panel.notice()->size()) << step.name;
  }
}

TEST_F(InfoPanelTest, RunnableCodeBlocksGetADemoEachAndAcknowledgingDropsThem) {
  show(list_of({k_three_blocks, "next"}), 0, 2, 1.0);
  EXPECT_TRUE(published_demos(panel).empty()) << "demos start with the first update";
  // The first update starts the demos. Its result tells only whether an acknowledgement is being
  // reported, hence false here.
  EXPECT_FALSE(panel.update_demo(1.1));
  const std::vector<std::size_t> demos = published_demos(panel);
  ASSERT_EQ(demos.size(), 2U);
  // The expected indices are gathered from the notice itself. They point into all its elements,
  // headings and paragraphs included, and are not a count of code blocks.
  std::vector<std::size_t> runnable;
  for (std::size_t i = 0; i < panel.notice()->size(); ++i) {
    const auto* block =
        std::get_if<markup::MarkupElement::Parts::CodeBlock>(&(*panel.notice())[i].value);
    if (block != nullptr && block->flag.kind != markup::CodeBlockFlag::Kind::NoRun) {
      runnable.push_back(i);
    }
  }
  EXPECT_EQ(demos, runnable);
  EXPECT_FALSE(panel.update_demo(1.2)) << "the demos advance; nothing was acknowledged";

  const InfoPanel copy = panel;  // published: the demos as drawing reads them, no runs
  EXPECT_EQ(copy.demos().size(), 2U);
  EXPECT_EQ(copy.notice(), panel.notice());

  // A reference into the panel and not a copy; it serves for both clicks, which come before
  // anything acknowledges the notice.
  const common::GlRect& rect = panel.button().rect;
  EXPECT_FALSE(panel.click(rect.right + 0.1F, rect.top, 0));
  EXPECT_TRUE(panel.click((rect.left + rect.right) / 2.0F, (rect.top + rect.bottom) / 2.0F, 0));
  // The click takes no time, so it can only leave the acknowledgement pending. The next update
  // reports it, stamps its own time, 2.0, as the dismissal and drops the demos.
  EXPECT_TRUE(panel.update_demo(2.0));
  EXPECT_EQ(panel.dismissed_at(), 2.0);
  EXPECT_TRUE(published_demos(panel).empty());
  EXPECT_FALSE(panel.update_demo(2.1)) << "one acknowledgement is reported once";
}

TEST_F(InfoPanelTest, TheCopyKeepsEveryValueDrawingReads) {
  const world::UnlockList two = list_of({k_three_blocks, "next"});
  // Size, language, skip flag and count differ from what the other tests mostly show, so a value
  // lost in copying is likely to be noticed.
  panel.set_scan_progress(two, 1, true, 2, 1600, 900, 1.0F, translation::Language::ZhCn, 3.0);
  panel.pointer_move(800.0F, 450.0F, 0.0F, 0.0F, 0);
  const InfoPanel copy = panel;
  EXPECT_EQ(copy.entries(), two);
  EXPECT_EQ(copy.scans_read(), 1U);
  EXPECT_EQ(copy.total_scans(), 2U);
  // Sharing the laid-out elements is what keeps a copy cheap: both panels must hold the same ones.
  EXPECT_EQ(copy.notice(), panel.notice());
  EXPECT_EQ(copy.garbled_notice(), panel.garbled_notice());
  EXPECT_EQ(copy.button(), panel.button());
  EXPECT_EQ(copy.scan_start(), 3.0);
  EXPECT_EQ(copy.dismissed_at(), panel.dismissed_at());
  // The casts limit the comparison to the NoticeStyle part. A field that only the panel's fuller
  // style has is not checked here.
  EXPECT_EQ(static_cast<const unlocks::NoticeStyle&>(copy.style()),
            static_cast<const unlocks::NoticeStyle&>(panel.style()));
  EXPECT_EQ(copy.notice_top(), panel.notice_top());
  EXPECT_EQ(copy.notice_scroll(), panel.notice_scroll());
  EXPECT_TRUE(copy.skip_scan_phase());
  EXPECT_TRUE(copy.cjk());
}

TEST_F(InfoPanelTest, KeysAcknowledgeOnlyAfterTheScanningPhase) {
  const world::UnlockList one = list_of({"one"});
  struct Case {
    const char* name;
    bool skip;
    double after;  // seconds since the entry began to show
    bool acknowledged;
  } cases[] = {
      {"during the scan", false, 1.0, false},
      {"at its end", false, 1.75, true},
      {"after it", false, 3.0, true},
      {"no scanning phase, at once", true, 0.0, false},
      {"no scanning phase, once seen", true, 1.75, true},
  };
  for (const Case& c : cases) {
    // Without the idle step, showing the same list with the same counts again would continue the
    // previous case's phase, and its start time would not be renewed.
    show(list_of({}), 0, 0, 0.0);  // idle, so the next list starts a phase
    show(one, 0, 1, 10.0, c.skip);
    // The second argument is the scan's length. The entry shows from 10, so a key at 11 has waited
    // 1.0 of 1.75 and is refused, while 11.75 is exactly enough: the bound is inclusive. Skipping
    // the phase does not lift the wait.
    EXPECT_EQ(panel.acknowledge_key(10.0 + c.after, 1.75), c.acknowledged) << c.name;
    // The update confirms the key's result and also uses up the acknowledgement, so none is left
    // for the next case.
    EXPECT_EQ(panel.update_demo(10.0 + c.after), c.acknowledged) << c.name;
  }
  show(list_of({}), 0, 0, 0.0);
  // With a scan length of 0 and a time of 100 the wait is long over, so being idle is the one
  // reason left to refuse the key.
  EXPECT_FALSE(panel.acknowledge_key(100.0, 0.0)) << "an idle panel takes no key";
}

TEST_F(InfoPanelTest, ALanguageChangeLaysTheShownEntryOutAgainWhereItStands) {
  show(list_of({"one", "two"}), 1, 2, 10.0);
  // Holding the old elements keeps them alive, so the new layout cannot reuse their address and
  // look unchanged.
  const SharedElements before = panel.notice();
  // The call carries no time and no counts: the panel must lay out again from the entry and start
  // time it already holds.
  panel.change_language(translation::Language::ZhCn, 1920, 1080, 1.0F);
  EXPECT_TRUE(panel.cjk());
  EXPECT_NE(panel.notice(), before) << "laid out anew";
  EXPECT_EQ(panel.scans_read(), 1U);
  EXPECT_EQ(panel.scan_start(), 10.0) << "no new scanning phase";
  panel.change_language(translation::Language::En, 1920, 1080, 1.0F);
  EXPECT_FALSE(panel.cjk());
}

// Stands outside the fixture, since it needs a panel styled at UI scale 1.5 and no notice at all.
TEST(InfoPanelStyle, TheWidthFractionsAreCappedAfterTheUiScale) {
  InfoPanel panel{std::make_shared<font::GlyphCalculator>(font::reference_fonts())};
  const ReferenceStyle scaled = read_reference_style(style::style_document(), 1.5F, {});
  panel.apply_style(scaled, 1920, 1080, 1.5F);
  // The product 1.05 would be wider than the window and is held at 0.9, whereas 0.78 in the next
  // check stays below its cap and passes unchanged.
  EXPECT_FLOAT_EQ(panel.style().max_width_narrow, 0.9F);  // 0.7 × 1.5
  EXPECT_FLOAT_EQ(panel.style().max_width, 0.78F);        // 0.52 × 1.5
  EXPECT_FLOAT_EQ(panel.style().button_size, 0.045F);
  // A ratio between font sizes, so the UI scale leaves it alone; multiplied, it would have been
  // 1.2.
  EXPECT_FLOAT_EQ(panel.style().cjk_scale, 0.8F);
}

}  // namespace
}  // namespace tessarine::compute::reference
