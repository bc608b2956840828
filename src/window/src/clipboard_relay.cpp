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

namespace {

ClipboardError window_gone() {
  return ClipboardError{ClipboardErrorKind::Unavailable, "the window is gone"};
}

}  // namespace

ClipboardAnswer RelayedClipboard::ask(std::optional<std::string> write) {
  auto [reply, answer] = platform::make_channel<ClipboardAnswer>();
  if (!requests_.send(ClipboardRequest{std::move(write), std::move(reply)})) {
    return std::unexpected(window_gone());
  }
  // A request dropped unanswered (the window side ended) drops its reply end with it.
  auto answered = answer.recv();
  if (!answered) return std::unexpected(window_gone());
  return std::move(*answered);
}

std::expected<std::string, ClipboardError> RelayedClipboard::read_text() {
  return ask(std::nullopt);
}

std::expected<void, ClipboardError> RelayedClipboard::write_text(std::string text) {
  auto answer = ask(std::move(text));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

void ClipboardRelay::serve(compute::common::Clipboard& system) {
  for (ClipboardRequest& request : requests_.try_recv_all()) {
    ClipboardAnswer answer;
    if (request.write) {
      auto written = system.write_text(std::move(*request.write));
      if (!written) answer = std::unexpected(std::move(written.error()));
    } else {
      answer = system.read_text();
    }
    (void)request.reply.send(std::move(answer));
  }
}

std::pair<std::shared_ptr<RelayedClipboard>, ClipboardRelay> make_clipboard_relay() {
  auto [sender, receiver] = platform::make_channel<ClipboardRequest>();
  return {std::make_shared<RelayedClipboard>(std::move(sender)),
          ClipboardRelay(std::move(receiver))};
}

std::expected<std::string, ClipboardError> SdlClipboard::read_text() {
#ifdef TESSARINE_X11_CLIPBOARD
  // SDL's read on X11 takes a text only when it comes whole, and takes the clipboard over when
  // its owner is slow; another program's text is read here instead.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver != nullptr && std::string_view(driver) == "x11") {
    auto text = read_x11_clipboard(
        X11ClipboardRead{x11_window_of(window_id_), patience_, kestrel::k_max_source_bytes});
    // No owner yet can be the game's own text not yet sent to the display (its connection
    // sends what it asked when it next waits for events): the window system's call knows it.
    if (!text && text.error().kind != ClipboardErrorKind::NoText) {
      return std::unexpected(std::move(text.error()));
    }
    if (text && *text) return std::move(**text);
  }
#endif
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

std::expected<void, ClipboardError> SdlClipboard::write_text(std::string text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    return std::unexpected(ClipboardError{ClipboardErrorKind::Unavailable, SDL_GetError()});
  }
  return {};
}

}  // namespace tessarine::window
