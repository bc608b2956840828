// Clipboard access behind the process-wide lock, and the split of clipboard text into lines.
// Any thread.
#include "tessarine_compute_common/clipboard.hpp"

#include <mutex>
#include <utility>

#include "platform/log.hpp"

namespace tessarine::compute::common {
namespace {

constexpr std::string_view k_log_target = "tessarine_compute::common::clipboard";

// Serialises every access to the system clipboard, whichever thread asks.
std::mutex& clipboard_lock() {
  static std::mutex lock;
  return lock;
}

void log_failure(const ClipboardError& error) {
  platform::logger(k_log_target)->warn("Clipboard: {}", error.message);
}

}  // namespace

std::expected<std::string, ClipboardError> MemoryClipboard::read_text() {
  if (!text_)
    return std::unexpected(ClipboardError{ClipboardErrorKind::NoText, "no text on the clipboard"});
  return *text_;
}

std::expected<void, ClipboardError> MemoryClipboard::write_text(std::string text) {
  text_ = std::move(text);
  return {};
}

std::expected<std::string, ClipboardError> read_clipboard(Clipboard& clipboard) {
  std::expected<std::string, ClipboardError> text;
  {
    std::lock_guard lock(clipboard_lock());
    text = clipboard.read_text();
  }
  if (!text) log_failure(text.error());
  return text;
}

std::optional<std::string> clipboard_text(Clipboard& clipboard) {
  auto text = read_clipboard(clipboard);
  if (!text) return std::nullopt;
  return std::move(*text);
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
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(feed + 1);
    if (text.empty()) lines.emplace_back();
  }
  return lines;
}

std::vector<std::string> clipboard_lines(Clipboard& clipboard) {
  return split_clipboard_lines(clipboard_text(clipboard).value_or(std::string()));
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
