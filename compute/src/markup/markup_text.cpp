// The inline markup grammar: backtick code spans (syntax coloured), "# " heading lines and the
// quoted tail after the first "\n > ". Pure; any thread.
#include "tessarine_compute/markup/markup_text.hpp"

#include <algorithm>
#include <cstddef>

#include "tessarine_compute/codetext/syntax_color.hpp"

namespace tessarine::compute::markup {
namespace {

constexpr std::string_view k_markup_line_feed = "\n";
constexpr std::string_view k_markup_quote_marker = "\n > ";

void add_markup_run(font::TextSection& section, std::string_view text, const TextStyle& style,
                    float depth) {
  section.texts.push_back(
      {.text = text, .scale = style.scale, .font = style.font, .colour = style.colour, .z = depth});
}

// prose := (line "\n")* line, where a line "# title" is a heading and the first "\n > " after
// the last heading starts the quoted tail.
void add_prose(font::TextSection& section, std::string_view part, const SectionTemplate& source) {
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
        add_markup_run(section, part.substr(emitted, line_start - emitted), source.body,
                       source.depth);
      }
      add_markup_run(section, line.substr(2), source.heading, source.depth);
      emitted = line_start + line.size();
    }
    line_start = next;
  }
  const std::string_view rest = part.substr(emitted);
  if (rest.empty()) return;
  const std::size_t quote = rest.find(k_markup_quote_marker);
  if (quote == std::string_view::npos) {
    add_markup_run(section, rest, source.body, source.depth);
    return;
  }
  add_markup_run(section, rest.substr(0, quote), source.body, source.depth);
  add_markup_run(section, k_markup_quote_marker, source.quote, source.depth);
  add_markup_run(section, rest.substr(quote + k_markup_quote_marker.size()), source.quote,
                 source.depth);
}

}  // namespace

font::TextSection markup_text_sections(const SectionTemplate& source) {
  font::TextSection section;
  section.position = source.position;
  section.bounds = source.bounds;
  section.layout = font::SectionLayoutMode{};
  for (std::size_t index = 0; index < source.pieces.size(); ++index) {
    const TextPiece& piece = source.pieces[index];
    if (index > 0 && piece.new_line)
      add_markup_run(section, k_markup_line_feed, source.body, source.depth);
    std::string_view text = piece.text;
    bool code = false;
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
        add_prose(section, part, source);
      }
      if (tick == std::string_view::npos) break;
      text.remove_prefix(tick + 1);
      code = !code;
    }
  }
  std::erase_if(section.texts, [](const font::TextRun& run) { return run.text.empty(); });
  return section;
}

}  // namespace tessarine::compute::markup
