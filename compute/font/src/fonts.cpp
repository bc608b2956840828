// The twelve embedded fonts and the font lists built over them. Any thread.
#include "tessarine_compute_font/fonts.hpp"

#include <string>

#include "embedded/font_dejavu_sans_mono.hpp"
#include "embedded/font_dejavu_sans_mono_oblique.hpp"
#include "embedded/font_font_awesome.hpp"
#include "embedded/font_humor_sans.hpp"
#include "embedded/font_open_sans_light.hpp"
#include "embedded/font_open_sans_light_italic.hpp"
#include "embedded/font_roboto_bold.hpp"
#include "embedded/font_roboto_bold_italic.hpp"
#include "embedded/font_roboto_light.hpp"
#include "embedded/font_urw_gothic_demi.hpp"
#include "embedded/font_urw_gothic_demi_oblique.hpp"
#include "embedded/font_wenquanyi_micro_hei.hpp"
#include "platform/fatal.hpp"

namespace tessarine::compute::font {

// The first call loads the font and later calls return the same handle. Threads that arrive during
// the load block in `call_once` until it ends, so a font is decoded at most once however many
// lists name it.
const FontHandle& LazyFont::get() const {
  std::call_once(once_, [this] {
    const std::span<const std::byte> stored = stored_();
    // A compressed font is decoded into a buffer that the Font then owns. A plain one is parsed
    // where it lies and the Font keeps only a view, so the stored bytes must outlive every handle
    // to it.
    auto loaded =
        storage_ == FontStorage::Lz4Frame ? load_font(stored) : Font::parse_in_place(stored);
    // Counted before the result is checked, so a failed load counts too.
    decodes_.fetch_add(1, std::memory_order_acq_rel);
    // A damaged plain file would give "Humor-Sans.ttf: InvalidFont". The dereference below relies
    // on `fatal` not returning.
    if (!loaded) platform::fatal(std::string(name_) + ": " + loaded.error().message);
    handle_ = new FontHandle(std::move(*loaded));
  });
  // Needs no lock: returning from `call_once` makes the finished write of `handle_` visible to
  // this thread.
  return *handle_;
}

// Each name is the stored file's, as failure texts give it; the README lists the faces.
const LazyFont DEJAVU_SANS_MONO{"DejaVuSansMono.ttf.lz4", FontStorage::Lz4Frame,
                                &embedded::font_dejavu_sans_mono_bytes};
const LazyFont DEJAVU_SANS_MONO_OBLIQUE{"DejaVuSansMono-Oblique.ttf.lz4", FontStorage::Lz4Frame,
                                        &embedded::font_dejavu_sans_mono_oblique_bytes};
const LazyFont FONT_AWESOME{"fontawesome.ttf.lz4", FontStorage::Lz4Frame,
                            &embedded::font_font_awesome_bytes};
// The EXO constants load Roboto faces, and the EXO2 ones below load URW Gothic.
const LazyFont EXO_BOLD{"Roboto-Bold.ttf.lz4", FontStorage::Lz4Frame,
                        &embedded::font_roboto_bold_bytes};
const LazyFont EXO_BOLD_ITALIC{"Roboto-BoldItalic.ttf.lz4", FontStorage::Lz4Frame,
                               &embedded::font_roboto_bold_italic_bytes};
const LazyFont EXO_LIGHT{"Roboto-Light.ttf.lz4", FontStorage::Lz4Frame,
                         &embedded::font_roboto_light_bytes};
const LazyFont EXO2_BOLD{"URWGothic-Demi.otf.lz4", FontStorage::Lz4Frame,
                         &embedded::font_urw_gothic_demi_bytes};
const LazyFont EXO2_BOLD_ITALIC{"URWGothic-DemiOblique.otf.lz4", FontStorage::Lz4Frame,
                                &embedded::font_urw_gothic_demi_oblique_bytes};
const LazyFont OPEN_SANS_LIGHT{"OpenSans-Light.ttf.lz4", FontStorage::Lz4Frame,
                               &embedded::font_open_sans_light_bytes};
const LazyFont OPEN_SANS_LIGHT_ITALIC{"OpenSans-LightItalic.ttf.lz4", FontStorage::Lz4Frame,
                                      &embedded::font_open_sans_light_italic_bytes};
// The one font stored uncompressed, so its handle borrows the embedded array.
const LazyFont HANDWRITING{"Humor-Sans.ttf", FontStorage::Plain, &embedded::font_humor_sans_bytes};
const LazyFont WENQUANYI_MICRO_HEI{"WenQuanYiMicroHei.ttf.lz4", FontStorage::Lz4Frame,
                                   &embedded::font_wenquanyi_micro_hei_bytes};

// A FontId indexes the list it is used with, so order matters: here 2 is WENQUANYI_MICRO_HEI, but
// in `reference_fonts()` it is OPEN_SANS_LIGHT_ITALIC.
FontList markup_text_fonts() {
  return {DEJAVU_SANS_MONO_OBLIQUE.get(), OPEN_SANS_LIGHT.get(), WENQUANYI_MICRO_HEI.get()};
}

// `font_char_samples()` builds one candidate list per entry in this order, so reordering the fonts
// reorders the samples.
FontList reference_fonts() {
  return {DEJAVU_SANS_MONO.get(), OPEN_SANS_LIGHT.get(), OPEN_SANS_LIGHT_ITALIC.get(),
          WENQUANYI_MICRO_HEI.get()};
}

FontList facility_fonts() {
  return {EXO_BOLD.get(), EXO2_BOLD.get()};
}

}  // namespace tessarine::compute::font
