// The layout of unlock notices with the real reference fonts: the text each kind of unlock
// shows, the window's measures, the panel's place in the window (centred, or its body scrolling
// under the heading), the room kept under demos and the garbled copy. Test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "reference/reference_style.hpp"
#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "tessarine_compute/markup/demo_camera.hpp"
#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "unlocks/notice.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::unlocks {
namespace {

using Parts = markup::MarkupElement::Parts;

// Measures a notice column can have: 0.02 of the shorter side for the body, half of it as gap,
// buttons 0.064 of the shorter side.
NoticeStyle test_style(float vpad) {
  return {.max_width = 0.6F,
          .max_width_narrow = 0.8F,
          .body_size = 0.02F,
          .head_size = 0.03F,
          .code_size = 0.018F,
          .code_block_size = 0.017F,
          .section_gap = 0.5F,
          .cjk_scale = 1.2F,
          .button_size = 0.064F,
          .button_vpad = vpad};
}

// A notice with a heading, prose, a rule, a code block and an image.
const std::string k_mixed_notice =
    "# Functions offline\nThe lift is down until the storm passes.\n---\n```no_run\nrobo_left()\n"
    "```\n![](debugging-bc3.ktx)\nSome words after the picture.";

world::UnlockList unlock_list(std::vector<world::LevelUnlock> unlocks) {
  return std::make_shared<const std::vector<world::LevelUnlock>>(std::move(unlocks));
}

NoticeSource mixed_source() {
  return {unlock_list({{world::unlock::FunctionUnavailable{}, k_mixed_notice}}), 0, false, ""};
}

font::GlyphCalculator& notice_measurer() {
  static font::GlyphCalculator measurer(font::reference_fonts());
  return measurer;
}

// The top of an element with a position; none for spaces.
std::optional<float> element_top(const markup::MarkupElement& element) {
  return std::visit(
      [](const auto& e) -> std::optional<float> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Parts::Text>) {
          return e.section.position.y;
        } else if constexpr (std::is_same_v<T, Parts::CodeBlock>) {
          return e.lines.empty() ? std::nullopt : std::optional<float>(e.lines[0].position.y);
        } else if constexpr (std::is_same_v<T, Parts::Space>) {
          return std::nullopt;
        } else {
          return static_cast<float>(e.rect.y0);
        }
      },
      element.value);
}

// The element kinds in order, "Text Space Rule".
std::string kinds(const std::vector<markup::MarkupElement>& elements) {
  static constexpr const char* k_names[] = {"Image", "Text", "Space", "Rule", "CodeBlock", "Demo"};
  std::string out;
  for (const auto& element : elements) {
    if (!out.empty()) out += ' ';
    out += k_names[element.value.index()];
  }
  return out;
}

