// The editor's rewording of program errors: every known form and the texts left alone; the
// box's place, and, on the first level as the game lays it out, a fall's box kept off the code
// lines under it and the notice of a refused paste whole inside the window.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "codeinput/code_inputs.hpp"
#include "tessarine_compute/codeinput/code_inputs_view.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/world.hpp"
#include "tessarine_compute_common/clipboard.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/hud/code_input_view.hpp"
#include "views/hud/editor_layout.hpp"
#include "views/hud/error_message.hpp"
#include "world/level_document.hpp"

namespace tessarine::views::hud {
namespace {

namespace font = compute::font;

// One row of the rewording table. The first three fields are input to the test and `expected` is
// compared with the result as a whole, so blank lines and the spaces of the indents count as well.
struct RewriteCase {
  // Becomes the suffix of the generated test's name, so it must be unique within the table and
  // hold letters, digits and underscores alone, as GoogleTest demands.
  const char* name;
  // The error as the program reports it, before any rewording.
  std::string message;
  // What the player knows so far and whether the stage is dark. The same message can give
  // different texts with different contexts, as the two `loop,while,for` cases show.
  ErrorMessageContext context;
  std::string expected;
};

class ErrorRewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(ErrorRewrite, GivesTheExpectedText) {
  const auto& c = GetParam();
  EXPECT_EQ(friendly_error_message(c.message, c.context), c.expected);
}

// A player at the start: sequence functions such as `size(s)` are left out of the suggestions, and
// the loop hint speaks of `loop` alone instead of `loop,while,for`.
constexpr ErrorMessageContext k_early{};
// The same player later on: `size(s)` and `add(sv)` may be suggested, and the indentation error
// keeps its full list of loop forms.
constexpr ErrorMessageContext k_late{.sequence_functions_known = true,
                                     .all_loop_forms_known = true};
// With this context the exact messages `cancelled` and `dark stop` are reworded. Neither a longer
// text such as `cancelled twice` nor the same words in a lit stage may change.
constexpr ErrorMessageContext k_dark{.dark_stage = true};

// A line break and 14 spaces, the length of `did you mean: `, so that further suggestions line up
// under the first one in the editor's fixed-pitch text.
const std::string k_gap14 = "\n              ";
// The same for the longer lead `or did you mean: `, 17 characters, which is used once the braces
// hint has come first.
const std::string k_gap17 = "\n                 ";

// Names hidden from the player are dropped before the list is cut to five: from `size(s), a, b, c,
// d, add(sv), e, f` the two sequence functions go and `a` to `e` remain. For an unknown `f` with
// `f(), a, b` available, `f()` moves out of the list into the braces hint and `a, b` follow it.
// With no name in backquotes there is nothing to match, so `x()` stays an ordinary suggestion. If
// nothing is left to suggest, the lead stands alone with its trailing space.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorRewrite,
    testing::Values(
        RewriteCase{"forgotten_braces",
                    "id `robo_left` not found in scope, available: {robo_left(), robo_right()}",
                    k_early,
                    "id `robo_left` not found in scope\n\ndid you forget the braces? "
                    "`robo_left()`\n\nor did you mean: robo_right()"},
        RewriteCase{"forgotten_braces_alone", "id `go` not found in scope, available: {go()}",
                    k_early, "id `go` not found in scope\n\ndid you forget the braces? `go()`"},
        RewriteCase{"braces_with_two_more", "id `f` not found in scope, available: {f(), a, b}",
                    k_early,
                    "id `f` not found in scope\n\ndid you forget the braces? `f()`\n\nor did "
                    "you mean: a" +
                        k_gap17 + "b"},
        RewriteCase{"suggestions_aligned", "id `x` not found in scope, available: {a, b, c}",
                    k_early,
                    "id `x` not found in scope\n\ndid you mean: a" + k_gap14 + "b" + k_gap14 + "c"},
        RewriteCase{"at_most_five", "id `x` not found in scope, available: {a, b, c, d, e, f, g}",
                    k_early,
                    "id `x` not found in scope\n\ndid you mean: a" + k_gap14 + "b" + k_gap14 + "c" +
                        k_gap14 + "d" + k_gap14 + "e"},
        RewriteCase{"sequence_functions_hidden_early",
                    "id `x` not found in scope, available: {size(s), a, add(sv), remove(sv), b}",
                    k_early, "id `x` not found in scope\n\ndid you mean: a" + k_gap14 + "b"},
        RewriteCase{"hidden_names_do_not_use_up_the_five",
                    "id `x` not found in scope, available: {size(s), a, b, c, d, add(sv), e, f}",
                    k_early,
                    "id `x` not found in scope\n\ndid you mean: a" + k_gap14 + "b" + k_gap14 + "c" +
                        k_gap14 + "d" + k_gap14 + "e"},
        RewriteCase{"sequence_functions_offered_later",
                    "id `x` not found in scope, available: {size(s), a, add(sv)}", k_late,
                    "id `x` not found in scope\n\ndid you mean: size(s)" + k_gap14 + "a" + k_gap14 +
                        "add(sv)"},
        RewriteCase{"no_candidates", "id `x` not found in scope, available: {size(s)}", k_early,
                    "id `x` not found in scope\n\ndid you mean: "},
        RewriteCase{"no_backquoted_name", "id x not found in scope, available: {x()}", k_early,
                    "id x not found in scope\n\ndid you mean: x()"},
        RewriteCase{"indent_if_early", "Expected line after `if,else` with exactly +1 indent",
                    k_early,
                    "Expected line after `if,else` with exactly +1 indent\n\nE.g.\nif foo is "
                    "1\n    robo_left()\n\nUse tab to indent"},
        RewriteCase{"indent_loop_early",
                    "Expected line after `loop,while,for` with exactly +1 indent", k_early,
                    "Expected line after `loop` with exactly +1 indent\n\nE.g.\nloop\n    "
                    "robo_left()\n\nUse tab to indent"},
        RewriteCase{"indent_loop_later",
                    "Expected line after `loop,while,for` with exactly +1 indent", k_late,
                    "Expected line after `loop,while,for` with exactly +1 indent\n\nE.g.\nloop\n "
                    "   robo_left()\n\nUse tab to indent"},
        RewriteCase{"indent_fun", "Expected line after `fun` declaration with exactly +1 indent",
                    k_early,
                    "Expected line after `fun` declaration with exactly +1 indent\n\nE.g.\nloop\n "
                    "   robo_left()\n\nUse tab to indent"},
        RewriteCase{"indent_prefix_only", "Expected line after", k_early, "Expected line after"},
        RewriteCase{"dark_cancel", "cancelled", k_dark,
                    "Power failure\n\nDid not reach exit, infinite loop?"},
        RewriteCase{"dark_stop", "dark stop", k_dark, "Stopped\n\nDid not reach exit"},
        RewriteCase{"cancel_in_light", "cancelled", k_early, "cancelled"},
        RewriteCase{"stop_in_light", "dark stop", k_late, "dark stop"},
        RewriteCase{"dark_other_text", "cancelled twice", k_dark, "cancelled twice"},
        RewriteCase{"unknown", "division by zero", k_dark, "division by zero"},
        RewriteCase{"empty", "", k_dark, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// The check reads the raw message, not the reworded one, and the box test below passes it the raw
// message too.
TEST(ErrorBoxSkipsLine, OnlyForIndentationErrors) {
  EXPECT_TRUE(error_box_skips_line("Expected line after `fun` declaration with exactly +1 indent"));
  EXPECT_FALSE(error_box_skips_line("id `x` not found in scope, available: {}"));
  EXPECT_FALSE(error_box_skips_line("cancelled"));
}

// A panel 400 px wide over a fixed-pitch face at 20 px: 10 px characters, 24 px pitch; padding
// 4 px, top margin 2 px.
CodeMetrics box_metrics() {
  // The font scale of 20 must agree with the scale the box test gives its text section; otherwise
  // the measured text and the placement would be for different sizes.
  return {.line_height = 20,
          .line_gap = 4,
          .char_width = 10,
          .scroll = 0,
          .origin_x = 30,
          .origin_y = 10,
          .clip_bottom = 300,
          .font_scale_x = 20,
          .font_scale_y = 20};
}
// Fractions of the 20 px text size: 0.2 makes the 4 px padding and 0.1 the 2 px margin.
constexpr ErrorBoxStyle k_box_style{.padding = 0.2F, .top_margin = 0.1F};

// `left` and `top` are the anchor under the underline, before any margin or shift. An empty `box`
// means that no placement at all is expected.
struct BoxCase {
  const char* name;
  std::string message;
  float left;
  float top;
  std::optional<PixelRect> box;
};

class ErrorBox : public testing::TestWithParam<BoxCase> {};

// Goes through the two steps of placing a box: `place_error_box` settles where the text starts and
// how much room it may take from its length alone, then the text is laid out in that room and
// `error_box_rect` puts the box around the size it really took.
TEST_P(ErrorBox, PlacesTheBoxAroundTheMeasuredText) {
  const auto& c = GetParam();
  const auto text = friendly_error_message(c.message, {});
  // The length is that of the reworded text, which is what gets shown, while the question of
  // skipping a line is put to the raw message.
  const auto placement = place_error_box(text.size(), c.left, c.top, 400, box_metrics(),
                                         k_box_style, error_box_skips_line(c.message));
  // Both must be present or both absent. After this, a missing placement ends the test as a pass,
  // and a present one guarantees that `c.box` can be read below.
  ASSERT_EQ(placement.has_value(), c.box.has_value());
  if (!placement) return;
  compute::font::FixedPitchMeasurer measurer;
  compute::font::TextSection section;
  section.position = {placement->text_x, placement->text_y};
  section.bounds = {placement->bounds_width, placement->bounds_height};
  section.texts = {{.text = text, .scale = {20, 20}}};
  // The fixed-pitch measurer gives whole-pixel sizes, independent of real font files, which lets
  // the rectangle be compared exactly.
  const auto layout = measurer.lay_out(section);
  ASSERT_TRUE(layout->bounds);
  const auto& b = *layout->bounds;
  // Takes the text's width and height, not its position: the position comes from the placement.
  EXPECT_EQ(error_box_rect(*placement, 400, box_metrics().clip_bottom, b.right - b.left,
                           b.bottom - b.top),
            *c.box);
}

// The first box is 14 × 10 + 2 × 4 = 148 px wide, from 50 to 198, and 20 + 2 × 4 = 28 px high,
// from 102 to 130. For the indentation error the top is 100 + 24 + 2 = 126, so the text starts at
// 130; eight lines of 20 px end at 290, and the padding makes 294, while a ninth line would pass
// the clip at 300. In the last case the text would start at 295 + 2 + 4 = 301, already past the
// clip.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBox,
    testing::Values(
        // 14 characters at 10 px, padded by 4 px on each side, 2 px under the underline.
        BoxCase{"fits_where_it_is", "division by 0!", 50, 100, PixelRect{50, 102, 198, 130}},
        // Room for the text and two more characters is kept: the box moves left to the edge.
        BoxCase{"moved_left_to_fit", "division by 0!", 300, 100, PixelRect{239, 102, 399, 130}},
        // An indentation error leaves the next line free; its long text wraps until the clip cuts
        // it after eight lines, and the box ends with the last line shown.
        BoxCase{"indent_skips_a_line",
                "Expected line after `fun` declaration with exactly +1 indent", 300, 100,
                PixelRect{199, 126, 399, 294}},
        BoxCase{"below_the_clip", "division by 0!", 50, 295, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// The first level's code area as the game lays it out for a window, with `lines` typed in.
struct FirstLevelCode {
  compute::State state;
  compute::codetext::ConstrainedLines lines{};
  CodeMetrics metrics{};
  // The panel's right edge in window pixels, the limit the boxes have to stay within.
  float right = 0;
  // Where the first row's box begins, as `row_text_boxes` wants it: half the padding above the
  // text's top.
  float top = 0;
};

// What a test does to the robot's entry before the state is published.
using EntryEdit = std::function<void(compute::codeinput::CodeEntry&)>;

// Builds a real game state, publishes it through `snapshot` and derives the layout from the
// snapshot, so the tests see the columns, text top and panel edge the game itself worked out. The
// order matters: a level is selected before the editor loads it, and the robot's entry is looked
// up after that load.
FirstLevelCode first_level_code(std::uint32_t width, std::uint32_t height, float ui_scale,
                                std::vector<std::string> lines, const EntryEdit& edit = {}) {
  compute::State state = compute::State::create(width, height, compute::Fullscreen::no);
  auto levels = compute::world::parse_levels(compute::world::embedded_level_document());
  EXPECT_TRUE(levels.has_value());
  state.world->set_levels(std::move(*levels), width, height);
  state.world->select_level("9ea0", width, height);
  state.ui_scale = ui_scale;
  state.profiles->profiles.push_back(compute::progress::Progress::create());
  state.apply_style();
  state.load_editor_level();
  state.code_inputs()
      .entries.at(compute::robo_api::CodeableKind::Robot)
      .text.set_lines(compute::codetext::SharedLines(std::move(lines)));
  // Runs on the editable state after the text is in and before the snapshot, so that whatever the
  // edit causes, such as an error notice, is part of what is published. An empty function is
  // skipped, since calling one would throw.
  if (edit) edit(state.code_inputs().entries.at(compute::robo_api::CodeableKind::Robot));
  compute::State shown = state.snapshot();
  const auto& entry = shown.code_input->entries.at(compute::robo_api::CodeableKind::Robot);
  FirstLevelCode code{.state = std::move(shown)};
  const auto& text = code.state.code_input->entries.at(compute::robo_api::CodeableKind::Robot).text;
  // Wraps the text to the entry's own column count. Row boxes and underlines are worked out from
  // these rows, so they match a line that is broken over several.
  code.lines = compute::codetext::constrain_lines(*text.lines, *text.annotations, text.columns);
  code.metrics = entry_metrics(text, static_cast<float>(height), entry.bottom_y);
  // `panel_edge` is a fraction of the window's width, hence the product.
  code.right = static_cast<float>(width) * code.state.code_input->panel_edge;
  code.top = static_cast<float>(text.text_top_px) - static_cast<float>(text.pad_px / 2);
  return code;
}

// The size of `text` laid out as the editor lays its explanation out with `m`.
ErrorTextSize measured(font::GlyphCalculator& glyphs, const std::string& text,
                       const CodeMetrics& m) {
  // The returned function holds `glyphs` and `text` by reference and `m` by value, so the
  // calculator and the string must outlive it; a temporary string passed as `text` would dangle.
  return [&glyphs, &text, m](const ErrorBoxPlacement& p) -> std::optional<std::array<float, 2>> {
    font::TextSection section;
    section.position = {p.text_x, p.text_y};
    section.bounds = {p.bounds_width, p.bounds_height};
    section.layout = {.wrap = true, .breaks = font::LineBreaks::Unicode};
    section.texts.push_back({.text = text, .scale = {m.font_scale_x, m.font_scale_y}});
    const auto bounds = glyphs.lay_out(section)->bounds;
    // No bounds means there was nothing to measure in the given room; the caller is told so
    // instead of getting a size of zero.
    if (!bounds) return std::nullopt;
    return std::array<float, 2>{bounds->right - bounds->left, bounds->bottom - bounds->top};
  };
}

// A robot that turned and stepped off the edge on its second step: the box under the failing
// call is moved right of the next calls, which stay readable.
TEST(ErrorBoxClear, AFallsBoxLeavesTheNextLinesReadable) {
  font::GlyphCalculator glyphs({font::DEJAVU_SANS_MONO.get(), font::DEJAVU_SANS_MONO_OBLIQUE.get(),
                                font::WENQUANYI_MICRO_HEI.get()});
  for (const auto& [width, height, ui_scale] :
       {std::tuple{1280U, 720U, 0.8F}, std::tuple{1920U, 1080U, 1.15F},
        std::tuple{3840U, 2160U, 1.5F}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << " at " << ui_scale);
    const FirstLevelCode code =
        first_level_code(width, height, ui_scale,
                         {"robo_left()", "robo_forward()", "robo_forward()", "robo_forward()"});
    const CodeMetrics& m = code.metrics;
    // The call's parentheses on the second line, as the language marks a fall.
    const kestrel::SourceSpan span{
        .start_line = 2, .start_column = 13, .end_line = 2, .end_column = 15};
    // `robo_forward` has 12 characters, so counting from 1 the opening parenthesis is column 13,
    // and the end column 15 lies one past the closing one.
    const ErrorUnderline underline = error_underline(span, 2, code.right, m, code.lines);
    ASSERT_TRUE(underline.box_anchor);
    const std::string text = "Robot fell";
    // Besides the anchor, this placement gets the boxes of the code rows to keep off and a
    // function that measures the text for a trial position, since the size depends on the room
    // there.
    const auto placed = place_error_box_clear(
        text.size(), (*underline.box_anchor)[0], (*underline.box_anchor)[1], code.right, m,
        {.padding = code.state.style.code_error_reason_padding,
         .top_margin = code.state.style.code_error_reason_top_margin},
        false, row_text_boxes(code.lines, m, code.top), measured(glyphs, text, m));
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->box);
    const PixelRect& box = *placed->box;
    const auto rows = row_text_boxes(code.lines, m, code.top);
    // Four rows for four calls means that none was wrapped, which the indices below rely on:
    // `rows[1]` is the failing call and `rows[2]` the one after it.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_GE(box.top, rows[1].bottom) << "under the failing call";
    // Starting above the next row's bottom rules out a box that got clear by dropping below the
    // whole program. Together with the overlap check, it has to sit beside the code.
    EXPECT_LT(box.top, rows[2].bottom) << "beside the next call";
    for (const PixelRect& row : rows) {
      // The comparisons are strict, so a box that just touches a row's edge does not count as
      // covering it.
      const bool over = row.left < box.right && row.right > box.left && row.top < box.bottom &&
                        row.bottom > box.top;
      EXPECT_FALSE(over) << "row " << row.top << " to " << row.right;
    }
  }
}

// A program a little short of the length limit, Ctrl+End and a paste past the limit: the
// notice at the caret, on the last row in view, lies whole inside the window, off the caret's
// row, in every window.
TEST(ErrorBoxClear, TheNoticeAtTheCaretOnTheLastRowStaysWholeInsideTheWindow) {
  font::GlyphCalculator glyphs({font::DEJAVU_SANS_MONO.get(), font::DEJAVU_SANS_MONO_OBLIQUE.get(),
                                font::WENQUANYI_MICRO_HEI.get()});
  // 8,726 lines of 15 bytes with their line breaks: 130,889 bytes, 183 short of the limit.
  const std::vector<std::string> program(8726, "robo_forward()");
  std::string pasted;
  // 20 lines of 15 bytes make 300 bytes, more than the 183 still free, so the paste must be
  // refused.
  for (int n = 0; n < 20; ++n) pasted += "robo_forward()\n";
  for (const auto& [width, height, ui_scale] :
       {std::tuple{1280U, 720U, 0.8F}, std::tuple{1280U, 720U, 1.5F},
        std::tuple{1920U, 1080U, 1.15F}, std::tuple{1920U, 1080U, 1.5F},
        std::tuple{2560U, 1080U, 0.8F}, std::tuple{1280U, 1024U, 1.0F},
        std::tuple{3840U, 2160U, 1.5F}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << " at " << ui_scale);
    compute::common::MemoryClipboard clipboard;
    // The keys are pressed inside the edit so that the scrolled view, the caret and the notice all
    // reach the snapshot. The lambda runs during this call, while the clipboard it refers to is
    // alive.
    const FirstLevelCode code =
        first_level_code(width, height, ui_scale, program, [&](compute::codeinput::CodeEntry& e) {
          using compute::common::Modifier;
          using compute::common::VirtualKey;
          // Goes first, to bring the caret to the end of the program: the notice appears at the
          // caret, and this test is about the last row.
          e.key_pressed_tracked(VirtualKey::End, compute::common::Modifiers{Modifier::Ctrl},
                                clipboard, false);
          compute::common::set_clipboard(clipboard, pasted);
          e.key_pressed_tracked(VirtualKey::V, compute::common::Modifiers{Modifier::Ctrl},
                                clipboard, false);
          (void)e.step_run({});
        });
    const auto& entry = code.state.code_input->entries.at(compute::robo_api::CodeableKind::Robot);
    ASSERT_TRUE(entry.error) << "the paste was refused and said so";
    ASSERT_EQ(entry.error->error.message, compute::codeinput::program_too_long_text());
    // A refused paste leaves the program as it was, with no part of the pasted text taken in.
    ASSERT_EQ(*entry.text.lines, program);
    const CodeMetrics& m = code.metrics;
    const ErrorUnderline underline =
        error_underline(entry.error->error.span, 2, code.right, m, code.lines);
    ASSERT_TRUE(underline.box_anchor) << "the caret's row is in view";
    const float row_bottom = (*underline.box_anchor)[1];
    // The page ends with the caret's row, or with it and the one empty row under it.
    ASSERT_GT(row_bottom + 2 * m.pitch(), m.clip_bottom) << "on the last row in view";
    // Ties the clip to the window: with this, the later check of the box against `clip_bottom`
    // also proves that it ends inside the window.
    ASSERT_LE(m.clip_bottom, static_cast<float>(height));
    const std::string text = friendly_error_message(entry.error->error.message, {});
    // The same measuring function serves the placement and the check for cut lines at the end, so
    // both speak of the same layout.
    const ErrorTextSize size = measured(glyphs, text, m);
    const auto placed =
        place_error_box_clear(text.size(), (*underline.box_anchor)[0], row_bottom, code.right, m,
                              {.padding = code.state.style.code_error_reason_padding,
                               .top_margin = code.state.style.code_error_reason_top_margin},
                              false, row_text_boxes(code.lines, m, code.top), size);
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->box);
    const PixelRect& box = *placed->box;
    EXPECT_GE(box.top, 0.0F);
    EXPECT_LE(box.bottom, m.clip_bottom);
    EXPECT_LE(box.right, code.right);
    // The anchor lies half a line gap short of the full pitch below the row's top. With a pitch of
    // 24 and a gap of 4, a bottom at 100 gives a top at 100 + 2 - 24 = 78.
    const float row_top = row_bottom + m.line_gap / 2 - m.pitch();
    // Either side of the caret's row will do: near the bottom of the view there may be no room
    // under it, and the notice then has to go above.
    EXPECT_TRUE(box.bottom <= row_top || box.top >= row_bottom)
        << "off the caret's row " << row_top << "-" << row_bottom << ", box " << box.left << ","
        << box.top << "-" << box.right << "," << box.bottom << " clip " << m.clip_bottom;
    // Whole: the text shows every line it has with room to spare.
    ErrorBoxPlacement unbounded = placed->placement;
    // Lifts the height limit and keeps the width, so the text wraps the same way but no line can
    // be cut. Any difference in height is then lines that the real placement hides.
    unbounded.bounds_height = std::numeric_limits<float>::infinity();
    const auto shown = size(placed->placement);
    const auto whole = size(unbounded);
    ASSERT_TRUE(shown && whole);
    EXPECT_EQ((*shown)[1], (*whole)[1]) << "every line of the notice shows";
    // Equal heights alone would not show that the box itself reaches far enough, so the end of the
    // full text is checked against its bottom edge.
    EXPECT_LE(placed->placement.text_y + (*whole)[1], box.bottom);
  }
}

}  // namespace
}  // namespace tessarine::views::hud
