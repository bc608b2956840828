// The X11 clipboard read over an xcb connection of its own, whole or in increments, asked for
// and then taken as the owner's events come. The thread that started a read.
#include "x11_selection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "tessarine_compute_common/selection_transfer.hpp"

namespace tessarine::window {
namespace {

using compute::common::ClipboardError;
using compute::common::ClipboardErrorKind;
using compute::common::ClipboardText;
using compute::common::SelectionPiece;
using compute::common::SelectionTransfer;
using compute::common::TransferStep;

ClipboardError unavailable(std::string message) {
  return ClipboardError{ClipboardErrorKind::Unavailable, std::move(message)};
}

// xcb_connect returns an object even when connecting fails, and that object has to be disconnected
// as well.
struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct Free {
  void operator()(void* pointer) const { std::free(pointer); }  // NOLINT: xcb replies are malloc'd
};
// An empty Reply means that the request failed or the connection broke.
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The atoms a read uses, asked for together.
struct Atoms {
  xcb_atom_t clipboard = XCB_NONE;
  xcb_atom_t utf8 = XCB_NONE;
  // The property type by which an owner announces that the text will come in increments.
  xcb_atom_t incr = XCB_NONE;
  // The property on the read's own window into which the owner writes the text.
  xcb_atom_t property = XCB_NONE;
};

// Sends all the requests before it waits for the first reply, so the lookup costs about one round
// trip to the display instead of four. The names stand in the order of the members of Atoms, which
// are filled by position.
std::optional<Atoms> intern_atoms(xcb_connection_t* connection) {
  constexpr std::array<std::string_view, 4> names{"CLIPBOARD", "UTF8_STRING", "INCR",
                                                  "TESSARINE_CLIPBOARD"};
  std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
  for (std::size_t at = 0; at < names.size(); ++at) {
    // The 0 has the server create an atom that does not exist yet, instead of answering with none.
    cookies[at] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[at].size()),
                                  names[at].data());
  }
  std::array<xcb_atom_t, names.size()> atoms{};
  for (std::size_t at = 0; at < names.size(); ++at) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookies[at], nullptr));
    if (!reply) return std::nullopt;
    atoms[at] = reply->atom;
  }
  return Atoms{atoms[0], atoms[1], atoms[2], atoms[3]};
}

// Reads and deletes the receiving property: what it held, for the transfer.
std::expected<TransferStep, ClipboardError> take_property(xcb_connection_t* connection,
                                                          xcb_window_t window, const Atoms& atoms,
                                                          std::size_t limit,
                                                          SelectionTransfer& transfer) {
  // One 32-bit unit more than the bound: a longer value shows as longer than the bound.
  const auto units = static_cast<std::uint32_t>(std::min<std::size_t>(limit / 4 + 1, 0x3fffffff));
  // A limit of 1000 asks for 251 units, at most 1004 bytes. The cap on units keeps the byte count
  // within 32 bits. The 1 asks for deletion, which the server carries out only when the value was
  // read to its end; the owner of an incremental text waits for it before writing more.
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 1, window, atoms.property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
      nullptr));
  if (!reply) return std::unexpected(unavailable("the clipboard's property could not be read"));
  const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  // This view points into the reply, so the transfer has to take what it needs before this
  // function returns.
  const std::string_view bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               length);
  SelectionPiece piece;
  piece.format = reply->format;
  piece.bytes = bytes;
  if (reply->type == atoms.utf8) {
    piece.kind = SelectionPiece::Kind::Text;
  } else if (reply->type == atoms.incr) {
    piece.kind = SelectionPiece::Kind::Increments;
    // An INCR value holds a size announced by the owner, not text. It is read only if a full
    // 32-bit number is there, and is copied out because the bytes are not typed as one.
    if (reply->format == 32 && length >= 4) {
      std::uint32_t announced = 0;
      std::memcpy(&announced, bytes.data(), sizeof announced);
      piece.announced = announced;
    }
  }
  return transfer.take(piece);
}

// Walks the screens to the one the display name chose, such as 1 for ":0.1"; null when the number
// is past the list.
xcb_screen_t* screen_of(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int at = 0; screens.rem > 0; xcb_screen_next(&screens), ++at) {
    if (at == number) return screens.data;
  }
  return nullptr;
}

}  // namespace

// What a read keeps between calls of advance(). Closing the connection also makes the server
// destroy the window and its property, so nothing else needs cleaning up.
struct X11ClipboardRead::Conversation {
  Connection connection;
  Atoms atoms;
  xcb_window_t window = XCB_NONE;
  std::size_t limit = 0;
  SelectionTransfer transfer;
  // The owner's answer to the request has come: what comes now are increments.
  bool answered = false;

