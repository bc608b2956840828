// The compact form of a run's bursts: whatever a run appends, the game reads back the same
// messages in the same order, whether they went as small entries or as full records.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "run_channels.hpp"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

// A message as appended and as read back: a report or the callee of a call notice.
struct BurstSeen {
  // A call notice leaves this and the other report fields at their defaults, so two notices differ
  // only in their callee.
  std::uint64_t id = 0;
  Clock::time_point start;
  SourceSpan span;
  PhaseKind kind = PhaseKind::Other;
  ScopeSnapshot scopes;
  std::optional<Token> callee;  // set for a call notice

  // Compares every field, so a burst read back must agree in ids, clock readings, spans, kinds,
  // snapshots and callees alike.
  friend bool operator==(const BurstSeen&, const BurstSeen&) = default;
};

// gtest uses this to print the messages when a comparison fails. The clock reading appears as its
// raw tick count.
std::ostream& operator<<(std::ostream& out, const BurstSeen& seen) {
  if (seen.callee) return out << "notice";
  return out << "report " << seen.id << " at " << seen.start.time_since_epoch().count() << " "
             << to_string(seen.span) << " kind " << static_cast<int>(seen.kind)
             << (seen.scopes ? " with scopes" : "");
}

// Builds readings from chosen numbers, so tests can make the clock stand still, advance or go back
// at will.
Clock::time_point clock_at(std::int64_t nanoseconds) {
  return Clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

// Passing `scopes` also decides how append stores the report: with a snapshot it goes in as a full
// record.
BurstSeen burst_report(std::uint64_t id, std::int64_t start, SourceSpan span,
                       PhaseKind kind = PhaseKind::Other, ScopeSnapshot scopes = {}) {
  return BurstSeen{id, clock_at(start), span, kind, std::move(scopes), {}};
}

BurstSeen burst_notice(const char* callee) {
  return BurstSeen{0, {}, {}, PhaseKind::Other, {}, Token::id(callee)};
}

// Appends `messages` as the run does: reports with a snapshot as full records, the others as
// small entries where they fit.
void append(BurstLog& log, const std::vector<BurstSeen>& messages) {
  for (const BurstSeen& message : messages) {
    // The callee is tested first, because it alone marks a notice; a notice has no report fields
    // worth storing.
    if (message.callee) {
      log.add_call_notice(*message.callee);
    } else if (message.scopes) {
      // This overload takes a whole PhaseReport, the form that can carry the snapshot.
      log.add_report(
          PhaseReport{message.id, message.start, message.span, {}, message.scopes, message.kind});
    } else {
      // This overload takes bare values and leaves the choice of form to the log, so values too
      // large for a small entry come through here as well.
      log.add_report(message.id, message.start, message.span, message.kind);
    }
  }
}

// The messages as the game reads them, each with its place.
std::vector<BurstSeen> read_back(BurstLog& log, std::vector<std::size_t>* places = nullptr) {
  // Each of the three visitors below turns its form of entry into a BurstSeen, so the result does
  // not reveal how a message was stored and can be compared directly with what was appended.
  std::vector<BurstSeen> out;
  // Places are recorded only when the caller asks for them; all three visitors report theirs
  // through here, in visiting order.
  const auto place_at = [&](std::size_t place) {
    if (places != nullptr) places->push_back(place);
  };
  log.for_each(
      [&](std::size_t place, const SlimReport& slim) {
        place_at(place);
        // A slim report is expanded to a PhaseReport first, so both kinds of report are read
        // through the same fields.
        const PhaseReport phase = slim.to_phase_report();
        // The tick count goes back through clock_at, which reads it as nanoseconds, so the round
        // trip relies on steady_clock ticking in nanoseconds.
        out.push_back(burst_report(phase.id, phase.start.time_since_epoch().count(), phase.span,
                                   phase.kind, phase.scopes));
      },
      [&](std::size_t place, PhaseReport& full) {
        place_at(place);
        out.push_back(burst_report(full.id, full.start.time_since_epoch().count(), full.span,
                                   full.kind, full.scopes));
      },
      [&](std::size_t place, const Token& callee) {
        place_at(place);
        out.push_back(BurstSeen{0, {}, {}, PhaseKind::Other, {}, callee});
      });
  return out;
}

// The list is empty but the snapshot is set, and being set is what append tests.
const ScopeSnapshot k_burst_scopes = std::make_shared<const std::vector<Scope>>();
constexpr SourceSpan k_burst_span_a{1, 1, 1, 5};
constexpr SourceSpan k_burst_span_b{2, 5, 2, 11};
// 2^32, one more than 32 bits can hold, for lines and columns too large for a small entry.
constexpr std::uint64_t k_burst_far = std::uint64_t{1} << 32;

struct BurstCase {
  const char* name;
  std::vector<BurstSeen> messages;
};

TEST(BurstLog, ReadsBackWhatWasAppended) {
  // Each case strains one thing a compact form could lose. Ids jump from 3 to 9 and fall from 10
  // to 2, the clock drops from 9 to 4, and end columns of 16,777,216 and 16,777,215 lie on either
  // side of a 24-bit limit. Ordinary reports stand next to the odd ones, so that a wrong step
  // would show in the neighbours too.
  const std::vector<BurstCase> cases = {
      {"empty", {}},
      {"consecutive reports sharing clock readings",
       {burst_report(7, 10, k_burst_span_a),
        burst_report(8, 10, k_burst_span_b, PhaseKind::Assignment),
        burst_report(9, 20, k_burst_span_a), burst_report(10, 20, k_burst_span_b, PhaseKind::Call),
        burst_report(11, 20, k_burst_span_a, PhaseKind::Other, k_burst_scopes)}},
      {"call notices between reports",
       {burst_notice("f()"), burst_report(0, 5, k_burst_span_a, PhaseKind::Call),
        burst_notice("f()"), burst_report(1, 5, k_burst_span_b), burst_notice("g(v)")}},
      {"positions beyond the bits of an entry",
       {burst_report(3, 1, k_burst_span_a),
        burst_report(4, 1, SourceSpan{k_burst_far, 1, k_burst_far, 2}),
        burst_report(5, 1, SourceSpan{1, k_burst_far + 7, 1, 2}),
        burst_report(6, 1, SourceSpan{1, 1, 1, std::uint64_t{1} << 24}),
        burst_report(7, 1, SourceSpan{1, 1, 1, (std::uint64_t{1} << 24) - 1}),
        burst_report(8, 2, k_burst_span_b)}},
      {"ids out of step",
       {burst_report(3, 1, k_burst_span_a), burst_report(9, 1, k_burst_span_b),
        burst_report(10, 1, k_burst_span_a), burst_report(2, 1, k_burst_span_b)}},
      {"snapshots in the middle",
       {burst_report(0, 1, k_burst_span_a, PhaseKind::Call, k_burst_scopes),
        burst_report(1, 1, k_burst_span_b), burst_notice("f()"),
        burst_report(2, 3, k_burst_span_a, PhaseKind::Assignment, k_burst_scopes),
        burst_report(3, 3, k_burst_span_b)}},
      {"callees coming back",
       {burst_notice("f()"), burst_notice("g(v)"), burst_notice("f()"), burst_notice("f()"),
        burst_notice("h()"), burst_notice("g(v)")}},
      {"the clock going back",
       {burst_report(0, 9, k_burst_span_a), burst_report(1, 4, k_burst_span_b),
        burst_report(2, 9, k_burst_span_a)}},
  };
  for (const BurstCase& c : cases) {
    BurstLog log;
    append(log, c.messages);
    // Every message counts as one, whichever form it was stored in.
    EXPECT_EQ(log.size(), c.messages.size()) << c.name;
    EXPECT_EQ(read_back(log), c.messages) << c.name;
    // Cleared, the same log takes a burst afresh.
    log.clear();
    EXPECT_TRUE(log.empty()) << c.name;
    // Appending the same burst again would expose ids, clock readings or callees left over from
    // before clear().
    append(log, c.messages);
    EXPECT_EQ(read_back(log), c.messages) << c.name;
  }
}

TEST(BurstLog, TheNewestReportBecomesAFullRecordInItsPlace) {
  BurstLog log;
  // The reports take places 0 and 2 and the notices 1, 3 and 4, so the newest report is not the
  // last entry.
  append(log, {burst_report(4, 10, k_burst_span_a), burst_notice("f()"),
               burst_report(5, 20, k_burst_span_b, PhaseKind::Call), burst_notice("g()"),
               burst_notice("h()")});
  ASSERT_EQ(log.newest_report_place(), std::optional<std::size_t>(2));
  // Asking for the full record must carry over the id, clock reading and span the report was
  // appended with, as the checks below confirm.
  PhaseReport* newest = log.newest_full_report();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->id, 5U);
  EXPECT_EQ(newest->start, clock_at(20));
  EXPECT_EQ(newest->span, k_burst_span_b);
  // Written through the pointer into the log's own record; reading back later must show the
  // snapshot on report 5 and on no other.
  newest->scopes = k_burst_scopes;
  // Asked again, it is the same record.
  EXPECT_EQ(log.newest_full_report(), newest);
  // Reports appended after it go on from its id and clock.
  log.add_report(6, clock_at(20), k_burst_span_a, PhaseKind::Other);
  // The clock moves from 20 to 30 here, while report 6 shared the reading of report 5, so both a
  // repeated and a new reading follow the converted record.
  log.add_report(7, clock_at(30), k_burst_span_b, PhaseKind::Other);
  std::vector<std::size_t> places;
  EXPECT_EQ(read_back(log, &places),
            (std::vector<BurstSeen>{
                burst_report(4, 10, k_burst_span_a), burst_notice("f()"),
                burst_report(5, 20, k_burst_span_b, PhaseKind::Call, k_burst_scopes),
                burst_notice("g()"), burst_notice("h()"), burst_report(6, 20, k_burst_span_a),
                burst_report(7, 30, k_burst_span_b)}));
  // Seven messages at seven consecutive places: the conversion neither added an entry nor moved a
  // later one.
  EXPECT_EQ(places, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  // The newest report is now number 7, at the last place, and no longer the converted one.
  EXPECT_EQ(log.newest_report_place(), std::optional<std::size_t>(6));
}

TEST(BurstLog, HoldsNoReportWithOnlyCallNotices) {
  BurstLog log;
  // A log with nothing in it answers with null and no place, not with an error.
  EXPECT_EQ(log.newest_full_report(), nullptr);
  EXPECT_EQ(log.newest_report_place(), std::nullopt);
  log.add_call_notice(Token::id("f()"));
  // A notice is an entry but not a report, so the answers stay the same as for the empty log.
  EXPECT_EQ(log.newest_full_report(), nullptr);
  EXPECT_EQ(log.newest_report_place(), std::nullopt);
}

}  // namespace
}  // namespace kestrel
