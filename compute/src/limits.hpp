// The limits of the compute side, each with the reason for its value. Compute thread.
#pragma once

#include <cstddef>

namespace tessarine::compute {

// The score service's answers are kept up to this size; real ones (a level's histograms) take a
// few KiB, and the bound keeps a broken or hostile server from filling memory.
inline constexpr std::size_t k_max_answer_bytes = 1024 * 1024;

// Undo steps kept per code entry; each holds a snapshot that may pin a full copy of the text.
inline constexpr std::size_t k_max_undo_steps = 100;

}  // namespace tessarine::compute
