// Clipboard access behind the process-wide lock, and the split of clipboard text into lines.
// Any thread.
#include "tessarine_compute_common/clipboard.hpp"

#include <mutex>
#include <utility>

#include "platform/log.hpp"

namespace tessarine::compute::common {
namespace {

// Reads and writes clipboard text through the Clipboard interface, holding one process-wide mutex
// around each call made into it here. A read comes back through a channel: read_clipboard gives
// the sending end to the clipboard and returns a ClipboardRead, which the caller polls with take()
// until an answer appears. Failures of reads and writes are logged, and a failed read also reaches
// the caller.
constexpr std::string_view k_log_target = "tessarine_compute::common::clipboard";

// Serialises every access to the system clipboard, whichever thread asks.
std::mutex& clipboard_lock() {
  // A function-local static is built on first use, and the language makes that thread-safe.
  static std::mutex lock;
  return lock;
}

void log_failure(const ClipboardError& error) {
  platform::logger(k_log_target)->warn("Clipboard: {}", error.message);
}

}  // namespace

void MemoryClipboard::read_text(platform::Sender<ClipboardText> reply) {
  if (text_) {
    (void)reply.send(*text_);
  } else {
    (void)reply.send(
        std::unexpected(ClipboardError{ClipboardErrorKind::NoText, "no text on the clipboard"}));
  }
}

std::expected<void, ClipboardError> MemoryClipboard::write_text(std::string text) {
  text_ = std::move(text);
  return {};
}

std::optional<ClipboardText> ClipboardRead::take() {
  auto answer = answer_.try_recv();
  // Empty means the answer is still pending, so the caller polls again; another receive error is
  // turned into Unavailable below.
  if (!answer && answer.error() == platform::RecvError::Empty) return std::nullopt;
  ClipboardText text =
      answer ? std::move(*answer)
             : std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable,
                                              "the clipboard's reader ended without an answer"});
  if (!text) log_failure(text.error());
  return text;
}

ClipboardRead read_clipboard(Clipboard& clipboard) {
  auto [reply, answer] = platform::make_channel<ClipboardText>();
  {
    // The lock covers the request only, not the wait for the answer.
    std::lock_guard lock(clipboard_lock());
    clipboard.read_text(std::move(reply));
  }
  return ClipboardRead(std::move(answer));
}

std::vector<std::string> split_clipboard_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    auto line = text.substr(0, feed);
    // Only a carriage return right before a line feed is dropped; "a\r" without a feed keeps it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(feed + 1);
    // A closing line feed yields a final empty line: "a\n" gives "a" and "", while empty text
    // gives no lines.
    if (text.empty()) lines.emplace_back();
  }
  return lines;
}

void set_clipboard(Clipboard& clipboard, std::string text) {
  std::expected<void, ClipboardError> written;
  {
    std::lock_guard lock(clipboard_lock());
    written = clipboard.write_text(std::move(text));
  }
  if (!written) log_failure(written.error());
}

}  // namespace tessarine::compute::common
