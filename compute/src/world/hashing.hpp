// The digests the game identifies content by: BLAKE2s for design hashes and short digests,
// XxHash64 for upload keys and de-duplication. Each hasher is a plain value used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::compute::world {

// An unkeyed BLAKE2s digest built from pieces fed in order.
class Blake2s {
 public:
  static constexpr std::size_t k_max_digest_size = 32;  // BLAKE2s digests are 1 to 32 bytes

  // A hasher for digests of `digest_size` bytes; a size outside 1..32 is a broken invariant.
  explicit Blake2s(std::size_t digest_size = k_max_digest_size);
  Blake2s(const Blake2s& other);
  Blake2s& operator=(const Blake2s& other);
  ~Blake2s();

  // Feeds bytes.
  void update(std::string_view bytes);
  void update(std::span<const std::uint8_t> bytes);

  // The digest of everything fed so far.
  [[nodiscard]] std::vector<std::uint8_t> digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The 32-byte BLAKE2s digest of `bytes` as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string blake2s_hex(std::string_view bytes);

// Lower-case hexadecimal digits of `bytes`, two per byte.
[[nodiscard]] std::string to_hex(std::span<const std::uint8_t> bytes);

// An XxHash64 digest built from pieces fed in order.
class XxHash64 {
 public:
  // A hasher with the given seed.
  explicit XxHash64(std::uint64_t seed = 0);
  XxHash64(const XxHash64& other);
  XxHash64& operator=(const XxHash64& other);
  ~XxHash64();

  // Feeds bytes.
  void update(std::string_view bytes);

  // The digest of everything fed so far.
  [[nodiscard]] std::uint64_t digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessarine::compute::world
