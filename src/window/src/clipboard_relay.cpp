// The clipboard relay between the compute thread and the window's thread, and the window
// system's clipboard. RelayedClipboard: any thread; the rest: main thread.
#include "window/clipboard_relay.hpp"

#include <SDL.h>

#ifdef TESSARINE_X11_CLIPBOARD
#include <string_view>

#include "kestrel_lang/limits.hpp"
#include "x11_selection.hpp"
#endif

namespace tessarine::window {

using compute::common::ClipboardError;
using compute::common::ClipboardErrorKind;
using compute::common::ClipboardText;

namespace {

ClipboardError window_gone() {
  return ClipboardError{ClipboardErrorKind::Unavailable, "the window is gone"};
}

// The clipboard's text through the window system's own calls.
ClipboardText sdl_clipboard_text() {
  if (SDL_HasClipboardText() != SDL_TRUE) {
    return std::unexpected(ClipboardError{ClipboardErrorKind::NoText, "no text on the clipboard"});
  }
  char* text = SDL_GetClipboardText();
  if (text == nullptr) {
    return std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, SDL_GetError()});
  }
  std::string copy(text);
  SDL_free(text);
  return copy;
}

}  // namespace

void RelayedClipboard::read_text(platform::Sender<ClipboardText> reply) {
  auto refused = requests_.send(ClipboardRequest{std::nullopt, std::move(reply)});
  if (!refused) (void)refused.error().reply.send(std::unexpected(window_gone()));
}

std::expected<void, ClipboardError> RelayedClipboard::write_text(std::string text) {
  auto [reply, answer] = platform::make_channel<ClipboardText>();
  if (!requests_.send(ClipboardRequest{std::move(text), std::move(reply)})) {
    return std::unexpected(window_gone());
  }
  // A request dropped unanswered (the window side ended) drops its reply end with it.
  auto answered = answer.recv();
  if (!answered) return std::unexpected(window_gone());
  if (!*answered) return std::unexpected(std::move(answered->error()));
  return {};
}

void ClipboardRelay::serve(compute::common::Clipboard& system) {
  for (ClipboardRequest& request : requests_.try_recv_all()) {
    if (!request.write) {
      system.read_text(std::move(request.reply));
      continue;
    }
    ClipboardText answer;
    auto written = system.write_text(std::move(*request.write));
    if (!written) answer = std::unexpected(std::move(written.error()));
    (void)request.reply.send(std::move(answer));
  }
}

std::pair<std::shared_ptr<RelayedClipboard>, ClipboardRelay> make_clipboard_relay() {
  auto [sender, receiver] = platform::make_channel<ClipboardRequest>();
  return {std::make_shared<RelayedClipboard>(std::move(sender)),
          ClipboardRelay(std::move(receiver))};
}

// A read of another program's text that has not come yet.
struct SdlClipboard::WaitingRead {
#ifdef TESSARINE_X11_CLIPBOARD
  X11ClipboardRead read;
#endif
  platform::Sender<ClipboardText> reply;
  platform::PacingInstant deadline;
};

SdlClipboard::SdlClipboard(std::uint32_t window_id, const platform::PacingClock& clock,
                           std::chrono::milliseconds patience)
    : window_id_(window_id), clock_(&clock), patience_(patience) {}

SdlClipboard::~SdlClipboard() = default;

void SdlClipboard::read_text(platform::Sender<ClipboardText> reply) {
#ifdef TESSARINE_X11_CLIPBOARD
  // SDL's read on X11 waits on this thread for another program's text, takes it only when it
  // comes whole, and takes the clipboard over when its owner is slow; another program's text is
  // read here instead, and answered once it has come.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && std::string_view(driver) == "x11") {
    auto started = X11ClipboardRead::start(x11_window_of(window_id_), kestrel::k_max_source_bytes);
    if (!started) {
      (void)reply.send(std::unexpected(std::move(started.error())));
      return;
    }
    if (*started) {
      reads_.push_back(
          WaitingRead{std::move(**started), std::move(reply), clock_->now() + patience_});
      return;
    }
  }
#endif
  (void)reply.send(sdl_clipboard_text());
}

void SdlClipboard::continue_reads() {
#ifdef TESSARINE_X11_CLIPBOARD
  if (reads_.empty()) return;
  const platform::PacingInstant now = clock_->now();
  std::erase_if(reads_, [&](WaitingRead& waiting) {
    std::optional<ClipboardText> answer = waiting.read.advance();
    if (!answer && now >= waiting.deadline) {
      answer = std::unexpected(
          ClipboardError{ClipboardErrorKind::Unavailable,
                         "the clipboard's owner did not hand its text over in time"});
    }
    if (!answer) return false;
    (void)waiting.reply.send(std::move(*answer));
    return true;
  });
#endif
}

std::expected<void, ClipboardError> SdlClipboard::write_text(std::string text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    return std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, SDL_GetError()});
  }
  return {};
}

}  // namespace tessarine::window
