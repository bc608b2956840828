// The timing and reveal rules of the company screens. Any thread.
#include "views/screens/company_rules.hpp"

#include <algorithm>
#include <cmath>

#include "tessarine_compute_common/easing.hpp"

namespace tessarine::views::screens {
namespace {

namespace easing = compute::common;

constexpr std::string_view k_paragraph = "\n\n";
constexpr std::string_view k_list_line = "\n -";

// After its first byte, a UTF-8 character has only bytes of the form 10xxxxxx, so the top two bits
// are enough.
bool is_continuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace

// The style values are shares of the length. With t0 0, length 10, before_text 0.1 and text 0.6,
// typing starts at 1, the text holds until 7 and text_fade takes the remaining 3, ending with the
// intro.
IntroTimes intro_times(double t0, double length, const IntroStyle& style) {
  IntroTimes t;
  t.start = t0;
  t.length = length;
  const double before = length * style.before_text;
  t.typing_start = t0 + before;
  t.typing_end = t.typing_start + length * style.text;
  t.pause = length * style.pause;
  // The transition covers the typing and the two pauses between three runs: length 10, transition
  // 0.5 and pause 0.05 leave 5 - 1 = 4 seconds.
  t.typing = length * style.transition - 2.0 * t.pause;
  t.text_fade = length - before - length * style.text;
  t.backdrop_fade = length * style.background;
  return t;
}

// A newline stays with the run it ends, so the three runs joined give the text back. Two lines
// leave the middle run empty; with more than three, the middle run takes all the inner ones.
std::array<std::string_view, 3> intro_runs(std::string_view text) {
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos) return {text, {}, {}};
  const std::size_t last = text.rfind('\n');
  return {text.substr(0, first + 1), text.substr(first + 1, last - first), text.substr(last + 1)};
}

// Typing time is shared out by character count, so the speed is the same in each run. Counts 2, 6,
// 2 with 5 s of typing and 0.5 s pauses start the runs at 0, 1.5 and 5; after 3 s the result is 2,
// 3, 0.
std::array<std::size_t, 3> intro_typed(double now, const IntroTimes& times,
                                       const std::array<std::size_t, 3>& counts) {
  const double total = static_cast<double>(counts[0] + counts[1] + counts[2]);
  std::array<std::size_t, 3> typed{};
  double line_start = times.typing_start;
  for (std::size_t k = 0; k < 3; ++k) {
    const double m = static_cast<double>(counts[k]);
    const double d = total > 0.0 ? times.typing * m / total : 0.0;
    const double e = now - line_start;
    double shown = 0.0;
    // Tested first, so that an empty run, whose d is 0, never reaches the easing with a zero
    // duration.
    if (e >= d) {
      shown = m;
    } else if (e > 0.0) {
      shown = easing::ease_linear(e, 0.0, m, d);
    }
    typed[k] = static_cast<std::size_t>(std::max(std::round(shown), 0.0));
    line_start += d + times.pause;
  }
  return typed;
}

float intro_text_alpha(double now, const IntroTimes& times) {
  const double e = now - times.typing_end;
  if (e <= 0.0) return 1.0F;
  if (e < times.text_fade) {
    return static_cast<float>(easing::ease_cubic_out(e, 1.0, -1.0, times.text_fade));
  }
  return 0.0F;
}

// Counted back from the end of the intro, so the backdrop and the text reach zero at the same
// moment, however long each fade is.
float intro_backdrop_alpha(double now, const IntroTimes& times) {
  const double e = now - (times.start + times.length - times.backdrop_fade);
  if (e <= 0.0) return 1.0F;
  if (e < times.backdrop_fade) {
    return static_cast<float>(easing::ease_cubic_in(e, 1.0, -1.0, times.backdrop_fade));
  }
  return 0.0F;
}

std::size_t scalar_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return !is_continuation(static_cast<unsigned char>(c)); }));
}

// Gives the byte where character number count begins, so a cut there never splits a character. For
// an "a", a two-byte letter and a "b", count 2 gives 3; a count past the end gives the whole size.
std::size_t scalar_prefix_bytes(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
    if (seen == count) return i;
    ++seen;
  }
  return text.size();
}

// A zero duration makes this a plain step at start, since both ends are settled before the easing
// divides by it.
float ramp_cubic_in(double now, double start, double duration) {
  const double e = now - start;
  if (e <= 0.0) return 0.0F;
  if (e >= duration) return 1.0F;
  return static_cast<float>(easing::ease_cubic_in(e, 0.0, 1.0, duration));
}

float fade_cubic_out(double now, double start, double duration) {
  const double e = now - start;
  if (e <= 0.0) return 1.0F;
  if (e >= duration) return 0.0F;
  return static_cast<float>(easing::ease_cubic_out(e, 1.0, -1.0, duration));
}

