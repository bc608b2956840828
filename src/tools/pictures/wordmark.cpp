// Setting the wordmark from the font's outlines. Build host.
#include "wordmark.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tessarine::pictures {
namespace {

// Letters set closer than the font's own spacing, as a wordmark is.
constexpr double k_tracking = -0.01;  // of the cap height

std::mutex& font_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The font face, loaded once and kept for the life of the program.
cairo_font_face_t* wordmark_face() {
  static cairo_font_face_t* face = [] {
    FT_Library library = nullptr;
    FT_Face ft_face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, TESSARINE_WORDMARK_FONT, 0, &ft_face) != 0) {
      std::fprintf(stderr, "cannot load the wordmark's font %s\n", TESSARINE_WORDMARK_FONT);
      std::exit(1);
    }
    return cairo_ft_font_face_create_for_ft_face(ft_face, 0);
  }();
  return face;
}

}  // namespace

Wordmark make_wordmark(cairo_t* cr, double cap_height) {
  const std::lock_guard lock(font_mutex());
  cairo_save(cr);
  cairo_set_font_face(cr, wordmark_face());
  // Cabin's capitals are 0.7 of its em.
  const double size = cap_height / 0.7;
  cairo_set_font_size(cr, size);
  // "i" is set dotless; the light takes the dot's place.
  const char* const letters[] = {"T", "e", "s", "s", "a", "r", "\xC4\xB1", "n", "e"};
  Wordmark mark;
  double x = 0.0;
  cairo_new_path(cr);
  for (const char* letter : letters) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, letter, &extents);
    if (letter[0] == '\xC4') {
      mark.light_x = x + extents.x_bearing + extents.width * 0.5;
      mark.light_radius = extents.width * 0.62;
      mark.light_y = extents.y_bearing - mark.light_radius * 1.55;
    }
    cairo_move_to(cr, x, 0.0);
    cairo_text_path(cr, letter);
    x += extents.x_advance + k_tracking * cap_height;
  }
  mark.width = x - k_tracking * cap_height;
  mark.letters = cairo_copy_path(cr);
  cairo_new_path(cr);
  cairo_restore(cr);
  return mark;
}

}  // namespace tessarine::pictures
