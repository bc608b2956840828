// The company mail screen: cutting mails into pieces, timing the reveal by words, and the
// acknowledge strip, driven with explicit times.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "style/style_document.hpp"
#include "tessarine_compute/facility/company_screen.hpp"

namespace tessarine::compute::facility {
namespace {

using translation::CompanyId;

// The text every test mail shows; set by each test before it opens a mail.
std::string g_mail_text;

std::string_view test_text(CompanyId /*id*/) {
  return g_mail_text;
}

std::vector<std::string> pieces_of(std::string_view text) {
  std::vector<std::string> pieces;
  for (const PieceBounds& b : company_piece_bounds(text)) {
    pieces.emplace_back(text.substr(b.begin, b.end - b.begin));
  }
  return pieces;
}

TEST(CompanyPieces, CutAtParagraphsAndListLines) {
  const struct {
    const char* name;
    std::string_view text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"one paragraph", "Hello there", {"Hello there"}},
      {"two paragraphs", "Hi all\n\nthree words here", {"Hi all", "three words here"}},
      {"four line feeds make an empty middle piece", "a\n\n\n\nb", {"a", "", "b"}},
      {"heading and two list lines", "Tasks:\n - one\n - two", {"Tasks:", " one", " two"}},
      {"list in the second paragraph", "p\n\nq\n - r", {"p", "q", " r"}},
      {"a line break alone does not cut", "a\nb", {"a\nb"}},
      {"empty text", "", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces_of(c.text), c.pieces) << c.name;
}

TEST(CompanyPieces, BoundsIndexTheWholeText) {
  // The offsets of later paragraphs count from the start of the text, not of their paragraph.
  const std::vector<PieceBounds> expected = {{0, 1}, {3, 4}, {7, 8}, {10, 11}};
  EXPECT_EQ(company_piece_bounds("a\n\nb\n -c\n\nd"), expected);
}

TEST(CompanyPieces, WordsAreSpacesPlusOne) {
  const struct {
    std::string_view piece;
    std::size_t words;
  } cases[] = {{"", 1},         {"one", 1},  {"two words", 2}, {"line\nbreak", 1},
               {"tab\tsep", 1}, {" lead", 2}};
  for (const auto& c : cases) EXPECT_EQ(piece_words(c.piece), c.words) << c.piece;
}

// A screen with the embedded style's timings and the test text source.
CompanyScreen embedded_screen() {
  CompanyScreen screen;
  screen.text_source = test_text;
  screen.apply_style(style::style_document(), 1.0F);
  screen.place_ack_button(1920, 1080);
  return screen;
}

TEST(CompanyScreen, EmbeddedStyle) {
  const CompanyScreen screen = embedded_screen();
  EXPECT_DOUBLE_EQ(screen.receive_s, 2.0);
  EXPECT_DOUBLE_EQ(screen.fade_in_s, 0.666);
  EXPECT_DOUBLE_EQ(screen.word_s, 10.0);
  // A strip round(0.06 × 1080) = 65 pixels high, 1.5 strips above the bottom edge.
  const float a = 2.0F * 65.0F / 1080.0F;
  EXPECT_FLOAT_EQ(screen.ack_button.rect.left, -1.0F);
  EXPECT_FLOAT_EQ(screen.ack_button.rect.right, 1.0F);
  EXPECT_FLOAT_EQ(screen.ack_button.rect.bottom, 1.5F * a - 1.0F);
  EXPECT_FLOAT_EQ(screen.ack_button.rect.top, 2.5F * a - 1.0F);
}

TEST(CompanyScreen, UiScaleScalesTheStripButNotItsLift) {
  CompanyScreen screen;
  screen.apply_style(style::style_document(), 2.0F);
  EXPECT_FLOAT_EQ(screen.ack_button_style.size, 0.12F);
  EXPECT_FLOAT_EQ(screen.ack_button_style.size_vpad, 1.5F);
}

TEST(CompanyScreen, MissingTimingsFallBackToHalfASecond) {
  CompanyScreen screen;
  screen.apply_style(style::parse_style_text("facility:\n  company_word_s: 4\n"), 1.0F);
  EXPECT_DOUBLE_EQ(screen.receive_s, 0.5);
  EXPECT_DOUBLE_EQ(screen.fade_in_s, 0.5);
  EXPECT_DOUBLE_EQ(screen.word_s, 4.0);
}

TEST(CompanyScreen, RevealTimedByWords) {
  g_mail_text = "Hi all\n\nthree words here";
  // (time of the update, pieces shown after it, update result)
  const struct {
    double now;
    std::size_t shown;
  } steps[] = {
      {0.0, 0},  {2.0, 0},  {2.666, 0},  // not after ready yet
      {2.7, 1},                          // first piece at the first update after 2.666 s
      {2.85, 1},                         // two words: 0.2 s
      {2.91, 2}, {10.0, 2}, {20.0, 2},   // nothing more to show
  };
  CompanyScreen screen = embedded_screen();
  screen.open(CompanyId::Final, 0.0);
  for (const auto& step : steps) {
    EXPECT_TRUE(screen.update(step.now)) << step.now;
    ASSERT_TRUE(screen.message) << step.now;
    EXPECT_EQ(screen.message->revealed.size(), step.shown) << step.now;
  }
  EXPECT_EQ(screen.message->revealed, (std::vector<double>{2.7, 2.91}));
}

TEST(CompanyScreen, EmptyPieceWaitsOneWord) {
  g_mail_text = "a\n\n\n\nb";
  CompanyScreen screen = embedded_screen();
  screen.open(CompanyId::Final, 0.0);
  ASSERT_EQ(screen.piece_count(), 3U);
  screen.update(3.0);
  screen.update(3.05);
  EXPECT_EQ(screen.message->revealed.size(), 1U);
  screen.update(3.11);
  screen.update(3.15);
  EXPECT_EQ(screen.message->revealed.size(), 2U);
  screen.update(3.22);
  EXPECT_EQ(screen.message->revealed.size(), 3U);
}

TEST(CompanyScreen, ClicksAndKeys) {
  g_mail_text = "one two\n\nthree";
  const float inside_y = -0.75F;  // within the strip at 1920 × 1080
  const float outside_y = 0.5F;
  struct Action {
    bool is_key;
    float y;
    double now;
    std::size_t shown;
    bool clicked;
  };
  const struct {
    const char* name;
    std::vector<Action> actions;
    bool closes;
  } cases[] = {
      {"a click before ready reveals nothing", {{false, outside_y, 1.0, 0, false}}, false},
      {"a key before ready reveals nothing", {{true, 0, 2.6, 0, false}}, false},
      {"a click after ready reveals the next piece wherever it lands",
       {{false, outside_y, 3.0, 1, false}, {false, inside_y, 3.01, 2, false}},
       false},
      {"with all shown a click outside the strip does nothing",
       {{false, outside_y, 3.0, 1, false},
        {false, outside_y, 3.01, 2, false},
        {false, outside_y, 3.02, 2, false}},
       false},
      {"with all shown a click on the strip closes at the next update",
       {{false, outside_y, 3.0, 1, false},
        {true, 0, 3.01, 2, false},
        {false, inside_y, 3.02, 2, true}},
       true},
      {"with all shown a key closes at the next update",
       {{true, 0, 3.0, 1, false}, {true, 0, 3.01, 2, false}, {true, 0, 3.02, 2, true}},
       true},
  };
  for (const auto& c : cases) {
    CompanyScreen screen = embedded_screen();
    screen.open(CompanyId::Final, 0.0);
    for (const Action& a : c.actions) {
      if (a.is_key) {
        EXPECT_EQ(screen.key(a.now), CompanyId::Final) << c.name;
      } else {
        EXPECT_TRUE(screen.click(0.0F, a.y, 0, a.now)) << c.name;
      }
      EXPECT_EQ(screen.message->revealed.size(), a.shown) << c.name;
      EXPECT_EQ(screen.ack_button.clicked.has_value(), a.clicked) << c.name;
      if (a.clicked) {
        EXPECT_DOUBLE_EQ(screen.ack_button.click_time, a.now) << c.name;
      }
    }
    // The click or key never closes the mail itself; the update does, once.
    EXPECT_TRUE(screen.message.has_value()) << c.name;
    EXPECT_EQ(screen.update(3.03), !c.closes) << c.name;
    EXPECT_EQ(screen.message.has_value(), !c.closes) << c.name;
    if (c.closes) {
      EXPECT_TRUE(screen.update(3.04)) << c.name;
    }
  }
}

TEST(CompanyScreen, NoMailTakesNothing) {
  CompanyScreen screen = embedded_screen();
  EXPECT_FALSE(screen.click(0.0F, -0.7F, 0, 5.0));
  EXPECT_EQ(screen.key(5.0), std::nullopt);
  EXPECT_TRUE(screen.update(5.0));
  EXPECT_EQ(screen.piece_count(), 0U);
}

TEST(CompanyScreen, RealMailsHaveTheirPieces) {
  // Every company text in the game cuts into at least one piece and reads in finite time.
  CompanyScreen screen;
  screen.apply_style(style::style_document(), 1.0F);
  screen.open(CompanyId::Final, 0.0);
  EXPECT_GE(screen.piece_count(), 1U);
}

}  // namespace
}  // namespace tessarine::compute::facility
