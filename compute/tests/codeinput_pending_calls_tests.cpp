// The editor's pending calls: when barriers form, what progress and completion do to a record,
// and the reports that do not fit. Test thread.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "kestrel_lang/token.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute/codeinput/pending_calls.hpp"

namespace tessarine::compute::codeinput {
namespace {

using robo_api::CodeableKind;

// Calls PendingCalls directly, with no program running behind it, and checks what each step does
// to its records. A unit gets a record from for_units, set puts a call into it, take_barrier hands
// out the calls once every record holds one not yet handed out, and update or remove changes what
// the next barrier waits for. Both set and update need the unit's record, and update also needs a
// call in it. Each test builds its own PendingCalls, so no state passes between tests.
constexpr std::array k_both = {CodeableKind::Robot, CodeableKind::Probe};

// Builds a call without arguments. Two calls made from the same signature compare equal, which the
// expectations below rely on.
kestrel::ExternalCall call(std::string_view signature) {
  return {kestrel::Token::id(signature), {}};
}

TEST(PendingCalls, ABarrierFormsOnlyOnceEveryUnitWaitsAndLeavesOnce) {
  PendingCalls pending = PendingCalls::for_units(k_both);
  pending.set(CodeableKind::Robot, 4, call("robo_forward()"));
  // The probe already has a record from for_units but no call in it, and that empty record is what
  // holds the robot's call back.
  EXPECT_FALSE(pending.take_barrier());

  pending.set(CodeableKind::Probe, 9, call("probo_scan()"));
  const auto barrier = pending.take_barrier();
  ASSERT_TRUE(barrier);
  ASSERT_EQ(barrier->calls.size(), 2U);
  EXPECT_EQ(barrier->calls.at(CodeableKind::Robot).phase_id, 4U);
  EXPECT_EQ(barrier->calls.at(CodeableKind::Robot).call, call("robo_forward()"));
  EXPECT_EQ(barrier->calls.at(CodeableKind::Probe).phase_id, 9U);
  // Both calls went out with the barrier above and neither unit has reported since, so a second
  // take finds nothing new.
  EXPECT_FALSE(pending.take_barrier());

  // One unit's progress is not enough: the other is still out.
  ASSERT_TRUE(pending.update(CodeableKind::Robot, CallFinished::no, 175));
  EXPECT_FALSE(pending.take_barrier());
  // A new call clears the other's mark.
  pending.set(CodeableKind::Probe, 12, call("probo_left()"));
  // The robot comes back with its old call and 175 granted, the probe with a fresh call, so one
  // barrier can mix continued and new calls.
  const auto next = pending.take_barrier();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->calls.at(CodeableKind::Robot).partial, 175U);
  EXPECT_EQ(next->calls.at(CodeableKind::Probe).call, call("probo_left()"));
}

TEST(PendingCalls, PartialReportsAddUp) {
  PendingCalls pending = PendingCalls::for_units(k_both);
  pending.set(CodeableKind::Robot, 1, call("robo_forward()"));
  pending.set(CodeableKind::Probe, 1, call("probo_scan()"));
  ASSERT_TRUE(pending.take_barrier());
  // Two reports in a row, with no barrier between them, must add to the progress and not overwrite
  // it: 0 + 3 + 4 = 7.
  ASSERT_TRUE(pending.update(CodeableKind::Robot, CallFinished::no, 3));
  ASSERT_TRUE(pending.update(CodeableKind::Robot, CallFinished::no, 4));
  // The probe has to report as well, otherwise its call stays marked as handed out and no barrier
  // forms to read the sum from.
  ASSERT_TRUE(pending.update(CodeableKind::Probe, CallFinished::no, 1));
  const auto barrier = pending.take_barrier();
  ASSERT_TRUE(barrier);
  EXPECT_EQ(barrier->calls.at(CodeableKind::Robot).partial, 7U);
  EXPECT_EQ(barrier->calls.at(CodeableKind::Robot).call, call("robo_forward()"));
}

TEST(PendingCalls, AFinishedCallLeavesTheRecordEmpty) {
  PendingCalls pending = PendingCalls::for_units(k_both);
  pending.set(CodeableKind::Robot, 1, call("robo_forward()"));
  pending.set(CodeableKind::Probe, 1, call("probo_scan()"));
  ASSERT_TRUE(pending.take_barrier());
  // Finishing empties the call but keeps the record. That is why the next update fails with
  // NoCallToUpdate and not with NoSuchSource.
  ASSERT_TRUE(pending.update(CodeableKind::Probe, CallFinished::yes, 999));
  EXPECT_FALSE(pending.records().at(CodeableKind::Probe).call);
  const auto again = pending.update(CodeableKind::Probe, CallFinished::no, 5);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, PendingCallsErrorKind::NoCallToUpdate);
  EXPECT_EQ(again.error().message, "No call to update");
  // The failed update must not bring a call back into the record.
  EXPECT_FALSE(pending.records().at(CodeableKind::Probe).call);
  // The probe has no call now, so the robot's progress alone makes no barrier.
  ASSERT_TRUE(pending.update(CodeableKind::Robot, CallFinished::no, 175));
  EXPECT_FALSE(pending.take_barrier());
}

