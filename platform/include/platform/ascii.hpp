// ASCII character classes for the readers of numbers, names and documents, where the locale
// must not matter. Pure functions; any thread.
#pragma once

namespace tessarine::platform {

// Whether `c` is one of the ASCII digits 0-9.
[[nodiscard]] constexpr bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace tessarine::platform
