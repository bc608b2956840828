// The wording of a program error as the editor's explanation box shows it: the language's own
// texts for names out of scope, missing indentation and a dark stage's ended run, reworded into
// advice a player can act on. Pure; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "views/hud/code_lines.hpp"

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

// Style numbers of the explanation box, as factors of the font scale.
struct ErrorBoxStyle {
  float padding = 0;     // around the text, times the horizontal font scale
  float top_margin = 0;  // below the underline, times the vertical font scale
};

// Where the explanation text goes; the box itself waits for the text's measured size.
struct ErrorBoxPlacement {
  float text_x = 0;
  float text_y = 0;
  float bounds_width = 0;
  float bounds_height = 0;
  float box_left = 0;       // unrounded left edge of the box
  float box_top = 0;        // unrounded top edge of the box
  float padding = 0;        // in pixels
  bool moved_left = false;  // the box was pulled left to fit the panel
};

// Fewest characters the box keeps room for before it moves left.
inline constexpr std::size_t k_error_box_min_chars = 20;
// How often the box moves right past the rows it covers before it settles: a wrapped text grows
// taller and may meet a longer row below.
inline constexpr int k_error_box_moves = 4;

// The placement of a `text_bytes`-byte explanation under an underline whose left end is `left`
// and whose bottom is `top`, in a panel whose right limit is `right`; none when it would start
// at or below the clip. `skips_line` leaves one line free under the underline.
[[nodiscard]] std::optional<ErrorBoxPlacement> place_error_box(std::size_t text_bytes, float left,
                                                               float top, float right,
                                                               const CodeMetrics& metrics,
                                                               const ErrorBoxStyle& style,
                                                               bool skips_line);

// The box around a placed text of the measured `text_width` x `text_height`.
[[nodiscard]] PixelRect error_box_rect(const ErrorBoxPlacement& placement, float right,
                                       float clip_bottom, float text_width, float text_height);

// The width and height of the explanation's text laid out as `placement` places it; none when it
// has no glyphs.
using ErrorTextSize = std::function<std::optional<std::array<float, 2>>(const ErrorBoxPlacement&)>;

// An explanation placed with its box; no box when the text has no glyphs.
struct PlacedErrorBox {
  ErrorBoxPlacement placement;
  std::optional<PixelRect> box;
};

// The explanation placed as `place_error_box` places it, or above the error's row when its whole
// text does not fit between the underline and the clip but fits above, inside the window; then
// moved right past the text of the code rows it would cover (`rows`, as `row_text_boxes` gives
// them) while its text keeps its room there; where no such place is, it stays by the error.
[[nodiscard]] std::optional<PlacedErrorBox> place_error_box_clear(
    std::size_t text_bytes, float left, float top, float right, const CodeMetrics& metrics,
    const ErrorBoxStyle& style, bool skips_line, std::span<const PixelRect> rows,
    const ErrorTextSize& text_size);

}  // namespace tessarine::views::hud
