// The inline markup grammar: backtick code spans (syntax coloured), "# " heading lines, "- " list
// items drawn with a bullet, and the quoted tail after the first "\n > ". Pure; any thread.
#include "tessarine_compute/markup/markup_text.hpp"

#include <algorithm>
#include <cstddef>

#include "tessarine_compute/codetext/syntax_color.hpp"

namespace tessarine::compute::markup {
namespace {

constexpr std::string_view k_markup_line_feed = "\n";
constexpr std::string_view k_markup_quote_marker = "\n > ";
constexpr std::string_view k_markup_list_marker = "- ";
// A list item is drawn with a bullet, so that an item that begins with a negative number, such as
// a scan's answer, does not read as two minus signs.
constexpr std::string_view k_markup_bullet = "\u2022 ";

void add_markup_run(font::TextSection& section, std::string_view text, const TextStyle& style,
                    float depth) {
  section.texts.push_back(
      {.text = text, .scale = style.scale, .font = style.font, .colour = style.colour, .z = depth});
}

// Where the line after the one holding `at` begins; none when that line is the last.
std::size_t next_line(std::string_view text, std::size_t at) {
  const std::size_t feed = text.find('\n', at);
  return feed == std::string_view::npos ? std::string_view::npos : feed + 1;
}

// body := (line "\n")* line, where a line that begins with "- " is a list item; `starts_line`
// says whether the text's first line begins a line of the piece.
void add_body(font::TextSection& section, std::string_view text, bool starts_line,
              const SectionTemplate& source) {
  std::size_t emitted = 0;
  for (std::size_t line = starts_line ? 0 : next_line(text, 0); line != std::string_view::npos;
       line = next_line(text, line)) {
    if (!text.substr(line).starts_with(k_markup_list_marker)) continue;
    add_markup_run(section, text.substr(emitted, line - emitted), source.body, source.depth);
    add_markup_run(section, k_markup_bullet, source.body, source.depth);
    emitted = line + k_markup_list_marker.size();
  }
  add_markup_run(section, text.substr(emitted), source.body, source.depth);
}

// prose := (line "\n")* line, where a line "# title" is a heading, a line "- item" a list item,
// and the first "\n > " after the last heading starts the quoted tail. `starts_line` says
// whether the part begins a line (and not right after a code span or a piece that goes on a
// line).
void add_prose(font::TextSection& section, std::string_view part, bool starts_line,
               const SectionTemplate& source) {
  std::size_t emitted = 0;
  std::size_t line_start = 0;
  while (line_start <= part.size()) {
    std::size_t line_end = part.find('\n', line_start);
    const std::size_t next = line_end == std::string_view::npos ? part.size() + 1 : line_end + 1;
    if (line_end == std::string_view::npos) line_end = part.size();
    std::string_view line = part.substr(line_start, line_end - line_start);
    if (line_end < part.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("# ")) {
      if (line_start > 0) {
        add_body(section, part.substr(emitted, line_start - emitted), starts_line && emitted == 0,
                 source);
      }
      add_markup_run(section, line.substr(2), source.heading, source.depth);
      emitted = line_start + line.size();
    }
    line_start = next;
  }
  const std::string_view rest = part.substr(emitted);
  if (rest.empty()) return;
  const bool rest_starts_line = starts_line && emitted == 0;
  const std::size_t quote = rest.find(k_markup_quote_marker);
  if (quote == std::string_view::npos) {
    add_body(section, rest, rest_starts_line, source);
    return;
  }
  add_body(section, rest.substr(0, quote), rest_starts_line, source);
  add_markup_run(section, k_markup_quote_marker, source.quote, source.depth);
  add_markup_run(section, rest.substr(quote + k_markup_quote_marker.size()), source.quote,
                 source.depth);
}

}  // namespace

font::TextSection markup_text_sections(const SectionTemplate& source) {
  font::TextSection section;
  section.position = source.position;
  section.bounds = source.bounds;
  section.layout = font::SectionLayoutMode{.breaks = source.breaks};
  for (std::size_t index = 0; index < source.pieces.size(); ++index) {
    const TextPiece& piece = source.pieces[index];
    if (index > 0 && piece.new_line)
      add_markup_run(section, k_markup_line_feed, source.body, source.depth);
    std::string_view text = piece.text;
    bool code = false;
    // A piece begins a line when it is the first or is set on a new line; a part after a code
    // span goes on the code's line.
    bool starts_line = index == 0 || piece.new_line;
    while (true) {
      const std::size_t tick = text.find('`');
      const std::string_view part = text.substr(0, tick);
      if (code) {
        for (const auto& token : codetext::syntax_color(part)) {
          section.texts.push_back({.text = token.text,
                                   .scale = source.code.scale,
                                   .font = source.code.font,
                                   .colour = token.color,
                                   .z = source.depth});
        }
      } else {
        add_prose(section, part, starts_line, source);
      }
      starts_line = false;
      if (tick == std::string_view::npos) break;
      text.remove_prefix(tick + 1);
      code = !code;
    }
  }
  std::erase_if(section.texts, [](const font::TextRun& run) { return run.text.empty(); });
  return section;
}

}  // namespace tessarine::compute::markup
