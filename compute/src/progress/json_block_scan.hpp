// Block scanning of JSON string text sixteen bytes at a time, shared by the save reader and
// writer: nearly all of a save is plain string text. Pure functions; any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessarine::compute::progress::json_block_scan {

// Sixteen bytes as one value of the compiler's vector extension (SSE2 or NEON registers).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// The sixteen bytes at `bytes`, which must all be readable.
inline Bytes16 load16(const char* bytes) {
  Bytes16 block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

// The number of leading zero bytes of a comparison result (16 when all are zero).
template <class Mask>
std::size_t leading_clear_bytes(const Mask& mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  // The first byte in memory is the lowest of a half on little-endian machines.
  const auto zero_bytes = [](std::uint64_t half) {
    const int bits = std::endian::native == std::endian::little ? std::countr_zero(half)
                                                                : std::countl_zero(half);
    return static_cast<std::size_t>(bits) / 8;
  };
  if (halves[0] != 0) return zero_bytes(halves[0]);
  if (halves[1] != 0) return 8 + zero_bytes(halves[1]);
  return sizeof halves;
}

}  // namespace tessarine::compute::progress::json_block_scan
