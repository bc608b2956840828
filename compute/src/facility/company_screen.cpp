// The company mail screen's reveal: cutting a mail into pieces and timing each by its words.
// Compute thread.
#include "tessarine_compute/facility/company_screen.hpp"

#include <algorithm>
#include <cmath>

#include "style/button_style.hpp"
#include "style/yaml_value.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::compute::facility {
namespace {

// A timing from section "facility": a number of any form, 0.5 when missing or not a number.
double timing(const style::YamlValue& section, std::string_view key) {
  return section[key].number().value_or(0.5);
}

}  // namespace

// The breaks themselves belong to no piece: "Hi\n\nDo:\n - a" gives {0,2}, {4,7} and {10,12}.
// Empty text still gives one empty piece.
std::vector<PieceBounds> company_piece_bounds(std::string_view text) {
  constexpr std::string_view paragraph_break = "\n\n";
  constexpr std::string_view list_break = "\n -";
  std::vector<PieceBounds> pieces;
  std::size_t paragraph_begin = 0;
  while (true) {
    const std::size_t found = text.find(paragraph_break, paragraph_begin);
    const std::size_t paragraph_end = found == std::string_view::npos ? text.size() : found;
    // Offsets stay in whole-text terms so that one list serves every section of the block.
    std::size_t begin = paragraph_begin;
    while (true) {
      // Searching only the text before paragraph_end keeps a list break of a later paragraph from
      // being matched here.
      const std::size_t item = text.substr(0, paragraph_end).find(list_break, begin);
      if (item == std::string_view::npos) break;
      pieces.push_back({begin, item});
      begin = item + list_break.size();
    }
    pieces.push_back({begin, paragraph_end});
    if (found == std::string_view::npos) break;
    paragraph_begin = found + paragraph_break.size();
  }
  return pieces;
}

// Counts spaces, not words: an empty piece is 1, line feeds add nothing, and the space left after
// a list dash adds one.
std::size_t piece_words(std::string_view piece) {
  return static_cast<std::size_t>(std::ranges::count(piece, ' ')) + 1;
}

std::string_view current_company_text(translation::CompanyId id) {
  return translation::with_current_language(
      [id](std::string_view language) { return translation::company_text(language, id); });
}

void CompanyScreen::apply_style(const style::YamlValue& document, float ui_scale) {
  const style::YamlValue& section = document["facility"];
  // This first read serves only to obtain size_vpad at scale 1, which the second read overwrites.
  style::read_button_style(ack_button_style, section["ack_button"], 1.0F);
  const float unscaled_vpad = ack_button_style.size_vpad;
  // The strip's height follows the UI scale; its distance from the bottom edge in strip heights
  // does not.
  style::read_button_style(ack_button_style, section["ack_button"], ui_scale);
  ack_button_style.size_vpad = unscaled_vpad;
  receive_s = timing(section, "company_receive_s");
  fade_in_s = timing(section, "company_fade_in_s");
  word_s = timing(section, "company_word_s");
}

void CompanyScreen::place_ack_button(std::uint32_t width, std::uint32_t height) {
  const float m = static_cast<float>(std::min(width, height));
  const float s = std::round(m * ack_button_style.size);
  // The vertical range -1 to 1 spans the window height, hence the factor 2: a 100 pixel strip in a
  // height of 1000 is 0.2.
  const float a = 2.0F * s / static_cast<float>(height);
  ack_button.rect.left = -1.0F;
  ack_button.rect.right = 1.0F;
  ack_button.rect.bottom = ack_button_style.size_vpad * a - 1.0F;
  ack_button.rect.top = ack_button.rect.bottom + a;
}

// Replaces a mail already open and empties its reveal times, so the reveal starts over.
void CompanyScreen::open(translation::CompanyId id, double now) {
  message = OpenMail{now, {}, id};
}

std::optional<double> CompanyScreen::ready() const {
  if (!message) return std::nullopt;
  return message->opened_at + receive_s + fade_in_s;
}

std::size_t CompanyScreen::piece_count() const {
  if (!message) return 0;
  return company_piece_bounds(text_source(message->company_id)).size();
}

// False means the button's click was taken and the mail closed; with no mail open the result is
// true. At most one piece is revealed per call.
bool CompanyScreen::update(double now) {
  if (ack_button.take_click()) {
    message.reset();
    return false;
  }
  if (!message) return true;
  const std::string_view text = text_source(message->company_id);
  const std::vector<PieceBounds> pieces = company_piece_bounds(text);
  const std::vector<double>& revealed = message->revealed;
  if (revealed.size() >= pieces.size()) return true;
  double last = *ready();
  // Zero words make the first piece due as soon as ready() has passed.
  std::size_t words = 0;
  if (!revealed.empty()) {
    last = revealed.back();
    const PieceBounds shown = pieces[revealed.size() - 1];
    words = piece_words(text.substr(shown.begin, shown.end - shown.begin));
  }
  // word_s divides, so it is a rate: after a piece of 12 words at 4 the next waits 3 seconds.
  // Storing `now` rather than the due time makes a late call delay the following pieces instead of
  // releasing several at once.
  if (now > last + static_cast<double>(words) / word_s) message->revealed.push_back(now);
  return true;
}

// Needs an open mail. False tells click and key that every piece is out and the button may be
// used.
bool CompanyScreen::reveal_next(double now) {
  if (message->revealed.size() >= piece_count()) return false;
  message->revealed.push_back(now);
  return true;
}

bool CompanyScreen::click(float x, float y, std::uint32_t modifiers, double now) {
  if (!message) return false;
  // The order matters: before ready() nothing happens, and the click that reveals the last piece
  // does not also press the button.
  if (now > *ready() && !reveal_next(now)) {
    if (ack_button.click(x, y, modifiers)) ack_button.click_time = now;
  }
  return true;
}

// Returns the open mail's id even when the key only revealed a piece or came too early. The mail
// stays open until update takes the click.
std::optional<translation::CompanyId> CompanyScreen::key(double now) {
  if (!message) return std::nullopt;
  if (now > *ready() && !reveal_next(now)) {
    ack_button.mark_clicked(0);
    ack_button.click_time = now;
  }
  return message->company_id;
}

}  // namespace tessarine::compute::facility
