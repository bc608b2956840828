// The credits: their text, built once from the embedded template and translator list, and the
// timing of the roll as pure functions of the time since it started (the backdrop, the maker
// line, the credits text and its scroll). The text is read from any thread; the timing is
// computed by whoever draws the roll.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessarine_compute/style/style.hpp"

namespace tessarine::compute::credits {

// The placeholder in the template that the joined translator list replaces.
inline constexpr std::string_view k_translation_placeholder = "$translation_credits";

// The credits text from a template and a translator list (one name a line): the list trimmed,
// its lines joined with ", ", put in place of every placeholder.
[[nodiscard]] std::string build_credits_text(std::string_view template_text,
                                             std::string_view translators);

// The game's credits text, built on first use.
[[nodiscard]] std::string_view credits_text();

// The line naming the game's maker, shown on its own before the credits text.
[[nodiscard]] std::string_view maker_line();

// The credits text cut after the role lines: the roles (drawn larger) and the rest, which
// starts with the line feed that ends the last role line.
struct CreditsParts {
  std::string_view roles;
  std::string_view rest;
  friend bool operator==(const CreditsParts&, const CreditsParts&) = default;
};
[[nodiscard]] CreditsParts split_credits(std::string_view text);

// The roll's timing values, in seconds (the style document's `credits_*` values).
struct CreditsTimes {
  double text_fade_s = 0.5;    // each text fade
  double fade_out_s = 1.0;     // the backdrop's fade-out after the end
  double background_s = 1.0;   // the backdrop's fade-in
  double text_start_s = 1.5;   // the maker line is fully shown
  double main_start_s = 8.25;  // the maker line is gone and the credits text fully shown
};

// The roll's timing values of a style record.
[[nodiscard]] CreditsTimes credits_times(const style::Style& style);

// change x ((t / d - 1)^3 + 1) + begin: fast at first, settling at the end.
[[nodiscard]] double ease_cubic_out(double t, double begin, double change, double d);

// The backdrop's alpha `elapsed` seconds into the roll.
[[nodiscard]] double backdrop_alpha(double elapsed, const CreditsTimes& times);
// The maker line's alpha: the smaller of its fade-in and its fade-out.
[[nodiscard]] double maker_alpha(double elapsed, const CreditsTimes& times);
// The credits text's alpha; 0 until the maker line starts to fade out.
[[nodiscard]] double text_alpha(double elapsed, const CreditsTimes& times);
// The backdrop's alpha `since_end` seconds after the last running frame.
[[nodiscard]] double fade_out_alpha(double since_end, const CreditsTimes& times);

// How far the text has moved up, in whole pixels, at `progress` (0 to 1) of the roll for a
// text `text_height` pixels tall in a window `window_height` pixels tall.
[[nodiscard]] float scroll_offset(double progress, float text_height, float window_height);

}  // namespace tessarine::compute::credits
