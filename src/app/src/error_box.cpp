// The window system's simple error box, for the failures that end the game before it has a
// window. Main thread.
#include <SDL.h>

#include "app/game_main.hpp"

namespace tessarine::app {

void show_error_box(const std::string& title, const std::string& text) {
  // Needs no initialised video subsystem; without a display it fails, and the text has been
  // written to standard error and the error log already.
  (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace tessarine::app
