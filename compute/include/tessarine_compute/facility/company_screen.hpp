// The company mail screen: one mail at a time, revealed piece by piece as if it were arriving,
// closed by its acknowledge strip. The facility owns one, the vault view two. Compute thread;
// published copies carry everything and are only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_compute_common/button.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::style {
class YamlValue;
}

namespace tessarine::compute::facility {

// One piece of a mail as byte offsets into the whole mail text: [begin, end).
struct PieceBounds {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const PieceBounds&, const PieceBounds&) = default;
};

// The pieces of a mail text, in order, as one boundary list over the whole text: cut at every
// "\n\n" into paragraphs, each paragraph at every "\n -"; empty pieces count, so k separators
// give k + 1 pieces. The drawing indexes the same list, so reveal and drawing never disagree.
[[nodiscard]] std::vector<PieceBounds> company_piece_bounds(std::string_view text);

// The words of a piece for the reading time: its spaces plus one (an empty piece has one).
[[nodiscard]] std::size_t piece_words(std::string_view piece);

// Where a screen takes a mail's text; the game reads the current language, tests their own.
using CompanyTextSource = std::string_view (*)(translation::CompanyId id);

// The mail text in the current language (English when it has none).
[[nodiscard]] std::string_view current_company_text(translation::CompanyId id);

// The mail on the screen and the times at which its pieces were shown.
struct OpenMail {
  double opened_at = 0.0;          // seconds since the process start, when it arrived
  std::vector<double> revealed{};  // when each shown piece appeared, in piece order
  translation::CompanyId company_id{};

  friend bool operator==(const OpenMail&, const OpenMail&) = default;
};

// The reusable company mail reveal; every timed call takes the caller's `now`.
struct CompanyScreen {
  std::optional<OpenMail> message{};
  double receive_s = 0.0;  // the receiving stage
  double fade_in_s = 0.0;  // the fade-in after it
  double word_s = 8.0;     // reading speed, words per second
  common::Button ack_button{};
  common::ButtonStyle ack_button_style{0.05F, 0.0F, 0.0F, 1.0F};
  CompanyTextSource text_source = current_company_text;

  // Reads the acknowledge strip's style and the three timings from section "facility".
  void apply_style(const style::YamlValue& document, float ui_scale);

  // Places the acknowledge strip across the bottom of a window of width × height pixels.
  void place_ack_button(std::uint32_t width, std::uint32_t height);

  // Shows mail `id`, arriving at `now`, with nothing revealed yet.
  void open(translation::CompanyId id, double now);

  // The earliest time the first piece can appear; nothing without a mail.
  [[nodiscard]] std::optional<double> ready() const;

  // Once per state update: closes the mail and returns false when the acknowledge strip was
  // clicked; otherwise reveals the next piece once the previous one has had its reading time.
  bool update(double now);

  // A pointer click (GL coordinates): reveals the next piece at once, or once all are shown
  // tries the strip. True whenever a mail is open: the screen takes the click.
  bool click(float x, float y, std::uint32_t modifiers, double now);

  // An acknowledge key: as a click that always lands. The open mail's id, else nothing.
  std::optional<translation::CompanyId> key(double now);

  // The open mail's piece count (0 without a mail).
  [[nodiscard]] std::size_t piece_count() const;

  friend bool operator==(const CompanyScreen&, const CompanyScreen&) = default;

 private:
  // Reveals the next piece when one is left; false when all were shown.
  bool reveal_next(double now);
};

}  // namespace tessarine::compute::facility
