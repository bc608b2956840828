// The game's twelve embedded fonts, each a process-wide handle decoded at most once, on first use,
// and the font lists that the compute side lays out with and the render side draws with; an index
// into one of these lists means the same font on both sides. Any thread: the first use of a font
// decodes it while other users wait, later uses take no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "tessarine_compute_font/font.hpp"

namespace tessarine::compute::font {

// How an embedded font is stored in the program.
enum class FontStorage : std::uint8_t {
  Lz4Frame,  // an LZ4 frame of the file, decoded into a buffer of its own
  Plain,     // the file itself, parsed where it lies
};

// One embedded font and its one-time initialiser. A failure to decode or parse ends the thread
// that first asked, with the font's name, ": " and the error.
class LazyFont {
 public:
  // `name` is the stored file's name as failure texts give it; `stored` gives its bytes.
  constexpr LazyFont(std::string_view name, FontStorage storage,
                     std::span<const std::byte> (*stored)() noexcept) noexcept
      : name_(name), storage_(storage), stored_(stored) {}

  LazyFont(const LazyFont&) = delete;
  LazyFont& operator=(const LazyFont&) = delete;
  // The decoded font is never deleted: a thread may still read it while the process exits
  // (the font samples' prefetch), and it stays reachable from this process-wide object.
  ~LazyFont() = default;

  // The font's handle, decoding it first if nobody has asked before; copy it into font lists.
  [[nodiscard]] const FontHandle& get() const;

  // The stored file's name, as failure texts give it.
  [[nodiscard]] std::string_view name() const noexcept { return name_; }

  // How many times this font was decoded: 0 before first use, 1 after.
  [[nodiscard]] std::size_t decode_count() const noexcept {
    return decodes_.load(std::memory_order_acquire);
  }

 private:
  std::string_view name_;
  FontStorage storage_;
  std::span<const std::byte> (*stored_)() noexcept;
  mutable std::once_flag once_;
  // Set once by the initialiser. A pointer rather than a handle keeps the constructor constexpr,
  // so the process-wide fonts are ready before any static initialiser can ask for them.
  mutable const FontHandle* handle_ = nullptr;
  mutable std::atomic<std::size_t> decodes_{0};
};

// DejaVu Sans Mono: the code editor's font and the code font of reference pages.
extern const LazyFont DEJAVU_SANS_MONO;
// DejaVu Sans Mono Oblique: code spans in markup text.
extern const LazyFont DEJAVU_SANS_MONO_OBLIQUE;
// Font Awesome 4.7: the interface's icons.
extern const LazyFont FONT_AWESOME;
// The bold face of the facility's labels (Roboto Bold).
extern const LazyFont EXO_BOLD;
// The bold italic face of the renderer's titles (Roboto Bold Italic).
extern const LazyFont EXO_BOLD_ITALIC;
// The light face of the renderer's titles (Roboto Light).
extern const LazyFont EXO_LIGHT;
// The second bold face of the facility's labels and of Russian display texts, with CFF outlines
// and Greek and Cyrillic letters (URW Gothic Demi).
extern const LazyFont EXO2_BOLD;
// The second bold italic face, used for Russian titles (URW Gothic Demi Oblique).
extern const LazyFont EXO2_BOLD_ITALIC;
// Open Sans Light: body text and headings.
extern const LazyFont OPEN_SANS_LIGHT;
// Open Sans Light Italic: the second body style of reference pages.
extern const LazyFont OPEN_SANS_LIGHT_ITALIC;
// A handwriting face for the tutorial overlay (Humor Sans), stored plain.
extern const LazyFont HANDWRITING;
// WenQuanYi Micro Hei: body text and headings when the interface language is Chinese.
extern const LazyFont WENQUANYI_MICRO_HEI;

// A list of font handles; the index of a font in it is the font id that text runs name.
using FontList = std::vector<FontHandle>;

// Markup text's fonts: 0 code spans, 1 body text and headings, 2 the same in Chinese. A new list
// on every call.
[[nodiscard]] FontList markup_text_fonts();

// Reference pages' and the information panel's fonts: 0 code, 1 body, 2 second (italic body),
// 3 Chinese. A new list on every call.
[[nodiscard]] FontList reference_fonts();

// The facility's fonts: 0 bold, 1 second bold. A new list on every call.
[[nodiscard]] FontList facility_fonts();

}  // namespace tessarine::compute::font
