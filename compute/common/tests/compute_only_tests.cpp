// The compute-only slot: its copies are empty and reading an empty one is a broken invariant.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "tessarine_compute_common/compute_only.hpp"

namespace tessarine::compute::common {
namespace {

// A broken invariant's text, or empty when `body` did not fail.
template <typename Body>
std::string failure_of(Body&& body) {
  try {
    body();
  } catch (const platform::FatalError& error) {
    // Only a FatalError becomes text; another exception type passes through and fails the test by
    // itself.
    return error.failure().message;
  }
  return {};
}

TEST(ComputeOnly, CopiesAreEmptyWhileTheOriginalKeepsItsValue) {
  ComputeOnly<std::string> slot("profiles");
  const ComputeOnly<std::string> copy = slot;
  EXPECT_TRUE(slot.has_value());
  EXPECT_EQ(*slot, "profiles");
  EXPECT_FALSE(copy.has_value());

  // Starts filled, so the assignment has to clear the old value and not merely skip the copy.
  ComputeOnly<std::string> assigned("other");
  assigned = slot;
  EXPECT_FALSE(assigned.has_value());
  assigned = assigned;  // self-assignment keeps what there is
  EXPECT_FALSE(assigned.has_value());
  // Assigning from a slot empties the target, so without a check for itself this line would lose
  // the value.
  slot = slot;
  EXPECT_EQ(*slot, "profiles");
}

TEST(ComputeOnly, MovingCarriesTheValue) {
  // A unique_ptr cannot be copied, so this also shows that moving a slot never needs a copyable
  // value.
  ComputeOnly<std::unique_ptr<int>> slot(std::make_unique<int>(7));
  ComputeOnly<std::unique_ptr<int>> moved = std::move(slot);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(**moved, 7);
}

TEST(ComputeOnly, ReadingOrChangingAnEmptySlotEndsTheThread) {
  ComputeOnly<std::string> empty;
  // The const reference selects the const read, while the append below goes through the changing
  // access; both must fail on an empty slot.
  const ComputeOnly<std::string>& read_only = empty;
  EXPECT_EQ(failure_of([&] { (void)read_only.get(); }), k_no_compute);
  EXPECT_EQ(failure_of([&] { empty->append("x"); }), k_no_compute);
  // The counter-case: a filled slot reads without failure. The nested temporaries are one object
  // by guaranteed elision, so no copy empties it.
  EXPECT_EQ(failure_of([&] { (void)*ComputeOnly<int>(ComputeOnly<int>(3)); }), "");
}

TEST(ComputeOnlyBoxed, CopiesAreEmptyAndMovesCarryTheValue) {
  ComputeOnlyBoxed<std::string> slot("profiles");
  const ComputeOnlyBoxed<std::string> copy = slot;
  EXPECT_EQ(*slot, "profiles");
  EXPECT_FALSE(copy.has_value());
  EXPECT_EQ(failure_of([&] { (void)copy.get(); }), k_no_compute);

  ComputeOnlyBoxed<std::string> assigned("other");
  assigned = slot;
  EXPECT_FALSE(assigned.has_value());
  slot = slot;  // self-assignment keeps what there is
  EXPECT_EQ(*slot, "profiles");

  ComputeOnlyBoxed<std::string> moved = std::move(slot);
  ASSERT_TRUE(moved.has_value());
  // Changes the value in place through the slot; the read below must see the same object.
  moved->append("!");
  EXPECT_EQ(moved.get(), "profiles!");
}

}  // namespace
}  // namespace tessarine::compute::common
