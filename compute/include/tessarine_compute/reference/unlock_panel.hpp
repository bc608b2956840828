// The rules of the unlock notice panel's picture at one moment, as plain values drawing reads:
// when the scan ends, how many characters the reveal has reached, the scanning text's dots, the
// heading and its reveal, and the walk over the notice that decides how far each element shows
// and which text is still coded. Pure functions over the published information panel and the
// frame time; any thread (the render thread calls them every frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

namespace tessarine::compute::reference {

// The reveal never counts more characters than this: the whole notice is shown by then.
inline constexpr std::size_t k_full_reveal_characters = 10'000;
// The heading shows its decoding text until the reveal has counted this many characters.
inline constexpr std::size_t k_heading_decoding_characters = 30;
// The heading's reveal stops counting here.
inline constexpr std::size_t k_heading_reveal_limit = 1'000;
// What an image or a demo costs of the reveal, and how many characters fade it in fully.
inline constexpr std::size_t k_picture_reveal_cost = 50;
inline constexpr double k_picture_reveal_characters = 100.0;

// What the panel shows this frame: the scan, or the notice being revealed with whether some text
// is still coded (`decoding`) and whether a picture, a code block or a demo is fading in.
struct UnlockPanelOutcome {
  bool scanning = false;
  bool decoding = false;
  bool fading_in = false;

  friend bool operator==(const UnlockPanelOutcome&, const UnlockPanelOutcome&) = default;
};

// Which background the notice's frame takes.
enum class NoticeBackground : std::uint8_t { Message, Primer, Function };

// The notice's heading (English; drawing translates it) and its frame's background.
struct NoticeHeading {
  std::string_view text;
  NoticeBackground background = NoticeBackground::Message;

  friend bool operator==(const NoticeHeading&, const NoticeHeading&) = default;
};

// The heading of an unlock's notice; none (past the list) reads as a message.
[[nodiscard]] NoticeHeading notice_heading(const world::LevelUnlock* unlock);

// When the scanning phase ends: `shown_at` plus the scan's length, or at once when it is skipped.
[[nodiscard]] double scan_end(double shown_at, bool skip_scan, double scanning_s);

// When characters begin to be revealed: the later of the scan's end and `reveal_from` (the
// scan's end when `reveal_from` is not a number).
[[nodiscard]] double reveal_start(double scan_end, double reveal_from);

// How many characters the reveal has reached at `now`: none until `start`, then
// t × (1 + acceleration × t) × rate characters for t seconds, at most k_full_reveal_characters.
[[nodiscard]] std::size_t reveal_budget(double now, double start, double acceleration, double rate);

// The fade of everything drawn after the scan, and of the panel from the start of the scan: 0
// until `scan_end` (always, when it is not a number), 1 half a second later, eased (quadratic
// ease-out) between.
[[nodiscard]] float reveal_fade(double now, double scan_end);

// The scanning text at `now` for a scan of `scanning_s` seconds from `shown_at`: two of its
// closing dots hidden in the first third, one in the second, none after. Dots are three full
// stops or two ellipsis characters at the end; other texts show whole.
[[nodiscard]] std::string scanning_text(std::string_view text, double now, double shown_at,
                                        double scanning_s);

// How much of the heading shows at `now`: `decoding` while the reveal has counted no more than
// k_heading_decoding_characters (the decoding text shows instead), else the heading's first
// `characters` characters.
struct HeadingReveal {
  bool decoding = true;
  std::size_t characters = 0;

  friend bool operator==(const HeadingReveal&, const HeadingReveal&) = default;
};
[[nodiscard]] HeadingReveal heading_reveal(double now, double start, double rate);

// The first `characters` characters (Unicode scalar values) of a UTF-8 text; never cuts inside
// a character.
[[nodiscard]] std::string_view first_characters(std::string_view text, std::size_t characters);

// The number of characters (Unicode scalar values) of a UTF-8 text.
[[nodiscard]] std::size_t character_count(std::string_view text);

// What a run of revealed text is drawn as.
enum class RunRole : std::uint8_t {
  Plain,  // in its own colour
  Quote,  // the quote grey: drawn in the panel's quote colour
  Coded,  // the garbled rest of a cut run: drawn in the coded-characters colour
};

// One run of a text element as it shows: its text, font, scale and depth from the laid-out run.
struct RevealedRun {
  markup::OwnedTextRun run;
  RunRole role = RunRole::Plain;
};

// How one element of the notice shows.
struct ElementReveal {
  enum class Kind : std::uint8_t { Image, Text, CodeBlock, Demo, Hidden };
  Kind kind = Kind::Hidden;
  std::size_t index = 0;          // the element's position in the notice
  float fraction = 1.0F;          // images, code blocks and demos: how far faded in
  std::vector<RevealedRun> runs;  // text: the runs to draw, coded rests after their cuts
};

// The notice at one reveal budget: every element as it shows, and the outcome's flags.
struct NoticeReveal {
  std::vector<ElementReveal> elements;
  bool all_revealed = true;
  bool decoding = false;
  bool fading_in = false;
  std::size_t consumed = 0;  // the characters the elements took of the budget
};

// Walks the notice and its garbled twin together (as far as the shorter goes) and spends
// `budget` characters on them in order: a text shows its runs up to the budget and its garbled
// twin after the cut; a code block fades by its characters and costs half of them; an image on
// screen (with `scroll` and the window height `window_height`) and a demo fade over 100
// characters and cost 50; spaces and rules take nothing and show nothing.
[[nodiscard]] NoticeReveal walk_notice(const std::vector<markup::MarkupElement>& notice,
                                       const std::vector<markup::MarkupElement>& garbled,
                                       std::size_t budget, std::int32_t scroll,
                                       float window_height);

}  // namespace tessarine::compute::reference
