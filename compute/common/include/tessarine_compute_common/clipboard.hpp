// Text transfer with the system clipboard for the code editor: copy and cut write the selection,
// paste reads the clipboard as lines. A read is asked for and answered later, so that a
// clipboard whose owner is slow never holds the editor up. One process-wide lock serialises every
// access, so the functions are safe on any thread; the editor calls them on the compute thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/channel.hpp"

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

// The clipboard's text, UTF-8, or why it could not be read.
using ClipboardText = std::expected<std::string, ClipboardError>;

// The system clipboard as the game reaches it. The window layer provides the real one (its
// calls are carried out on the window's thread); headless runs and tests use MemoryClipboard.
// Callers go through read_clipboard and set_clipboard, which hold the lock.
class Clipboard {
 public:
  Clipboard() = default;
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  virtual ~Clipboard() = default;

  // Asks for the clipboard's text and answers on `reply`: at once, or once another program
  // that holds the clipboard has handed its text over. A reply end dropped unanswered means the
  // clipboard could not be read.
  virtual void read_text(platform::Sender<ClipboardText> reply) = 0;

  // Replaces the clipboard's content with `text`, UTF-8.
  virtual std::expected<void, ClipboardError> write_text(std::string text) = 0;
};

// A clipboard held in memory, for headless runs and tests; it starts without text.
class MemoryClipboard final : public Clipboard {
 public:
  MemoryClipboard() = default;
  explicit MemoryClipboard(std::string text) : text_(std::move(text)) {}

  void read_text(platform::Sender<ClipboardText> reply) override;
  std::expected<void, ClipboardError> write_text(std::string text) override;

  // What the clipboard holds, for checks; none when it holds no text.
  [[nodiscard]] const std::optional<std::string>& text() const { return text_; }

 private:
  std::optional<std::string> text_;
};

// One read of the clipboard on its way; it belongs to the thread that asked.
class ClipboardRead {
 public:
  explicit ClipboardRead(platform::Receiver<ClipboardText> answer) : answer_(std::move(answer)) {}

  // The answer once it has come, a failure logged as a warning; none while it has not. The
  // read is done with once it has given its answer.
  [[nodiscard]] std::optional<ClipboardText> take();

 private:
  platform::Receiver<ClipboardText> answer_;
};

// Asks `clipboard` for its text.
[[nodiscard]] ClipboardRead read_clipboard(Clipboard& clipboard);

// The clipboard's text as the lines a paste inserts: split at line feeds (a carriage return
// before one goes with it), with a final empty line when the text ends with a line feed; no lines
// at all for an empty text.
[[nodiscard]] std::vector<std::string> split_clipboard_lines(std::string_view text);

// Puts `text` on the clipboard; a failure is logged as a warning and leaves the clipboard as it
// was.
void set_clipboard(Clipboard& clipboard, std::string text);

}  // namespace tessarine::compute::common
