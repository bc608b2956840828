// Memory the process may give back without changing what it reads: pages of the program's own
// read-only data once they have been read (an embedded picture is read once, on its way to the
// GPU, and its bytes would otherwise stay resident for the rest of the run). Any thread.
#pragma once

#include <cstddef>
#include <span>

namespace tessarine::platform {

// Asks the system to take the whole pages inside `bytes` out of the process's resident memory
// where it can do so without losing their content: pages of a file mapping are read in again
// from the file when they are touched later; anonymous memory stays where it is. The bytes read
// the same afterwards. False when the system refused (a kernel older than 5.4) or has no such
// request; true also when `bytes` holds no whole page.
bool release_read_pages(std::span<const std::byte> bytes) noexcept;

}  // namespace tessarine::platform
