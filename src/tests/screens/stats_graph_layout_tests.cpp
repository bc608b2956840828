// One score graph's placement: what shows for an empty histogram, a single bar, a full one with
// and without the friends' scoreboard, and where the best and latest lines and the best label go
// when the results sit at the plot's edges. Text measured at a fixed pitch; no GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "views/screens/menu_rules.hpp"
#include "views/screens/stats_graph_layout.hpp"

namespace tessarine::views::screens {
namespace {

namespace cw = compute::world;
namespace stats = compute::stats;

// The graph is 800 px wide and 250 px tall inside a 1920 x 1080 window; the edge checks below
// compare against these exact values.
constexpr PixelRect k_rect{1000.0F, 200.0F, 1800.0F, 450.0F};

// The style document is read once, on the first call, and the result lives until the program ends,
// so callers may keep the reference.
const compute::style::Style& shipped_style() {
  static const compute::style::Style style = [] {
    compute::style::Style s;
    compute::style::read_style(s, compute::style::style_document());
    return s;
  }();
  return style;
}

// Ten buckets of a hundred phrases, the middle ones fullest.
cw::LevelStatSummary ten_buckets() {
  cw::LevelStatSummary summary;
  summary.step = 100;
  for (std::uint32_t i = 0; i < 10; ++i) {
    // The count rises to the middle and falls again: i = 0 gives score 100 with 5, i = 4 and i = 5
    // give 500 and 600 with 17 each, and i = 9 gives 1000 with 5. Since i stays below 10, the
    // unsigned 9 - i cannot wrap.
    summary.score_counts.push_back({100 + i * 100, 5 + std::min(i, 9 - i) * 3});
  }
  return summary;
}

// The smallest histogram that still yields a plot: with one bucket there is no second score to
// span a range with.
cw::LevelStatSummary one_bucket() {
  cw::LevelStatSummary summary;
  summary.step = 100;
  summary.score_counts.push_back({400, 7});
  return summary;
}

// The player's row is in the middle, so a highlight that simply took the first or last row would
// fail. The vector lives as long as the program, which keeps the spans over it valid.
const std::vector<stats::ScoreboardRow> k_board{{"ada", 250}, {"me", 480}, {"bo", 900}};

// The first fields are input and the rest is what should show. Each expectation defaults to
// nothing shown, so a row names only what must appear. The later tests use the input fields alone.
struct GraphCase {
  // Becomes part of the test's name, so in the table it must be unique and made of letters, digits
  // and underscores.
  const char* name = "";
  cw::LevelStatSummary summary{};
  bool board = false;
  // An empty optional means there is no result, which differs from a result of 0, a value the left
  // edge row uses.
  std::optional<float> latest{};
  std::optional<float> best{};
  // What shows.
  bool plot = false;
  bool scoreboard = false;
  std::size_t bars = 0;
  bool best_line = false;
  bool latest_line = false;
};

GraphLayout graph_of(const GraphCase& c, compute::font::TextMeasurer& measurer) {
  // Only the summary, the board, the latest and the best vary between cases. The board flag picks
  // all three rows or an empty span, and the empty span is how a graph without a scoreboard is
  // asked for. Fade 1 and UI scale 1 keep the colours and sizes unscaled.
  return graph_layout({.metric = 1,
                       .summary = c.summary,
                       .rows = c.board ? std::span<const stats::ScoreboardRow>(k_board)
                                       : std::span<const stats::ScoreboardRow>(),
                       .player = "me",
                       .rect = k_rect,
                       .latest = c.latest,
                       .best = c.best,
                       .lowest = std::nullopt,
                       .anchor = 1500.0F,
                       .fade = 1.0F,
                       .window_width = 1920.0F,
                       .window_height = 1080.0F,
                       .ui_scale = 1.0F,
                       .style = shipped_style(),
                       .words = {.title = "Solution size", .thousands = "k", .best = "Best"},
                       .font = 0,
                       .text_z = 0.5F},
                      measurer);
}

class GraphLayouts : public testing::TestWithParam<GraphCase> {};

// Checks the row's flags first, then the geometry of whatever parts are present, so the same body
// serves every row.
TEST_P(GraphLayouts, ShowWhatTheyShould) {
  const GraphCase& c = GetParam();
  compute::font::FixedPitchMeasurer measurer;
  const GraphLayout layout = graph_of(c, measurer);
  EXPECT_EQ(layout.plot.has_value(), c.plot);
  EXPECT_EQ(layout.scoreboard.has_value(), c.scoreboard);
  EXPECT_EQ(layout.bars, c.bars);
  EXPECT_EQ(layout.best_x.has_value(), c.best_line);
  EXPECT_EQ(layout.latest_x.has_value(), c.latest_line);
  // An empty histogram draws nothing even though its row has a latest result of 300, yet
  // plot_right still holds the graph's right edge. The return is needed because the checks below
  // require at least one box.
  if (c.summary.score_counts.empty()) {
    EXPECT_TRUE(layout.boxes.empty());
    EXPECT_TRUE(layout.texts.empty());
    EXPECT_EQ(layout.plot_right, k_rect.right);
    return;
  }
  // The background spans the graph's width, from its top down to the axis labels.
  ASSERT_FALSE(layout.boxes.empty());
  EXPECT_EQ(layout.boxes.front().rect.left, k_rect.left);
  EXPECT_EQ(layout.boxes.front().rect.right, k_rect.right);
  EXPECT_LT(layout.boxes.front().rect.bottom, k_rect.bottom);
  // A scoreboard takes the graph's right end and the plot stops at it.
  if (layout.scoreboard) {
    EXPECT_EQ((*layout.scoreboard).right, k_rect.right);
    EXPECT_EQ(layout.plot_right, (*layout.scoreboard).left);
  } else {
    EXPECT_EQ(layout.plot_right, k_rect.right);
  }
  if (layout.plot) {
    const PixelRect& plot = *layout.plot;
    EXPECT_EQ(plot.left, k_rect.left);
    EXPECT_EQ(plot.right, layout.plot_right);
    EXPECT_LT(plot.top, plot.bottom);
    // A line that is absent is skipped; the flags above have already checked whether it should be
    // there. A result of 50000 lies far beyond the last bucket's score of 1000, so its line has to
    // be held at the plot's edge to pass.
    for (const std::optional<float>& x : {layout.best_x, layout.latest_x}) {
      if (!x) continue;
      EXPECT_GE(*x, plot.left);
      EXPECT_LE(*x, plot.right);
    }
  }
  // Every text is placed and drawn at the graph's depth.
  for (const compute::font::TextSection& section : layout.texts) {
    // Stops the test before front() would read an empty section. The finite check after it catches
    // a position that came from dividing by an empty range.
    ASSERT_FALSE(section.texts.empty());
    EXPECT_TRUE(std::isfinite(section.position.x));
    EXPECT_EQ(section.texts.front().z, 0.5F);
  }
}

// The final lambda names each test after its row. Lower results are better here: latest 900
// against best 300 shows both lines, while a latest result with no best shows its own line alone.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphLayouts,
    testing::Values(GraphCase{.name = "empty_histogram", .summary = {}, .latest = 300.0F},
                    GraphCase{.name = "one_bar",
                              .summary = one_bucket(),
                              .latest = 450.0F,
                              .plot = true,
                              .bars = 1,
                              .latest_line = true},
                    GraphCase{.name = "ten_bars_first_result",
                              .summary = ten_buckets(),
                              .latest = 480.0F,
                              .plot = true,
                              .bars = 10,
                              .latest_line = true},
                    GraphCase{.name = "with_scoreboard",
                              .summary = ten_buckets(),
                              .board = true,
                              .latest = 480.0F,
                              .best = 480.0F,
                              .plot = true,
                              .scoreboard = true,
                              .bars = 10,
                              .best_line = true},
                    // The latest result on the best line or left of it shows only the best.
                    GraphCase{.name = "latest_is_the_best",
                              .summary = ten_buckets(),
                              .latest = 480.0F,
                              .best = 480.0F,
                              .plot = true,
                              .bars = 10,
                              .best_line = true},
                    GraphCase{.name = "latest_worse_than_best",
                              .summary = ten_buckets(),
                              .latest = 900.0F,
                              .best = 300.0F,
                              .plot = true,
                              .bars = 10,
                              .best_line = true,
                              .latest_line = true},
                    GraphCase{.name = "best_at_the_left_edge",
                              .summary = ten_buckets(),
                              .latest = 0.0F,
                              .best = 0.0F,
                              .plot = true,
                              .bars = 10,
                              .best_line = true},
                    GraphCase{.name = "best_past_the_right_edge",
                              .summary = ten_buckets(),
                              .latest = 50000.0F,
                              .best = 50000.0F,
                              .plot = true,
                              .bars = 10,
                              .best_line = true}),
    [](const auto& test) { return std::string(test.param.name); });

// The best label stays right of the title and inside the plot, however far to an edge the best
// result lies.
struct LabelCase {
  const char* name;
  float best;
};

class BestLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(BestLabels, StayBetweenTheTitleAndThePlotsEnd) {
  compute::font::FixedPitchMeasurer measurer;
  // The scoreboard is on so that the plot ends left of the graph's edge, which makes the
  // right-hand limit for the label tighter than the rectangle itself.
  const GraphCase c{.summary = ten_buckets(), .board = true, .best = GetParam().best};
  const GraphLayout layout = graph_of(c, measurer);
  ASSERT_TRUE(layout.plot.has_value());
  // The title is the first section and the best label the last; with fewer than two sections both
  // would be the same one and the comparison would mean nothing.
  ASSERT_GE(layout.texts.size(), 2U);
  const std::optional<compute::common::PixelRect> title =
      measurer.lay_out(layout.texts.front())->bounds;
  const std::optional<compute::common::PixelRect> label =
      measurer.lay_out(layout.texts.back())->bounds;
  // Bounds are optional, so both must be present before their edges are read.
  ASSERT_TRUE(title && label);
  EXPECT_EQ(layout.texts.back().texts.front().text.substr(0, 5), "Best ");
  // The label must keep clear of the title but may touch the plot's end, hence the strict
  // comparison on one side only.
  EXPECT_GT(label->left, title->right);
  EXPECT_LE(label->right, layout.plot_right);
  // Hung from the graph's top, lowered at most.
  EXPECT_GE(label->top, k_rect.top);
}

// The buckets hold scores 100 to 1000, so 0 falls before them, 500 among them and 50000 far past
// them.
INSTANTIATE_TEST_SUITE_P(Table, BestLabels,
                         testing::Values(LabelCase{"left_edge", 0.0F}, LabelCase{"middle", 500.0F},
                                         LabelCase{"right_edge", 50000.0F}),
                         [](const auto& test) { return std::string(test.param.name); });

// Scores and names are separate sections with one entry per row in the board's order, so the same
// index in both means the same player.
TEST(GraphScoreboard, HighlightsThePlayersRowAndCentresOnTheFirstGraph) {
  compute::font::FixedPitchMeasurer measurer;
  const GraphCase c{.summary = ten_buckets(), .board = true};
  const GraphLayout layout = graph_of(c, measurer);
  ASSERT_TRUE(layout.scoreboard.has_value());
  // Title, scores, names, then the axis labels.
  ASSERT_GE(layout.texts.size(), 3U);
  const compute::font::TextSection& names = layout.texts[2];
  // The sizes must match before the entries are indexed below.
  ASSERT_EQ(names.texts.size(), k_board.size());
  const compute::style::Style& style = shipped_style();
  EXPECT_EQ(names.texts[0].text, "ada\n");
  EXPECT_EQ(names.texts[0].colour, faded(style.graph_scoreboard_text, 1.0F));
  // Row 1 is "me", the player graph_of passes, so it takes the highlight colour while row 0 keeps
  // the plain one. The fade of 1 matches the one given to the layout.
  EXPECT_EQ(names.texts[1].colour, faded(style.graph_scoreboard_highlight, 1.0F));
  EXPECT_EQ(layout.texts[1].texts[1].text, "480\n");
  // The board is at least as wide as the room right of the first graph's plot.
  EXPECT_LE((*layout.scoreboard).left, 1500.0F);
}

// The sections refer to text the layout owns, so a move must not leave them pointing into the old
// object. Short strings such as "bo\n" are the hard case, because common std::string
// implementations keep them inside the string object, where moving the string changes their
// address.
TEST(GraphLayoutMove, KeepsTheTextsItsSectionsBorrow) {
  compute::font::FixedPitchMeasurer measurer;
  const GraphCase c{.summary = ten_buckets(), .board = true, .best = 500.0F};
  GraphLayout first = graph_of(c, measurer);
  const GraphLayout moved = std::move(first);
  ASSERT_GE(moved.texts.size(), 3U);
  EXPECT_EQ(moved.texts[2].texts[2].text, "bo\n");
  EXPECT_EQ(moved.texts.back().texts.front().text.substr(0, 4), "Best");
}

}  // namespace
}  // namespace tessarine::views::screens
