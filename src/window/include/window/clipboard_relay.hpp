// The system clipboard as the compute thread reaches it: the window system's clipboard may only
// be used on the window's thread, so the compute side's clipboard sends each read or write there;
// the render loop carries them out between frames. A write is waited for; a read is answered
// later, once the program that holds the clipboard has handed its text over, and the window's
// thread takes what it hands over a frame at a time, so that neither thread ever waits for
// another program. Once the window side is gone, every access fails at once. Relayed clipboard:
// any thread; relay and SDL clipboard: main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel.hpp"
#include "platform/pacing.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::window {

// One read (no text) or write (the text) for the window's thread, and where its answer goes:
// the text read, or for a write an empty text.
struct ClipboardRequest {
  std::optional<std::string> write;
  platform::Sender<compute::common::ClipboardText> reply;
};

// The compute side's end: a write waits until the window's thread has carried it out, a read
// is answered on its reply end later.
class RelayedClipboard final : public compute::common::Clipboard {
 public:
  explicit RelayedClipboard(platform::Sender<ClipboardRequest> requests)
      : requests_(std::move(requests)) {}

  void read_text(platform::Sender<compute::common::ClipboardText> reply) override;
  std::expected<void, compute::common::ClipboardError> write_text(std::string text) override;

 private:
  platform::Sender<ClipboardRequest> requests_;
};

// The window's end: carries out the waiting requests on the system clipboard.
class ClipboardRelay {
 public:
  explicit ClipboardRelay(platform::Receiver<ClipboardRequest> requests)
      : requests_(std::move(requests)) {}

  // Carries out every request that waits on `system`: a write at once, a read handed on, to be
  // answered on its reply end by `system`.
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
// the clipboard as unreadable: a text as long as a program comes within a second even in
// increments (one a frame), and the game draws and takes keys while it comes.
inline constexpr std::chrono::milliseconds k_clipboard_patience{10'000};

// The window system's clipboard, for the window's thread. On X11 what another program holds is
// read over a connection of its own, whole or in increments, up to the longest program, and
// answered once it has come; the window system's own calls read what the game holds, at once,
// and write.
class SdlClipboard final : public compute::common::Clipboard {
 public:
  // `window_id`: the game's window (0: none yet); `clock`: what the patience is measured on, which
  // must outlive the clipboard; `patience`: how long another program may take.
  explicit SdlClipboard(std::uint32_t window_id,
                        const platform::PacingClock& clock = platform::steady_pacing_clock(),
                        std::chrono::milliseconds patience = k_clipboard_patience);
  ~SdlClipboard() override;

  void read_text(platform::Sender<compute::common::ClipboardText> reply) override;
  std::expected<void, compute::common::ClipboardError> write_text(std::string text) override;

  // Takes what other programs have handed over since the last call, without waiting, and
  // answers each read whose text is whole or failed, and each whose patience has passed as
  // unreadable. The render loop calls it once a pass.
  void continue_reads();

 private:
  struct WaitingRead;

  std::uint32_t window_id_;
  const platform::PacingClock* clock_;
  std::chrono::milliseconds patience_;
  std::vector<WaitingRead> reads_;
};

}  // namespace tessarine::window
