// A selection's text received whole or in increments, within a size bound. Pure.
#include "tessarine_compute_common/selection_transfer.hpp"

#include <fmt/format.h>

namespace tessarine::compute::common {

// Gathers clipboard text that arrives whole or in increments, and refuses to hold more than limit_
// bytes. The caller feeds pieces to take(), which judges each by the current phase and says
// whether to fetch another increment or stop. Completion and failure both lead to the Over phase,
// after which further pieces are refused; a failure also discards the text gathered so far.
std::expected<TransferStep, ClipboardError> SelectionTransfer::fail(ClipboardErrorKind kind,
                                                                    std::string message) {
  phase_ = Phase::Over;
  text_.clear();
  return std::unexpected(ClipboardError{kind, std::move(message)});
}

std::expected<void, ClipboardError> SelectionTransfer::append(std::string_view bytes) {
  // text_ never exceeds limit_, so the subtraction cannot wrap, whereas adding the sizes could.
  // With a limit of 10 and 7 bytes held, 3 more fit and 4 do not.
  if (bytes.size() > limit_ - text_.size()) {
    return std::unexpected(
        ClipboardError{ClipboardErrorKind::TooLong,
                       fmt::format("the clipboard's text is longer than {} bytes", limit_)});
  }
  text_.append(bytes);
  return {};
}

std::expected<TransferStep, ClipboardError> SelectionTransfer::take(const SelectionPiece& piece) {
  using Kind = SelectionPiece::Kind;
  switch (phase_) {
    case Phase::Over:
      return std::unexpected(
          ClipboardError{ClipboardErrorKind::Unavailable, "the clipboard transfer is over"});
    case Phase::Reply:
      if (piece.kind == Kind::Increments) {
        // Refuses an oversized transfer before any of it is fetched. The announced size is not
        // relied on further: append still counts the real bytes.
        if (piece.announced > limit_) {
          return fail(ClipboardErrorKind::TooLong,
                      fmt::format("the clipboard's text is announced at {} bytes, more than {}",
                                  piece.announced, limit_));
        }
        phase_ = Phase::Increments;
        return TransferStep::NextIncrement;
      }
      if (piece.kind != Kind::Text || piece.format != 8) {
        return fail(ClipboardErrorKind::NoText, "no text on the clipboard");
      }
      if (auto appended = append(piece.bytes); !appended) {
        return fail(appended.error().kind, std::move(appended.error().message));
      }
      phase_ = Phase::Over;
      return TransferStep::Done;
    case Phase::Increments:
      if (piece.kind != Kind::Text || piece.format != 8) {
        return fail(ClipboardErrorKind::Unavailable,
                    "the clipboard's owner sent an increment that is not text");
      }
      // An empty piece marks the end of an incremental transfer. In the Reply phase, by contrast,
      // an empty text is simply a complete, empty result.
      if (piece.bytes.empty()) {
        phase_ = Phase::Over;
        return TransferStep::Done;
      }
      if (auto appended = append(piece.bytes); !appended) {
        return fail(appended.error().kind, std::move(appended.error().message));
      }
      return TransferStep::NextIncrement;
  }
  // Reached only if phase_ holds none of the listed values, since each case returns.
  return fail(ClipboardErrorKind::Unavailable, "the clipboard transfer is over");
}

}  // namespace tessarine::compute::common
