// The information panel's layout numbers: the fade of its parts, the code-block frame, the
// notice frame, the reference's button bar and its scroll thumb, the pictures' visibility, a live
// program's metrics, and the demo scenes' camera and highlight; and the notice panel drawn on a
// recording device, reporting its phases. No GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "recording_device.hpp"
#include "scene_screenshot.hpp"
#include "tessarine_compute/reference/info_panel.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/title/title.hpp"
#include "tessarine_compute/world/world.hpp"
#include "views/code_block_frame.hpp"
#include "views/screens/demo_block.hpp"
#include "views/screens/info_view.hpp"

namespace tessarine::views::screens {
namespace {

// Compares the panel's layout functions with hand-worked numbers, then draws the notice panel
// through a recording device and reads back what it reports. The layout tests are independent and
// pass plain values, some in window pixels with y running down and some in device units with y
// running up, so the expected values often convert between the two. The recording tests share a
// fixture whose view lives through a whole test, while frame_at builds a fresh state for each
// moment asked for. Its scan length is known only after the first such frame.
TEST(InfoViewFade, ChangesOnlyTheAlpha) {
  const compute::style::StyleColor colour{0.2F, 0.4F, 0.6F, 0.8F, 0.3F};
  const compute::style::StyleColor half = faded_colour(colour, 0.5F);
  EXPECT_FLOAT_EQ(half.alpha, 0.4F);
  EXPECT_EQ(half.red, colour.red);
  EXPECT_EQ(half.noise_factor, colour.noise_factor);
}

TEST(InfoViewCodeBlockFrame, SurroundsTheTextWithThePadsAndAtLeastOneBorderPixel) {
  // The background starts one pad left of and above the text, at 90 and 190, and ends at 100 + 400
  // + 10 = 510 across and 190 + 120 = 310 down. The border lies outside it by the factor times the
  // pad: 1 pixel for 0.1, 3 for 0.3, and still 1 when the factor is 0. Scrolling by 40 lifts both
  // rectangles by 40.
  const struct {
    const char* name;
    float scroll;
    float border_factor;
    compute::common::PixelRect border;
    compute::common::PixelRect background;
  } cases[] = {
      {"plain", 0.0F, 0.1F, {89.0F, 189.0F, 511.0F, 311.0F}, {90.0F, 190.0F, 510.0F, 310.0F}},
      {"scrolled", 40.0F, 0.1F, {89.0F, 149.0F, 511.0F, 271.0F}, {90.0F, 150.0F, 510.0F, 270.0F}},
      {"thick", 0.0F, 0.3F, {87.0F, 187.0F, 513.0F, 313.0F}, {90.0F, 190.0F, 510.0F, 310.0F}},
      {"no border asked",
       0.0F,
       0.0F,
       {89.0F, 189.0F, 511.0F, 311.0F},
       {90.0F, 190.0F, 510.0F, 310.0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first line at (100, 200), pads 10 across and down, 400 pixels of text, 120 tall.
    const CodeBlockFrame frame =
        code_block_frame(100.0F, 200.0F, 10.0F, 10.0F, 400.0F, 120.0F, c.scroll, c.border_factor);
    EXPECT_EQ(frame.border, c.border);
    EXPECT_EQ(frame.background, c.background);
  }
}

TEST(InfoViewScrollThumb, SitsAtTheRightEdgeAndRunsFromTheTopToTheButtonBar) {
  // The thumb's lower limit, about -0.896 here. It stops at the bar and not at the window's
  // bottom, so the thumb never runs behind the buttons.
  const float bar = button_bar_top(0.03F, 0.5F, 1920.0F, 1080.0F);
  const struct {
    const char* name;
    int scroll;
    int max_scroll;
    float w;
    float ui_scale;
    bool drawn;
    float width_px;  // from its left edge to its right one
  } cases[] = {
      {"nothing to scroll", 0, 0, 1920.0F, 1.0F, false, 0.0F},
      {"top", 0, 1080, 1920.0F, 1.0F, true, 3.0F},
      {"bottom", 1080, 1080, 1920.0F, 1.0F, true, 3.0F},
      {"narrow window keeps the minimum", 500, 1080, 1280.0F, 1.0F, true, 3.0F},
      {"twice the UI scale", 500, 1080, 1920.0F, 2.0F, true, 6.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<compute::common::GlRect> thumb =
        scroll_thumb(c.scroll, c.max_scroll, c.w, 1080.0F, c.ui_scale, bar);
    ASSERT_EQ(thumb.has_value(), c.drawn);
    if (!thumb) continue;
    // Device units with y upwards, so top is the larger number; a width is turned back into pixels
    // by w / 2.
    const auto [left, top, right, bottom] = *thumb;
    EXPECT_NEAR((right - left) * c.w / 2.0F, c.width_px, 1e-3F);
    EXPECT_NEAR((1.0F - right) * c.w / 2.0F, 2.0F, 1e-3F) << "two pixels from the edge";
    // The thumb's share of the window is the window's share of the whole page: with 1080 pixels to
    // scroll in a 1080 window it is 1.0 device units, half the height. It runs from 1.0 to 0.0 at
    // the top of the page and ends on the bar at the bottom.
    EXPECT_NEAR(top - bottom, 2.0F * 1080.0F / (static_cast<float>(c.max_scroll) + 1080.0F), 1e-6F);
    if (c.scroll == 0) {
      EXPECT_FLOAT_EQ(top, 1.0F);
    }
    if (c.scroll == c.max_scroll) {
      EXPECT_NEAR(bottom, bar, 1e-6F);
    }
  }
}

TEST(InfoViewButtonBar, BeginsOneButtonAndOneAndAHalfPadsAboveTheBottom) {
  // 0.03 of 1080 is 32.4, rounded 32 pixels: a button of 64/1080 device units.
  const float d = 64.0F / 1080.0F;
  // The button's height d is about 0.0593. With a pad factor of 0.5 the bar adds one and a half
  // pads of 0.0296 and begins at about -0.896; without pads it begins one button above the bottom,
  // at about -0.941.
  EXPECT_NEAR(button_bar_top(0.03F, 0.5F, 1920.0F, 1080.0F), 0.5F * d * 1.5F + d - 1.0F, 1e-6F);
  EXPECT_NEAR(button_bar_top(0.03F, 0.0F, 1920.0F, 1080.0F), d - 1.0F, 1e-6F);
}

TEST(InfoViewDemoScene, ShowsOnlyWhileSomeOfItIsInTheWindow) {
  const compute::markup::WholePixelRect rect{0, 500, 100, 700};
  const struct {
    std::int32_t scroll;
    bool visible;
  } cases[] = {{0, true}, {-580, true}, {-581, false}, {700, true}, {701, false}, {300, true}};
  // Touching an edge still counts as visible here. Scrolled by 700 the block's bottom is at 0, and
  // by -580 its top is at 1080, both shown; one pixel further either way hides it. The page
  // pictures tested below are stricter.
  for (const auto& c : cases) {
    EXPECT_EQ(demo_visible(rect, c.scroll, 1080.0F), c.visible) << c.scroll;
  }
}

TEST(InfoViewDemoScene, TheCameraStepsBackUntilTheStageFits) {
  constexpr float w = 1920.0F;
  constexpr float h = 1080.0F;
  constexpr float thickness = 0.08F;
  const float aspect = w / h;
  // A block half the window wide and 200 pixels high.
  const compute::markup::WholePixelRect rect{480, 440, 1440, 640};
  const float fits_wide = aspect * k_demo_start_zoom;  // the widest stage 2.7 shows
  // The window is twice the zoom tall in world units, so 200 of 1080 pixels show 2.7 * 400 / 1080
  // = 1.0 unit. The tile thickness takes 0.08 of that, which leaves 0.92 for the stage. Across,
  // half the window shows 4.8 units at the starting zoom.
  const float fits_tall = k_demo_start_zoom * (400.0F / h) * (1.0F - thickness);
  const struct {
    const char* name;
    float dx;
    float dy;
    int steps;
  } cases[] = {
      {"small stage", 2.54F, 0.83F, 0},
      {"just fits across", fits_wide * 0.999F, 0.5F, 0},
      {"just too wide", fits_wide * 1.001F, 0.5F, 1},
      {"just too tall", 1.0F, fits_tall * 1.001F, 1},
      {"twice too wide: 1.5 squared is not enough", fits_wide * 2.0F, 0.5F, 4},
  };
  // The zoom grows by whole steps and stops at the first one at which the stage fits, so it is not
  // an exact fit: a stage 0.1 percent too wide already costs a full step. The first four rows keep
  // one dimension well inside its limit so that the other alone decides.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const compute::world::StageBounds bounds{{-c.dx / 2.0F, 0.0F}, {c.dx / 2.0F, c.dy}};
    const DemoCamera camera = demo_camera(rect, 0, bounds, w, h, thickness, 0.0F);
    EXPECT_FLOAT_EQ(camera.zoom,
                    k_demo_start_zoom * std::pow(k_demo_zoom_step, static_cast<float>(c.steps)));
    EXPECT_FLOAT_EQ(camera.half_width, aspect * camera.zoom);
    // The block's middle is the window's: the stage's middle height lies a tile edge below it.
    EXPECT_NEAR(camera.centre_y, 0.0F, 1e-6F);
    // For the small stage this is 0.83 / 2 - 0.83 * 0.08, about 0.349.
    EXPECT_FLOAT_EQ(camera.eye_y, c.dy / 2.0F - 0.83F * thickness);
  }
  // A block with no area stops stepping back.
  const DemoCamera flat =
      demo_camera({0, 0, 0, 0}, 0, {{-1.0F, 0.0F}, {1.0F, 1.0F}}, w, h, thickness, 0.0F);
  // An area of zero shows nothing at whatever zoom, so fitting can never end the stepping and
  // another stop is needed. Without one the zoom would grow without bound.
  EXPECT_TRUE(std::isfinite(flat.zoom));
}

TEST(InfoViewDemoScene, ScrollingAndThePaneMoveTheCamera) {
  const compute::world::StageBounds bounds{{-1.27F, 0.0F}, {1.27F, 0.83F}};
  const compute::markup::WholePixelRect rect{1000, 440, 1800, 640};
  const DemoCamera still = demo_camera(rect, 0, bounds, 1920.0F, 1080.0F, 0.08F, 0.4F);
  const DemoCamera scrolled = demo_camera(rect, 270, bounds, 1920.0F, 1080.0F, 0.08F, 0.4F);
  // 270 of 1080 pixels is a quarter of the window, or 0.5 of its two device units, and one device
  // unit is one zoom in world units. The camera rises by that much to make the block move up with
  // the page.
  EXPECT_FLOAT_EQ(scrolled.centre_y - still.centre_y, 0.5F * still.zoom)
      << "a quarter window of scroll lifts the block by half the device height";
  // World x 0 then lands at 0.4 across the window. The block's own middle, pixel 1400, would be
  // about 0.458, so the horizontal position comes from the pane and not from the rectangle.
  EXPECT_FLOAT_EQ(still.centre_x, -0.4F * still.half_width) << "world x 0 at the pane's middle";
}

TEST(InfoViewDemoScene, TheHighlightHangsFromTheStagesMiddleColumn) {
  constexpr float w = 1920.0F;
  constexpr float h = 1080.0F;
  const compute::world::StageBounds bounds{{-1.27F, 0.0F}, {1.27F, 0.83F}};
  for (const float middle : {0.0F, 0.4F}) {
    SCOPED_TRACE(middle);
    const DemoCamera camera = demo_camera({1000, 440, 1800, 640}, 0, bounds, w, h, 0.08F, middle);
    // The window shows twice the camera's half width, 9.6 world units at the starting zoom, so one
    // unit is 200 pixels and the stage of 2.54 units is 508 pixels wide.
    const float stage_px = 2.54F * w / (2.0F * camera.half_width);
    const auto plain = demo_highlight_rect(camera, bounds, w, h, 0.08F, 1.0F, {0.0F, 0.0F}, 2.0F);
    // The left edge sits on the stage's middle column: pixel 960 for a middle of 0 and 1344 for
    // 0.4.
    EXPECT_FLOAT_EQ(plain.left, (middle + 1.0F) * w / 2.0F) << "over the stage, not mirrored";
    EXPECT_FLOAT_EQ(plain.right - plain.left, stage_px);
    EXPECT_FLOAT_EQ(plain.bottom - plain.top, stage_px / 2.0F) << "the picture keeps its aspect";
    const auto nudged =
        demo_highlight_rect(camera, bounds, w, h, 0.08F, 0.5F, {-0.25F, 0.1F}, 2.0F);
    // Both offsets are fractions of the stage's width, the vertical one included: -127 pixels
    // across and 50.8 down. They do not shrink with the highlight's own scale, which is halved
    // here.
    EXPECT_FLOAT_EQ(nudged.left - plain.left, -0.25F * stage_px);
    EXPECT_FLOAT_EQ(nudged.top - plain.top, 0.1F * stage_px);
    EXPECT_FLOAT_EQ(nudged.right - nudged.left, 0.5F * stage_px);
  }
}

TEST(InfoViewPagePictures, ShowWhileOnePixelRowIsInTheWindow) {
  const compute::markup::WholePixelRect rect{10, 100, 210, 300};
  const struct {
    std::int32_t scroll;
    bool visible;
  } cases[] = {{0, true}, {299, true}, {300, false}, {-979, true}, {-980, false}};
  // The edges are exclusive, unlike those of the demo block: at a scroll of 300 the bottom is at 0
  // and at -980 the top is at 1080, where no row is left to draw. One pixel less on either side
  // leaves a single row.
  for (const auto& c : cases) {
    EXPECT_EQ(page_image_visible(rect, c.scroll, 1080.0F), c.visible) << c.scroll;
  }
}

TEST(InfoViewLiveCode, LinesFollowTheBlocksFirstLineAndTheCodeFont) {
  compute::markup::OwnedTextSection first;
  first.position = {120.0F, 400.0F};
  first.texts.push_back({"loop", {18.4F, 18.4F}, 0, {1, 1, 1, 1}, 0.0F});
  // The font size of 18.4 is rounded up to a line height of 19, because rounding to the nearest
  // pixel would give 18 and cut into the glyphs' line. The origin is the section's position less
  // the scroll of 150, from 400 to 250, so the live lines stay on the block as the page moves.
  const hud::CodeMetrics m = live_code_metrics(first, 2384.0F, 0.0F, 11.0F, 150.0F, 1080.0F);
  EXPECT_FLOAT_EQ(m.line_height, 19.0F);
  EXPECT_FLOAT_EQ(m.line_gap, 7.0F);  // ceil(18.4 / 3)
  EXPECT_FLOAT_EQ(m.char_width, 11.0F);
  EXPECT_FLOAT_EQ(m.origin_x, 120.0F);
  EXPECT_FLOAT_EQ(m.origin_y, 250.0F) << "scrolled with the page";
  EXPECT_FLOAT_EQ(m.clip_bottom, 1080.0F);
  EXPECT_FLOAT_EQ(m.font_scale_y, 18.4F);
  const hud::CodeMetrics gapped = live_code_metrics(first, 2000.0F, 500.0F, 11.0F, 0.0F, 1080.0F);
  // The font's own gap of 500 in 2000 adds 4.6 pixels to the third of a line, 6.13, and the sum of
  // 10.73 is rounded up to 11. Rounding the parts separately would give 12.
  EXPECT_FLOAT_EQ(gapped.line_gap, std::ceil(500.0F * 18.4F / 2000.0F + 18.4F / 3.0F));
}

TEST(InfoViewNoticeFrame, HoldsTheHeadingAreaAboveTheContentAndReachesBelowTheButton) {
  // Half width 0.3, content from pixel 300 with a heading area of 60, pads of 10, border 2.
  const NoticeFrame frame = notice_frame(0.3F, 300.0F, 60.0F, 10.0F, 2.0F, -0.5F, 2000.0F, 1000.0F);
  // The heading area lies above the content: 300 - 60 = 240 pixels. The background goes a further
  // pad of 10 up, to 0.54, and the same pad below the button at -0.5. A pad is 0.01 across but
  // 0.02 down, since the window is twice as wide as it is high.
  EXPECT_FLOAT_EQ(frame.panel_top_px, 240.0F);
  const auto [left, top, right, bottom] = frame.background;
  EXPECT_FLOAT_EQ(left, -0.31F);
  EXPECT_FLOAT_EQ(right, 0.31F);
  EXPECT_FLOAT_EQ(top, 1.0F - 0.48F + 0.02F);
  EXPECT_FLOAT_EQ(bottom, -0.52F);
  EXPECT_FLOAT_EQ(frame.border.left, -0.312F);
  EXPECT_FLOAT_EQ(frame.border.top, top + 0.004F);
  // One pad above the content, at pixel 290, which is 0.42 in device units; the line's 2 pixels,
  // 0.004, grow upwards from there into the heading area.
  EXPECT_FLOAT_EQ(frame.separator.bottom, 1.0F - 0.6F + 0.02F) << "the line's bottom edge";
  EXPECT_FLOAT_EQ(frame.separator.top, frame.separator.bottom + 0.004F);

  const NoticeFrame high = notice_frame(0.3F, 20.0F, 60.0F, 10.0F, 2.0F, -0.5F, 2000.0F, 1000.0F);
  // Content at pixel 20 would put the heading at -40 and the background's top at 1.1 without this
  // limit.
  EXPECT_FLOAT_EQ(high.background.top, 1.0F) << "the frame never rises past the window's top";
}

}  // namespace
}  // namespace tessarine::views::screens

namespace tessarine::views::screens {
namespace {

// The view over a recording device and the first level's opening notice: what the notice panel
// reports at each moment, which is what its sound loops follow.
class InfoViewRecordingTest : public testing::Test {
 protected:
  // Members are built in their order of declaration, and graphics_ asks device_ for its window
  // targets while view_ takes graphics_, so device_ must stay declared before graphics_, and
  // graphics_ before view_.
  InfoViewRecordingTest()
      : device_(std::make_shared<gpu::test_support::RecordingDevice>()),
        graphics_(device_, device_->window_targets(1920, 1080).color,
                  device_->window_targets(1920, 1080).depth, draw::GraphicsSettings{}),
        view_(graphics_) {}

