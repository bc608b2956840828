// The text of a shared selection (the X11 clipboard) as the program that holds it hands it over:
// whole in one reply, or in increments after an announcement, the receiver deleting each
// increment to ask for the next and an empty increment ending the text. The window side reads
// the receiving property and gives what it held to a transfer, which holds the size bound and
// says what comes next. Pure; a transfer belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::compute::common {

// What one read of the receiving property held.
struct SelectionPiece {
  enum class Kind : std::uint8_t {
    Text,        // text in the form asked for
    Increments,  // the announcement that the text comes in increments
    Other,       // no property, or one of another type
  };
  Kind kind = Kind::Other;
  std::uint8_t format = 0;      // bits per item as the window system gives them: 8, 16 or 32
  std::string_view bytes;       // the items' bytes (Text)
  std::uint64_t announced = 0;  // the least size the text will have in bytes (Increments)
};

// What a transfer waits for after a piece.
enum class TransferStep : std::uint8_t {
  Done,           // the text is whole
  NextIncrement,  // the next increment, once the property is deleted
};

// One selection's text on its way in, never longer than its bound.
class SelectionTransfer {
 public:
  // A transfer that gives up on texts longer than `limit` bytes.
  explicit SelectionTransfer(std::size_t limit) : limit_(limit) {}

  // Takes the reply to the conversion request, then each increment. A text longer than the
  // bound fails with TooLong, a reply without text with NoText, and a broken run of increments
  // with Unavailable; after Done or a failure every piece fails.
  [[nodiscard]] std::expected<TransferStep, ClipboardError> take(const SelectionPiece& piece);

  // The text received so far; whole after Done.
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] std::string take_text() { return std::move(text_); }

 private:
  enum class Phase : std::uint8_t { Reply, Increments, Over };

  std::expected<TransferStep, ClipboardError> fail(ClipboardErrorKind kind, std::string message);
  // Appends `bytes` unless that takes the text past the bound.
  std::expected<void, ClipboardError> append(std::string_view bytes);

  std::size_t limit_;
  Phase phase_ = Phase::Reply;
  std::string text_;
};

}  // namespace tessarine::compute::common
