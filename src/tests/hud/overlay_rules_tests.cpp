// The tutorial overlays' fades and delays, the fading entries, the wait of a message that would
// lie on a fading one, message placement, the "add the lines" done marks, the coding hint's text
// and the breaks between sentences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "views/hud/overlay_rules.hpp"

namespace tessarine::views::hud {
namespace {

// Checks the timing, placement and text rules of the tutorial overlays by calling functions with
// explicit times, boxes and lines, so no running clock or window is needed. Many rules are tables:
// a case struct feeds a parameterised suite, whose test body calls the function and compares the
// result with the row. The timing tests build on one another: a stopped overlay gives the time it
// is gone, that time travels in a fading box, and the boxes decide how long a new message is held
// back. The held fade-in test carries state from one call to the next, so the order of its rows
// matters.
struct FadeCase {
  // Becomes part of the generated test name, so it must be unique in its table and hold just
  // letters, digits and underscores; GoogleTest rejects other names.
  const char* name;
  double now;
  float fade_in;   // started at 10 without delay
  float fade_out;  // stopped at 10
};

class OverlayFades : public testing::TestWithParam<FadeCase> {};

// One row serves both directions: the same instant is read once as time since a start at 10 and
// once as time since a stop at 10.
TEST_P(OverlayFades, FollowTheTable) {
  EXPECT_FLOAT_EQ(overlay_fade_in(GetParam().now, 10, 0), GetParam().fade_in);
  EXPECT_FLOAT_EQ(overlay_fade_out(GetParam().now, 10), GetParam().fade_out);
}

// A fade lasts 0.666 s and is not linear: at 10.333 half of it has passed, yet both directions
// give 0.25. The rows before 10 and after 10.666 hold the ends of the curve, so a late or early
// clock cannot push the alpha outside 0 to 1.
INSTANTIATE_TEST_SUITE_P(Table, OverlayFades,
                         testing::Values(FadeCase{"before", 9, 0, 1},
                                         FadeCase{"at_start", 10, 0, 1},
                                         FadeCase{"half_way", 10.333, 0.25F, 0.25F},
                                         FadeCase{"at_end", 10.666, 1, 0},
                                         FadeCase{"after", 20, 1, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(OverlayDelays, AddLinesWaitsAndExitWaitsForTheScan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The delay of the first message of an overlay that became current at 5.
  const auto first = [](TutorialOverlay kind, double scan_changed_at) {
    // The arguments after the kind are the message index, the time the overlay became current and
    // the time the scan changed. The result is relative to the overlay's start, not an absolute
    // time.
    return overlay_message_delay(kind, 0, 5, scan_changed_at);
  };
  EXPECT_EQ(first(TutorialOverlay::TypeHere, nan), 0);
  EXPECT_DOUBLE_EQ(first(TutorialOverlay::AddSomeLines, nan), 0.666);
  // A scan time of NaN gives the same delay as a scan change before the overlay began, so neither
  // lengthens the wait.
  EXPECT_DOUBLE_EQ(first(TutorialOverlay::ExitLevel, nan), 1.333);
  EXPECT_DOUBLE_EQ(first(TutorialOverlay::ExitLevel, 3), 1.333);
  EXPECT_DOUBLE_EQ(first(TutorialOverlay::ExitLevel, 7), 3.333);
  // Type-here fades out while add-the-lines waits its delay, then fades in.
  EXPECT_EQ(overlay_fade_in(5.6, 5, first(TutorialOverlay::AddSomeLines, nan)), 0);
  // The wait ends at 5 + 0.666 = 5.666 and the fade at 6.332, so at 6.4 the message is whole.
  EXPECT_EQ(overlay_fade_in(6.4, 5, first(TutorialOverlay::AddSomeLines, nan)), 1);
}

// The third value of a fading entry is its hold in seconds, which stopped_overlay takes from the
// kind: 0 for TypeHere, 2 for ReadComparison. The fade begins at stop plus hold, so an entry must
// be kept for hold plus 0.666 s.
TEST(FadingOverlays, HoldAsTheirRowSaysFadeAndAreGone) {
  const FadingOverlay type_here = stopped_overlay(TutorialOverlay::TypeHere, 3);
  const FadingOverlay comparison = stopped_overlay(TutorialOverlay::ReadComparison, 3.1);
  EXPECT_EQ(type_here, (FadingOverlay{TutorialOverlay::TypeHere, 3, 0}));
  EXPECT_EQ(comparison, (FadingOverlay{TutorialOverlay::ReadComparison, 3.1, 2}));

  // The comparison overlay stays fully visible for two seconds, then fades like the others.
  EXPECT_EQ(fading_overlay_alpha(comparison, 5.0), 1);
  // The fade starts at 3.1 + 2 = 5.1, so 0.333 s later it is half over, with the same quarter
  // alpha as an overlay without a hold.
  EXPECT_FLOAT_EQ(fading_overlay_alpha(comparison, 5.1 + 0.333), 0.25F);
  EXPECT_FLOAT_EQ(fading_overlay_alpha(type_here, 3.333), 0.25F);

  EXPECT_FALSE(faded_out(type_here, 3.5));
  EXPECT_TRUE(faded_out(type_here, 3.7));
  // The entry is gone at 3.1 + 2.666 = 5.766, so 5.7 and 5.8 lie on either side of it. Dropping
  // the entry without counting the hold would cut the overlay off while it is still visible.
  EXPECT_FALSE(faded_out(comparison, 5.7));  // kept 2.666 s
  EXPECT_TRUE(faded_out(comparison, 5.8));
  // A place a lesson left for another fades at once, whatever its row holds.
  const FadingOverlay left{TutorialOverlay::ReadComparison, 3.1};
  // Built without a third value, the entry has no hold, although stopped_overlay would give this
  // kind two seconds. It is gone at 3.766, just before the 3.8 checked next.
  EXPECT_FLOAT_EQ(fading_overlay_alpha(left, 3.1 + 0.333), 0.25F);
  EXPECT_TRUE(faded_out(left, 3.8));
}

using compute::common::PixelRect;

// A message's text and arrow, and boxes around them.
constexpr std::array<PixelRect, 2> k_message{PixelRect{100, 100, 300, 150},
                                             PixelRect{300, 120, 340, 150}};
// Reaches over the arrow as well, since it spans 200 to 400 across and 130 to 180 down.
constexpr PixelRect k_over_text{200, 130, 400, 180};
// Starts at 320, to the right of the text's edge at 300, so it meets the arrow alone. This shows
// that the arrow's box is tested in its own right.
constexpr PixelRect k_over_arrow{320, 140, 360, 200};
constexpr PixelRect k_apart{500, 500, 600, 550};
constexpr PixelRect k_touching{340, 100, 400, 150};  // shares the arrow's right edge
constexpr PixelRect k_nothing{};                     // a message without an arrow

// The wait is the latest gone time among the fading boxes that overlap the message's text or
// arrow, and minus infinity when none does. Minus infinity lies before every finite time, so a
// caller can compare against it without a special case for no wait.
TEST(FadeInWaits, AMessageWaitsForTheFadingOverlaysItWouldLieOn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double type_here_gone = faded_out_at(stopped_overlay(TutorialOverlay::TypeHere, 3));
  const double comparison_gone =
      faded_out_at(stopped_overlay(TutorialOverlay::ReadComparison, 3.1));
  EXPECT_DOUBLE_EQ(type_here_gone, 3.666);
  EXPECT_DOUBLE_EQ(comparison_gone, 3.1 + 2 + 0.666);  // held whole for two seconds first
  const struct {
    // Used for the failure trace, not for a test name, so spaces and punctuation are fine here.
    const char* name;
    std::vector<FadingBox> fading;
    double not_before;
  } cases[] = {
      {"none fading", {}, -inf},
      {"apart", {{k_apart, type_here_gone}}, -inf},
      {"edge to edge", {{k_touching, type_here_gone}}, -inf},
      {"over the text", {{k_over_text, type_here_gone}}, type_here_gone},
      {"over the arrow",
       {{k_apart, type_here_gone}, {k_over_arrow, type_here_gone}},
       type_here_gone},
      {"fading with hold", {{k_over_text, comparison_gone}}, comparison_gone},
      {"two fading: the later",
       {{k_over_text, comparison_gone}, {k_over_arrow, type_here_gone}},
       comparison_gone},
      {"two fading, the later apart",
       {{k_over_text, type_here_gone}, {k_apart, comparison_gone}},
       type_here_gone},
      {"a box without area covers nothing",
       {{k_nothing, type_here_gone}, {PixelRect{-10, -10, 10, 10}, comparison_gone}},
       -inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison works because the expected value is one of the gone times passed in, or
    // minus infinity, with no arithmetic on it.
    EXPECT_EQ(fade_in_not_before(k_message, c.fading), c.not_before);
  }
  // A message without an arrow lies where its text does.
  const std::array<PixelRect, 2> text_only{k_message[0], k_nothing};
  // The same box that holds back a message with an arrow has no effect here, because the empty
  // second box takes no part in the overlap test.
  EXPECT_EQ(fade_in_not_before(text_only, std::vector<FadingBox>{{k_over_arrow, 5}}), -inf);
  EXPECT_EQ(fade_in_not_before(text_only, std::vector<FadingBox>{{k_over_text, 5}}), 5);
}

// The fading list is emptied once an overlay is gone, so the wait has to be remembered in the held
// state. Otherwise the message would jump to its own alpha, which is already 1 by then, instead of
// starting its fade late.
TEST(FadeInWaits, AWaitOutlivesTheFadingOverlayAndNeverHidesWhatShows) {
  const auto kind = TutorialOverlay::PauseButton;
  const std::vector<FadingBox> fading{{k_over_text, 6.666}};
  const std::vector<FadingBox> gone{};
  const std::vector<FadingBox> apart{{k_apart, 6.666}};
  const struct {
    const char* name;
    double now;
    std::size_t index;
    // What the message would show if nothing held it back. A small value above 0 on the first
    // frame must not count as already shown, or the wait would be skipped.
    float alpha;  // on its own
    // Points at one of the lists above, which must outlive the table.
    const std::vector<FadingBox>* fading;
    float expected;
  } frames[] = {
      // Message 0 lies on the fading overlay: it waits, then fades in on the normal curve, on
      // past the fading overlay's drop.
      // Its first frame comes a little after its start: its own fade has just begun.
      {"waits", 6.05, 0, 0.006F, &fading, 0.0F},
      {"still waits", 6.5, 0, 0.5F, &fading, 0.0F},
      {"fades in once it is gone", 6.999, 0, 1.0F, &gone, 0.25F},
      {"whole", 7.4, 0, 1.0F, &gone, 1.0F},
      // Message 1 lies apart: it fades in as it would.
      {"apart fades in", 6.5, 1, 0.5F, &apart, 0.5F},
      // It shows now: a fading overlay over it later does not hide it again.
      {"shown stays", 6.6, 1, 0.7F, &fading, 0.7F},
  };
  // Shared by the rows on purpose. Waits are kept per message index, so the clock may step back
  // from 7.4 to 6.5 when the rows move from message 0 to message 1.
  HeldFadeIns held;
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    // For message 0 the wait ends at 6.666. At 6.999 the fade has run for 0.333 s, which gives
    // 0.25 even though the message's own alpha is 1, and at 7.4 it has run for 0.734 s and is
    // whole.
    EXPECT_FLOAT_EQ(held_fade_in(held, kind, 6.0, f.index, f.alpha, k_message, *f.fading, f.now),
                    f.expected);
  }
  // The next overlay starts without a wait of its own.
  EXPECT_FLOAT_EQ(
      held_fade_in(held, TutorialOverlay::StepThroughCode, 8.0, 0, 0.3F, k_message, gone, 8.5),
      0.3F);
  // The same kind made current again is a new overlay: it waits afresh.
  const std::vector<FadingBox> later{{k_over_arrow, 9.666}};
  // Kind, index and held state match the call before; the start differs, 9.0 instead of 8.0. So
  // the start time must be part of what identifies an overlay, or this message would count as
  // already shown and ignore the box on its arrow.
  EXPECT_FLOAT_EQ(
      held_fade_in(held, TutorialOverlay::StepThroughCode, 9.0, 0, 0.0F, k_message, later, 9.0),
      0.0F);
  // The list is empty again, but the wait until 9.666 still applies: 9.999 is 0.333 s into the
  // delayed fade.
  EXPECT_FLOAT_EQ(
      held_fade_in(held, TutorialOverlay::StepThroughCode, 9.0, 0, 1.0F, k_message, gone, 9.999),
      0.25F);
}

// A 1000 x 800 window at UI scale 1: text size 40; a 100 x 50 texel picture is 50 x 25 px.
constexpr MessageFrame k_frame{
    .width = 1000, .height = 800, .font_ascent = 0.75F, .font_descent = -0.25F};
constexpr PictureSize k_picture{100, 50};

struct GeometryCase {
  const char* name;
  MessagePrimitive primitive;
  // The anchor the arrow is placed by, in window pixels. The text position follows from the
  // arrow's box: with x at 200, point_down_text_right puts the picture at 187.5 to 237.5 and
  // starts the text at 237.5.
  float x;
  float y;
  MessageGeometry expected;
};

class MessagePlacement : public testing::TestWithParam<GeometryCase> {};

TEST_P(MessagePlacement, FollowsTheTable) {
  const auto& c = GetParam();
  const auto g = message_geometry(c.primitive, c.x, c.y, k_picture, k_frame);
  const auto& e = c.expected;
  EXPECT_FLOAT_EQ(g.icon_left, e.icon_left);
  // The position can be rounded to whole pixels: for point_left at y 201, centring a 25 px picture
  // would give 188.5, and the row expects 189.
  EXPECT_FLOAT_EQ(g.icon_top, e.icon_top);
  // The size depends on the primitive as well as on the picture: point_up_long draws the same
  // picture at 25 x 12.5, half the size the other rows use.
  EXPECT_FLOAT_EQ(g.icon_width, e.icon_width);
  EXPECT_FLOAT_EQ(g.icon_height, e.icon_height);
  EXPECT_EQ(g.mirror, e.mirror);
  EXPECT_FLOAT_EQ(g.text_x, e.text_x);
  EXPECT_FLOAT_EQ(g.text_y, e.text_y);
  EXPECT_EQ(g.align, e.align);
  EXPECT_EQ(g.vertical, e.vertical);
  // An assertion that ends the test here, since the next line dereferences the optional.
  ASSERT_TRUE(g.bounds_width);
  // Left-aligned text gets the room to its right, as in 1000 - 237.5 = 762.5. Centred text gets
  // twice the room on its narrower side, so that it stays inside the window: 2 x 237.5 = 475. The
  // row with text on the left gets the 152.5 px before its anchor. Some primitives also keep a few
  // pixels free: point_left has 1000 - 150 = 850 and yields 845.
  EXPECT_FLOAT_EQ(*g.bounds_width, *e.bounds_width);
  EXPECT_EQ(g.leading_space, e.leading_space);
}

// The handwriting ascent at size 40 is 30.
INSTANTIATE_TEST_SUITE_P(
    Table, MessagePlacement,
    testing::Values(GeometryCase{"point_left",
                                 MessagePrimitive::point_left,
                                 100,
                                 201,
                                 {100, 189, 50, 25, ArrowMirror::none, 150, 182, TextAlign::left,
                                  TextVerticalAlign::top, 845.0F, true}},
                    GeometryCase{"point_up_long_near_the_edge",
                                 MessagePrimitive::point_up_long,
                                 100,
                                 50,
                                 {87.5F, 50, 25, 12.5F, ArrowMirror::none, 100, 62.5F,
                                  TextAlign::centre, TextVerticalAlign::top, 194.0F, false}},
                    GeometryCase{"point_up_long_centred",
                                 MessagePrimitive::point_up_long,
                                 500,
                                 50,
                                 {487.5F, 50, 25, 12.5F, ArrowMirror::none, 500, 62.5F,
                                  TextAlign::centre, TextVerticalAlign::top, 994.0F, false}},
                    GeometryCase{
                        "point_up_text_right",
                        MessagePrimitive::point_up_text_right,
                        200,
                        100,
                        {187.5F, 95, 50, 25, ArrowMirror::upside_down, 237.5F, 120 - 0.667F * 30,
                         TextAlign::left, TextVerticalAlign::top, 762.5F, true}},
                    GeometryCase{"point_down_text_right",
                                 MessagePrimitive::point_down_text_right,
                                 200,
                                 100,
                                 {187.5F, 75, 50, 25, ArrowMirror::none, 237.5F, 105,
                                  TextAlign::left, TextVerticalAlign::bottom, 762.5F, true}},
                    // Its text centred over the tail, as wide as the room on its narrower side.
                    GeometryCase{"point_down_text_above",
                                 MessagePrimitive::point_down_text_above,
                                 200,
                                 100,
                                 {187.5F, 75, 50, 25, ArrowMirror::none, 237.5F, 75,
                                  TextAlign::centre, TextVerticalAlign::bottom, 475.0F, false}},
                    GeometryCase{"point_down_text_left",
                                 MessagePrimitive::point_down_text_left,
                                 200,
                                 100,
                                 {162.5F, 75, 50, 25, ArrowMirror::left_to_right, 152.5F, 105,
                                  TextAlign::right, TextVerticalAlign::bottom, 152.5F, false}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MessageBounds, CallerBoundsAreKeptWhereTheyMayBe) {
  // The last argument says that the caller has bounds of its own. An empty width then means that
  // those stay in force.
  EXPECT_FALSE(
      message_geometry(MessagePrimitive::point_left, 0, 0, k_picture, k_frame, true).bounds_width);
  // This primitive sets a width even so, which replaces the caller's.
  EXPECT_TRUE(
      message_geometry(MessagePrimitive::point_down_text_left, 0, 0, k_picture, k_frame, true)
          .bounds_width);
  // An anchor of NaN falls back to the room on the right.
  const auto nan = std::numeric_limits<float>::quiet_NaN();
  // That room is itself computed from the anchor, so the width is NaN too. It needs isnan because
  // NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(
      *message_geometry(MessagePrimitive::point_up_long, nan, 0, k_picture, k_frame).bounds_width));
}

struct DoneCase {
  const char* name;
  std::vector<std::string> lines;
  std::array<bool, 3> done;
};

// Blank lines are skipped and trailing blanks ignored, but indentation counts. The wanted order is
// forward, forward, left, and a mark needs the ones before it: with the first line indented, the
// next two match their places and still stay unmarked.
class AddLinesDone : public testing::TestWithParam<DoneCase> {};

TEST_P(AddLinesDone, FollowsTheTable) {
  EXPECT_EQ(add_lines_done(GetParam().lines), GetParam().done);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddLinesDone,
    testing::Values(
        DoneCase{"empty", {}, {false, false, false}},
        DoneCase{"blank_lines_and_trailing_blanks",
                 {"robo_forward()", "", "robo_forward()  ", "robo_left()"},
                 {true, true, true}},
        DoneCase{"indented_first_line",
                 {"  robo_forward()", "robo_forward()", "robo_left()"},
                 {false, false, false}},
        DoneCase{"second_missing", {"robo_forward()", "robo_left()"}, {true, false, false}},
        DoneCase{"first_two", {"robo_forward()", "\t", "robo_forward()"}, {true, true, false}},
        DoneCase{"wrong_order", {"robo_left()", "robo_forward()"}, {false, false, false}},
        DoneCase{"more_after",
                 {"robo_forward()", "robo_forward()", "robo_left()", "loop"},
                 {true, true, true}}),
    [](const auto& test) { return std::string(test.param.name); });

struct HintCase {
  const char* name;
  std::uint8_t hint;
  std::vector<std::string> lines;
  // Empty when the hint number has no text, which differs from an empty string.
  std::optional<std::string_view> text;
};

// Hint 1 builds its text from what the player's lines lack, so the lines matter there. Keywords
// are matched as whole words: `elsewhere` does not count as `else`, while `and` and `or` count as
// a comparison.
class CodingHint : public testing::TestWithParam<HintCase> {};

TEST_P(CodingHint, FollowsTheTable) {
  EXPECT_EQ(coding_hint_text(GetParam().hint, GetParam().lines), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodingHint,
    testing::Values(
        HintCase{"loops", 0, {"robo_forward()"}, "Try using `loop` in your solution"},
        HintCase{"none", 2, {"robo_forward()"}, std::nullopt},
        HintCase{"else_without_comparison",
                 1,
                 {"if a", "  x()", "  else"},
                 "Try using a comparison like `>`"},
        HintCase{"while_with_comparison", 1, {"while a > 1"}, "Try using a comparison like `>`"},
        HintCase{"comparison_without_else", 1, {"if a > 1"}, "Try using `else`"},
        HintCase{"and_counts_as_comparison", 1, {"if a and b"}, "Try using `else`"},
        HintCase{"or_counts_as_comparison", 1, {"if a or b"}, "Try using `else`"},
        HintCase{"neither", 1, {"robo_forward()"}, "Try using `else` and \na comparison like `>`"},
        HintCase{"word_containing_else",
                 1,
                 {"x = elsewhere"},
                 "Try using `else` and \na comparison like `>`"}),
    [](const auto& test) { return std::string(test.param.name); });

struct SentenceCase {
  const char* name;
  std::string_view text;
  std::string_view broken;
};

// A break replaces the spaces after a sentence's end, unless a small letter or code follows, as
// after "version 2." or "pl.". Three dots do not end a sentence, and a text with a line break of
// its own is returned unchanged. The Japanese full stop needs no space after it, and a stop at the
// very end adds no empty line.
class SentenceBreaks : public testing::TestWithParam<SentenceCase> {};

TEST_P(SentenceBreaks, SetEachSentenceOnALineOfItsOwnWhereTheTextHasNoBreaks) {
  std::string scratch;
  EXPECT_EQ(break_sentences(GetParam().text, scratch), GetParam().broken);
  // The scratch may hold the text itself, as a joined text does.
  scratch = GetParam().text;
  // Input and output share one buffer here, so the function must not overwrite the text before it
  // has read it. The Japanese row is the hard one: there is no space to replace, so the result is
  // longer than the text.
  EXPECT_EQ(break_sentences(scratch, scratch), GetParam().broken);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SentenceBreaks,
    testing::Values(
        SentenceCase{"one_sentence", "Press play to run", "Press play to run"},
        SentenceCase{"two_sentences", "Levels have stages. Click here to view each",
                     "Levels have stages.\nClick here to view each"},
        SentenceCase{"spaces_between", "Stop!  Go on", "Stop!\nGo on"},
        SentenceCase{"written_break_kept", "Your code is re-run.\nSo solve all. Return",
                     "Your code is re-run.\nSo solve all. Return"},
        SentenceCase{"ellipsis", "try reworking... or just start",
                     "try reworking... or just start"},
        SentenceCase{"ellipsis_before_capital", "try it... Or not", "try it... Or not"},
        SentenceCase{"abbreviation_before_code", "a comparison, pl. `>`", "a comparison, pl. `>`"},
        SentenceCase{"small_letter_after", "version 2. then more", "version 2. then more"},
        SentenceCase{"full_stop_at_the_end", "Reach the exit.", "Reach the exit."},
        SentenceCase{"german", "Die Levels haben mehrere Phasen. Klicken Sie hier",
                     "Die Levels haben mehrere Phasen.\nKlicken Sie hier"},
        SentenceCase{"capital_umlaut", "Es geht. Überarbeiten Sie", "Es geht.\nÜberarbeiten Sie"},
        SentenceCase{"cyrillic", "Код найден. Попробуйте", "Код найден.\nПопробуйте"},
        SentenceCase{"cyrillic_small", "т. е. дальше", "т. е. дальше"},
        SentenceCase{"greek", "Κάντε κλικ. Περιέχει", "Κάντε κλικ.\nΠεριέχει"},
        SentenceCase{"turkish_dotted_capital", "Bitti. İlk aşama", "Bitti.\nİlk aşama"},
        SentenceCase{"hangul", "열립니다. 지금까지", "열립니다.\n지금까지"},
        SentenceCase{"japanese", "開きます。これまでに", "開きます。\nこれまでに"},
        SentenceCase{"japanese_stop_at_the_end", "開きます。", "開きます。"}),
    [](const auto& test) { return std::string(test.param.name); });

// Pieces alternate strictly, starting and ending with plain text. That is why a text that is code
// from end to end still yields an empty plain piece on either side, and callers must cope with
// empty pieces.
TEST(BacktickPieces, AlternatePlainAndCode) {
  EXPECT_EQ(backtick_pieces("Try using `loop` in your solution"),
            (std::vector<MessagePiece>{
                {"Try using ", false}, {"loop", true}, {" in your solution", false}}));
  EXPECT_EQ(backtick_pieces("plain"), (std::vector<MessagePiece>{{"plain", false}}));
  EXPECT_EQ(backtick_pieces("`a`"),
            (std::vector<MessagePiece>{{"", false}, {"a", true}, {"", false}}));
}

}  // namespace
}  // namespace tessarine::views::hud