TEST(UnlockNoticeLayout, EachKindShowsThisText) {
  const world::LevelUnlock message{world::unlock::Message{translation::ColonyId::Pathfinders},
                                   "ignored"};
  const world::LevelUnlock function{world::unlock::Function{translation::FunctionDocId::Scan, true},
                                    "ignored"};
  const world::LevelUnlock update{world::unlock::FunctionUpdate{translation::FunctionDocId::Scan},
                                  "ignored"};
  const world::LevelUnlock lost{world::unlock::FunctionLost{}, "Lost: `scan`"};
  const world::LevelUnlock restored{world::unlock::FunctionRestored{}, "Back: `scan`"};
  const world::LevelUnlock unavailable{world::unlock::FunctionUnavailable{}, "Not here"};
  const struct {
    std::string name;
    const world::LevelUnlock* unlock;
    std::vector<std::string> wanted;
  } cases[] = {
      {"no unlock", nullptr, {}},
      {"a message is its colony letter",
       &message,
       {std::string(markup::colony_markup(translation::ColonyId::Pathfinders))}},
      {"a function is its documentation",
       &function,
       {std::string(markup::function_doc_markup(translation::FunctionDocId::Scan))}},
      {"an update is its documentation",
       &update,
       {std::string(markup::function_doc_markup(translation::FunctionDocId::Scan))}},
      {"a lost function is its own text", &lost, {"Lost: `scan`"}},
      {"a restored function is its own text", &restored, {"Back: `scan`"}},
      {"an unavailable function is its own text", &unavailable, {"Not here"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unlock_markup_text(c.unlock), c.wanted);
  }
  ASSERT_FALSE(unlock_markup_text(&message)[0].empty());
}

TEST(UnlockNoticeLayout, WindowsGiveTheseMeasures) {
  const struct {
    std::string name;
    std::uint32_t width;
    std::uint32_t height;
    bool chinese;
    NoticeGeometry wanted;
  } cases[] = {
      {"a wide window uses the wide fraction",
       1600,
       900,
       false,
       {.width_fraction = 0.6F,
        .left = 320,
        .text_width = 0.6F * 1600.0F,
        .body = 18,
        .head = 27,
        .code = 16,
        .code_block = 15,
        .gap = 9}},
      {"a tall window uses the narrow fraction",
       900,
       1600,
       false,
       {.width_fraction = 0.8F,
        .left = 90,
        .text_width = 0.8F * 900.0F,
        .body = 18,
        .head = 27,
        .code = 16,
        .code_block = 15,
        .gap = 9}},
      {"a square window uses the narrow fraction",
       1000,
       1000,
       false,
       {.width_fraction = 0.8F,
        .left = 100,
        .text_width = 0.8F * 1000.0F,
        .body = 20,
        .head = 30,
        .code = 18,
        .code_block = 17,
        .gap = 10}},
      {"Chinese scales body and heading and reads the Chinese font",
       1600,
       900,
       true,
       {.width_fraction = 0.6F,
        .left = 320,
        .text_width = 0.6F * 1600.0F,
        .body = 22,
        .head = 32,
        .code = 16,
        .code_block = 15,
        .gap = 11,
        .body_font = k_notice_chinese_font,
        .second_font = k_notice_chinese_font}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notice_geometry(test_style(0.5F), c.chinese, c.width, c.height), c.wanted);
  }
}

TEST(UnlockNoticeLayout, AWideNoticeStartsAtTheWideMargin) {
  const NoticeLayout notice =
      layout_unlock_markup(mixed_source(), test_style(0.5F), notice_measurer(), 1600, 900, 1.0F);
  const auto* text = std::get_if<Parts::Text>(&notice.plain->front().value);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->section.position.x, 320.0F);
}

