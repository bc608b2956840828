// Lists of characters a font can draw, drawn at random but the same in every run: the garbling
// of locked words replaces characters with entries of these lists. One builder serves every list;
// the lists of the four reference fonts are built once per process, ahead of need on a thread of
// their own. Any thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "tessarine_compute_font/font.hpp"

namespace tessarine::compute::font {

// The xoshiro256++ generator: small, fast and seedable, so that a fixed seed gives the same
// sequence on every machine.
class Xoshiro256pp {
 public:
  // Starts from 32 seed bytes read as four 64-bit little-endian state words; they must not all
  // be zero.
  explicit constexpr Xoshiro256pp(const std::array<std::uint8_t, 32>& seed) noexcept {
    for (std::size_t word = 0; word < 4; ++word) {
      std::uint64_t value = 0;
      for (std::size_t byte = 0; byte < 8; ++byte) {
        value |= static_cast<std::uint64_t>(seed[word * 8 + byte]) << (8 * byte);
      }
      state_[word] = value;
    }
  }

  // The next 64-bit output: rotl(s0 + s3, 23) + s0, then the state steps on.
  constexpr std::uint64_t next() noexcept {
    const std::uint64_t result = std::rotl(state_[0] + state_[3], 23) + state_[0];
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = std::rotl(state_[3], 45);
    return result;
  }

  // A uniform integer in [0, bound), bound > 0: outputs below 2^64 mod bound are drawn again,
  // so that the remainder has no bias.
  constexpr std::uint64_t below(std::uint64_t bound) noexcept {
    const std::uint64_t threshold = (0 - bound) % bound;
    for (;;) {
      const std::uint64_t value = next();
      if (value >= threshold) return value % bound;
    }
  }

 private:
  std::array<std::uint64_t, 4> state_{};
};

// The fixed seed of every candidate list (and of the garbling's own draws).
inline constexpr std::array<std::uint8_t, 32> GARBLE_SEED = {
    0x54, 0x65, 0x73, 0x73, 0x61, 0x72, 0x69, 0x6E, 0x65, 0x20, 0x67, 0x61, 0x72, 0x62, 0x6C, 0x65,
    0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15, 0xF3, 0x9C, 0xC0, 0x60, 0x5C, 0xED, 0xC8, 0x34};

// Draws characters a font can draw, each at most once.
class GarblePicker {
 public:
  // A picker over `font` with its generator at GARBLE_SEED.
  explicit GarblePicker(FontHandle font);

  // A character the font maps to a glyph other than 0 that this picker has not returned
  // before, drawn uniformly among the Unicode scalar values; none once the font has no such
  // character left.
  [[nodiscard]] std::optional<char32_t> random_garble_char();

 private:
  [[nodiscard]] bool mapped(char32_t c) const noexcept {
    return ((mapped_bits_[c >> 6] >> (c & 63)) & 1) != 0;
  }

  Xoshiro256pp generator_{GARBLE_SEED};
  FontHandle font_;
  std::vector<std::uint64_t> mapped_bits_;  // one bit per code point the font maps
  std::unordered_set<char32_t> returned_;
};

// A font's candidate list: n = ⌊glyph count / 2⌋ characters from a fresh picker, in the order
// drawn, n capped by the characters the font maps, so the build ends for every font.
[[nodiscard]] std::vector<char32_t> build_candidate_list(const FontHandle& font);

// The candidate lists of the four reference fonts, in reference_fonts() order; built on the
// first call (later callers wait for that one build) and kept for the rest of the run. The
// garbling of locked words reads these lists.
[[nodiscard]] const std::vector<std::vector<char32_t>>& font_char_samples();

// Starts building font_char_samples() on a thread of its own and returns at once.
void prefetch_font_char_samples();

// Waits until a prefetch started by prefetch_font_char_samples() has built the lists; returns
// at once when none was started. The program calls it as `main` ends, so that no thread is at
// work while the process exits and its leak check runs.
void wait_for_font_samples_prefetch();

}  // namespace tessarine::compute::font
