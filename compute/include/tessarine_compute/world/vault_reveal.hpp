// The reveal of the message received at the end of the vault level: two laid-out texts shown
// word by word, the second once the first is complete, and a signal when both are. Held by the
// game state beside the world; compute thread.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::compute::world {

// One text of the reveal and how far it has come.
struct RevealSlot {
  std::optional<font::SectionLayout> message;
  double start = 0.0;  // seconds since the process start when its reveal began
  std::size_t revealed_words = 0;
};

// One turn of the word-by-word reveal of a slot at `now`; false once nothing is left to reveal.
using RevealStep = std::function<bool(RevealSlot& slot, double now)>;

// The received-message reveal.
struct VaultReveal {
  std::array<RevealSlot, 2> slots;
  bool active = false;    // a reveal is running; other parts wait for it
  bool finished = false;  // the whole message has been revealed

  // Drops both texts.
  void reset();

  // Starts revealing the first text at `now`; nothing starts without one.
  void start(double now);

  // One turn of the reveal; true exactly once, on the turn the last text has been revealed.
  bool update(double now, const RevealStep& step);
};

}  // namespace tessarine::compute::world
