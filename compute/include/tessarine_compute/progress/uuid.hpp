// Profile ids: 16-byte UUIDs, read from any of the three text forms the saves may hold and
// written as 36 lower-case characters. Any thread: plain values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessarine::compute::progress {

// A UUID of any version, its 16 bytes in text order.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Reads 32 hexadecimal digits, the 8-4-4-4-12 form with hyphens, or that form behind
  // "urn:uuid:"; digits in either case. Nothing for any other text.
  [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);

  // A new random version-4 UUID: 16 bytes from the system's cryptographic random source, with
  // the version and variant bits set.
  [[nodiscard]] static Uuid random_v4();

  // The 8-4-4-4-12 form in lower case.
  [[nodiscard]] std::string text() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
};

}  // namespace tessarine::compute::progress
