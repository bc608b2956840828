// Text transfer with the system clipboard for the code editor: copy and cut write the selection,
// paste reads the clipboard as lines. One process-wide lock serialises every access, so the
// functions are safe on any thread; the editor calls them on the compute thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::compute::common {

// Why the clipboard could not be read or written.
enum class ClipboardErrorKind : std::uint8_t {
  NoText,       // the clipboard holds nothing, or something that is not text
  Unavailable,  // the system clipboard could not be reached or read
  TooLong,      // the clipboard's text is longer than the longest program
};

// A failed clipboard access: a kind to branch on and the system's text to log.
struct ClipboardError {
  ClipboardErrorKind kind = ClipboardErrorKind::Unavailable;
  std::string message;
};

// The system clipboard as the game reaches it. The window layer provides the real one (its
// calls are carried out on the window's thread); headless runs and tests use MemoryClipboard.
// Callers go through clipboard_text, clipboard_lines and set_clipboard, which hold the lock.
class Clipboard {
 public:
  Clipboard() = default;
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  virtual ~Clipboard() = default;

  // The clipboard's text, UTF-8.
  virtual std::expected<std::string, ClipboardError> read_text() = 0;

  // Replaces the clipboard's content with `text`, UTF-8.
  virtual std::expected<void, ClipboardError> write_text(std::string text) = 0;
};

// A clipboard held in memory, for headless runs and tests; it starts without text.
class MemoryClipboard final : public Clipboard {
 public:
  MemoryClipboard() = default;
  explicit MemoryClipboard(std::string text) : text_(std::move(text)) {}

  std::expected<std::string, ClipboardError> read_text() override;
  std::expected<void, ClipboardError> write_text(std::string text) override;

  // What the clipboard holds, for checks; none when it holds no text.
  [[nodiscard]] const std::optional<std::string>& text() const { return text_; }

 private:
  std::optional<std::string> text_;
};

// The clipboard's text, or why it cannot be read, which is logged as a warning.
[[nodiscard]] std::expected<std::string, ClipboardError> read_clipboard(Clipboard& clipboard);

// The clipboard's text; none when it cannot be read, which is logged as a warning.
[[nodiscard]] std::optional<std::string> clipboard_text(Clipboard& clipboard);

// The clipboard's text as the lines a paste inserts: split at line feeds (a carriage return
// before one goes with it), with a final empty line when the text ends with a line feed; no lines
// at all for an empty or unreadable clipboard.
[[nodiscard]] std::vector<std::string> clipboard_lines(Clipboard& clipboard);

// The lines of `text` as clipboard_lines cuts them.
[[nodiscard]] std::vector<std::string> split_clipboard_lines(std::string_view text);

// Puts `text` on the clipboard; a failure is logged as a warning and leaves the clipboard as it
// was.
void set_clipboard(Clipboard& clipboard, std::string text);

}  // namespace tessarine::compute::common
