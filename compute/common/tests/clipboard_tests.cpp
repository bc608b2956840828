// The clipboard functions over an in-memory clipboard, one that always fails and one that answers
// later: the lines a paste gets, the answer a read gives once it has come, and the warning that a
// failed access leaves.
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
  void read_text(platform::Sender<ClipboardText> reply) override {
    (void)reply.send(
        std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, "no connection"}));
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
    EXPECT_EQ(split_clipboard_lines(c.text), c.lines);
  }
}

TEST(Clipboard, WrittenTextReadsBackAtOnce) {
  MemoryClipboard clipboard;
  set_clipboard(clipboard, "one\ntwo");
  const std::optional<ClipboardText> text = read_clipboard(clipboard).take();
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "one\ntwo");
}

TEST(Clipboard, NoTextIsAnAnswerAndWarnsOnce) {
  ClipboardLog log;
  MemoryClipboard clipboard;
  const std::optional<ClipboardText> text = read_clipboard(clipboard).take();
  ASSERT_TRUE(text);
  ASSERT_FALSE(*text);
  EXPECT_EQ(text->error().kind, ClipboardErrorKind::NoText);
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("Clipboard: no text on the clipboard"), std::string::npos);
}

// A read that another program answers later: nothing until the answer is sent, then the answer;
// a read whose answering end goes without an answer could not be read.
TEST(Clipboard, AReadAnsweredLaterGivesItsAnswerOnceItCame) {
  class LaterClipboard final : public Clipboard {
   public:
    void read_text(platform::Sender<ClipboardText> reply) override {
      replies.push_back(std::move(reply));
    }
    std::expected<void, ClipboardError> write_text(std::string) override { return {}; }
    std::vector<platform::Sender<ClipboardText>> replies;
  };
  LaterClipboard clipboard;
  ClipboardRead answered = read_clipboard(clipboard);
  ClipboardRead dropped = read_clipboard(clipboard);
  ASSERT_EQ(clipboard.replies.size(), 2U);
  EXPECT_FALSE(answered.take());
  EXPECT_FALSE(dropped.take());
  ASSERT_TRUE(clipboard.replies[0].send("robo_left()"));
  clipboard.replies.pop_back();
  const std::optional<ClipboardText> text = answered.take();
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "robo_left()");
  const std::optional<ClipboardText> unread = dropped.take();
  ASSERT_TRUE(unread);
  ASSERT_FALSE(*unread);
  EXPECT_EQ(unread->error().kind, ClipboardErrorKind::Unavailable);
}

TEST(Clipboard, FailuresAreWarningsNotErrors) {
  ClipboardLog log;
  BrokenClipboard clipboard;
  const std::optional<ClipboardText> text = read_clipboard(clipboard).take();
  ASSERT_TRUE(text);
  EXPECT_FALSE(*text);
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
