// The system clipboard as the compute thread reaches it: the window system's clipboard may only
// be used on the window's thread, so the compute side's clipboard sends each read or write there
// and waits for the answer, which the render loop gives between frames. Once the window side is
// gone, every access fails at once instead of waiting. Relayed clipboard: any thread; relay and
// SDL clipboard: main thread.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/channel.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::window {

// The answer to one clipboard request: the text read (empty for a write) or the failure.
using ClipboardAnswer = std::expected<std::string, compute::common::ClipboardError>;

// One read (no text) or write (the text) waiting for the window's thread.
struct ClipboardRequest {
  std::optional<std::string> write;
  platform::Sender<ClipboardAnswer> reply;
};

// The compute side's end: each access waits until the window's thread has carried it out.
class RelayedClipboard final : public compute::common::Clipboard {
 public:
  explicit RelayedClipboard(platform::Sender<ClipboardRequest> requests)
      : requests_(std::move(requests)) {}

  std::expected<std::string, compute::common::ClipboardError> read_text() override;
  std::expected<void, compute::common::ClipboardError> write_text(std::string text) override;

 private:
  ClipboardAnswer ask(std::optional<std::string> write);

  platform::Sender<ClipboardRequest> requests_;
};

// The window's end: carries out the waiting requests on the system clipboard.
class ClipboardRelay {
 public:
  explicit ClipboardRelay(platform::Receiver<ClipboardRequest> requests)
      : requests_(std::move(requests)) {}

  // Answers every request that waits, reading or writing `system`.
  void serve(compute::common::Clipboard& system);

 private:
  platform::Receiver<ClipboardRequest> requests_;
};

// A connected pair: the clipboard to hand to the compute side and the relay the window keeps.
[[nodiscard]] std::pair<std::shared_ptr<RelayedClipboard>, ClipboardRelay> make_clipboard_relay();

// The window system's clipboard, for the window's thread.
class SdlClipboard final : public compute::common::Clipboard {
 public:
  std::expected<std::string, compute::common::ClipboardError> read_text() override;
  std::expected<void, compute::common::ClipboardError> write_text(std::string text) override;
};

}  // namespace tessarine::window
