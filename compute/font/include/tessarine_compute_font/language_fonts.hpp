// Which embedded font draws which text in which interface language: the one table both the
// compute side (measuring) and the render side (drawing) choose faces from, the tutorial hint's
// face, and the few characters that text runs take from the icon font because the text faces
// lack them. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::font {

// What a text is, as far as the choice of its face goes.
enum class TextKind : std::uint8_t {
  Interface,  // menus, buttons, tooltips, statistics, the profile and information panels
  Title,      // the renderer's own titles, the statistics screen's level title, the mail cutaway
  Display,    // the facility's level labels
  Mail,       // the company's mails, on their screen and in the inbox
  Document,   // the prose of reference pages, primers and letters
  Code,       // code in documents and in the editor
};

// The faces a text of `kind` may be drawn with in `language`, in the order the screens list them.
// Chinese (both scripts) draws interface texts, titles and prose in the CJK face; Russian draws
// titles and display texts in the Exo 2 faces, whose substitutes carry Cyrillic. Mails keep Latin
// names inside their own language's words, so every language sets them in the one bold face
// whose Latin, Cyrillic and Greek letters are drawn at one size.
[[nodiscard]] std::vector<const LazyFont*> language_fonts(TextKind kind,
                                                          translation::Language language);

// A character the texts use that the text faces lack, and the icon font's character that text
// runs draw in its place; both as UTF-8.
struct IconStandIn {
  std::string_view text;
  std::string_view icon;
};

// The arrow keys the tutorial hints name, as Font Awesome 4.7 draws them.
inline constexpr IconStandIn k_up_arrow{"\u2191", "\uf062"};
inline constexpr IconStandIn k_down_arrow{"\u2193", "\uf063"};
inline constexpr IconStandIn k_right_arrow{"\u2192", "\uf061"};

// Every character that text runs take from the icon font.
inline constexpr std::array k_icon_stand_ins{k_up_arrow, k_down_arrow, k_right_arrow};

// The face of a tutorial hint's words in `language`: the handwriting face in English, the CJK face
// in Chinese, the light italic text face in every other language.
[[nodiscard]] const LazyFont& hint_font(translation::Language language);

}  // namespace tessarine::compute::font
