// The credits text and the roll's timing. The text is built once behind a one-time
// initialisation and only read afterwards; any thread.
#include "tessarine_compute/credits/credits.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "embedded/credits_maker.hpp"
#include "embedded/credits_template.hpp"
#include "embedded/credits_translators.hpp"

namespace tessarine::compute::credits {

namespace {

// Fills the translators' names into a template, cuts credits text in two after the line of its
// last colon, and turns elapsed seconds into opacities and a scroll position. The opacities share
// two clamped fades built on one cubic ease and take their times from the CreditsTimes copied out
// of the style. The timing functions keep no state, so they can be asked for any moment in any
// order.
constexpr std::string_view k_blanks = " \t\r\n";

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(k_blanks);
  // Text of blanks alone has to return here, because substr throws when its start is npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(k_blanks) - first + 1);
}

// A fade in from 0 to 1 over `d` seconds starting at 0.
double fade_in(double x, double d) {
  if (x <= 0.0) return 0.0;
  // With a duration of zero every x returns here or above, so the ease never divides by zero.
  if (x >= d) return 1.0;
  return ease_cubic_out(x, 0.0, 1.0, d);
}

// A fade out from 1 to 0 over `d` seconds starting at 0.
double fade_out(double x, double d) {
  if (x <= 0.0) return 1.0;
  if (x >= d) return 0.0;
  return ease_cubic_out(x, 1.0, -1.0, d);
}

}  // namespace

std::string build_credits_text(std::string_view template_text, std::string_view translators) {
  std::string joined;
  std::string_view rest = trim(translators);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!joined.empty()) joined += ", ";
    joined += line;
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  std::string text;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = template_text.find(k_translation_placeholder, at);
    // After the last placeholder `found` is npos, and substr cuts the huge length down to what is
    // left of the template.
    text += template_text.substr(at, found - at);
    if (found == std::string_view::npos) break;
    text += joined;
    at = found + k_translation_placeholder.size();
  }
  return text;
}

std::string_view credits_text() {
  static const std::string text =
      build_credits_text(assets::credits_template_text(), assets::credits_translators_text());
  return text;
}

std::string_view maker_line() {
  return trim(assets::credits_maker_text());
}

// The second part keeps its leading line feed: "A:\nB: x\nC" gives "A:\nB: x" and "\nC". Without a
// colon everything is in the second part, without a line feed after it everything is in the first.
CreditsParts split_credits(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {{}, text};
  const std::size_t feed = text.find('\n', colon);
  if (feed == std::string_view::npos) return {text, {}};
  return {text.substr(0, feed), text.substr(feed)};
}

CreditsTimes credits_times(const style::Style& style) {
  return {.text_fade_s = style.credits_text_fade_s,
          .fade_out_s = style.credits_fade_out_s,
          .background_s = style.credits_background_s,
          .text_start_s = style.credits_text_start_s,
          .main_start_s = style.credits_main_start_s};
}

// Fast at first, then slowing: halfway x is -0.5, so 0.875 of the change is already done.
double ease_cubic_out(double t, double begin, double change, double d) {
  const double x = t / d - 1.0;
  return change * (x * x * x + 1.0) + begin;
}

double backdrop_alpha(double elapsed, const CreditsTimes& times) {
  return fade_in(elapsed, times.background_s);
}

// Fully visible from text_start_s until text_fade_s before main_start_s; if the two fades overlap,
// the lower one wins.
double maker_alpha(double elapsed, const CreditsTimes& times) {
  const double in = fade_in(elapsed - (times.text_start_s - times.text_fade_s), times.text_fade_s);
  const double out =
      fade_out(elapsed - (times.main_start_s - times.text_fade_s), times.text_fade_s);
  return std::min(in, out);
}

// Rises over the same seconds in which maker_alpha falls, so the two cross-fade.
double text_alpha(double elapsed, const CreditsTimes& times) {
  return fade_in(elapsed - (times.main_start_s - times.text_fade_s), times.text_fade_s);
}

double fade_out_alpha(double since_end, const CreditsTimes& times) {
  return fade_out(since_end, times.fade_out_s);
}

// At progress 1 the offset is the text height plus half a window; 0.5 with heights 1000 and 600
// gives 650. The floor keeps the offset whole.
float scroll_offset(double progress, float text_height, float window_height) {
  return std::floor(static_cast<float>(progress) * (text_height + 0.5F * window_height));
}

}  // namespace tessarine::compute::credits
