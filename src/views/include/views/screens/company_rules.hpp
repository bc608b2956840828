// The timing and reveal rules of the company screens: the awaiting-mail intro's typing, text fade
// and backdrop fade, the mail's fade in and out, the piece-by-piece reveal of a laid-out mail, the
// acknowledge strip's fade and the placement of the mail above it. Pure values, so every rule is
// checked without a GPU. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute_font/text_section.hpp"

namespace tessarine::views::screens {

// The intro's style factors, each a share of the intro's length.
struct IntroStyle {
  double before_text = 0.1;  // before the typing starts
  double text = 0.45;        // the typing phase
  double transition = 0.35;  // the typing of all three lines, pauses included
  double pause = 0.09;       // between two lines
  double background = 0.2;   // the backdrop's fade at the end
};

// The intro's moments for a start `t0` and a length `length`, seconds.
struct IntroTimes {
  double start = 0.0;          // t0
  double length = 0.0;         // I
  double typing_start = 0.0;   // S
  double typing_end = 0.0;     // E
  double pause = 0.0;          // P
  double typing = 0.0;         // D: typing all three lines, pauses left out
  double text_fade = 0.0;      // the text's fade after E
  double backdrop_fade = 0.0;  // F
};

// The intro's moments.
[[nodiscard]] IntroTimes intro_times(double t0, double length, const IntroStyle& style);

// The intro text cut into three runs: up to and including the first line break, up to and
// including the last, the rest. A text without line breaks is one run and two empty ones.
[[nodiscard]] std::array<std::string_view, 3> intro_runs(std::string_view text);

// How many characters of each line are typed at `now`, for lines of `counts` characters.
[[nodiscard]] std::array<std::size_t, 3> intro_typed(double now, const IntroTimes& times,
                                                     const std::array<std::size_t, 3>& counts);

// The intro text's alpha factor after the typing: 1 until E, then cubic out to 0.
[[nodiscard]] float intro_text_alpha(double now, const IntroTimes& times);

// The intro backdrop's alpha factor: 1 until F before the end, then cubic in to 0.
[[nodiscard]] float intro_backdrop_alpha(double now, const IntroTimes& times);

// The number of characters (Unicode scalar values) of UTF-8 text.
[[nodiscard]] std::size_t scalar_count(std::string_view text);

// The byte length of the first `count` characters of UTF-8 text.
[[nodiscard]] std::size_t scalar_prefix_bytes(std::string_view text, std::size_t count);

// 0 until `start`, 1 from start + duration, cubic in between.
[[nodiscard]] float ramp_cubic_in(double now, double start, double duration);

// 1 until `start`, 0 from start + duration, cubic out between.
[[nodiscard]] float fade_cubic_out(double now, double start, double duration);

// 0 until `start`, 1 from start + duration, cubic out between.
[[nodiscard]] float rise_cubic_out(double now, double start, double duration);

// How long the inbox's backdrop takes to come in after the toggle opened it, and to go after it
// closed it.
inline constexpr double k_inbox_fade_s = 0.333;

// The inbox's fade at `now` for a toggle last used at `toggled_at`: rising (cubic out) while it
// is open, falling (cubic out) after it closed; none once it has gone.
[[nodiscard]] std::optional<float> inbox_fade(bool open, double toggled_at, double now);

// Where the pieces of a laid-out mail end, as offsets into its sections' texts taken as one
// text: one past the start of each paragraph break, and the start of each list line, in order,
// without repeats.
[[nodiscard]] std::vector<std::size_t> piece_boundaries(std::string_view text);

// The runs of a laid-out mail with `revealed` pieces shown at their times: earlier pieces as
// laid out, the newest fading in over `fade_s` from its time, the rest invisible and kept in
// place. The result borrows the runs' texts.
[[nodiscard]] std::vector<compute::font::TextRun> reveal_runs(
    std::span<const compute::font::TextRun> runs, std::span<const double> revealed, double now,
    double fade_s);

// The acknowledge strip's fade: none until every one of `piece_count` pieces is shown and the
// last has faded in, then rising (cubic out) over `fade_s`.
[[nodiscard]] std::optional<float> ack_fade(std::size_t piece_count,
                                            std::span<const double> revealed, double now,
                                            double fade_s);

// How far down a block `block_height` pixels high moves to stand in the area above `anchor`
// (pixels from the top): centred with `nudge` 0, lower with more; 0 when it does not fit.
[[nodiscard]] float mail_block_shift(float anchor, float block_height, float nudge);

}  // namespace tessarine::views::screens
