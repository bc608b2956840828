// The unlock notice panel's rules at one moment. Any thread.
#include "tessarine_compute/reference/unlock_panel.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

#include "tessarine_compute_common/easing.hpp"

namespace tessarine::compute::reference {

namespace {

// Works out what the unlock notice shows at a given moment. scan_end and reveal_start fix when the
// reveal begins, reveal_budget turns the time since then into a number of characters, and
// walk_notice spends that number over the notice's elements in order. The scanning line and the
// heading have their own timing. All of it depends on the arguments alone, so a caller can ask for
// any moment in any order.
constexpr double k_first_dot_step = 0.333333;   // of the scan: one dot hidden from here
constexpr double k_second_dot_step = 0.666666;  // of the scan: the whole text from here
constexpr double k_reveal_fade_s = 0.5;
constexpr std::string_view k_three_stops = "...";
constexpr std::string_view k_ellipsis = "\u2026";
// The grey the layout gives quoted text; the panel draws it in its own quote colour.
constexpr font::Rgba k_layout_quote_grey{0.5F, 0.5F, 0.5F, 1.0F};

// UTF-8 bytes after a character's first have the form 10xxxxxx. Counting the others counts
// characters, so the three bytes of an ellipsis count once.
bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

// A null unlock is treated as a plain message.
NoticeHeading notice_heading(const world::LevelUnlock* unlock) {
  if (unlock == nullptr) return {"Message recovered", NoticeBackground::Message};
  return std::visit(
      [](const auto& kind) -> NoticeHeading {
        using Kind = std::decay_t<decltype(kind)>;
        namespace u = world::unlock;
        if constexpr (std::is_same_v<Kind, u::Message>) {
          return {"Message recovered", NoticeBackground::Message};
        } else if constexpr (std::is_same_v<Kind, u::Primer>) {
          return {"Primer section recovered", NoticeBackground::Primer};
        } else if constexpr (std::is_same_v<Kind, u::Function>) {
          return {kind.plural ? "Functions unlocked" : "Function unlocked",
                  NoticeBackground::Function};
        } else if constexpr (std::is_same_v<Kind, u::FunctionUpdate>) {
          return {"Function update", NoticeBackground::Function};
        } else if constexpr (std::is_same_v<Kind, u::FunctionUnavailable>) {
          return {"Functions not available", NoticeBackground::Function};
        } else if constexpr (std::is_same_v<Kind, u::Debugging>) {
          return {"Paused execution unlocked", NoticeBackground::Message};
        } else if constexpr (std::is_same_v<Kind, u::FunctionLost>) {
          return {"Functions inoperable", NoticeBackground::Function};
        } else {
          // A new unlock kind fails to compile here until it is given its own heading.
          static_assert(std::is_same_v<Kind, u::FunctionRestored>);
          return {"Functions restored", NoticeBackground::Function};
        }
      },
      unlock->kind);
}

double scan_end(double shown_at, bool skip_scan, double scanning_s) {
  return shown_at + (skip_scan ? 0.0 : scanning_s);
}

// NaN stands for no start of its own. Otherwise the later time wins, so the reveal can't begin
// during the scan.
double reveal_start(double scan_end, double reveal_from) {
  if (std::isnan(reveal_from)) return scan_end;
  return std::max(scan_end, reveal_from);
}

// The count grows faster as time passes: after 2 seconds with acceleration 0.5 and rate 50 it is 2
// × 2 × 50 = 200.
std::size_t reveal_budget(double now, double start, double acceleration, double rate) {
  const double t = now - start;
  if (!(t > 0.0)) return 0;
  // The full reveal takes 10000 / ((t × acceleration + 1) × rate) seconds; before that the
  // budget is the share of it that t is.
  const double reached = t * (1.0 + acceleration * t) * rate;
  // Negated so that NaN takes this exit as well and never reaches the integer conversion.
  if (!(reached < static_cast<double>(k_full_reveal_characters))) return k_full_reveal_characters;
  return static_cast<std::size_t>(std::max(reached, 0.0));
}

float reveal_fade(double now, double scan_end) {
  if (!(now > scan_end)) return 0.0F;  // also for an end that is not a number
  const double t = now - scan_end;
  if (t >= k_reveal_fade_s) return 1.0F;
  return static_cast<float>(common::ease_quad_out(t, 0.0, 1.0, k_reveal_fade_s));
}

// Lets the dots appear one by one. With a 3 second scan, "Scanning..." shows one dot for about the
// first second, two in the next and three after that. Text with neither ending comes back whole.
std::string scanning_text(std::string_view text, double now, double shown_at, double scanning_s) {
  std::size_t hidden = 2;
  if (now > shown_at + k_second_dot_step * scanning_s) {
    hidden = 0;
  } else if (now > shown_at + k_first_dot_step * scanning_s) {
    hidden = 1;
  }
  if (text.ends_with(k_three_stops)) {
    return std::string(text.substr(0, text.size() - hidden));
  }
  const std::size_t two_ellipses = 2 * k_ellipsis.size();
  if (text.size() >= two_ellipses && text.substr(text.size() - two_ellipses) ==
                                         std::string(k_ellipsis) + std::string(k_ellipsis)) {
    // An ellipsis takes three bytes in UTF-8, so whole characters are removed, never part of one.
    return std::string(text.substr(0, text.size() - hidden * k_ellipsis.size()));
  }
  return std::string(text);
}

// The first k_heading_decoding_characters counted show no real text yet; only the count beyond
// them is returned, so one past that limit gives 1. The upper cap keeps the conversion to an
// integer in range.
HeadingReveal heading_reveal(double now, double start, double rate) {
  if (!(now > start)) return {true, 0};
  const double counted =
      std::min((now - start) * rate, static_cast<double>(k_heading_reveal_limit));
  const auto c = static_cast<std::size_t>(std::max(counted, 0.0));
  if (c <= k_heading_decoding_characters) return {true, 0};
  return {false, c - k_heading_decoding_characters};
}

// Cuts just before the first byte of the next character, so a multi-byte character stays whole.
// Text with fewer characters is returned in full.
std::string_view first_characters(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (seen == characters) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char byte) { return !is_continuation(byte); }));
}

