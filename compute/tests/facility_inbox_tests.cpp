// The facility inbox: which mails it lists and in what order, its column, its toggle, the
// centring of a short inbox and the scroll limits.
#include <gtest/gtest.h>

#include <vector>

#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "tessarine_compute/facility/inbox.hpp"
#include "tessarine_compute/style/style.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::facility {
namespace {

using translation::CompanyId;

// Without a company the level carries no mail at all, and `read` is then ignored.
world::Level level(const char* id, std::optional<CompanyId> company, bool read) {
  world::Level l;
  l.id = id;
  if (company) l.company = world::CompanyMessage{*company, read};
  return l;
}

TEST(InboxCompanies, NewestFirstAndClosingMailsOnTop) {
  // This level has no company mail of its own, so whatever the inbox lists for it comes from
  // `succeeded` and `requirement`.
  const auto closing = [](bool succeeded, std::optional<bool> requirement) {
    world::Level l = level("8234", std::nullopt, false);
    l.succeeded = succeeded;
    l.requirement = requirement;
    return l;
  };
  using Ids = std::vector<CompanyId>;
  const struct {
    const char* name;
    std::vector<world::Level> levels;
    Ids ids;
  } cases[] = {
      {"nothing read", {level("a", CompanyId::Final, false)}, {}},
      {"first and third read: third above first",
       {level("a", CompanyId::Final, true), level("b", CompanyId::Promotion, false),
        level("c", CompanyId::Promotion, true), level("d", std::nullopt, false)},
       {CompanyId::Promotion, CompanyId::Final}},
      {"closing level completed",
       {level("a", CompanyId::Final, true), closing(true, std::nullopt)},
       {CompanyId::Promotion, CompanyId::Final, CompanyId::Final}},
      {"closing level not completed", {closing(false, std::nullopt)}, {}},
      {"closing level with its requirement unmet", {closing(true, false)}, {}},
      {"closing level with its requirement met",
       {closing(true, true)},
       {CompanyId::Promotion, CompanyId::Final}},
  };
  // Levels are given oldest first and listed from the back: with a and c read, c's Promotion
  // precedes a's Final. A completed closing level puts Promotion and Final above those, unless its
  // requirement is false; no requirement counts as met. Repeated ids are kept, so Final can appear
  // twice.
  for (const auto& c : cases) EXPECT_EQ(inbox_companies(c.levels), c.ids) << c.name;
}

style::Style embedded_style() {
  style::Style style;
  style::read_style(style, style::style_document());
  return style;
}

// The column is centred: 768 of 1920 pixels leaves (1920 - 768) / 2 = 576 on the left. It takes
// 0.4 of the width normally and 0.6 at the narrow aspect, 972 of 1620. The gap is 0.05 of the
// height. The UI scale applies before font sizes become whole pixels, which is why the body goes
// from 23 to 45 and not to 46.
TEST(InboxColumn, SizesFromTheStyle) {
  const style::Style style = embedded_style();
  const struct {
    const char* name;
    std::uint32_t width, height;
    float ui_scale;
    bool russian;
    InboxColumn column;
  } cases[] = {
      {"1920 × 1080", 1920, 1080, 1.0F, false, {576.0F, 768.0F, 54.0F, 35.0F, 23.0F, 0}},
      {"Russian sizes in the one mail face",
       1920,
       1080,
       1.0F,
       true,
       {576.0F, 768.0F, 54.0F, 32.0F, 21.0F, 0}},
      // 1620 / 1200 is exactly the narrow aspect: the narrow width.
      {"aspect at the threshold",
       1620,
       1200,
       1.0F,
       false,
       {324.0F, 972.0F, 60.0F, 39.0F, 25.0F, 0}},
      {"UI scale 2", 1920, 1080, 2.0F, false, {192.0F, 1536.0F, 108.0F, 70.0F, 45.0F, 0}},
  };
  for (const auto& c : cases) {
    const InboxColumn column = inbox_column(style, c.width, c.height, c.ui_scale, c.russian);
    EXPECT_FLOAT_EQ(column.left, c.column.left) << c.name;
    EXPECT_FLOAT_EQ(column.width, c.column.width) << c.name;
    EXPECT_FLOAT_EQ(column.gap, c.column.gap) << c.name;
    EXPECT_FLOAT_EQ(column.heading_size, c.column.heading_size) << c.name;
    EXPECT_FLOAT_EQ(column.body_size, c.column.body_size) << c.name;
    // The face index is 0 for Russian too; only the sizes differ.
    EXPECT_EQ(column.font, c.column.font) << c.name;
  }
}

// The step follows the window height and the UI scale. For the 10 pixel window at scale 0.5 the
// proportional step would be about a third of a pixel, but it is held at 1 so that scrolling still
// moves.
TEST(InboxGeometry, StepAndToggle) {
  const struct {
    std::uint32_t width, height;
    float ui_scale;
    std::uint32_t step;
  } cases[] = {
      {1920, 1080, 1.0F, 70}, {1920, 1080, 2.0F, 140}, {10, 10, 0.5F, 1}, {800, 600, 1.0F, 39}};
  for (const auto& c : cases) {
    Inbox inbox;
    inbox.set_geometry({0.05F, 0.0F, 0.0F, 1.0F}, c.width, c.height, c.ui_scale);
    EXPECT_EQ(inbox.step, c.step) << c.width << "x" << c.height << " u" << c.ui_scale;
  }
  Inbox inbox;
  inbox.set_geometry({0.05F, 0.5F, 0.2F, 1.5F}, 1920, 1080, 1.0F);
  // b = 54 pixels: w = 1.5 × 108 / 1920, h = 0.1; x0 = -1 + 1.5 w.
  const float w = 1.5F * 108.0F / 1920.0F;
  // Here w is 81 pixels in coordinates that span 2 across the screen, 0.084375, so the button runs
  // from about -0.789 to -0.705.
  EXPECT_FLOAT_EQ(inbox.button.rect.left, -1.0F + 2.5F * w);
  EXPECT_FLOAT_EQ(inbox.button.rect.right, -1.0F + 3.5F * w);
  // The vertical padding counts in button heights: 0.2 × 0.1 puts the top at 0.98, and the
  // button's own height puts the bottom at 0.88.
  EXPECT_FLOAT_EQ(inbox.button.rect.top, 1.0F - 0.02F);
  EXPECT_FLOAT_EQ(inbox.button.rect.bottom, 1.0F - 0.12F);
}

// The shift comes on top of the gap already above the first mail, hence the subtraction. At a
// total of 1026 the formula alone would give 27 - 54 = -27, but the mails and gap fill the 1080
// pixels, so the shift is 0.
TEST(InboxLayout, ShortInboxIsCentred) {
  const struct {
    float height, gap, total, shift;
  } cases[] = {
      {1080.0F, 54.0F, 400.0F, 286.0F},  // (1080 - 400) / 2 - 54
      {1080.0F, 54.0F, 1026.0F, 0.0F},   // exactly fills: not short
      {1080.0F, 54.0F, 3000.0F, 0.0F},
      {1080.0F, 54.0F, 0.0F, 486.0F},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(inbox_centring_shift(c.height, c.gap, c.total), c.shift) << c.total;
  }
}

TEST(InboxScroll, LimitsAndSteps) {
  const struct {
    const char* name;
    InboxExtent extent;
    std::vector<int> steps;  // positive deeper, negative back
    std::uint32_t scroll;
  } cases[] = {
      {"empty inbox stays at the top", {0.0F, 0.0F}, {70, 70}, 0},
      {"short inbox has no range", {500.0F, 54.0F}, {70}, 0},
      // limit round(max(0, 2000 + 54 - 0.75 × 1080)) = 1244
      {"long inbox stops at its limit", {2000.0F, 54.0F}, {1080, 1080}, 1244},
      {"back stops at the top", {2000.0F, 54.0F}, {70, -1080}, 0},
      {"line steps", {2000.0F, 54.0F}, {70, 70, -70}, 70},
  };
  for (const auto& c : cases) {
    Inbox inbox;
    // The geometry has to be set before scrolling, because the scroll limit depends on the window
    // height.
    inbox.set_geometry({0.05F, 0.0F, 0.0F, 1.0F}, 1920, 1080, 1.0F);
    // The extent is assigned directly, so the limits are tested without laying out any mails.
    inbox.extent = c.extent;
    for (const int step : c.steps) {
      if (step > 0) {
        inbox.scroll_deeper(static_cast<std::uint32_t>(step));
      } else {
        // Both scroll calls take an unsigned distance, so the sign only picks the direction. Going
        // back 1080 from 70 must stop at 0 and not wrap around to a huge offset.
        inbox.scroll_back(static_cast<std::uint32_t>(-step));
      }
    }
    EXPECT_EQ(inbox.scroll, c.scroll) << c.name;
  }
  EXPECT_EQ(inbox_scroll_limit({2000.0F, 54.0F}, 1080), 1244U);
  // A limit too large for 32 bits is held at the largest value, since converting such a float to
  // an unsigned integer directly is undefined.
  EXPECT_EQ(inbox_scroll_limit({1e12F, 0.0F}, 1080), 4294967295U);
}

TEST(InboxToggle, OpensAndCloses) {
  Inbox inbox;
  EXPECT_FALSE(inbox.open());
  inbox.toggle();
  EXPECT_TRUE(inbox.open());
  inbox.toggle();
  EXPECT_FALSE(inbox.open());
  // The inbox is opened again first, so that close has an open inbox to act on.
  inbox.toggle();
  inbox.close();
  EXPECT_FALSE(inbox.open());
}

}  // namespace
}  // namespace tessarine::compute::facility
