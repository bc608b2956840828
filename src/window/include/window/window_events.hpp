// The one place where the window system's events become the window events the compute thread
// reads: keys by their caps, held modifiers, typed characters, pointer, wheel, touches, focus
// and size. Main thread (the events come from its event loop).
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "tessarine_compute_common/input_event.hpp"
#include "window/window.hpp"

namespace tessarine::window {

// The key `key` types on the current layout, when the game binds it.
[[nodiscard]] std::optional<compute::common::VirtualKey> virtual_key(SDL_Keycode key);

// The held modifiers of an SDL modifier state; both keys of a pair count as one modifier.
[[nodiscard]] compute::common::Modifiers modifiers_of(Uint16 state);

// Converts the events of one window, remembering the held modifiers between events.
class EventConverter {
 public:
  // The window events `event` becomes, in order (a change of the held modifiers comes before
  // the key that made it); none for events the game has no use for. `client` is the window's
  // client size, which touches are measured in and size changes report.
  [[nodiscard]] std::vector<compute::common::WindowEvent> convert(const SDL_Event& event,
                                                                  PixelSize client);

 private:
  compute::common::Modifiers held_;
};

// Whether `event` asks to close the window (or the whole program).
[[nodiscard]] bool is_close_request(const SDL_Event& event);

}  // namespace tessarine::window
