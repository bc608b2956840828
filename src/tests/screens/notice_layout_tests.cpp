// The unlock notice's layout: the scan and its centred line with the shadow, the frame by the
// notice's kind and the window's shape, the heading's decoding and reveal, the items in drawing
// order with their covers and fades, the colours of revealed runs, the acknowledge mark, and the
// clips and thumb of a body that scrolls, on a fixed-pitch measurer. Test thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessarine_compute_font/text_measurer.hpp"
#include "views/screens/notice_layout.hpp"

namespace tessarine::views::screens {
namespace {

namespace markup = compute::markup;
namespace ref = compute::reference;
using Element = markup::MarkupElement::Parts;
using compute::style::StyleColor;

// The tests run on a made-up clock: the notice appears at 10 s, its scan lasts 2 s, and the reveal
// counts from 12 s. These are whole numbers a double holds exactly, so only the offset a case adds
// can bring in rounding.
constexpr double k_notice_shown = 10.0;
constexpr double k_notice_scan_s = 2.0;
constexpr double k_notice_scan_end = k_notice_shown + k_notice_scan_s;
constexpr float k_notice_w = 1600.0F;
constexpr float k_notice_h = 900.0F;
// The same tolerance serves pixels and device units. In device units it is the looser of the two:
// 1e-4 across a window 1600 pixels wide is 0.08 of a pixel.
constexpr float k_notice_eps = 1e-4F;

constexpr StyleColor k_mask_colour{0.0F, 0.0F, 0.0F, 0.8F, 0.0F};
constexpr StyleColor k_scanning_colour{0.9F, 0.8F, 0.7F, 0.6F, 0.0F};
constexpr StyleColor k_shadow_colour{0.1F, 0.2F, 0.3F, 0.5F, 0.0F};
// The three notice backgrounds hold the same values with 0.3 in a different channel, blue, green
// or red, so a frame drawn in the wrong kind's colour cannot pass for the right one.
constexpr StyleColor k_message_colour{0.2F, 0.2F, 0.3F, 1.0F, 0.1F};
constexpr StyleColor k_primer_colour{0.2F, 0.3F, 0.2F, 1.0F, 0.1F};
constexpr StyleColor k_function_colour{0.3F, 0.2F, 0.2F, 1.0F, 0.1F};
// Hovering multiplies by 1.5, which takes this blue from 0.8 to 1.2 and so exercises the limit at
// 1. The disabled colour stays below the limit, at 0.6.
constexpr StyleColor k_success_colour{0.2F, 0.6F, 0.8F, 1.0F, 0.3F};
constexpr StyleColor k_disabled_colour{0.4F, 0.4F, 0.4F, 0.5F, 0.3F};

// Two seconds of scan, ten characters a second of reveal without acceleration, a hundred of
// the heading's.
compute::style::Style notice_style() {
  compute::style::Style s;
  s.unlock_scanning_duration = static_cast<float>(k_notice_scan_s);
  s.unlock_scanning_size = 0.05F;
  s.unlock_scanning_color = k_scanning_colour;
  s.unlock_mask = k_mask_colour;
  s.overlay_shadow = k_shadow_colour;
  s.overlay_shadow_gap = 0.002F;
  s.overlay_scale = 1.0F;
  s.unlock_background = k_message_colour;
  s.unlock_primer_background = k_primer_colour;
  s.unlock_function_background = k_function_colour;
  // Without acceleration the revealed count is simply rate times seconds since the scan's end,
  // which every case below relies on: 1.65 s at ten a second is 16.5, so 16 whole characters.
  s.reveal_acceleration_factor = 0.0F;
  s.unlock_character_reveal = 10.0F;
  s.general_character_reveal = 100.0F;
  s.button_success = k_success_colour;
  s.button_disabled = k_disabled_colour;
  s.button_hover_factor = 1.5F;
  s.code_block_border = 0.1F;
  return s;
}

markup::OwnedTextSection line_of(std::string text, font::Point at, float width) {
  markup::OwnedTextSection section;
  section.position = at;
  // The height is unbounded, so only the width limits the section. The code block's cover takes
  // its right edge from this width and not from the length of the text.
  section.bounds = {width, std::numeric_limits<float>::infinity()};
  section.texts.push_back({std::move(text), {20.0F, 20.0F}, 0, {1.0F, 1.0F, 1.0F, 1.0F}, 0.0F});
  return section;
}

// A notice of eleven characters of text, ten of code, a picture and a demo, and its coded twin.
std::pair<ref::SharedElements, ref::SharedElements> mixed_notice() {
  // Both versions come from one builder, so they have the same elements at the same places and
  // differ only in the first text. The two strings are each eleven characters long, which lets the
  // coded one fill in for whatever part of the plain one is still hidden.
  const auto build = [](std::string text) {
    Element::CodeBlock block;
    block.pad_x = 10.0F;
    block.pad_y = 10.0F;
    // The height takes in both vertical pads: the code starts at y 300, its frame at 290, and 60
    // more ends it at 350. With the one-pixel border that gives the 289 and 351 the cover is
    // checked against.
    block.height = 60.0F;
    block.code = "abcdefghij";
    block.lines.push_back(line_of("abcdefghij", {100.0F, 300.0F}, 200.0F));
    Element::Demo demo;
    demo.rect = {0, 600, 800, 800};
    return std::make_shared<const std::vector<markup::MarkupElement>>(
        std::vector<markup::MarkupElement>{
            {Element::Text{20.0F, line_of(std::move(text), {100.0F, 250.0F}, 1000.0F)}},
            {block},
            {Element::Image{{0, 400, 100, 500}, "picture"}},
            {demo}});
  };
  return {build("Hello world"), build("#%&@!?#%&@!")};
}

// Gives a complete set of inputs for one moment, with an empty notice and the scan not skipped by
// the helper. Tests change only the fields they are about, so a new value here reaches every
// fixture test in the file.
NoticeInputs inputs_at(double now) {
  NoticeInputs in;
  in.window = {k_notice_w, k_notice_h};
  in.now = now;
  in.panel_style.max_width = 0.4F;
  in.panel_style.max_width_narrow = 0.8F;
  in.panel_style.cjk_scale = 1.5F;
  // The frame: a heading 0.04 of the shorter side, pads of 0.02 and a border of 0.005 of the
  // panel's width.
  in.panel_style.unlock_head_size = 0.04F;
  in.panel_style.unlock_pad = 0.02F;
  in.panel_style.unlock_border_thickness = 0.005F;
  in.scan_start = k_notice_shown;
  // NaN is no moment at all, and every ordered comparison with it is false. A test about a
  // dismissed notice has to put a real time here.
  in.dismissed_at = std::numeric_limits<double>::quiet_NaN();
  in.notice_top = 200;
  // The sides run left, top, right, bottom in device units, where y grows upwards. On 900 rows the
  // button spans pixels 765 to 810, which is 45 tall with its middle at 787.5.
  in.button = {-0.05F, -0.7F, 0.05F, -0.8F};
  in.scanning_text = "Scanning ...";
  in.heading_text = "Message recovered";
  in.decoding_text = "Decoding ...";
  // An empty list and not a null pointer, so a layout can walk it without elements. The coded twin
  // shares the same list, and a test that sets one must set the other to match.
  in.notice = std::make_shared<const std::vector<markup::MarkupElement>>();
  in.garbled = in.notice;
  return in;
}

// The fixed-pitch stand-in draws a character half as wide as its size and a line as tall.
float width_of(std::string_view text, float size) {
  // Tests work out centred positions with this instead of asking the measurer, so it has to keep
  // the measurer's rule. "Scanning ..." has twelve characters, so at size 45 it is 270 pixels
  // wide.
  return static_cast<float>(text.size()) * size / 2.0F;
}

// Each test gets a fresh style and measurer, and every layout goes through the one helper, so
// results within a test differ only through the inputs passed in.
class NoticeLayoutTest : public testing::Test {
 protected:
  NoticeLayout lay_out(const NoticeInputs& in) { return notice_layout(in, style_, measurer_); }

