// The clipboard functions over an in-memory clipboard and one that always fails: the lines a
// paste gets, and the warning that a failed access leaves.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "tessarine_compute_common/clipboard.hpp"

namespace tessarine::compute::common {
namespace {

using Lines = std::vector<std::string>;

// A system clipboard that cannot be reached at all.
class BrokenClipboard final : public Clipboard {
 public:
  std::expected<std::string, ClipboardError> read_text() override {
    return std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, "no connection"});
  }
  std::expected<void, ClipboardError> write_text(std::string) override {
    return std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, "no connection"});
  }
};

// Collects what the clipboard logs while it lives.
class ClipboardLog {
 public:
  ClipboardLog() { logger_->sinks().push_back(sink_); }
  ClipboardLog(const ClipboardLog&) = delete;
  ClipboardLog& operator=(const ClipboardLog&) = delete;
  ~ClipboardLog() { std::erase(logger_->sinks(), sink_); }

  std::vector<std::string> messages() const { return sink_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::logger> logger_ =
      platform::logger("tessarine_compute::common::clipboard");
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
};

TEST(Clipboard, LinesOfAText) {
  const struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"x\n", {"x", ""}},
      {"\n", {"", ""}},
      {"\n\n", {"", "", ""}},
      {"a\rb", {"a\rb"}},  // a lone carriage return is text
      {"ä\nö€", {"ä", "ö€"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryClipboard clipboard(c.text);
    EXPECT_EQ(clipboard_lines(clipboard), c.lines);
  }
}

TEST(Clipboard, WrittenTextReadsBack) {
  MemoryClipboard clipboard;
  set_clipboard(clipboard, "one\ntwo");
  EXPECT_EQ(clipboard_text(clipboard), "one\ntwo");
  EXPECT_EQ(clipboard_lines(clipboard), (Lines{"one", "two"}));
}

TEST(Clipboard, NoTextPastesNothingAndWarnsOnce) {
  ClipboardLog log;
  MemoryClipboard clipboard;
  EXPECT_EQ(clipboard_lines(clipboard), Lines{});
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("Clipboard: no text on the clipboard"), std::string::npos);
}

TEST(Clipboard, FailuresAreWarningsNotErrors) {
  ClipboardLog log;
  BrokenClipboard clipboard;
  EXPECT_EQ(clipboard_text(clipboard), std::nullopt);
  set_clipboard(clipboard, "lost");
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2U);
  for (const auto& message : messages) {
    EXPECT_NE(message.find("[warning]"), std::string::npos) << message;
    EXPECT_NE(message.find("Clipboard: no connection"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace tessarine::compute::common
