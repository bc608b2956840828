// The facility overview: its level graph, the node layout, applying a profile's progress (locks,
// gates, unveiling, glides, the next mail), the view's input and the turn's outcome.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "style/style_document.hpp"
#include "tessarine_compute/facility/facility.hpp"
#include "tessarine_compute/progress/progress.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::facility {
namespace {

// The id lists are views of temporary arrays, so a spec has to be used up within the call it is
// passed to, which levels_of does by copying the ids into a set. The two defaulted fields let a
// mandatory level without a mail be written as just {"B", {"A"}}.
struct LevelSpec {
  const char* id;
  std::initializer_list<const char*> requires_ids;
  bool optional = false;
  std::optional<translation::CompanyId> company{};
};

// Builds levels in the order of the specs, which matters because the first level is placed without
// regard to its requirements. The ids are not checked against each other, so a case can name a
// requirement that no level has.
std::vector<world::Level> levels_of(std::initializer_list<LevelSpec> specs) {
  std::vector<world::Level> levels;
  for (const LevelSpec& spec : specs) {
    world::Level level;
    level.id = spec.id;
    world::LevelIdSet required;
    for (const char* id : spec.requires_ids) required.insert(id);
    // A level without requirements still gets a set, an empty one, so that required_ids is never a
    // null pointer in these tests.
    level.required_ids = std::make_shared<const world::LevelIdSet>(std::move(required));
    level.optional = spec.optional;
    // The false marks the mail as unread, the state in which the map still has to show it.
    if (spec.company) level.company = world::CompanyMessage{*spec.company, false};
    levels.push_back(std::move(level));
  }
  return levels;
}

// Reduces the rows to plain strings, keeping the order of rows and of nodes within a row, so that
// a failing comparison prints readable ids.
std::vector<std::vector<std::string>> row_ids(const std::vector<FacilityRow>& rows) {
  std::vector<std::vector<std::string>> ids;
  for (const FacilityRow& row : rows) {
    auto& out = ids.emplace_back();
    for (const FacilityNode& node : row) out.emplace_back(node.id.view());
  }
  return ids;
}

using Rows = std::vector<std::vector<std::string>>;

// A mandatory level belongs one row below its requirement, while optional D shares the row of B,
// which it requires, and comes after C. O is optional too, but it requires the first level and is
// reached together with B, so it stands in the second row in document order. A level that cannot
// be reached from the first one, such as a second root or one requiring "nope", is left out
// instead of failing.
TEST(FacilityRows, BuiltFromRequirements) {
  const struct {
    const char* name;
    std::vector<world::Level> levels;
    Rows rows;
  } cases[] = {
      {"optional joins its requirement's row",
       levels_of({{"A", {}}, {"B", {"A"}}, {"C", {"A"}}, {"D", {"B"}, true}}),
       {{"A"}, {"B", "C", "D"}}},
      {"optional found by the first pass keeps its place",
       levels_of({{"A", {}}, {"O", {"A"}, true}, {"B", {"A"}}, {"C", {"B"}}}),
       {{"A"}, {"O", "B"}, {"C"}}},
      {"second level without requirements has no node",
       levels_of({{"A", {}}, {"B", {}}, {"C", {"A"}}}),
       {{"A"}, {"C"}}},
      {"requirement no level has gives no node",
       levels_of({{"A", {}}, {"B", {"nope"}}, {"C", {"A"}}}),
       {{"A"}, {"C"}}},
      {"first level placed whatever it requires",
       levels_of({{"A", {"Z"}}, {"B", {"A"}}}),
       {{"A"}, {"B"}}},
      {"chain", levels_of({{"A", {}}, {"B", {"A"}}, {"C", {"B"}}}), {{"A"}, {"B"}, {"C"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(row_ids(facility_rows(c.levels)), c.rows) << c.name;
}

// The expected values fit a blend of the UI scale with 1.15: ui_scale × factor + 1.15 × (1 −
// factor). For scale 2 and factor 0.5 that is 1 + 0.575 = 1.575. Factor 1 follows the UI scale
// alone and factor 0 ignores it, which is why scale 3 still gives 1.15.
TEST(FacilityScale, FromUiScaleAndFactor) {
  const struct {
    float ui_scale, factor, f;
  } cases[] = {{1.0F, 0.5F, 1.075F}, {1.0F, 1.0F, 1.0F}, {3.0F, 0.0F, 1.15F}, {2.0F, 0.5F, 1.575F}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(facility_scale(c.ui_scale, c.factor), c.f) << c.ui_scale << " " << c.factor;
  }
}

constexpr std::uint32_t k_w = 1920;
constexpr std::uint32_t k_h = 1080;

// Gives a map with its style and rectangles in place but no profile applied. A test about locks,
// mails or input has to call update_nodes next, with the same levels, since nodes are matched to
// them.
Facility laid_out(const std::vector<world::Level>& levels, double now = 0.0) {
  Facility facility = Facility::create(levels, now);
  facility.apply_style(style::style_document(), k_w, k_h, 1.0F, {0.05F, 0.0F, 0.0F, 1.0F}, levels);
  return facility;
}

// Node height and pitches with the embedded style at UI scale 1 in a 1920 × 1080 window.
const float k_node_h = 2.0F * 35.0F / 1080.0F;  // round(0.03 × 1.075 × 1080) = 35 pixels
// A node is 1.5 times as wide as it is high in pixels, 52.5 by 35. Window coordinates span 2 units
// on both axes, so a pixel length is doubled and divided by the window's size on its own axis: 105
// / 1920 = 0.0547 wide against 70 / 1080 = 0.0648 high.
const float k_node_w = 1.5F * 2.0F * 35.0F / 1920.0F;
// Centre to centre, rows down to the ground row are 3.58 node heights apart, about 0.232 units, so
// the 2 units of window height hold roughly eight and a half of them.
const float k_row = k_node_h * 3.58F;
// The wider pitch, about 0.267 units, applies from the ground row downwards.
const float k_row_below = k_node_h * 4.1175F;
// One node width plus a gap on either side that grows with the facility scale of 1.075. The factor
// comes to 3.365, which makes the pitch about 0.184 units.
const float k_column = k_node_w * (1.0F + 2.0F * 1.1F * 1.075F);

TEST(FacilityLayout, EmbeddedStyleAtUiScaleOne) {
  const auto levels = levels_of({{"A", {}}, {"B", {"A"}}, {"C", {"A"}}, {"D", {"B"}, true}});
  const Facility facility = laid_out(levels);
  // The style keeps the unrounded size, 0.03225 of the window height or 34.83 pixels, while the
  // rectangles checked below are built from the rounded 35 pixels.
  EXPECT_FLOAT_EQ(facility.button_style.size, 0.03F * 1.075F);
  ASSERT_EQ(facility.nodes.size(), 4U);
  const common::GlRect& a = facility.nodes[0].rect;
  EXPECT_NEAR(a.top - a.bottom, k_node_h, 1e-6);
  EXPECT_NEAR(a.right - a.left, k_node_w, 1e-6);
  // B and C centred (two mandatory nodes), D one column pitch right of C.
  const auto centre = [&](std::size_t i) {
    const common::GlRect& r = facility.nodes[i].rect;
    return std::pair{(r.left + r.right) / 2.0F, (r.top + r.bottom) / 2.0F};
  };
  EXPECT_NEAR(centre(1).first, -k_column / 2.0F, 1e-5);
  EXPECT_NEAR(centre(2).first, k_column / 2.0F, 1e-5);
  EXPECT_NEAR(centre(3).first, 1.5F * k_column, 1e-5);
  // y grows upwards and the first row lies at 0, so deeper rows have negative values.
  EXPECT_NEAR(centre(1).second, -k_row, 1e-5);
  // Without the ground level the ground lies 6.5 row pitches down.
  EXPECT_NEAR(facility.ground_y, -6.5F * k_row, 1e-5);
}

TEST(FacilityLayout, GroundRowSpacedBelow) {
  const auto levels =
      levels_of({{"a", {}}, {"b", {"a"}}, {"4c71", {"b"}}, {"d", {"4c71"}}, {"e", {"d"}}});
  const Facility facility = laid_out(levels);
  const auto y = [&](std::size_t i) {
    return (facility.nodes[i].rect.top + facility.nodes[i].rect.bottom) / 2.0F;
  };
  EXPECT_NEAR(facility.ground_y, -2.0F * k_row + k_row / 2.0F, 1e-5);
  EXPECT_NEAR(y(2), -2.0F * k_row, 1e-5);
  EXPECT_NEAR(y(3), -2.0F * k_row - k_row_below, 1e-5);
  EXPECT_NEAR(y(4), -2.0F * k_row - 2.0F * k_row_below, 1e-5);
}

// Later tests compute their times from these values: a mail after the intro comes 12 s after its
// start, and unveiled nodes are fully shown 0.75 + 2.0 = 2.75 s after the update. A change to the
// embedded style shows up here first.
TEST(FacilityLayout, TimingsAndStripFromTheStyle) {
  const auto levels = levels_of({{"A", {}}});
  const Facility facility = laid_out(levels);
  EXPECT_DOUBLE_EQ(facility.intro_s, 12.0);
  EXPECT_FLOAT_EQ(facility.unveil_timings->scroll_duration, 1.5F);
  EXPECT_FLOAT_EQ(facility.unveil_timings->node_delay, 0.75F);
  EXPECT_FLOAT_EQ(facility.unveil_timings->node_duration, 2.0F);
  EXPECT_DOUBLE_EQ(facility.company.receive_s, 2.0);
  // −1 is the window's left edge, so the strip starts flush with it.
  EXPECT_FLOAT_EQ(facility.company.ack_button.rect.left, -1.0F);
  EXPECT_EQ(facility.inbox.step, 70U);
}

TEST(FacilityLayout, RealLevelDocument) {
  const auto parsed = world::parse_levels(world::embedded_level_document());
  ASSERT_TRUE(parsed.has_value());
  const Facility facility = laid_out(*parsed);
  const std::vector<FacilityRow>& rows = *facility.rows;
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().size(), 1U);
  // The flat list of rectangles and the rows describe the same nodes, so index i must mean the
  // same node in both.
  EXPECT_EQ(facility.nodes.size(), facility.node_count());
  // Every level of the game is reachable, so each has a node, and each node once.
  EXPECT_EQ(facility.node_count(), parsed->size());
  // insert reports false for an id already in the set, so a level that was given two nodes fails
  // here.
  std::set<std::string> seen;
  for (std::size_t i = 0; i < facility.node_count(); ++i) {
    EXPECT_TRUE(seen.insert(std::string(facility.node(i).id.view())).second);
  }
  // The ground lies between the row above the ground level's and that row.
  std::size_t ground_row = rows.size();
  // rows.size() stands for "not found"; the outer loop stops as soon as the value changes, and the
  // assertion below rejects a document without the ground level.
  for (std::size_t r = 0; r < rows.size() && ground_row == rows.size(); ++r) {
    for (const FacilityNode& node : rows[r]) {
      if (node.id == k_ground_level) ground_row = r;
    }
  }
  ASSERT_LT(ground_row, rows.size());
  // For a ground level in row r this is −(r − 0.5) row pitches, so r = 2 gives −1.5 as in the
  // small example above.
  EXPECT_NEAR(facility.ground_y, -static_cast<float>(ground_row) * k_row + k_row / 2.0F, 1e-4);
  // Each row's nodes stand below every node of the rows above.
  for (std::size_t i = 1; i < facility.nodes.size(); ++i) {
    // Nodes are numbered row by row, so comparing neighbours is enough to cover the whole list.
    // Nodes of one row share their top edge, hence "not higher" with a little room for rounding.
    EXPECT_LE(facility.nodes[i].rect.top, facility.nodes[i - 1].rect.top + 1e-6F);
  }
}

// Profiles are told apart by their id, and different first bytes are all the tests need to make
// two profiles differ.
progress::Uuid uuid(std::uint8_t first) {
  progress::Uuid id;
  id.bytes[0] = first;
  return id;
}

// A done level gets both flags, success and satisfied requirements, while a cheesed one gets
// neither. Levels in neither list have no record at all, as in a profile that has not reached
// them. The map is marked as being viewed, so update_nodes leaves it open.
progress::Progress progress_with(std::uint8_t profile, std::initializer_list<const char*> done,
                                 std::initializer_list<const char*> cheesed = {}) {
  progress::Progress progress;
  progress.profile_id = uuid(profile);
  progress.viewing_facility = true;
  for (const char* id : done) {
    auto& record = progress.levels.emplace_back();
    record.id = id;
    record.succeeded = true;
    record.satisfied_requirements = true;
  }
  for (const char* id : cheesed) {
    auto& record = progress.levels.emplace_back();
    record.id = id;
    record.cheesed = true;
  }
  return progress;
}

// a; b, c need a; the gate needs b and c; d needs the gate.
std::vector<world::Level> gated_levels() {
  // The nodes come out in this same order, so the tests below address a, b, c, 4c71 and d as nodes
  // 0 to 4.
  return levels_of({{"a", {}}, {"b", {"a"}}, {"c", {"a"}}, {"4c71", {"b", "c"}}, {"d", {"4c71"}}});
}

// The number of unveiled nodes stops before the gate until everything the gate requires is done.
// With a and b done it is 3, for a, b and c; once c is done or cheesed, the gate and what lies
// behind it are shown together and it becomes 5.
TEST(FacilityProgress, LocksCompletionAndTheGate) {
  const struct {
    const char* name;
    progress::Progress progress;
    std::uint64_t unveiled;
    std::vector<bool> locked;
    std::vector<bool> completed;
  } cases[] = {
      {"fresh profile",
       progress_with(1, {}),
       1,
       {false, true, true, true, true},
       {false, false, false, false, false}},
      {"gate requirement missing",
       progress_with(1, {"a", "b"}),
       3,
       {false, false, false, true, true},
       {true, true, false, false, false}},
      {"gate open",
       progress_with(1, {"a", "b", "c"}),
       5,
       {false, false, false, false, true},
       {true, true, true, false, false}},
      {"cheesed counts as done but not completed",
       progress_with(1, {"a", "b"}, {"c"}),
       5,
       {false, false, false, false, true},
       {true, true, false, false, false}},
      {"records of unknown levels are ignored",
       progress_with(1, {"zz"}),
       1,
       {false, true, true, true, true},
       {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    const auto levels = gated_levels();
    // A new map for each case, because applying progress to a map that already knows profile 1
    // would count as that profile advancing and start an animation.
    Facility facility = laid_out(levels);
    facility.update_nodes(c.progress, levels, 10.0);
    EXPECT_EQ(facility.unveiled, c.unveiled) << c.name;
    for (std::size_t i = 0; i < facility.nodes.size(); ++i) {
      // hidden means locked, which is not the same as not yet unveiled: with the gate open all 5
      // nodes are unveiled, yet d stays locked until the gate level itself is done.
      EXPECT_EQ(facility.nodes[i].hidden, c.locked[i]) << c.name << " node " << i;
      // A cheesed level satisfies the levels that require it but does not show as completed, so c
      // opens the gate while its own flag stays false.
      EXPECT_EQ(facility.nodes[i].done, c.completed[i]) << c.name << " node " << i;
    }
  }
}

TEST(FacilityProgress, UnveilAnimatesOnlyWithinAProfile) {
  const auto levels = levels_of({{"a", {}}, {"b", {"a"}}, {"4c71", {"b"}}, {"d", {"4c71"}}});
  Facility facility = laid_out(levels);
  // Switching from the start's all-zero profile: the count changes at once and the view glides
  // at the quick pace to the new end, here above the top (two shown nodes in two rows).
  EXPECT_FALSE(facility.update_nodes(progress_with(1, {"a"}), levels, 10.0));
  // a is done and b is next, and the gate still needs b, so the count ends at two.
  EXPECT_EQ(facility.unveiled, 2U);
  EXPECT_TRUE(facility.unveil.is_fixed());
  EXPECT_FLOAT_EQ(facility.unveil_offset(10.0), 2.0F);
  const float end = facility.max_scroll();
  EXPECT_NEAR(end, -k_row, 1e-5);
  EXPECT_FLOAT_EQ(facility.scroll.duration, k_glide_s);
  EXPECT_FLOAT_EQ(facility.scroll.to, end);
  EXPECT_FLOAT_EQ(facility.scroll.start, 10.0F);

  // The same profile completing more: nodes fade in after the delay; the view would glide down
  // only as far as the last shown node needs, and here all four fit.
  EXPECT_TRUE(facility.update_nodes(progress_with(1, {"a", "b"}), levels, 20.0));
  // With b done the gate opens, and the two remaining nodes, the gate and d, are unveiled in one
  // step.
  EXPECT_EQ(facility.unveiled, 4U);
  // The fade starts after the delay, at 20 + 0.75, and ends at 22.75. At 20.5 the offset is
  // therefore still the old count of 2, and at 23 it has reached the new count of 4.
  EXPECT_FLOAT_EQ(facility.unveil.start, 20.75F);
  EXPECT_FLOAT_EQ(facility.unveil.duration, 2.0F);
  EXPECT_FLOAT_EQ(facility.unveil_offset(20.5), 2.0F);
  EXPECT_FLOAT_EQ(facility.unveil_offset(23.0), 4.0F);
  EXPECT_FLOAT_EQ(facility.scroll.duration, 1.5F);
  EXPECT_FLOAT_EQ(facility.scroll.to, 0.0F);
  // The animation stays until the first turn after its end.
  EXPECT_EQ(facility.take_selection(22.0), FacilityOutcome{Nothing{}});
  EXPECT_FALSE(facility.unveil.is_fixed());
  facility.take_selection(23.0);
  EXPECT_TRUE(facility.unveil.is_fixed());

  // Another profile with fewer levels done: fixed at once, quick glide to its end.
  EXPECT_FALSE(facility.update_nodes(progress_with(2, {"a"}), levels, 30.0));
  // A lower count is never animated backwards here: the new profile's two nodes are simply what is
  // shown from this moment on.
  EXPECT_TRUE(facility.unveil.is_fixed());
  EXPECT_FLOAT_EQ(facility.scroll.duration, k_glide_s);
  EXPECT_NEAR(facility.scroll.to, -k_row, 1e-5);
}

// Two rules set the arrival of a mail. On a fresh profile the unread mail of the first level
// starts the intro and arrives at its end, 5 + 12 = 17. Later, a newly shown level's mail waits
// until its node has faded in.
TEST(FacilityProgress, FirstMailArrivesAfterTheIntro) {
  using translation::CompanyId;
  auto levels =
      levels_of({{"a", {}, false, CompanyId::Final}, {"b", {"a"}, false, CompanyId::Promotion}});
  Facility facility = laid_out(levels);
  facility.update_nodes(progress_with(1, {}), levels, 5.0);
  ASSERT_TRUE(facility.company.message);
  EXPECT_EQ(facility.company.message->company_id, CompanyId::Final);
  EXPECT_DOUBLE_EQ(facility.company.message->opened_at, 17.0);
  EXPECT_EQ(facility.intro_started_at, 5.0);
  // The intro ends after intro_s.
  facility.take_selection(16.9);
  // 16.9 is still inside the intro; at exactly 17 it counts as over, so the end itself is
  // included.
  EXPECT_TRUE(facility.intro_started_at);
  facility.take_selection(17.0);
  EXPECT_FALSE(facility.intro_started_at);

  // With the first mail read and b unveiled, b's mail comes without an intro once b has faded
  // in: at 30 + 0.75 + 2.0.
  levels[0].company->read = true;
  facility.update_nodes(progress_with(1, {"a"}), levels, 30.0);
  ASSERT_TRUE(facility.company.message);
  EXPECT_EQ(facility.company.message->company_id, CompanyId::Promotion);
  EXPECT_DOUBLE_EQ(facility.company.message->opened_at, 32.75);
  EXPECT_FALSE(facility.intro_started_at);

  levels[1].company->read = true;
  facility.update_nodes(progress_with(1, {"a"}), levels, 40.0);
  // Nothing unread is left, so the update also takes away the mail that the previous one had put
  // up.
  EXPECT_FALSE(facility.company.message);
}

TEST(FacilityProgress, ViewingFollowsTheProfileAndClosesTheInbox) {
  const auto levels = gated_levels();
  Facility facility = laid_out(levels);
  // The inbox is opened first, so that finding it closed afterwards shows that leaving the map
  // closed it.
  facility.inbox.toggle();
  auto progress = progress_with(1, {});
  progress.viewing_facility = false;
  facility.update_nodes(progress, levels, 3.0);
  EXPECT_FALSE(facility.viewing);
  EXPECT_DOUBLE_EQ(facility.viewing_changed_at, 3.0);
  EXPECT_FALSE(facility.inbox.open());
}

// A node's centre in window coordinates at scroll 0.
std::pair<float, float> centre(const Facility& facility, std::size_t i) {
  const common::GlRect& r = facility.nodes[i].rect;
  return {(r.left + r.right) / 2.0F, (r.top + r.bottom) / 2.0F};
}

// click only notes the choice; take_selection turns it into an outcome, closes the map for a
// chosen level and clears the note. A locked node takes no click, so the map stays open.
TEST(FacilityInput, ClickChoosesAnUnlockedLevel) {
  const auto levels = gated_levels();
  const struct {
    const char* name;
    std::size_t node;
    FacilityOutcome outcome;
  } cases[] = {
      {"unlocked node", 1, Level{"b"}},
      {"locked node", 3, Nothing{}},
  };
  for (const auto& c : cases) {
    Facility facility = laid_out(levels);
    facility.update_nodes(progress_with(1, {"a", "b"}), levels, 1.0);
    const auto [x, y] = centre(facility, c.node);
    facility.click(x, y, 0, 2.0);
    EXPECT_EQ(facility.take_selection(2.0), c.outcome) << c.name;
    const bool chosen = std::holds_alternative<Level>(c.outcome);
    EXPECT_EQ(facility.viewing, !chosen) << c.name;
    // A second call in the same turn has nothing left to choose.
    EXPECT_EQ(facility.take_selection(2.0), FacilityOutcome{Nothing{}}) << c.name;
  }
}

TEST(FacilityInput, OverlappingNodesSelectTheLowerIndex) {
  const auto levels = gated_levels();
  Facility facility = laid_out(levels);
  facility.update_nodes(progress_with(1, {"a", "b", "c"}), levels, 1.0);
  // Nodes 1 and 2 are both unlocked and now cover the same area, so nothing but their order can
  // decide which one takes the click.
  facility.nodes[2].rect = facility.nodes[1].rect;
  // The click lands at the scroll value of its time: at rest, the rectangles themselves.
  facility.scroll = Tween::fixed(0.0F);
  const auto [x, y] = centre(facility, 1);
  facility.click(x, y, 0, 2.0);
  EXPECT_EQ(facility.selection, 1U);
}

TEST(FacilityInput, OpenInboxTakesClicksAndHover) {
  const auto levels = gated_levels();
  Facility facility = laid_out(levels);
  facility.update_nodes(progress_with(1, {"a"}), levels, 1.0);
  const common::GlRect& toggle = facility.inbox.button.rect;
  // The click on the toggle is carried out in the following turn, which reports Nothing although
  // it opens the inbox.
  facility.click((toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2, 0, 2.0);
  EXPECT_EQ(facility.take_selection(2.0), FacilityOutcome{Nothing{}});
  ASSERT_TRUE(facility.inbox.open());
  const auto [x, y] = centre(facility, 1);
  facility.mouse_move(x, y, 0, 3.0);
  // The pointer is exactly over an unlocked node, so only the inbox in front can explain the
  // missing hover; the same goes for the click and the focus key below.
  EXPECT_FALSE(facility.nodes[1].hover);
  facility.click(x, y, 0, 3.0);
  EXPECT_FALSE(facility.selection);
  facility.focus_next(3.0);
  EXPECT_FALSE(facility.nodes[0].hover);
  // The caller marks the toggle clicked on any click while open; the next turn closes it.
  facility.inbox.button.mark_clicked(0);
  facility.take_selection(3.0);
  EXPECT_FALSE(facility.inbox.open());
}

// With a done, b and c are unlocked and b comes first. Being hovered outranks being unfinished, so
// completed a can be played again, but it does not outrank being locked.
TEST(FacilityInput, TheChoiceKeyPicksTheHoveredElseTheFirstUnfinishedNode) {
  const auto levels = gated_levels();
  const struct {
    const char* name;
    std::initializer_list<const char*> done;
    std::optional<std::size_t> hovered;
    std::optional<std::size_t> picked;
  } cases[] = {
      {"nothing hovered: the first unlocked node not completed", {"a"}, std::nullopt, 1},
      {"the hovered node", {"a"}, 2, 2},
      {"a hovered locked node is passed over", {"a"}, 3, 1},
      {"a completed node is picked when hovered", {"a", "b"}, 0, 0},
      {"everything reachable completed: nothing",
       {"a", "b", "c", "4c71", "d"},
       std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    Facility facility = laid_out(levels);
    facility.update_nodes(progress_with(1, c.done), levels, 1.0);
    facility.company.message.reset();
    // The hover is set directly, since neither the pointer nor the focus keys could put it on the
    // locked node that one case needs.
    if (c.hovered) facility.nodes[*c.hovered].hover = common::PointerRest{};
    // An empty result says that no mail took the key, so it went on to the map.
    EXPECT_FALSE(facility.activate(2.0)) << c.name;
    EXPECT_EQ(facility.selection, c.picked) << c.name;
  }
}

TEST(FacilityInput, KeysGoToTheShownMailFirstAndDoNothingOverTheOpenInbox) {
  const auto levels = levels_of({{"a", {}, false, translation::CompanyId::Arrive}, {"b", {"a"}}});
  Facility facility = laid_out(levels);
  facility.update_nodes(progress_with(1, {"a"}), levels, 1.0);
  ASSERT_TRUE(facility.company.message);
  // activate returns the mail that took the key and leaves the choice of a level untouched, so one
  // key press never does both.
  EXPECT_EQ(facility.activate(2.0), translation::CompanyId::Arrive);
  EXPECT_FALSE(facility.selection) << "the key went to the mail";

  facility.company.message.reset();
  facility.inbox.toggle();
  EXPECT_FALSE(facility.activate(2.0));
  EXPECT_FALSE(facility.selection) << "the open inbox keeps the choice back";
  facility.click_inbox_closed(3.0);
  // Only a click on the toggle is recorded; the inbox stays open until take_selection acts on it,
  // as with a click by pointer.
  EXPECT_EQ(facility.inbox.button.click_time, 3.0);
  (void)facility.take_selection(3.0);
  EXPECT_FALSE(facility.inbox.open()) << "Escape closes the inbox in the next turn";
  facility.click_inbox_closed(4.0);
  EXPECT_FALSE(facility.inbox.button.clicked) << "a closed inbox is not opened by it";
}

TEST(FacilityInput, APressDragsTheMapOnlyWithNothingInFront) {
  const auto levels = gated_levels();
  const struct {
    const char* name;
    bool mail;
    bool inbox;
    bool drags;
  } cases[] = {
      {"bare map", false, false, true},
      {"a mail shown", true, false, false},
      {"the inbox open", false, true, false},
  };
  for (const auto& c : cases) {
    Facility facility = laid_out(levels);
    facility.update_nodes(progress_with(1, {"a"}), levels, 1.0);
    if (c.mail) facility.company.open(translation::CompanyId::Arrive, 1.0);
    if (c.inbox) facility.inbox.toggle();
    facility.press(0.1F, 0.2F, k_w, k_h);
    EXPECT_EQ(facility.drag.has_value(), c.drags) << c.name;
    // Releasing must be harmless when no drag was started, as in the last two cases.
    facility.release();
    EXPECT_FALSE(facility.drag) << c.name;
  }
}

// A line is the style's 70 pixels and a page the window's 1080. PageUp from 70 would go below
// zero, which the unsigned scroll value cannot hold, so it has to stop at 0.
TEST(FacilityInput, InboxKeysScrollByALineOrAPageOnlyWhileItIsOpen) {
  const auto levels = gated_levels();
  const struct {
    const char* name;
    bool open;
    common::ScrollStep step;
    std::uint32_t scroll;
  } cases[] = {
      {"Down", true, common::ScrollStep::LineDown, 70},
      {"PageDown", true, common::ScrollStep::PageDown, 1080},
      {"Up from a line down", true, common::ScrollStep::LineUp, 0},
      {"PageUp from a line down", true, common::ScrollStep::PageUp, 0},
      {"closed", false, common::ScrollStep::LineDown, 0},
  };
  for (const auto& c : cases) {
    Facility facility = laid_out(levels);
    facility.update_nodes(progress_with(1, {"a"}), levels, 1.0);
    facility.company.message.reset();
    // 5000 pixels are far more than the window shows, so the downward steps are not cut short by
    // the end of the column.
    facility.inbox.extent = {5000.0F, 0.0F};  // a long column
    if (c.open) facility.inbox.toggle();
    const bool up = c.step == common::ScrollStep::LineUp || c.step == common::ScrollStep::PageUp;
    if (up) facility.inbox.scroll = 70;
    facility.scroll_inbox(c.step);
    EXPECT_EQ(facility.inbox.scroll, c.scroll) << c.name;
  }
}

// Nodes 0 to 2 are unlocked and the focus does not wrap: four steps forward go 0, 1, 2 and stay at
// 2. Without a focus, next starts at the first unlocked node and previous at the last.
TEST(FacilityInput, FocusStopsAtBothEndsAndSkipsLocked) {
  const auto levels = gated_levels();
  // Collects every hovered node, so a step that set the new focus without clearing the old one
  // would fail as well.
  const auto focused = [](const Facility& f) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
      if (f.nodes[i].hover) out.push_back(i);
    }
    return out;
  };
  using Steps = std::vector<bool>;  // true: next, false: previous
  const struct {
    const char* name;
    Steps steps;
    std::size_t focused;
  } cases[] = {
      {"next from none", {true}, 0},
      {"previous from none", {false}, 2},
      {"next past the end", {true, true, true, true}, 2},
      {"previous past the start", {true, false, false}, 0},
      {"locked skipped", {false, true}, 2},
  };
  for (const auto& c : cases) {
    Facility facility = laid_out(levels);
    facility.update_nodes(progress_with(1, {"a", "b"}), levels, 1.0);  // a, b, c unlocked
    for (const bool next : c.steps) {
      if (next) {
        facility.focus_next(2.0);
      } else {
        facility.focus_previous(2.0);
      }
    }
    EXPECT_EQ(focused(facility), std::vector<std::size_t>{c.focused}) << c.name;
  }
}

// The id "l<i>" of the chain's level i, appended rather than prepended to a temporary: GCC 12
// reports a copy past the string's end that cannot happen.
std::string chain_id(int i) {
  std::string id = "l";
  id += std::to_string(i);
  return id;
}

TEST(FacilityInput, WheelBuildsOnThePendingTarget) {
  // A long chain so that the view can scroll.
  std::vector<world::Level> levels = levels_of({{"l0", {}}});
  // Thirty levels in a chain give thirty rows, several times what the window can show.
  for (int i = 1; i < 30; ++i) {
    world::Level level;
    level.id = chain_id(i);
    level.required_ids =
        std::make_shared<const world::LevelIdSet>(world::LevelIdSet{chain_id(i - 1)});
    levels.push_back(std::move(level));
  }
  std::initializer_list<const char*> done = {"l0"};
  Facility facility = laid_out(levels);
  auto progress = progress_with(1, done);
  for (int i = 1; i < 30; ++i) {
    auto& record = progress.levels.emplace_back();
    record.id = chain_id(i);
    // Every level counts as completed, because only unveiled rows extend the range of the scroll.
    record.succeeded = record.satisfied_requirements = true;
  }
  facility.update_nodes(progress, levels, 0.0);
  // Drops the glide that the update started, so the wheel steps below begin from a known place.
  facility.scroll = Tween::fixed(0.0F);
  const float end = facility.max_scroll();
  ASSERT_GT(end, 1.0F);

  facility.scroll_wheel(false, 1.0);
  EXPECT_FLOAT_EQ(facility.scroll.to, 0.0F);
  facility.scroll_wheel(true, 2.0);
  facility.scroll_wheel(true, 2.01);
  // Two steps of 0.15. The second comes 0.01 s after the first, when the view has barely moved, so
  // adding to the current position instead of the pending target would end short of 0.30.
  EXPECT_NEAR(facility.scroll.to, 0.30F, 1e-6);
  EXPECT_FLOAT_EQ(facility.scroll.duration, k_glide_s);

  facility.scroll = Tween::fixed(end);
  facility.scroll_wheel(true, 3.0);
  EXPECT_FLOAT_EQ(facility.scroll.to, end);

  // A drag follows the pointer one to one and stops at the ends.
  facility.drag = FacilityDrag{0.0F, 0.0F, k_w, k_h};
  facility.drag_to(0.0F, -0.5F, k_w, k_h, 4.0);
  EXPECT_FLOAT_EQ(facility.scroll.value_at(4.0), end - 0.5F);
  EXPECT_TRUE(facility.scroll.is_fixed());
  // This would carry the view 5 units past its end, so the value is held there.
  facility.drag_to(0.0F, 5.0F, k_w, k_h, 4.0);
  EXPECT_FLOAT_EQ(facility.scroll.value_at(4.0), end);
}

TEST(FacilityTurn, AcknowledgedMail) {
  using translation::CompanyId;
  const auto levels = levels_of({{"a", {}, false, CompanyId::Final}});
  Facility facility = laid_out(levels);
  facility.update_nodes(progress_with(1, {}), levels, 0.0);
  ASSERT_TRUE(facility.company.message);
  // Well past the intro's end at 12, so the mail has arrived and its pieces can be revealed.
  const double after = 100.0;
  // One key for each piece and, through the <=, one more that acknowledges the mail.
  for (std::size_t i = 0; i <= facility.company.piece_count(); ++i) {
    facility.company.key(after);
  }
  EXPECT_EQ(facility.take_selection(after), FacilityOutcome{MessageAcknowledged{}});
  EXPECT_FALSE(facility.company.message);
  EXPECT_EQ(facility.take_selection(after), FacilityOutcome{Nothing{}});
}

TEST(FacilityCopy, SharesRowsAndDropsComputeParts) {
  const auto levels = gated_levels();
  Facility facility = laid_out(levels);
  facility.update_nodes(progress_with(1, {}), levels, 0.0);
  const Facility copy = facility.clone();
  // Comparing the pointers proves sharing, where equal contents would also pass for a deep copy.
  EXPECT_EQ(copy.rows.get(), facility.rows.get());
  EXPECT_FALSE(copy.profile);
  EXPECT_FALSE(copy.unveil_timings.has_value());
  EXPECT_EQ(copy.nodes, facility.nodes);
}

}  // namespace
}  // namespace tessarine::compute::facility