  compute::style::Style style_ = notice_style();
  compute::font::FixedPitchMeasurer measurer_{7};
};

// The mask fades in from the moment the notice is shown, not from the scan's end: skipping the
// scan at 0.25 s removes the scan but leaves the mask at three quarters of its alpha, 0.6. The
// cases near 12 s stay 0.01 s to either side and leave the exact boundary untested.
TEST_F(NoticeLayoutTest, TheScanShowsAloneUntilItEndsOrIsSkipped) {
  const struct {
    const char* name;
    double now;
    bool skip;
    bool scanning;
    float mask_alpha;
  } cases[] = {
      {"just shown", k_notice_shown + 0.25, false, true, 0.8F * 0.75F},
      {"late in the scan", k_notice_scan_end - 0.01, false, true, 0.8F},
      {"scan over", k_notice_scan_end + 0.01, false, false, 0.8F},
      {"scan skipped", k_notice_shown + 0.25, true, false, 0.8F * 0.75F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in = inputs_at(c.now);
    in.skip_scan = c.skip;
    const NoticeLayout layout = lay_out(in);
    EXPECT_NEAR(layout.mask.alpha, c.mask_alpha, k_notice_eps);
    EXPECT_EQ(layout.scan.has_value(), c.scanning);
    EXPECT_EQ(layout.outcome.scanning, c.scanning);
    if (c.scanning) {
      EXPECT_TRUE(layout.items.empty());
      EXPECT_FALSE(layout.heading.has_value());
      EXPECT_TRUE(layout.check.text.empty()) << "the mark waits for the scan";
    } else {
      EXPECT_FALSE(layout.check.text.empty());
    }
  }
}

// The dots come in by thirds of the two-second scan, about 0.67 s each: 0.1 s falls in the first
// third with one dot, 1.0 s in the second with two, and 1.9 s in the last with three.
TEST_F(NoticeLayoutTest, TheScanningLineStandsWhereTheWholeLineIsCentred) {
  const struct {
    const char* name;
    bool cjk;
    double after;
    std::string_view shown;
    font::FontId font;
    float size;
  } cases[] = {
      {"two dots hidden at first", false, 0.1, "Scanning .", k_notice_scanning_font, 45.0F},
      {"one in the second third", false, 1.0, "Scanning ..", k_notice_scanning_font, 45.0F},
      {"whole at the end", false, 1.9, "Scanning ...", k_notice_scanning_font, 45.0F},
      {"its own face and scale in CJK", true, 1.9, "Scanning ...", k_notice_cjk_font, 67.5F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in = inputs_at(k_notice_shown + c.after);
    in.cjk = c.cjk;
    const NoticeLayout layout = lay_out(in);
    ASSERT_TRUE(layout.scan.has_value());
    const NoticeLine& line = layout.scan->line;
    EXPECT_EQ(line.text, c.shown);
    EXPECT_EQ(line.font, c.font);
    EXPECT_FLOAT_EQ(line.size, c.size);
    // The start comes from the width of the whole line even while dots are missing, so the words
    // don't shift as dots appear. At size 45 that is 800 - 135 = 665 in all three such cases. The
    // line is then aligned left, since centring the shorter text would move it.
    const float x = k_notice_w / 2.0F - width_of("Scanning ...", c.size) / 2.0F;
    EXPECT_NEAR(line.position.x, x, k_notice_eps);
    EXPECT_FLOAT_EQ(line.position.y, k_notice_h / 2.0F);
    EXPECT_EQ(line.horizontal, font::HorizontalAlign::Left);
    EXPECT_FLOAT_EQ(line.colour[3], k_scanning_colour.alpha *
                                        compute::reference::reveal_fade(in.now, k_notice_shown));

    // The shadow lies 0.002 of the shorter side down and right, in the shadow's colour.
    const NoticeLine& shadow = layout.scan->shadow;
    EXPECT_EQ(shadow.text, line.text);
    EXPECT_NEAR(shadow.position.x - line.position.x, 1.8F, k_notice_eps);
    EXPECT_NEAR(shadow.position.y - line.position.y, 1.8F, k_notice_eps);
    // The shadow's alpha multiplies the line's already faded alpha, so both fade together. With
    // the fade complete it is 0.6 * 0.5 = 0.3.
    EXPECT_EQ(shadow.colour,
              (font::Rgba{k_shadow_colour.red, k_shadow_colour.green, k_shadow_colour.blue,
                          line.colour[3] * k_shadow_colour.alpha}));
  }
}

// The last case is 800 wide and 900 tall, which selects the narrow width of 0.8. The panel is then
// 640 pixels wide, just as 0.4 of 1600 gives, so its pad and border stay the same while its
// heading shrinks with the shorter side.
TEST_F(NoticeLayoutTest, TheFrameTakesTheKindsColourAndTheWindowsShape) {
  const struct {
    const char* name;
    ref::NoticeBackground background;
    float w;
    StyleColor colour;
    float half_width;
  } cases[] = {
      {"message, wide window", ref::NoticeBackground::Message, k_notice_w, k_message_colour, 0.4F},
      {"primer", ref::NoticeBackground::Primer, k_notice_w, k_primer_colour, 0.4F},
      {"function", ref::NoticeBackground::Function, k_notice_w, k_function_colour, 0.4F},
      {"tall window", ref::NoticeBackground::Message, 800.0F, k_message_colour, 0.8F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in = inputs_at(k_notice_scan_end + 0.25);
    in.background = c.background;
    in.window[0] = c.w;
    const NoticeLayout layout = lay_out(in);
    EXPECT_FLOAT_EQ(layout.fade, 0.75F);
    EXPECT_EQ(layout.background, faded_colour(c.colour, 0.75F));
    EXPECT_EQ(layout.border, faded_colour(style_.unlock_border, 0.75F));
    // Pads of 0.02 and a border of 0.005 of the panel's width in pixels, rounded.
    const float pad = std::round(c.half_width * c.w * 0.02F);
    const float border = std::round(c.half_width * c.w * 0.005F);
    // The heading is 0.04 of the shorter side tall, with a pad above and below.
    const float heading_area = std::round(std::min(c.w, k_notice_h) * 0.04F) + 2.0F * pad;
    // The expected frame comes from the same helper, so this checks which values the layout hands
    // over and not the helper's arithmetic. The left edge below is worked out separately: -0.4 -
    // 13 * 2 / 1600 = -0.41625.
    EXPECT_EQ(layout.frame, notice_frame(c.half_width, 200.0F, heading_area, pad, border,
                                         in.button.bottom, c.w, k_notice_h));
    EXPECT_FLOAT_EQ(layout.frame.background.left, -c.half_width - pad * 2.0F / c.w);
  }
}

TEST_F(NoticeLayoutTest, TheHeadingDecodesThenComesInCentredAsAWhole) {
  const float pad = std::round(0.4F * k_notice_w * 0.02F);
  // The heading sits above the content's top at 200: half its 62-pixel area up, then 1.1 pads of
  // 13 more, which gives 200 - 31 - 14.3 = 154.7.
  const float heading_y = 200.0F - (36.0F + 2.0F * pad) / 2.0F - 1.1F * pad;
  const struct {
    const char* name;
    std::string_view heading;
    double after;  // the scan's end
    std::optional<std::string_view> shown;
    std::string_view centred;  // the text the line is centred as
  } cases[] = {
      {"decoding", "Message recovered", 0.2, "Decoding ...", "Decoding ..."},
      {"five characters in", "Message recovered", 0.355, "Messa", "Message recovered"},
      {"whole", "Message recovered", 5.0, "Message recovered", "Message recovered"},
      {"no heading text: no line and no heading area", "", 5.0, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in = inputs_at(k_notice_scan_end + c.after);
    in.heading_text = c.heading;
    const NoticeLayout layout = lay_out(in);
    ASSERT_EQ(layout.heading.has_value(), c.shown.has_value());
    // Without a heading its area is zero and the panel begins at the content's top. The case must
    // stop here, because the checks below read the missing line.
    if (!c.shown) {
      EXPECT_FLOAT_EQ(layout.frame.panel_top_px, 200.0F);
      continue;
    }
    EXPECT_EQ(layout.heading->text, *c.shown);
    EXPECT_EQ(layout.heading->font, k_notice_heading_font);
    EXPECT_FLOAT_EQ(layout.heading->size, 36.0F);
    // The partial heading starts where the full one does: seventeen characters of 18 pixels are
    // 306 wide, so both begin at 647. The decoding text is centred by its own twelve characters
    // and begins at 692.
    EXPECT_NEAR(layout.heading->position.x, k_notice_w / 2.0F - width_of(c.centred, 36.0F) / 2.0F,
                k_notice_eps);
    EXPECT_NEAR(layout.heading->position.y, heading_y, k_notice_eps);
    EXPECT_FLOAT_EQ(layout.heading->colour[3], style_.unlock_head_color.alpha * layout.fade);
  }
}

TEST_F(NoticeLayoutTest, ItemsComeInTheNoticesOrderWithPicturesLast) {
  const auto [notice, garbled] = mixed_notice();
  const struct {
    const char* name;
    double after;  // the scan's end; ten characters a second
    float code;    // how far the code is revealed
    float picture;
    float demo;
    ref::UnlockPanelOutcome outcome;
  } cases[] = {
      // 16 characters: the text's 11, half the code (which costs half its length), nothing
      // of the picture or the demo.
      {"code half decoded", 1.65, 0.5F, 0.0F, 0.0F, {false, false, true}},
      // 66 characters: the code, then 50 left for the picture and none for the demo.
      {"picture coming in", 6.65, 1.0F, 0.5F, 0.0F, {false, false, true}},
      {"all revealed", 100.0, 1.0F, 1.0F, 1.0F, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in = inputs_at(k_notice_scan_end + c.after);
    in.notice = notice;
    in.garbled = garbled;
    const NoticeLayout layout = lay_out(in);
    EXPECT_EQ(layout.outcome, c.outcome);
    ASSERT_EQ(layout.items.size(), 4U);
    const std::array<NoticeItem::Kind, 4> kinds{NoticeItem::Kind::Text, NoticeItem::Kind::CodeBlock,
                                                NoticeItem::Kind::Demo, NoticeItem::Kind::Picture};
    // These are places in the notice's own list, where the picture is third and the demo fourth.
    // Drawing swaps the two, so an item's position must not be used as its element's index.
    const std::array<std::size_t, 4> elements{0, 1, 3, 2};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      EXPECT_EQ(layout.items[i].kind, kinds[i]) << i;
      EXPECT_EQ(layout.items[i].element, elements[i]) << i;
      // An item holds a position in the reveal list, and the entry there names the element again.
      // Both routes have to reach the same element, or an item would be drawn with another one's
      // progress.
      EXPECT_EQ(layout.reveal.elements[layout.items[i].reveal].index, elements[i]) << i;
    }
    EXPECT_FALSE(layout.items[0].image.has_value()) << "text has no picture";

    const std::optional<NoticeImage>& cover = layout.items[1].image;
    ASSERT_EQ(cover.has_value(), c.code < 1.0F);
    if (cover) {
      // The code's frame from (100, 300) with pads of 10 and a one-pixel border, in device units.
      EXPECT_NEAR(cover->rect.left, 89.0F * 2.0F / k_notice_w - 1.0F, k_notice_eps);
      EXPECT_NEAR(cover->rect.top, 1.0F - 289.0F * 2.0F / k_notice_h, k_notice_eps);
      EXPECT_NEAR(cover->rect.right, 311.0F * 2.0F / k_notice_w - 1.0F, k_notice_eps);
      EXPECT_NEAR(cover->rect.bottom, 1.0F - 351.0F * 2.0F / k_notice_h, k_notice_eps);
      EXPECT_FLOAT_EQ(cover->alpha, 1.0F - c.code);
    }

    const std::optional<NoticeImage>& demo = layout.items[2].image;
    ASSERT_EQ(demo.has_value(), c.demo < 1.0F);
    if (demo) {
      // The demo's noise covers the whole device square and not the rectangle on the page. It
      // thins out as the demo is revealed and is absent once that is complete.
      EXPECT_EQ(demo->rect, (compute::common::GlRect{-1.0F, -1.0F, 1.0F, 1.0F}));
      EXPECT_FLOAT_EQ(demo->noise, 1.0F - c.demo);
      EXPECT_FLOAT_EQ(demo->alpha, layout.fade);
    }

    const std::optional<NoticeImage>& picture = layout.items[3].image;
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->rect, page_device_rect({0, 400, 100, 500}, 0.0F, k_notice_w, k_notice_h));
    // A picture is drawn even before its reveal begins, at alpha 0.1 under full noise. It reaches
    // full alpha at 0.45 revealed, while the noise clears only at the end: halfway it is opaque
    // with noise 0.5.
    EXPECT_FLOAT_EQ(picture->alpha, std::min(2.0F * c.picture + 0.1F, 1.0F));
    EXPECT_FLOAT_EQ(picture->noise, 1.0F - c.picture);
  }
}

TEST_F(NoticeLayoutTest, ScrollingMovesThePicturesAndCoversUp) {
  const auto [notice, garbled] = mixed_notice();
  // At this moment the code is half decoded, so its cover still exists and can be compared along
  // with the picture.
  NoticeInputs in = inputs_at(k_notice_scan_end + 1.65);
  in.notice = notice;
  in.garbled = garbled;
  const NoticeLayout still = lay_out(in);
  in.notice_scroll = 90;
  const NoticeLayout scrolled = lay_out(in);
  EXPECT_FLOAT_EQ(scrolled.scroll, 90.0F);
  ASSERT_EQ(scrolled.items.size(), still.items.size());
  for (const std::size_t i : {1U, 3U}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(scrolled.items[i].image && still.items[i].image);
    // Scrolling 90 of 900 pixels is 0.2 in device units, and positive because y grows upwards
    // there. Top and bottom move equally, so the size is kept. The demo is left out because its
    // image covers the whole square.
    EXPECT_NEAR(scrolled.items[i].image->rect.top - still.items[i].image->rect.top, 0.2F,
                k_notice_eps);
    EXPECT_NEAR(scrolled.items[i].image->rect.bottom - still.items[i].image->rect.bottom, 0.2F,
                k_notice_eps);
  }
}

TEST_F(NoticeLayoutTest, CutTextIsDecodingAndTheMarkWaits) {
  const auto [notice, garbled] = mixed_notice();
  NoticeInputs in = inputs_at(k_notice_scan_end + 0.5);  // five characters: "Hello"
  in.notice = notice;
  in.garbled = garbled;
  const NoticeLayout layout = lay_out(in);
  EXPECT_TRUE(layout.outcome.decoding);
  const ref::ElementReveal& text = layout.reveal.elements[layout.items[0].reveal];
  // The text splits where the reveal stands: the five plain characters, then the hidden rest as a
  // run with the coded role.
  ASSERT_EQ(text.runs.size(), 2U);
  EXPECT_EQ(text.runs[0].run.text, "Hello");
  EXPECT_EQ(text.runs[1].role, ref::RunRole::Coded);
  EXPECT_EQ(layout.check.colour, (font::Rgba{k_disabled_colour.red, k_disabled_colour.green,
                                             k_disabled_colour.blue, k_disabled_colour.alpha}));
}

TEST_F(NoticeLayoutTest, AScrollingBodyIsClippedUnderTheSeparatorAndAboveTheButtonsBand) {
  const auto [notice, garbled] = mixed_notice();
  // The content begins at 200 and shows 400 pixels of itself at a time.
  const float pad = std::round(0.4F * k_notice_w * 0.02F);
  const struct {
    const char* name;
    std::int32_t max_scroll;
    std::int32_t scroll;
    std::optional<float> thumb_top;  // pixels
  } cases[] = {
      {"all of it shows: nothing clipped, no thumb", 0, 0, std::nullopt},
      {"at its top", 400, 0, 200.0F},
      {"halfway: the thumb halfway down its track", 400, 200, 200.0F + 100.0F},
      {"at its end", 400, 400, 200.0F + 200.0F},
      {"a scroll past the end draws as the end", 400, 900, 200.0F + 200.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Long after the scan everything is revealed, so the clips and thumb depend on the scroll
    // values alone.
    NoticeInputs in = inputs_at(k_notice_scan_end + 100.0);
    in.notice = notice;
    in.garbled = garbled;
    in.notice_view_height = 400;
    // View and maximum scroll together give the content's length, 400 + 400 = 800. The thumb is
    // 400 * 400 / 800 = 200 pixels long, which leaves 200 of track to travel: a scroll of 200
    // moves it 100 down, and 900 is held at 400.
    in.notice_max_scroll = c.max_scroll;
    in.notice_scroll = c.scroll;
    const NoticeLayout layout = lay_out(in);
    ASSERT_EQ(layout.thumb.has_value(), c.thumb_top.has_value());
    if (!c.thumb_top) {
      EXPECT_TRUE(layout.clips.empty());
      continue;
    }
    // Over the heading down to the separator's pad, and from the view's bottom down, across
    // the frame with its border.
    ASSERT_EQ(layout.clips.size(), 2U);
    const compute::common::GlRect& border = layout.frame.border;
    // The first clip ends one 13-pixel pad above the content, at pixel 187. The second starts
    // where the view ends, at 200 + 400 = 600. Both span the outer border so that nothing scrolled
    // out shows at the frame's sides.
    EXPECT_EQ(layout.clips[0],
              (compute::common::GlRect{border.left, 1.0F, border.right,
                                       1.0F - (200.0F - pad) * 2.0F / k_notice_h}));
    EXPECT_EQ(layout.clips[1],
              (compute::common::GlRect{border.left, 1.0F - 600.0F * 2.0F / k_notice_h, border.right,
                                       -1.0F}));
    EXPECT_LT(layout.clips[1].top, 1.0F - (1.0F - in.button.top) * 0.5F)
        << "the view ends above the button";
    // A thumb half the view long (400 of 800 pixels), in the frame's right pad.
    const compute::common::GlRect& thumb = *layout.thumb;
    EXPECT_NEAR((1.0F - thumb.top) * k_notice_h / 2.0F, *c.thumb_top, 1e-3F);
    EXPECT_NEAR((thumb.top - thumb.bottom) * k_notice_h / 2.0F, 200.0F, 1e-3F);
    // The thumb has only the pad to fit in, between the text's edge at 0.4 and the background's at
    // 0.41625.
    EXPECT_GT(thumb.left, 0.4F) << "right of the text";
    EXPECT_LT(thumb.right, layout.frame.background.right);
  }
}

// The fade applies only to a plain run's own colour, 0.8 * 0.5 = 0.4. Quote and coded colours must
// be passed in already faded, as they come back unchanged and are not halved again to 0.2.
TEST(NoticeRunColour, QuotesAndCodedRestsTakeThePanelsColours) {
  const font::Rgba quote{0.5F, 0.5F, 0.6F, 0.4F};
  const font::Rgba coded{0.1F, 0.9F, 0.1F, 0.4F};
  const struct {
    const char* name;
    ref::RunRole role;
    font::Rgba colour;
  } cases[] = {
      {"plain: its own colour, faded", ref::RunRole::Plain, {0.2F, 0.3F, 0.4F, 0.4F}},
      {"quote", ref::RunRole::Quote, quote},
      {"coded", ref::RunRole::Coded, coded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ref::RevealedRun run;
    run.run.colour = {0.2F, 0.3F, 0.4F, 0.8F};
    run.role = c.role;
    EXPECT_EQ(revealed_run_colour(run, 0.5F, quote, coded), c.colour);
  }
}

TEST_F(NoticeLayoutTest, TheMarkIsCentredOnItsButtonAndLightsWhenAllIsRevealed) {
  const auto [notice, garbled] = mixed_notice();
  const auto rgba = [](const StyleColor& c) { return font::Rgba{c.red, c.green, c.blue, c.alpha}; };
  const struct {
    const char* name;
    double after;
    bool hovered;
    font::Rgba colour;
  } cases[] = {
      {"waiting", 1.0, false, rgba(k_disabled_colour)},
      {"waiting, hovered", 1.0, true, {0.6F, 0.6F, 0.6F, k_disabled_colour.alpha}},
      {"all revealed", 100.0, false, rgba(k_success_colour)},
      {"all revealed, hovered: brighter but never past 1", 100.0, true, {0.3F, 0.9F, 1.0F, 1.0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeInputs in = inputs_at(k_notice_scan_end + c.after);
    in.notice = notice;
    in.garbled = garbled;
    in.button_hovered = c.hovered;
    const NoticeLayout layout = lay_out(in);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(layout.check.colour[i], c.colour[i], k_notice_eps);
    EXPECT_EQ(layout.check.font, k_notice_icon_font);
    EXPECT_EQ(layout.check.horizontal, font::HorizontalAlign::Center);
    // A button 45 pixels tall takes a mark of 0.6 of it, rounded, at its middle.
    EXPECT_FLOAT_EQ(layout.check.size, 27.0F);
    EXPECT_FLOAT_EQ(layout.check.position.x, 800.0F);
    EXPECT_NEAR(layout.check.position.y, 787.5F, k_notice_eps);
  }
}

}  // namespace
}  // namespace tessarine::views::screens
