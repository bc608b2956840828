// The wording of a program error as the editor's explanation box shows it: the language's own
// texts for names out of scope, missing indentation and a dark stage's ended run, reworded into
// advice a player can act on. Pure; main thread.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::views::hud {

// What the player has reached, which decides how much an explanation may reveal.
struct ErrorMessageContext {
  bool sequence_functions_known = false;  // level "6292" is completed
  bool all_loop_forms_known = false;      // level "4b98" is completed
  bool dark_stage = false;                // the current stage runs in the dark
};

// How many names a "did you mean" list offers at most, so the box stays a few lines high.
inline constexpr std::size_t k_max_error_suggestions = 5;

// `message` reworded for the player; a message of no known form comes back unchanged.
[[nodiscard]] std::string friendly_error_message(std::string_view message,
                                                 const ErrorMessageContext& context);

// Whether the box of `message` (the text before rewording) sits one line lower, leaving room for
// the indented line the message asks for.
[[nodiscard]] bool error_box_skips_line(std::string_view message);

}  // namespace tessarine::views::hud