  // The outcome of a frame at `now` for a notice shown at 10 s.
  std::optional<compute::reference::UnlockPanelOutcome> frame_at(double now, bool title = false) {
    // The state is rebuilt on each call but the notice always carries the same start time, so
    // calls differ in `now` and the title flag alone. The view is the one thing carried from frame
    // to frame.
    test_support::SceneOptions options;
    options.level = "9ea0";
    compute::State state = test_support::scene_state(options);
    state.apply_style();
    const compute::world::Level& level = state.world->current();
    state.info_panel->set_scan_progress(level.pre_scan_unlocks, 0, false,
                                        level.pre_scan_unlocks->size(), 1920, 1080, 1.0F,
                                        translation::Language::En, k_shown_at);
    state.title->showing = title;
    // Read after apply_style, so that it holds the styled duration. The snapshot below is taken
    // once the notice and the title flag are set, and it must outlive the draw because the frame
    // is built on it.
    scanning_s_ = state.style.unlock_scanning_duration;
    const compute::State snapshot = state.snapshot();
    const FrameContext frame{snapshot, now, "", "", {}, {}, {1920.0F, 1080.0F}, 60};
    view_.draw(graphics_, frame);
    return view_.last_outcome();
  }

  static constexpr double k_shown_at = 10.0;
  std::shared_ptr<gpu::test_support::RecordingDevice> device_;
  draw::GfxContext graphics_;
  InfoView view_;
  // Stays 0 until frame_at has run once.
  double scanning_s_ = 0.0;
};

TEST_F(InfoViewRecordingTest, TheNoticeScansThenDecodesThenRestsRevealed) {
  ASSERT_TRUE(frame_at(k_shown_at + 0.1).has_value());
  EXPECT_TRUE(view_.last_outcome()->scanning);
  // The frame drawn above has to come first, as it fills in the scan length; otherwise the end
  // would be taken as 10 s, the moment the notice appears. The times below then count from the end
  // of the scan.
  const double end = k_shown_at + scanning_s_;
  const struct {
    const char* name;
    double after_scan;
    bool decoding;
  } cases[] = {{"just after the scan", 0.6, true}, {"long after", 60.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = frame_at(end + c.after_scan);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->scanning);
    EXPECT_EQ(outcome->decoding, c.decoding);
  }
}

TEST_F(InfoViewRecordingTest, OverTheTitleScreenNothingIsDrawn) {
  // Counted before the frame and compared afterwards, so draw calls recorded while the fixture was
  // set up do not matter.
  const std::size_t draws = device_->of_kind(gpu::test_support::RecordedCall::Kind::Draw).size();
  EXPECT_FALSE(frame_at(k_shown_at + 0.1, true).has_value());
  EXPECT_EQ(device_->of_kind(gpu::test_support::RecordedCall::Kind::Draw).size(), draws);
}

}  // namespace
}  // namespace tessarine::views::screens