  // Whether `event` is the next thing the read waits for: the owner's answer to the request,
  // then each increment written into the property.
  [[nodiscard]] bool awaited(const xcb_generic_event_t& event) const {
    // The top bit marks events sent by another client, as the owner's answer is: 159 (31 + 128)
    // becomes 31, XCB_SELECTION_NOTIFY.
    const std::uint8_t type = event.response_type & 0x7f;
    // The owner writes the property before it answers, and that write raises a property event too.
    // It is passed over here, since the answer itself leads to the first read.
    if (!answered) {
      return type == XCB_SELECTION_NOTIFY &&
             reinterpret_cast<const xcb_selection_notify_event_t&>(event).requestor == window;
    }
    if (type != XCB_PROPERTY_NOTIFY) return false;
    const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    // Deleting the property raises an event as well. Taking that one for an increment would read
    // an empty property, which is how an owner marks the end of the text.
    return change.window == window && change.atom == atoms.property &&
           change.state == XCB_PROPERTY_NEW_VALUE;
  }
};

X11ClipboardRead::X11ClipboardRead(std::unique_ptr<Conversation> conversation)
    : conversation_(std::move(conversation)) {}
// Defaulted here, where Conversation is complete, as unique_ptr needs that to delete it. A
// moved-from read has no conversation, so advance() must not be called on it.
X11ClipboardRead::X11ClipboardRead(X11ClipboardRead&&) noexcept = default;
X11ClipboardRead& X11ClipboardRead::operator=(X11ClipboardRead&&) noexcept = default;
X11ClipboardRead::~X11ClipboardRead() = default;

// Connects, finds the owner, then makes a window and sends the request. The setup waits for the X
// server's replies, but not for the owner's answer, which advance() picks up.
std::expected<std::optional<X11ClipboardRead>, ClipboardError> X11ClipboardRead::start(
    std::optional<std::uint32_t> own_window, std::size_t limit) {
  int screen_number = 0;
  Connection connection(xcb_connect(nullptr, &screen_number));
  if (xcb_connection_has_error(connection.get()) != 0) {
    return std::unexpected(unavailable("the X display could not be reached"));
  }
  xcb_connection_t* const c = connection.get();
  xcb_screen_t* const screen = screen_of(c, screen_number);
  const std::optional<Atoms> atoms = intern_atoms(c);
  if (screen == nullptr || !atoms) {
    return std::unexpected(unavailable("the X display did not answer"));
  }

  const Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms->clipboard), nullptr));
  if (!owner) return std::unexpected(unavailable("the X display did not answer"));
  // This is a success holding an empty optional, not an error.
  if (owner->owner == XCB_NONE) return std::nullopt;
  // Every window of one connection carries the same bits outside the resource mask.
  const std::uint32_t mask = xcb_get_setup(c)->resource_id_mask;
  // With a mask of 0x1fffff, owner 0x4600007 and own window 0x4600001 differ only in masked bits,
  // so both belong to the game's connection.
  if (own_window && ((owner->owner ^ *own_window) & ~mask) == 0) return std::nullopt;

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // A 1x1 input-only window that is not mapped; it exists to receive the property. Property events
  // are selected at creation, before the request, so that no increment's event is missed.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  xcb_convert_selection(c, window, atoms->clipboard, atoms->utf8, atoms->property,
                        XCB_CURRENT_TIME);
  // xcb buffers requests, so without the flush the owner might not be asked at all.
  xcb_flush(c);
  return X11ClipboardRead(std::make_unique<Conversation>(
      Conversation{std::move(connection), *atoms, window, limit, SelectionTransfer(limit)}));
}

// Works through the events that have arrived and drops those the read is not waiting for. A text
// that comes whole is finished by the answer alone; otherwise the answer brings the INCR notice,
// and each later property event brings a piece.
std::optional<ClipboardText> X11ClipboardRead::advance() {
  Conversation& talk = *conversation_;
  xcb_connection_t* const c = talk.connection.get();
  while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    if (!talk.awaited(*event)) continue;
    if (!talk.answered) {
      talk.answered = true;
      // An answer without a property is the owner's refusal to give the text as UTF8_STRING.
      if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE) {
        return std::unexpected(
            ClipboardError{ClipboardErrorKind::NoText, "no text on the clipboard"});
      }
    }
    const auto step = take_property(c, talk.window, talk.atoms, talk.limit, talk.transfer);
    if (!step) return std::unexpected(step.error());
    if (*step == TransferStep::Done) return talk.transfer.take_text();
    // Deleting the property asked for the next increment; it comes as the property's new value.
    xcb_flush(c);
  }
  // Polling returns null both for an empty queue and for a broken connection, so the two are told
  // apart here.
  if (xcb_connection_has_error(c) != 0) {
    return std::unexpected(unavailable("the connection to the X display broke"));
  }
  return std::nullopt;
}

std::optional<std::uint32_t> x11_window_of(std::uint32_t window_id) {
  SDL_Window* const window = SDL_GetWindowFromID(window_id);
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL compares this version with its own and refuses to fill the struct if it is not set.
  SDL_VERSION(&info.version);
  // Under another window system, such as Wayland, there is no X11 window to return.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(info.info.x11.window);
}

}  // namespace tessarine::window
