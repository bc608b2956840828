// The faces each kind of text is drawn with per interface language, the hint's face and the
// icon stand-ins. Any thread.
#include "tessarine_compute_font/language_fonts.hpp"

#include <array>
#include <utility>

namespace tessarine::compute::font {

namespace {

using translation::Language;

// The arrow keys of the key help, as Font Awesome 4.7 draws them.
constexpr std::array<std::pair<char32_t, char32_t>, 4> k_icon_stand_ins = {{
    {U'\u2190', U'\uf060'},  // ← arrow-left
    {U'\u2191', U'\uf062'},  // ↑ arrow-up
    {U'\u2192', U'\uf061'},  // → arrow-right
    {U'\u2193', U'\uf063'},  // ↓ arrow-down
}};

}  // namespace

std::vector<const LazyFont*> language_fonts(TextKind kind, Language language) {
  const bool chinese = translation::uses_han_script(language);
  const bool russian = language == Language::Ru;
  switch (kind) {
    case TextKind::Interface:
    case TextKind::Document:
      if (chinese) return {&WENQUANYI_MICRO_HEI};
      return {&OPEN_SANS_LIGHT, &OPEN_SANS_LIGHT_ITALIC};
    case TextKind::Title:
      if (chinese) return {&WENQUANYI_MICRO_HEI};
      // The mail screen's cutaway text switches to Open Sans Light in Russian.
      if (russian) return {&EXO2_BOLD_ITALIC, &OPEN_SANS_LIGHT};
      return {&EXO_BOLD_ITALIC, &EXO_LIGHT};
    case TextKind::Display:
      // Chinese shows the level names in English.
      if (russian) return {&EXO2_BOLD};
      return {&EXO_BOLD};
    case TextKind::Mail:
      // The second bold face draws its Latin letters larger than its Cyrillic ones.
      return {&EXO_BOLD};
    case TextKind::Code:
      return {&DEJAVU_SANS_MONO, &DEJAVU_SANS_MONO_OBLIQUE};
  }
  return {};
}

std::optional<char32_t> icon_character(char32_t c) noexcept {
  for (const auto& [text, icon] : k_icon_stand_ins) {
    if (text == c) return icon;
  }
  return std::nullopt;
}

const LazyFont& hint_font(Language language) {
  if (translation::uses_han_script(language)) return WENQUANYI_MICRO_HEI;
  // The handwriting face has no letters beyond ASCII.
  if (language == Language::En) return HANDWRITING;
  return OPEN_SANS_LIGHT_ITALIC;
}

}  // namespace tessarine::compute::font
