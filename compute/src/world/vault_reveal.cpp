// The received-message reveal, turn by turn. Compute thread.
#include "tessarine_compute/world/vault_reveal.hpp"

namespace tessarine::compute::world {

void VaultReveal::reset() {
  for (RevealSlot& slot : slots) {
    slot.message.reset();
    slot.revealed_words = 0;
  }
}

void VaultReveal::start(double now) {
  RevealSlot& first = slots[0];
  if (!first.message) return;
  first.start = now;
  first.revealed_words = 0;
  active = true;
}

bool VaultReveal::update(double now, const RevealStep& step) {
  if (!active) return false;
  RevealSlot& first = slots[0];
  RevealSlot& second = slots[1];
  if (first.message) {
    // While the first text stands complete, the second keeps starting afresh, so that its
    // reveal begins from the turn the first is taken away.
    if (!step(first, now) && second.message) second.start = now;
    return false;
  }
  if (second.message) {
    if (step(second, now)) return false;
    finished = true;
    active = false;
    return true;
  }
  active = false;
  return false;
}

}  // namespace tessarine::compute::world
