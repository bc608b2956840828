// Fuzz target for the clipboard transfer that takes another program's replies on X11: whatever
// an owner writes into the receiving property, in whatever order, the transfer ends in a text or
// an error with a message, never holds more than its bound, asks for increments only after an
// announcement, takes nothing after its end, and a text it finishes is exactly the text pieces
// it was given in order.
//
//   input := limit:u16 piece*
//   piece := kind:u8 format:u8 announced:u16 length:u8 bytes[length]
//   kind % 3: text, increments, other; the limit is in bytes (small, so that it is reached).
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessarine_compute_common/selection_transfer.hpp"

namespace {

using namespace tessarine::compute::common;

void check(bool holds, std::string_view what) {
  if (!holds) {
    fmt::print(stderr, "clipboard transfer invariant broken: {}\n", what);
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto byte = [&input]() -> std::uint8_t {
    if (input.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(input.front());
    input.remove_prefix(1);
    return value;
  };
  const std::size_t limit = byte() | (std::size_t{byte()} << 8);
  SelectionTransfer transfer(limit);
  std::string expected;
  bool announced = false;
  bool over = false;
  while (!input.empty()) {
    SelectionPiece piece;
    piece.kind = static_cast<SelectionPiece::Kind>(byte() % 3);
    piece.format = byte();
    piece.announced = byte() | (std::uint64_t{byte()} << 8);
    // The length byte is taken before the rest is measured: both in one call could be read in
    // either order.
    const std::size_t wanted = byte();
    const std::size_t length = std::min(wanted, input.size());
    piece.bytes = input.substr(0, length);
    input.remove_prefix(length);

    const auto step = transfer.take(piece);
    if (over) {
      check(!step, "a piece taken after the end");
      continue;
    }
    if (!step) {
      check(!step.error().message.empty(), "an error without a message");
      check(transfer.text().empty(), "a failed transfer keeps text");
      over = true;
      continue;
    }
    check(transfer.text().size() <= limit, "more text than the bound");
    const bool text = piece.kind == SelectionPiece::Kind::Text && piece.format == 8;
    if (text) expected.append(piece.bytes);
    if (*step == TransferStep::NextIncrement) {
      check(announced || piece.kind == SelectionPiece::Kind::Increments,
            "an increment asked for without an announcement");
      announced = true;
    } else {
      check(text, "a text finished by a piece that is not text");
      check(transfer.text() == expected, "the text is not the pieces in order");
      over = true;
    }
  }
  return 0;
}
