// Profile ids as text. Any thread.
#include "tessarine_compute/progress/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace tessarine::compute::progress {

namespace {

constexpr std::string_view k_urn_prefix = "urn:uuid:";
constexpr std::size_t k_simple_length = 32;
constexpr std::size_t k_hyphenated_length = 36;

// Takes both letter cases; -1 lets parse tell a bad character from the digit 0.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_hyphen_position(std::size_t index) {
  return index == 8 || index == 13 || index == 18 || index == 23;
}

}  // namespace

// Accepts 32 bare digits, the 36-character hyphenated form, and the latter behind the lower-case
// URN prefix. The prefix before bare digits fails the length check.
std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() == k_urn_prefix.size() + k_hyphenated_length && text.starts_with(k_urn_prefix)) {
    text.remove_prefix(k_urn_prefix.size());
  }
  const bool hyphenated = text.size() == k_hyphenated_length;
  if (!hyphenated && text.size() != k_simple_length) return std::nullopt;
  Uuid uuid;
  std::size_t nibble = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (hyphenated && is_hyphen_position(index)) {
      if (text[index] != '-') return std::nullopt;
      continue;
    }
    const int value = hex_value(text[index]);
    if (value < 0) return std::nullopt;
    // `nibble` counts digits only, so hyphens do not shift the bytes. The first digit of a pair
    // sets the high half and the second is merged in: "a7" gives 0xA0, then 0xA7.
    auto& byte = uuid.bytes[nibble / 2];
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
    ++nibble;
  }
  return uuid;
}

Uuid Uuid::random_v4() {
  Uuid uuid;
  std::size_t filled = 0;
  while (filled < uuid.bytes.size()) {
    const auto got = ::getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
    // An interrupted call is repeated, and a short read continues behind the bytes already filled.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // A kernel without getrandom still has the library's device; an id only needs to be unique.
  if (filled < uuid.bytes.size()) {
    std::random_device device;
    for (auto& byte : uuid.bytes) byte = static_cast<std::uint8_t>(device());
  }
  // These masks set version 4 and the RFC variant and leave the other bits random: 0xFF becomes
  // 0x4F in byte 6 and 0xBF in byte 8.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
  return uuid;
}

std::string Uuid::text() const {
  static constexpr char k_hex_digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(k_hyphenated_length);
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    // Hyphens before these bytes land at text positions 8, 13, 18 and 23, where parse expects
    // them.
    if (index == 4 || index == 6 || index == 8 || index == 10) out.push_back('-');
    out.push_back(k_hex_digits[bytes[index] >> 4]);
    out.push_back(k_hex_digits[bytes[index] & 0xF]);
  }
  return out;
}

}  // namespace tessarine::compute::progress
