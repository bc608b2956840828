// Every embedded picture by its catalog id, for the checks and benchmarks that walk them all.
// The game's own components name the pictures they load directly, so a program links only the
// pictures it uses. Any thread.
#pragma once

#include <cstddef>
#include <span>

#include "picture_catalog.hpp"

namespace tessarine::pictures {

// The embedded LZ4-framed KTX file of a picture.
[[nodiscard]] std::span<const std::byte> picture_bytes(PictureId id);

}  // namespace tessarine::pictures
