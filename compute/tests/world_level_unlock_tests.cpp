// Revealed unlock entries, the message archive and primer page order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

namespace tessarine::compute::world {
namespace {

using translation::ColonyId;
using translation::FunctionDocId;
using translation::PrimerId;

// Wraps the given kinds, in order, in a shared read-only list. The kinds come in by value, so each
// can be moved into its entry, and each entry gets an empty text: the tests here depend on kind
// and order alone.
UnlockList list(std::vector<UnlockKind> kinds) {
  std::vector<LevelUnlock> entries;
  for (UnlockKind& kind : kinds) {
    entries.push_back({std::move(kind), ""});
  }
  // The shared pointer to const lets several views hold the same storage, which RevealedEntries
  // relies on when it compares data pointers.
  return std::make_shared<const std::vector<LevelUnlock>>(std::move(entries));
}

// Letters and pages named after their ids; pages of the odd primer ids open without a heading.
UnlockTexts fake_texts(int* primer_lookups = nullptr) {
  return {[](ColonyId id) { return "letter " + std::string(translation::id_text(id)); },
          [primer_lookups](PrimerId id) {
            // The pointer is null for tests that don't count lookups. It is captured by copy, so
            // the counter it points to must outlive the returned texts.
            if (primer_lookups != nullptr) {
              ++*primer_lookups;
            }
            // The primer tests lean on this parity: loops and conditionals come out as "# loops"
            // and "# conditionals", while comments has an odd id and comes out bare.
            const bool heading = static_cast<int>(id) % 2 == 0;
            return (heading ? "# " : "") + std::string(translation::id_text(id));
          }};
}

TEST(LevelUnlock, TextForms) {
  EXPECT_EQ(to_string(UnlockKind{unlock::Message{ColonyId::Vault}}), "Message(vault)");
  EXPECT_EQ(to_string(UnlockKind{unlock::Primer{PrimerId::Loops}}), "Primer(loops)");
  EXPECT_EQ(to_string(UnlockKind{unlock::Function{FunctionDocId::Scan, true}}),
            "Function(scan, true)");
  EXPECT_EQ(to_string(UnlockKind{unlock::FunctionUpdate{FunctionDocId::ScanU1}}),
            "FunctionUpdate(scan-u1)");
  EXPECT_EQ(to_string(UnlockKind{unlock::FunctionUnavailable{}}), "FunctionUnavailable");
  EXPECT_EQ(to_string(UnlockKind{unlock::Debugging{ColonyId::Pause}}), "Debugging(pause)");
  EXPECT_EQ(to_string(UnlockKind{unlock::FunctionLost{}}), "FunctionLost");
  EXPECT_EQ(to_string(UnlockKind{unlock::FunctionRestored{}}), "FunctionRestored");
}

// A view of a four-entry list and how many entries it reveals, and whether it counts as read.
struct RevealCase {
  // The first three numbers go into the view in this order; the last two fields are what the view
  // must then report.
  std::size_t read;
  std::size_t total;
  bool satisfied;
  std::size_t revealed;
  bool read_all;
};

// The number of revealed entries follows from `total` and the requirement, and a view counts as
// read once `read` reaches that number, not `total`.
TEST(LevelUnlock, RevealedEntries) {
  const UnlockList entries =
      list({unlock::Message{ColonyId::Power}, unlock::Primer{PrimerId::Loops},
            unlock::Message{ColonyId::Pause}, unlock::FunctionLost{}});
  // With the requirement met, 2 read of 2 total is still unread, because 4 entries are now
  // revealed. With nothing revealed, 0 read already counts as read.
  const RevealCase cases[] = {
      {0, 2, false, 2, false},  // requirement present: only the first `total`
      {2, 2, false, 2, true},
      {2, 2, true, 4, false},  // once met, all of them, and all must be
                               // read
      {4, 2, true, 4, true},
      {0, 0, false, 0, true},
      {0, 4, false, 4, false},
  };
  for (const RevealCase& c : cases) {
    const UnlockListView view{entries, c.read, c.total, c.satisfied};
    const auto revealed = revealed_unlocks(view);
    EXPECT_EQ(revealed.size(), c.revealed) << c.read << " " << c.total;
    // The result points into the list itself instead of copying it, so it starts at the list's own
    // first entry.
    EXPECT_EQ(revealed.data(), entries->data());
    EXPECT_EQ(unlock_view_read(view), c.read_all) << c.read << " " << c.total;
  }
  // A total of 5 over a list of 4 is a fatal error and is not cut down to 4.
  EXPECT_THROW((void)revealed_unlocks(UnlockListView{entries, 0, 5, false}), platform::FatalError);
  // A default view carries no entries to reveal and yields an empty result instead of failing.
  EXPECT_TRUE(revealed_unlocks(UnlockListView{}).empty());
}

// Two levels, each with a pre-scan view and a scan view, in reference order.
std::vector<UnlockListView> two_levels() {
  // In this order the letters run primer-intro, pathfinders, power, pause, vault, launch. The last
  // view reveals one of its three entries, so launch and the variables primer must not show up in
  // the results below.
  return {
      {list({unlock::Message{ColonyId::PrimerIntro}, unlock::Primer{PrimerId::Loops}}), 2, 2, true},
      {list({unlock::Function{FunctionDocId::LeftForward, false},
             unlock::Debugging{ColonyId::Pathfinders}, unlock::Message{ColonyId::Power},
             unlock::Primer{PrimerId::Comments}}),
       4, 4, true},
      {list({unlock::Primer{PrimerId::Conditionals}, unlock::Message{ColonyId::Pause}}), 2, 2,
       true},
      {list({unlock::Message{ColonyId::Vault}, unlock::Message{ColonyId::Launch},
             unlock::Primer{PrimerId::Variables}}),
       1, 1, false},  // requirement present: only the first entry is revealed
  };
}

// Views are walked backwards, but the entries within a view keep their order: pathfinders stays
// ahead of power although their view comes after the pause one. A Debugging entry counts as a
// letter just as a Message does.
TEST(LevelUnlock, ArchiveRunsFromTheLastViewToTheFirst) {
  const auto views = two_levels();
  std::vector<std::string> texts;
  for (const ReferencePiece& piece : message_archive(views, fake_texts())) {
    EXPECT_EQ(piece.number, 0U);
    texts.push_back(piece.text);
  }
  // A rule follows each letter, the last one included, so five letters give ten pieces.
  const std::string rule(k_archive_rule);
  EXPECT_EQ(texts, (std::vector<std::string>{"letter vault", rule, "letter pause", rule,
                                             "letter pathfinders", rule, "letter power", rule,
                                             "letter primer-intro", rule}));
  EXPECT_TRUE(message_archive({}, fake_texts()).empty());
  const std::vector<UnlockListView> no_letters{
      {list({unlock::Primer{PrimerId::Loops}, unlock::FunctionRestored{}}), 2, 2, true}};
  EXPECT_TRUE(message_archive(no_letters, fake_texts()).empty());
}

TEST(LevelUnlock, PrimerPagesRunInViewOrderOnDemand) {
  const auto views = two_levels();
  int lookups = 0;
  const UnlockTexts texts = fake_texts(&lookups);
  PrimerPages pages = primer_pages(views, 23.6F, texts);
  EXPECT_EQ(lookups, 0);  // nothing is looked up before it is asked for
  const auto first = pages.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (ReferencePiece{"# loops", 24}));
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(pages.next(), (ReferencePiece{"comments", 0}));  // no heading: number 0
  EXPECT_EQ(pages.next(), (ReferencePiece{"# conditionals", 24}));
  EXPECT_EQ(pages.next(), std::nullopt);  // "variables" is not revealed yet
  // Asking again after the end gives nullopt again and, as the count below shows, costs no further
  // lookup.
  EXPECT_EQ(pages.next(), std::nullopt);
  EXPECT_EQ(lookups, 3);
}

TEST(LevelUnlock, PrimerHeadingNumbers) {
  // Sizes round to the nearest whole number, with 23.5 going up. Negative sizes and NaN give 0,
  // and sizes beyond the 32-bit range, such as 5.0e9 or infinity, stop at its maximum.
  const std::pair<float, std::uint32_t> cases[] = {
      {23.4F, 23},
      {23.5F, 24},
      {0.0F, 0},
      {-7.0F, 0},
      {5.0e9F, std::numeric_limits<std::uint32_t>::max()},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint32_t>::max()},
      {std::nanf(""), 0},
  };
  for (const auto& [size, number] : cases) {
    EXPECT_EQ(primer_heading_number("# Loops\n\ntext", size), number) << size;
    // Without a space after the sign the line is no heading, and a heading further down does not
    // count either, so both give 0 whatever the size.
    EXPECT_EQ(primer_heading_number("#Loops", size), 0U) << size;
    EXPECT_EQ(primer_heading_number("Loops\n# Later", size), 0U) << size;
  }
}

}  // namespace
}  // namespace tessarine::compute::world
