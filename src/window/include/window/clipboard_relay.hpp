// The system clipboard as the compute thread reaches it: the window system's clipboard may only
// be used on the window's thread, so the compute side's clipboard sends each read or write there
// and waits for the answer, which the render loop gives between frames. Once the window side is
// gone, every access fails at once instead of waiting. Relayed clipboard: any thread; relay and
// SDL clipboard: main thread.
#pragma once

#include <chrono>
#include <cstdint>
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

  // Whether a request waits to be served, or every compute-side end is gone. Tests use it to know
  // an access waits on this side.
  [[nodiscard]] bool request_waiting() const { return requests_.ready(); }

 private:
  platform::Receiver<ClipboardRequest> requests_;
};

// A connected pair: the clipboard to hand to the compute side and the relay the window keeps.
[[nodiscard]] std::pair<std::shared_ptr<RelayedClipboard>, ClipboardRelay> make_clipboard_relay();

// How long another program may take to hand the clipboard's text over before the paste counts
// the clipboard as unreadable: a text as long as a program takes milliseconds, and the window
// waits while it comes.
inline constexpr std::chrono::milliseconds k_clipboard_patience{10'000};

// The window system's clipboard, for the window's thread. On X11 what another program holds is
// read over a connection of its own, whole or in increments, up to the longest program; the
// window system's own calls read what the game holds and write.
class SdlClipboard final : public compute::common::Clipboard {
 public:
  // `window_id`: the game's window (0: none yet); `patience`: how long another program may take.
  explicit SdlClipboard(std::uint32_t window_id = 0,
                        std::chrono::milliseconds patience = k_clipboard_patience)
      : window_id_(window_id), patience_(patience) {}

  std::expected<std::string, compute::common::ClipboardError> read_text() override;
  std::expected<void, compute::common::ClipboardError> write_text(std::string text) override;

 private:
  std::uint32_t window_id_;
  std::chrono::milliseconds patience_;
};

}  // namespace tessarine::window
