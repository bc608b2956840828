// The clipboard transfer over the replies an owner may give: a whole text, an announcement and
// its increments up to the empty one, and the ways a transfer fails (no text, past the bound, a
// broken run of increments), each as a run of pieces with its outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute_common/selection_transfer.hpp"

namespace tessarine::compute::common {
namespace {

using Kind = SelectionPiece::Kind;

SelectionPiece text(std::string_view bytes) {
  return {Kind::Text, 8, bytes, 0};
}
SelectionPiece announcement(std::uint64_t size) {
  return {Kind::Increments, 32, "", size};
}

TEST(SelectionTransfer, PiecesEndInTheWholeTextOrTheFailureTheyCause) {
  // The pieces look into these texts, which outlive them.
  const std::string big(40, 'b');
  const std::string full(64, 'x');
  const std::string over(65, 'x');
  const struct {
    const char* name;
    std::vector<SelectionPiece> pieces;
    std::optional<std::string> text;  // none: the last piece fails
    ClipboardErrorKind kind = ClipboardErrorKind::Unavailable;
  } cases[] = {
      {"a whole reply", {text("a\nb")}, "a\nb"},
      {"an empty reply", {text("")}, ""},
      {"a reply as long as the bound", {text(full)}, full},
      {"increments up to the empty one",
       {announcement(6), text("ab"), text("cd"), text("ef"), text("")},
       "abcdef"},
      {"increments as long as the bound",
       {announcement(0), text(big), text(std::string_view(big).substr(16)), text("")},
       big + big.substr(16)},
      {"a reply longer than the bound", {text(over)}, std::nullopt, ClipboardErrorKind::TooLong},
      {"increments past the bound",
       {announcement(0), text(big), text(big)},
       std::nullopt,
       ClipboardErrorKind::TooLong},
      {"an announcement past the bound",
       {announcement(65)},
       std::nullopt,
       ClipboardErrorKind::TooLong},
      {"a reply of another type",
       {{Kind::Other, 8, "x", 0}},
       std::nullopt,
       ClipboardErrorKind::NoText},
      {"text in 16-bit items",
       {{Kind::Text, 16, "xy", 0}},
       std::nullopt,
       ClipboardErrorKind::NoText},
      {"an increment of another type", {announcement(2), {Kind::Other, 8, "x", 0}}, std::nullopt},
      {"a second announcement", {announcement(2), announcement(2)}, std::nullopt},
      {"a piece after the end", {text("x"), text("y")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionTransfer transfer(64);
    for (std::size_t at = 0; at < c.pieces.size(); ++at) {
      const auto step = transfer.take(c.pieces[at]);
      const bool last = at + 1 == c.pieces.size();
      if (!last) {
        ASSERT_TRUE(step) << step.error().message;
        continue;
      }
      if (!c.text) {
        ASSERT_FALSE(step);
        EXPECT_EQ(step.error().kind, c.kind);
        EXPECT_FALSE(step.error().message.empty());
        continue;
      }
      ASSERT_TRUE(step) << step.error().message;
      EXPECT_EQ(*step, TransferStep::Done);
      EXPECT_EQ(transfer.text(), *c.text);
    }
  }
}

TEST(SelectionTransfer, AnAnnouncementAndEachIncrementAskForTheNext) {
  SelectionTransfer transfer(64);
  EXPECT_EQ(transfer.take(announcement(4)), TransferStep::NextIncrement);
  EXPECT_EQ(transfer.take(text("ab")), TransferStep::NextIncrement);
  EXPECT_EQ(transfer.text(), "ab");
  EXPECT_EQ(transfer.take(text("")), TransferStep::Done);
}

}  // namespace
}  // namespace tessarine::compute::common