// Covers three ways to lack a record: the unit was never passed to for_units, its record was
// removed, or the PendingCalls was default-constructed. Each gives the same error as a returned
// value, unlike set, which throws.
TEST(PendingCalls, ReportsForUnitsWithoutARecordFail) {
  PendingCalls robot_only = PendingCalls::for_units(std::array{CodeableKind::Robot});
  const auto no_probe = robot_only.update(CodeableKind::Probe, CallFinished::yes, 0);
  ASSERT_FALSE(no_probe);
  EXPECT_EQ(no_probe.error().kind, PendingCallsErrorKind::NoSuchSource);
  EXPECT_EQ(no_probe.error().message, "No such source");

  PendingCalls pending = PendingCalls::for_units(k_both);
  pending.remove(CodeableKind::Robot);
  EXPECT_EQ(pending.update(CodeableKind::Robot, CallFinished::no, 1).error().kind,
            PendingCallsErrorKind::NoSuchSource);
  EXPECT_EQ(PendingCalls{}.update(CodeableKind::Robot, CallFinished::no, 1).error().kind,
            PendingCallsErrorKind::NoSuchSource);
}

TEST(PendingCalls, AUnitWhoseRunEndedNoLongerHoldsTheOthersBack) {
  PendingCalls pending = PendingCalls::for_units(k_both);
  pending.set(CodeableKind::Probe, 2, call("probo_scan()"));
  EXPECT_FALSE(pending.take_barrier());
  pending.remove(CodeableKind::Robot);
  // Removing the robot's empty record is enough to complete the barrier; the probe does not have
  // to set its call again.
  const auto barrier = pending.take_barrier();
  ASSERT_TRUE(barrier);
  EXPECT_EQ(barrier->calls.size(), 1U);
  EXPECT_TRUE(barrier->calls.contains(CodeableKind::Probe));

  pending.remove(CodeableKind::Probe);
  EXPECT_TRUE(pending.empty());
  // With no records left, the condition that every unit waits holds trivially, yet no barrier
  // without calls may come out.
  EXPECT_FALSE(pending.take_barrier());
}

TEST(PendingCalls, ANewCallReplacesTheWaitingOneAndRestartsItsProgress) {
  PendingCalls pending = PendingCalls::for_units(std::array{CodeableKind::Robot});
  pending.set(CodeableKind::Robot, 1, call("robo_forward()"));
  ASSERT_TRUE(pending.take_barrier());
  ASSERT_TRUE(pending.update(CodeableKind::Robot, CallFinished::no, 100));
  // The first call has 100 granted when the second replaces it. Phase, call, progress and mark all
  // start over, so none of the 100 counts towards the new call.
  pending.set(CodeableKind::Robot, 8, call("robo_left()"));
  const PendingCall& record = pending.records().at(CodeableKind::Robot);
  EXPECT_EQ(record, (PendingCall{8, call("robo_left()"), 0, false}));
}

TEST(PendingCalls, ACallForAUnitWithoutARecordIsABrokenInvariant) {
  PendingCalls pending;
  try {
    pending.set(CodeableKind::Probe, 1, call("probo_scan()"));
    // Reached only if set returns normally; without this line the test would pass when nothing is
    // thrown.
    ADD_FAILURE() << "no failure";
  } catch (const platform::FatalError& error) {
    EXPECT_EQ(error.failure().message, "Probe made a call without a pending-call record");
  }
}

TEST(PendingCalls, OnlyPauseIsAnsweredByTheEditor) {
  EXPECT_TRUE(answered_by_editor(call("pause()")));
  EXPECT_FALSE(answered_by_editor(call("robo_forward()")));
  // The signature has to match as a whole, parentheses included, so a bare name is not taken for
  // the pause call.
  EXPECT_FALSE(answered_by_editor(call("pause")));
}

TEST(PendingCalls, TheDebugFormNamesEveryRecord) {
  // Only the robot gets a call, so the text shows both forms: a filled record, and a fresh one
  // with phase 0 and None for its call.
  PendingCalls pending = PendingCalls::for_units(k_both);
  pending.set(CodeableKind::Robot, 3, call("robo_forward()"));
  EXPECT_EQ(to_string(pending),
            "PendingCalls { Robot: { phase_id: 3, call: robo_forward(), partial: 0, reported: "
            "false }, Probe: { phase_id: 0, call: None, partial: 0, reported: false } }");
}

}  // namespace
}  // namespace tessarine::compute::codeinput
