// Helpers of the upload tests: undoing the packing of uploaded code. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "progress/gzip.hpp"

namespace tessarine::compute::compute::test_support {

// Standard padded Base64 back to bytes; fails the test on a character outside the alphabet.
inline std::string base64_decode(std::string_view text) {
  constexpr std::string_view k_alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  EXPECT_EQ(text.size() % 4, 0u) << text;
  std::string out;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t value = k_alphabet.find(c);
    EXPECT_NE(value, std::string_view::npos) << c;
    if (value == std::string_view::npos) return {};
    group = (group << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((group >> bits) & 0xFF));
    }
  }
  return out;
}

// The JSON text inside packed code.
inline std::string unpack_code(std::string_view packed) {
  const auto json = progress::gzip_decompress(base64_decode(packed));
  EXPECT_TRUE(json.has_value());
  return json ? *json : std::string();
}

}  // namespace tessarine::compute::compute::test_support