TEST(UnlockNoticePlace, APanelThatFitsIsCentredAndATallerOneScrollsItsBody) {
  // A window 1000 pixels tall, margins of 10, 50 above the content and 40 below it: 890 left.
  const struct {
    std::string name;
    double window;
    double head;
    double content;
    NoticePlace wanted;
  } cases[] = {
      {"nothing: centred", 1000.0, 50.0, 0.0, {10 + 50 + 445, 0, 0}},
      {"short by 2 stays at the top", 1000.0, 50.0, 888.0, {60, 888, 0}},
      {"short by 3 moves down by 2", 1000.0, 50.0, 887.0, {62, 887, 0}},
      {"exactly its room", 1000.0, 50.0, 890.0, {60, 890, 0}},
      {"a pixel more scrolls by a pixel", 1000.0, 50.0, 891.0, {60, 890, 1}},
      {"a part of a pixel counts whole", 1000.0, 50.0, 2000.4, {60, 890, 1111}},
      {"the heading's part of a pixel too", 1000.0, 49.5, 2000.0, {60, 890, 1110}},
      {"a window without room shows nothing of it", 100.0, 50.0, 30.0, {60, 0, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_notice({.window_height = c.window,
                            .margin = 10.0,
                            .head_room = c.head,
                            .content = c.content,
                            .foot_room = 40.0}),
              c.wanted);
  }
}

TEST(UnlockNoticeLayout, AnEmptyNoticeIsCentredBetweenItsMargins) {
  // In a 1000 x 1000 window the gap is 10 and the button 64 pixels with no padding: no frame
  // and no heading leave 1000 - 20 - 64 = 916 pixels, half of which lie above.
  const world::UnlockList one = unlock_list({{world::unlock::FunctionLost{}, "gone"}});
  const NoticeSource sources[] = {
      {one, 1, false, ""}, {one, 7, false, ""}, {nullptr, 0, false, ""}};
  for (const NoticeSource& source : sources) {
    SCOPED_TRACE("index " + std::to_string(source.index));
    const NoticeLayout notice =
        layout_unlock_markup(source, test_style(0.0F), notice_measurer(), 1000, 1000, 1.0F);
    EXPECT_TRUE(notice.plain->empty());
    EXPECT_TRUE(notice.garbled->empty());
    EXPECT_EQ(notice.top_offset, 10 + 458);
    EXPECT_EQ(notice.view_height, 0);
    EXPECT_EQ(notice.max_scroll, 0);
    EXPECT_EQ(notice.scroll, 0);
  }
}

TEST(UnlockNoticeLayout, AShortNoticeMovesDownWholeAndALongOneScrollsUnderTheHeading) {
  // The same column (shorter side 1000) in a short window with tall buttons and in a tall
  // window without padding.
  const NoticeLayout long_notice =
      layout_unlock_markup(mixed_source(), test_style(13.0F), notice_measurer(), 1000, 1000, 1.0F);
  const NoticeLayout short_notice =
      layout_unlock_markup(mixed_source(), test_style(0.0F), notice_measurer(), 1000, 4000, 1.0F);

  double total = 0.0;
  for (const auto& element : *long_notice.plain) total += element.height();
  const double view = 1000.0 - 20.0 - 64.0 * 14.0;
  EXPECT_EQ(long_notice.top_offset, 10) << "no heading and no frame: its margin";
  EXPECT_EQ(long_notice.view_height, static_cast<std::int32_t>(view));
  EXPECT_EQ(long_notice.max_scroll, static_cast<std::int32_t>(std::ceil(total) - view));
  EXPECT_GT(long_notice.max_scroll, 0);
  EXPECT_EQ(long_notice.scroll, 0);
  EXPECT_EQ(long_notice.scroll_step, 5 * 20) << "five body sizes";

  const std::int32_t shift =
      static_cast<std::int32_t>(std::round(0.5 * (4000.0 - 20.0 - 64.0 - std::ceil(total))));
  EXPECT_EQ(short_notice.top_offset, 10 + shift);
  EXPECT_EQ(short_notice.view_height, static_cast<std::int32_t>(std::ceil(total)));
  EXPECT_EQ(short_notice.max_scroll, 0);

  ASSERT_EQ(short_notice.plain->size(), long_notice.plain->size());
  int positioned = 0;
  for (std::size_t i = 0; i < long_notice.plain->size(); ++i) {
    SCOPED_TRACE(i);
    const auto before = element_top((*long_notice.plain)[i]);
    const auto after = element_top((*short_notice.plain)[i]);
    ASSERT_EQ(before.has_value(), after.has_value());
    if (!before) continue;
    EXPECT_EQ(*after, *before + static_cast<float>(shift));
    ++positioned;
  }
  // Heading with its prose, rule, code block, image and the closing prose.
  EXPECT_EQ(positioned, 5);
  EXPECT_EQ(element_top(long_notice.plain->front()), 10.0F) << "the content begins at its top";
}

TEST(UnlockNoticeLayout, TheFramesHeadingPadsAndBorderTakeTheirRoomAboveTheNotice) {
  // A panel 0.6 x 1600 = 960 pixels wide: pads of 0.01 of it (10) and a border of 0.005 (5);
  // the heading 0.03 of the shorter side (27 pixels); buttons of 58 pixels padded by 12 of them.
  NoticeStyle style = test_style(12.0F);
  style.unlock_head_size = 0.03F;
  style.unlock_pad = 0.01F;
  style.unlock_border_thickness = 0.005F;
  const NoticeFrameMeasures frame = notice_frame_measures(style, false, 1600.0F, 900.0F);
  EXPECT_EQ(frame, (NoticeFrameMeasures{.half_width = 0.6F,
                                        .pad = 10.0F,
                                        .border = 5.0F,
                                        .head_font = k_notice_heading_font,
                                        .head_size = 27.0F}));

  font::TextSection line;
  line.layout = {.wrap = false};
  line.texts.push_back({"Functions offline", {27.0F, 27.0F}, k_notice_heading_font, {}, 0.0F});
  const auto bounds = notice_measurer().lay_out(line)->bounds;
  ASSERT_TRUE(bounds.has_value());
  const float heading = std::ceil(bounds->bottom - bounds->top);
  EXPECT_EQ(notice_head_room(frame, bounds->bottom - bounds->top), heading + 35.0F);
  EXPECT_EQ(notice_head_room(frame, std::nullopt), 15.0F) << "no heading: the pad and border";

  NoticeSource source = mixed_source();
  source.heading = "Functions offline";
  const NoticeLayout headed =
      layout_unlock_markup(source, style, notice_measurer(), 1600, 900, 1.0F);
  source.heading.clear();
  const NoticeLayout bare = layout_unlock_markup(source, style, notice_measurer(), 1600, 900, 1.0F);
  ASSERT_GT(headed.max_scroll, 0) << "the tall buttons leave the notice less than it needs";
  const std::int32_t gap = 9;
  EXPECT_EQ(headed.top_offset, gap + static_cast<std::int32_t>(heading) + 35);
  EXPECT_EQ(bare.top_offset, gap + 15);
  EXPECT_EQ(headed.view_height + headed.top_offset, bare.view_height + bare.top_offset)
      << "the view ends where the button's room begins";
  EXPECT_EQ(headed.max_scroll - bare.max_scroll, headed.top_offset - bare.top_offset);
}

// The lowest row a laid-out demo draws its floor to, or its rectangle's bottom where its floor
// ends higher: what follows keeps clear of both.
double demo_floor(const Parts::Demo& demo, const markup::DemoSight& sight) {
  const double below =
      demo.stage ? markup::demo_floor_below(demo.rect, *demo.stage, sight).value_or(0.0F) : 0.0;
  return demo.rect.y1 + std::max(below, 0.0);
}

// Every notice of the embedded levels with a demo, laid out with the game's style at the sizes
// players use: what follows a demo (the code box with its border, text, a picture) begins below
// the rock the demo's floor hangs under its rectangle.
TEST(UnlockNoticeLayout, WhatFollowsADemoKeepsClearOfItsHangingFloor) {
  auto levels = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(levels.has_value());
  style::Style game;
  style::read_style(game, style::style_document());
  struct Window {
    std::uint32_t width;
    std::uint32_t height;
    float ui_scale;
  };
  int under_demos = 0;
  bool code_under_demo = false;
  for (const Window window :
       {Window{1280, 720, 1.15F}, Window{1920, 1080, 1.15F}, Window{3840, 2160, 1.5F}}) {
    const NoticeStyle style =
        reference::read_reference_style(style::style_document(), window.ui_scale, {});
    const markup::DemoSight sight{static_cast<float>(window.width),
                                  static_cast<float>(window.height), style.demo_tile_thickness};
    for (const world::Level& level : *levels) {
      for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
        for (std::size_t read = 0; read < list->size(); ++read) {
          const NoticeLayout notice =
              layout_unlock_markup({.unlocks = list, .index = read}, style, notice_measurer(),
                                   window.width, window.height, window.ui_scale);
          const auto& elements = *notice.plain;
          for (std::size_t i = 0; i < elements.size(); ++i) {
            const auto* demo = std::get_if<Parts::Demo>(&elements[i].value);
            if (demo == nullptr) continue;
            const double floor = demo_floor(*demo, sight);
            for (std::size_t j = i + 1; j < elements.size(); ++j) {
              std::optional<double> top;
              if (const auto* block = std::get_if<Parts::CodeBlock>(&elements[j].value)) {
                if (block->lines.empty()) continue;
                // The frame's border lies outside its pad.
                const double border =
                    std::max(std::round(static_cast<double>(game.code_block_border) *
                                        static_cast<double>(block->pad_x)),
                             1.0);
                top = block->lines.front().position.y - block->pad_y - border;
                code_under_demo = true;
              } else {
                top = element_top(elements[j]);
              }
              if (!top) continue;
              ++under_demos;
              EXPECT_GE(*top, floor) << level.id.view() << " notice " << read << " at "
                                     << window.width << "x" << window.height;
              break;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(under_demos, 10);
  EXPECT_TRUE(code_under_demo) << "the function notices show their code under their demos";
}

TEST(UnlockNoticeLayout, TheGarbledCopyKeepsTheTextsShapeAndEmptiesEverythingElse) {
  const NoticeLayout notice =
      layout_unlock_markup(mixed_source(), test_style(0.0F), notice_measurer(), 1600, 900, 1.0F);
  ASSERT_EQ(kinds(*notice.plain), "Text Space Rule Space CodeBlock Space Image Space Text");
  ASSERT_EQ(notice.garbled->size(), notice.plain->size());
  int texts = 0;
  int others = 0;
  for (std::size_t i = 0; i < notice.plain->size(); ++i) {
    SCOPED_TRACE(i);
    const auto& plain = (*notice.plain)[i].value;
    const auto& garbled = (*notice.garbled)[i].value;
    if (const auto* text = std::get_if<Parts::Text>(&plain)) {
      ++texts;
      const auto* copy = std::get_if<Parts::Text>(&garbled);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->height, text->height);
      EXPECT_EQ(copy->section.position, text->section.position);
      EXPECT_EQ(copy->section.bounds, text->section.bounds);
      ASSERT_EQ(copy->section.texts.size(), text->section.texts.size());
      for (std::size_t r = 0; r < text->section.texts.size(); ++r) {
        const auto& run = text->section.texts[r];
        const auto& garbled_run = copy->section.texts[r];
        EXPECT_EQ(garbled_run.font, run.font);
        EXPECT_EQ(garbled_run.scale, run.scale);
        EXPECT_EQ(garbled_run.colour, run.colour);
        EXPECT_EQ(garbled_run.z, run.z);
        const std::u32string from = platform::decode_utf8(run.text);
        const std::u32string to = platform::decode_utf8(garbled_run.text);
        ASSERT_EQ(to.size(), from.size());
        for (std::size_t k = 0; k < from.size(); ++k) {
          if (platform::is_white_space(from[k])) {
            EXPECT_EQ(to[k], from[k]);
          }
        }
        if (run.text.find_first_not_of(" \n") != std::string::npos) {
          EXPECT_NE(to, from);
        }
      }
    } else {
      ++others;
      const auto* space = std::get_if<Parts::Space>(&garbled);
      ASSERT_NE(space, nullptr);
      EXPECT_EQ(space->height, 0.0F);
    }
  }
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(others, 7);
}

TEST(UnlockNoticeLayout, AChineseNoticeSetsProseInTheChineseFontAndCodeInTheCodeFont) {
  NoticeSource source = mixed_source();
  source.chinese = true;
  const NoticeLayout notice =
      layout_unlock_markup(source, test_style(0.0F), notice_measurer(), 1600, 900, 1.0F);
  ASSERT_EQ(notice.garbled->size(), notice.plain->size());
  int runs = 0;
  for (std::size_t i = 0; i < notice.plain->size(); ++i) {
    SCOPED_TRACE(i);
    const auto& element = (*notice.plain)[i].value;
    if (const auto* text = std::get_if<Parts::Text>(&element)) {
      const auto& garbled = std::get<Parts::Text>((*notice.garbled)[i].value);
      for (std::size_t r = 0; r < text->section.texts.size(); ++r) {
        EXPECT_EQ(text->section.texts[r].font, k_notice_chinese_font);
        EXPECT_EQ(garbled.section.texts[r].font, k_notice_chinese_font);
        EXPECT_NE(garbled.section.texts[r].text, text->section.texts[r].text);
        ++runs;
      }
    } else if (const auto* block = std::get_if<Parts::CodeBlock>(&element)) {
      for (const auto& line : block->lines) {
        for (const auto& run : line.texts) EXPECT_EQ(run.font, k_notice_code_font);
      }
    }
  }
  EXPECT_GT(runs, 0);
}

TEST(UnlockNoticeLayout, OnlyGarblingSlowerThanTwentyMillisecondsWarns) {
  const struct {
    platform::Duration elapsed;
    std::optional<std::string> wanted;
  } cases[] = {
      {{0, 19'999'999}, std::nullopt},
      {{0, 20'000'000}, std::nullopt},
      {{0, 20'000'001}, "unlocks::garbled_markup took 20.000001ms"},
      {{0, 23'456'789}, "unlocks::garbled_markup took 23.456789ms"},
      {{1, 0}, "unlocks::garbled_markup took 1s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::format_duration(c.elapsed));
    EXPECT_EQ(slow_garbling_warning(c.elapsed), c.wanted);
  }
}

// The room between what a demo or picture shows and what follows it: from the lowest row of the
// demo's floor or the picture's bottom to the next element's top. None when nothing follows.
struct RoomUnder {
  std::string what;
  double room = 0.0;
};

std::vector<RoomUnder> rooms_under_pictures(const std::vector<markup::MarkupElement>& elements,
                                            const markup::DemoSight& sight,
                                            const std::string& where) {
  std::vector<RoomUnder> rooms;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    double bottom = 0.0;
    std::string what;
    if (const auto* demo = std::get_if<Parts::Demo>(&elements[i].value)) {
      if (!demo->stage) continue;
      bottom = demo->rect.y1 +
               static_cast<double>(
                   markup::demo_floor_below(demo->rect, *demo->stage, sight).value_or(0.0F));
      what = where + " demo of " + std::to_string(demo->stage->tiles->size()) + " tiles";
    } else if (const auto* image = std::get_if<Parts::Image>(&elements[i].value)) {
      bottom = image->rect.y1;
      what = where + " picture " + image->name;
    } else {
      continue;
    }
    for (std::size_t j = i + 1; j < elements.size(); ++j) {
      if (const auto top = element_top(elements[j])) {
        rooms.push_back({what, *top - bottom});
        break;
      }
    }
  }
  return rooms;
}

// The launcher letter of Leap Of Faith, as the game shows it, in a `width` x `height` window at
// `ui_scale`: its layout, the sight its demos are drawn in, and the notice's section gap.
struct LauncherLetter {
  NoticeLayout notice;
  markup::DemoSight sight;
  double gap = 0.0;
};

LauncherLetter launcher_letter(std::uint32_t width, std::uint32_t height, float ui_scale) {
  auto levels = world::parse_levels(world::embedded_level_document());
  const NoticeStyle style = reference::read_reference_style(style::style_document(), ui_scale, {});
  LauncherLetter letter;
  letter.sight = {static_cast<float>(width), static_cast<float>(height), style.demo_tile_thickness};
  letter.gap = notice_geometry(style, false, width, height).gap;
  if (!levels) return letter;
  for (const world::Level& level : *levels) {
    for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
      for (std::size_t read = 0; read < list->size(); ++read) {
        const auto* message = std::get_if<world::unlock::Message>(&(*list)[read].kind);
        if (message == nullptr || message->id != translation::ColonyId::Launch) continue;
        letter.notice = layout_unlock_markup({.unlocks = list, .index = read}, style,
                                             notice_measurer(), width, height, ui_scale);
        return letter;
      }
    }
  }
  return letter;
}

// The launcher letter shows a one-tile scene, the launcher plate, whose floor ends inside its
// block, then the picture of the three landings. A reader sees as much room under the plate as
// under the picture: the room under a demo is what its scene draws, not a share of its block.
TEST(UnlockNoticeLayout, TheLauncherPlateHasAsMuchRoomUnderItAsTheLandingsPicture) {
  struct Window {
    std::uint32_t width;
    std::uint32_t height;
    float ui_scale;
  };
  for (const Window window : {Window{1920, 1080, 1.0F}, Window{1920, 1080, 1.15F},
                              Window{1280, 720, 1.0F}, Window{2560, 1440, 1.5F}}) {
    const std::string where = std::to_string(window.width) + "x" + std::to_string(window.height) +
                              " at " + std::to_string(window.ui_scale);
    SCOPED_TRACE(where);
    const LauncherLetter letter = launcher_letter(window.width, window.height, window.ui_scale);
    ASSERT_TRUE(letter.notice.plain) << "the launcher letter is among the notices";
    const std::vector<RoomUnder> rooms =
        rooms_under_pictures(*letter.notice.plain, letter.sight, "cab9");
    ASSERT_EQ(rooms.size(), 2U) << "the plate and the picture, each with text under it";
    const RoomUnder& plate = rooms[0];
    const RoomUnder& landings = rooms[1];
    ASSERT_NE(plate.what.find("demo"), std::string::npos) << plate.what;
    ASSERT_NE(landings.what.find("launch-landings"), std::string::npos) << landings.what;
    EXPECT_NEAR(landings.room, letter.gap, 1.0);
    // Within a sixth of each other: a reader sees the same room under both.
    EXPECT_LE(plate.room, landings.room * 7.0 / 6.0) << "room under the plate";
    EXPECT_GE(plate.room, landings.room * 5.0 / 6.0) << "room under the plate";
  }
}

// Every picture and demo of the embedded levels' notices, at the sizes players use: the room
// under each, from the lowest row its scene draws (the rock of a multi-tile scene hanging under
// its block, the slab of a one-tile scene ending inside it) to what follows, is at least the
// section gap and, in one window, at most three quarters as much again as the least of them:
// what follows never begins inside a demo's block, so a scene whose floor ends well above the
// block's bottom leaves a little more.
TEST(UnlockNoticeLayout, TheRoomUnderEveryDemoIsEven) {
  auto levels = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(levels.has_value());
  struct Window {
    std::uint32_t width;
    std::uint32_t height;
    float ui_scale;
  };
  for (const Window window : {Window{1280, 720, 1.0F}, Window{1920, 1080, 1.0F},
                              Window{1920, 1080, 1.15F}, Window{3840, 2160, 1.5F}}) {
    const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height) +
                             " at " + std::to_string(window.ui_scale);
    SCOPED_TRACE(size);
    const NoticeStyle style =
        reference::read_reference_style(style::style_document(), window.ui_scale, {});
    const markup::DemoSight sight{static_cast<float>(window.width),
                                  static_cast<float>(window.height), style.demo_tile_thickness};
    const double gap = notice_geometry(style, false, window.width, window.height).gap;
    std::vector<RoomUnder> rooms;
    for (const world::Level& level : *levels) {
      for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
        for (std::size_t read = 0; read < list->size(); ++read) {
          const NoticeLayout notice =
              layout_unlock_markup({.unlocks = list, .index = read}, style, notice_measurer(),
                                   window.width, window.height, window.ui_scale);
          const std::string where =
              std::string(level.id.view()) + " notice " + std::to_string(read);
          for (RoomUnder& room : rooms_under_pictures(*notice.plain, sight, where)) {
            rooms.push_back(std::move(room));
          }
        }
      }
    }
    ASSERT_GT(rooms.size(), 10U);
    double least = rooms.front().room;
    for (const RoomUnder& room : rooms) least = std::min(least, room.room);
    EXPECT_GE(least, gap - 1.0) << "what follows keeps a gap clear of every floor";
    int demos = 0;
    for (const RoomUnder& room : rooms) {
      if (room.what.find("demo") != std::string::npos) ++demos;
      EXPECT_LE(room.room, 1.75 * least)
          << room.what << " leaves " << room.room << " pixels under it, the least is " << least;
    }
    EXPECT_GT(demos, 10);
  }
}

}  // namespace
}  // namespace tessarine::compute::unlocks
