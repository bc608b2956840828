// The faces each kind of text is drawn with per interface language, and the hint's face. Any
// thread.
#include "tessarine_compute_font/language_fonts.hpp"

namespace tessarine::compute::font {

namespace {

using translation::Language;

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

const LazyFont& hint_font(Language language) {
  if (translation::uses_han_script(language)) return WENQUANYI_MICRO_HEI;
  // The handwriting face has no letters beyond ASCII.
  if (language == Language::En) return HANDWRITING;
  return OPEN_SANS_LIGHT_ITALIC;
}

}  // namespace tessarine::compute::font