float rise_cubic_out(double now, double start, double duration) {
  const double e = now - start;
  if (e <= 0.0) return 0.0F;
  if (e >= duration) return 1.0F;
  return static_cast<float>(easing::ease_cubic_out(e, 0.0, 1.0, duration));
}

std::optional<float> inbox_fade(bool open, double toggled_at, double now) {
  if (open) return rise_cubic_out(now, toggled_at, k_inbox_fade_s);
  const float fade = fade_cubic_out(now, toggled_at, k_inbox_fade_s);
  // Written as a negation so that a fade that is not a number also counts as gone.
  if (!(fade > 0.0F)) return std::nullopt;
  return fade;
}

std::vector<std::size_t> piece_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t at = text.find(k_paragraph); at != std::string_view::npos;
       at = text.find(k_paragraph, at + k_paragraph.size())) {
    out.push_back(at + 1);
  }
  for (std::size_t at = text.find(k_list_line); at != std::string_view::npos;
       at = text.find(k_list_line, at + k_list_line.size())) {
    out.push_back(at);
  }
  std::ranges::sort(out);
  // A list after an empty line is found by both searches: in "A", two newlines and " - b", each
  // gives 2. Left in, the repeat would make an empty piece that needs its own reveal time.
  const auto repeats = std::ranges::unique(out);
  out.erase(repeats.begin(), repeats.end());
  return out;
}

std::vector<compute::font::TextRun> reveal_runs(std::span<const compute::font::TextRun> runs,
                                                std::span<const double> revealed, double now,
                                                double fade_s) {
  // The pieces are cut over the block's texts as one, so that a piece boundary is never skipped
  // where the layout split the block into runs.
  std::string whole;
  for (const auto& run : runs) whole.append(run.text);
  const std::vector<std::size_t> bounds = piece_boundaries(whole);
  const std::size_t pieces = bounds.size() + 1;
  const std::size_t n = std::min(revealed.size(), pieces);
  auto piece_end = [&](std::size_t k) { return k < bounds.size() ? bounds[k] : whole.size(); };
  // [0, fade_from) as laid out, [fade_from, visible_end) fading, the rest invisible.
  const std::size_t visible_end = n == 0 ? 0 : piece_end(n - 1);
  // The newest revealed piece is the one that fades. With bounds 10 and 20 in 30 bytes and two
  // reveal times, bytes 0 to 10 are solid, 10 to 20 fade in and 20 to 30 are hidden.
  const std::size_t fade_from = n == 0 ? 0 : (n == 1 ? 0 : piece_end(n - 2));
  const float fade = n == 0 ? 0.0F : rise_cubic_out(now, revealed[n - 1], fade_s);

  std::vector<compute::font::TextRun> out;
  out.reserve(runs.size() + 2);
  std::size_t offset = 0;
  for (const auto& run : runs) {
    const std::size_t begin = offset;
    const std::size_t end = offset + run.text.size();
    offset = end;
    std::size_t cuts[] = {begin, std::clamp(fade_from, begin, end),
                          std::clamp(visible_end, begin, end), end};
    for (std::size_t part = 0; part < 3; ++part) {
      if (cuts[part + 1] <= cuts[part]) continue;
      compute::font::TextRun piece = run;
      // Cut from the run's own text and not from whole, which is gone when the function returns.
      piece.text = run.text.substr(cuts[part] - begin, cuts[part + 1] - cuts[part]);
      if (part == 1) piece.colour[3] *= fade;
      // Hidden text keeps its place in the layout, so nothing moves when it appears.
      if (part == 2) piece.colour[3] = 0.0F;
      out.push_back(piece);
    }
  }
  return out;
}

// Waits until every piece has a reveal time and the last one has faded in: revealed at 12 with a
// fade of 0.5, the button starts at 12.5 and is full at 13.
std::optional<float> ack_fade(std::size_t piece_count, std::span<const double> revealed, double now,
                              double fade_s) {
  const std::size_t n = revealed.size();
  if (n == 0 || n != piece_count) return std::nullopt;
  const double settled = revealed[n - 1] + fade_s;
  if (!(now > settled)) return std::nullopt;
  return rise_cubic_out(now, settled, fade_s);
}

// A nudge of 0 centres the block between the top and the anchor, -1 leaves it at the top and 1
// sets it against the anchor. Anchor 600 and height 400 give a shift of 100 at nudge 0.
float mail_block_shift(float anchor, float block_height, float nudge) {
  if (!(anchor > block_height + 1.0F)) return 0.0F;
  return (anchor - block_height) * 0.5F * (nudge + 1.0F);
}

}  // namespace tessarine::views::screens
