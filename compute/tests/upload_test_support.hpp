// Helpers of the network-thread tests: undoing the packing of uploaded code, and a thread's two
// channels with the thread's ends kept by the test. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/channel.hpp"
#include "progress/gzip.hpp"

namespace tessarine::compute::online::test_support {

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

// A network thread's request and result channels: the compute side's ends (`to_thread`,
// `from_thread`) for the handle under test, and the thread's ends, which the test serves.
template <class Request, class Result>
struct ThreadChannels {
  platform::Sender<Request> to_thread;
  platform::Receiver<Result> from_thread;
  platform::Receiver<Request> requests;
  platform::Sender<Result> results;
};

template <class Request, class Result>
ThreadChannels<Request, Result> thread_channels() {
  auto [request_sender, request_receiver] = platform::make_channel<Request>();
  auto [result_sender, result_receiver] = platform::make_channel<Result>();
  return {std::move(request_sender), std::move(result_receiver), std::move(request_receiver),
          std::move(result_sender)};
}

}  // namespace tessarine::compute::online::test_support