// Spends the budget element by element. The garbled notice is matched by index, element for
// element and run for run, so both must be laid out from texts of the same structure.
NoticeReveal walk_notice(const std::vector<markup::MarkupElement>& notice,
                         const std::vector<markup::MarkupElement>& garbled, std::size_t budget,
                         std::int32_t scroll, float window_height) {
  using Parts = markup::MarkupElement::Parts;
  NoticeReveal walk;
  // Pictures and code blocks charge their cost even when little budget is left, so consumed can
  // pass the budget and a plain unsigned subtraction would wrap.
  const auto remaining = [&] { return budget > walk.consumed ? budget - walk.consumed : 0; };
  const auto picture = [&](ElementReveal::Kind kind, std::size_t index) {
    const double fraction =
        std::min(static_cast<double>(remaining()) / k_picture_reveal_characters, 1.0);
    walk.consumed += k_picture_reveal_cost;
    // A picture not yet begun is not revealed either: the check mark waits for it.
    if (fraction < 1.0) walk.all_revealed = false;
    if (fraction > 0.0 && fraction < 1.0) walk.fading_in = true;
    walk.elements.push_back({kind, index, static_cast<float>(fraction), {}});
  };

  const std::size_t count = std::min(notice.size(), garbled.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& value = notice[i].value;
    if (const auto* image = std::get_if<Parts::Image>(&value)) {
      // An image scrolled out of the window is neither charged nor waited for, so the text after
      // it isn't held up.
      const std::int64_t top = std::int64_t{image->rect.y0} - scroll;
      const std::int64_t bottom = std::int64_t{image->rect.y1} - scroll;
      if (static_cast<double>(top) < window_height && bottom >= 1) {
        picture(ElementReveal::Kind::Image, i);
      }
    } else if (const auto* text = std::get_if<Parts::Text>(&value)) {
      const auto* twin = std::get_if<Parts::Text>(&garbled[i].value);
      ElementReveal shown{ElementReveal::Kind::Text, i, 1.0F, {}};
      for (std::size_t r = 0; r < text->section.texts.size(); ++r) {
        const markup::OwnedTextRun& run = text->section.texts[r];
        const std::size_t rem = remaining();
        const std::size_t length = character_count(run.text);
        RevealedRun plain{run, run.colour == k_layout_quote_grey ? RunRole::Quote : RunRole::Plain};
        // An empty run passes even with no budget left, so it doesn't count as still decoding.
        if (length <= rem) {
          walk.consumed += length;
          shown.runs.push_back(std::move(plain));
          continue;
        }
        // With 5 characters left and a run of 8, the first 5 appear as real text and the coded
        // twin supplies what follows its own first 5. This uses up the budget, so later runs that
        // aren't empty appear fully coded.
        plain.run.text = std::string(first_characters(run.text, rem));
        walk.consumed += rem;
        shown.runs.push_back(std::move(plain));
        walk.decoding = true;
        walk.all_revealed = false;
        if (twin != nullptr && r < twin->section.texts.size()) {
          const std::string& coded = twin->section.texts[r].text;
          // Copies the real run and replaces only its text, so the coded part keeps the same font
          // and colour.
          RevealedRun rest{run, RunRole::Coded};
          rest.run.text = std::string(coded.substr(first_characters(coded, rem).size()));
          shown.runs.push_back(std::move(rest));
        }
      }
      walk.elements.push_back(std::move(shown));
    } else if (const auto* block = std::get_if<Parts::CodeBlock>(&value)) {
      const std::size_t length = character_count(block->code);
      // An empty block counts as fully shown, which also avoids dividing by zero.
      const double fraction =
          length == 0
              ? 1.0
              : std::min(static_cast<double>(remaining()) / static_cast<double>(length), 1.0);
      // Charges half the length although the fade takes all of it, so what follows starts while
      // the block is still fading. With 100 characters and 60 left, the block is at 0.6 and 10
      // remain for the next element.
      walk.consumed += length / 2;
      if (fraction < 1.0) {
        walk.all_revealed = false;
        if (fraction > 0.0) walk.fading_in = true;
      }
      walk.elements.push_back(
          {ElementReveal::Kind::CodeBlock, i, static_cast<float>(fraction), {}});
    } else if (std::holds_alternative<Parts::Demo>(value)) {
      picture(ElementReveal::Kind::Demo, i);
    }
  }
  return walk;
}

}  // namespace tessarine::compute::reference
