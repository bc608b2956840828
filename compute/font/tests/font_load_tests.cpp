// Loading fonts: the embedded handles, frame and parse errors, and the parsed tables checked
// against FreeType's own answers.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

#include "embedded/font_wenquanyi_micro_hei.hpp"
#include "font_test_support.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute_font/fonts.hpp"

namespace tessarine::compute::font {
namespace {

// Every embedded font, in the order fonts.hpp declares them.
constexpr std::array<const LazyFont*, 12> k_embedded_fonts = {
    &DEJAVU_SANS_MONO, &DEJAVU_SANS_MONO_OBLIQUE,
    &FONT_AWESOME,     &EXO_BOLD,
    &EXO_BOLD_ITALIC,  &EXO_LIGHT,
    &EXO2_BOLD,        &EXO2_BOLD_ITALIC,
    &OPEN_SANS_LIGHT,  &OPEN_SANS_LIGHT_ITALIC,
    &HANDWRITING,      &WENQUANYI_MICRO_HEI};

// The message a failing first use ends its thread with.
std::string failure_of(const LazyFont& font) {
  // A first use that fails throws `FatalError` out of `get()`. Catching it here turns the thread's
  // end into a string the tests can compare.
  try {
    static_cast<void>(font.get());
  } catch (const platform::FatalError& error) {
    return error.failure().message;
  }
  // Reached when `get()` succeeds. The empty string fails the callers' prefix and equality checks,
  // so a font that loads by mistake is still reported.
  return "";
}

TEST(FontHandles, EveryEmbeddedFontLoads) {
  for (const LazyFont* lazy : k_embedded_fonts) {
    SCOPED_TRACE(std::string(lazy->name()));
    const FontHandle& font = lazy->get();
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->glyph_count(), 1u);
    EXPECT_GT(font->metrics().height(), 0);
    // The icon font is exempt: it is checked by a private-use character in a later test, not by a
    // letter.
    if (lazy != &FONT_AWESOME) {
      EXPECT_NE(font->glyph_id(U'A'), 0);
    }
    // The handles are shared by the whole process, so the count must still be 1 when other tests
    // used the font earlier.
    EXPECT_EQ(lazy->decode_count(), 1u);
    // Compares the addresses of the handles, so `get()` has to return a reference to one stored
    // object, not an equal copy.
    EXPECT_EQ(&lazy->get(), &font) << "a second use shares the handle";
  }
}

TEST(FontHandles, TheSecondBoldFacesHaveCffOutlines) {
  for (const LazyFont* lazy : {&EXO2_BOLD, &EXO2_BOLD_ITALIC}) {
    const auto bytes = lazy->get()->bytes();
    ASSERT_GE(bytes.size(), 4u);
    // An OpenType file with CFF outlines begins with the tag "OTTO"; one with TrueType outlines
    // begins with a version number instead.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 4), "OTTO");
  }
}

TEST(FontHandles, ListsHoldTheirFontsInOrder) {
  EXPECT_EQ(markup_text_fonts(), (FontList{DEJAVU_SANS_MONO_OBLIQUE.get(), OPEN_SANS_LIGHT.get(),
                                           WENQUANYI_MICRO_HEI.get()}));
  EXPECT_EQ(reference_fonts(), (FontList{DEJAVU_SANS_MONO.get(), OPEN_SANS_LIGHT.get(),
                                         OPEN_SANS_LIGHT_ITALIC.get(), WENQUANYI_MICRO_HEI.get()}));
  EXPECT_EQ(facility_fonts(), (FontList{EXO_BOLD.get(), EXO2_BOLD.get()}));
}

TEST(FontHandles, ChineseAndIconsComeFromTheirOwnFonts) {
  EXPECT_NE(WENQUANYI_MICRO_HEI.get()->glyph_id(U'中'), 0);
  // Glyph 0 is the "missing glyph" of a font, so a zero id means the character is not mapped.
  EXPECT_EQ(DEJAVU_SANS_MONO.get()->glyph_id(U'中'), 0);
  EXPECT_NE(FONT_AWESOME.get()->glyph_id(U'\uF000'), 0);
  EXPECT_EQ(OPEN_SANS_LIGHT.get()->glyph_id(U'\uF000'), 0);
}

TEST(LoadFont, DecodesAFrameOfAFontFile) {
  const FontHandle& embedded = OPEN_SANS_LIGHT.get();
  // Round trip: the decoded bytes are compressed again and loaded as a new font. The helper
  // returns an empty frame when compression fails, which the next assertion would catch as a load
  // error.
  const auto loaded = load_font(testing::lz4_frame(embedded->bytes()));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  EXPECT_EQ((*loaded)->glyph_count(), embedded->glyph_count());
  EXPECT_TRUE(std::ranges::equal((*loaded)->bytes(), embedded->bytes()));
}

// `frame` is a function, so each damaged frame is built only when its case runs. `name` becomes
// the test's suffix and must be unique within the table.
struct BadFrame {
  const char* name;
  std::vector<std::byte> (*frame)();
  FontErrorKind kind;
};

// Returns a copy, because the cases below resize or change the bytes and the embedded data is
// read-only.
std::vector<std::byte> wqy_frame() {
  const auto bytes = embedded::font_wenquanyi_micro_hei_bytes();
  return {bytes.begin(), bytes.end()};
}

const BadFrame k_bad_frames[] = {
    {"cut_in_half",
     [] {
       auto frame = wqy_frame();
       frame.resize(frame.size() / 2);
       return frame;
     },
     FontErrorKind::Decompress},
    {"last_byte_missing",
     [] {
       // The frame ends with its content checksum, so one missing byte leaves the compressed data
       // whole but the frame unfinished.
       auto frame = wqy_frame();
       frame.pop_back();
       return frame;
     },
     FontErrorKind::Decompress},
    {"checksum_damaged",
     [] {
       auto frame = wqy_frame();
       // XOR with a nonzero value always changes the byte. Only the stored checksum is altered, so
       // the error has to come from comparing it with the decoded content.
       frame.back() ^= std::byte{0x5A};
       return frame;
     },
     FontErrorKind::Decompress},
    {"content_damaged",
     [] {
       auto frame = wqy_frame();
       // One flipped bit may break the block's decoding or merely yield wrong content that the
       // checksum rejects; both count as `Decompress`.
       frame[frame.size() / 2] ^= std::byte{0x01};
       return frame;
     },
     FontErrorKind::Decompress},
    {"not_a_frame", [] { return std::vector<std::byte>(16, std::byte{0x42}); },
     FontErrorKind::Decompress},
    {"empty", [] { return std::vector<std::byte>{}; }, FontErrorKind::Decompress},
    {"text_not_a_font", [] { return testing::lz4_frame("this is no font, only text"); },
     FontErrorKind::InvalidFont},
    {"empty_content", [] { return testing::lz4_frame(""); }, FontErrorKind::InvalidFont},
};

class LoadFontErrors : public ::testing::TestWithParam<BadFrame> {};

TEST_P(LoadFontErrors, GiveTheirKindAndText) {
  const auto loaded = load_font(GetParam().frame());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind, GetParam().kind);
  // Only the prefix is checked for LZ4 errors, as the rest of the text depends on the failure; a
  // parse error has one fixed text.
  if (GetParam().kind == FontErrorKind::Decompress) {
    EXPECT_TRUE(loaded.error().message.starts_with("LZ4 error: ")) << loaded.error().message;
  } else {
    EXPECT_EQ(loaded.error().message, "InvalidFont");
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, LoadFontErrors, ::testing::ValuesIn(k_bad_frames),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A damaged stored font ends the first user's thread with the font's name and the error.
std::span<const std::byte> truncated_wqy() noexcept {
  const auto bytes = embedded::font_wenquanyi_micro_hei_bytes();
  return bytes.first(bytes.size() - 100);
}

std::span<const std::byte> text_frame() noexcept {
  // Static because the returned span only borrows the bytes; a local vector would be gone before
  // the font reads them.
  static const std::vector<std::byte> frame = testing::lz4_frame("plain words, no glyphs");
  return frame;
}

std::span<const std::byte> text_plain() noexcept {
  static const std::string text = "plain words, no glyphs";
  return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(LazyFontFailure, ACutFrameEndsTheThreadWithTheFontsName) {
  // A `LazyFont` local to the test keeps the failure away from the shared embedded handles.
  const LazyFont font{"WenQuanYiMicroHei.ttf.lz4", FontStorage::Lz4Frame, &truncated_wqy};
  EXPECT_TRUE(failure_of(font).starts_with("WenQuanYiMicroHei.ttf.lz4: LZ4 error: "))
      << failure_of(font);
}

TEST(LazyFontFailure, ContentThatIsNoFontEndsTheThreadWithInvalidFont) {
  const LazyFont framed{"DejaVuSansMono.ttf.lz4", FontStorage::Lz4Frame, &text_frame};
  EXPECT_EQ(failure_of(framed), "DejaVuSansMono.ttf.lz4: InvalidFont");
  // Plain storage has no frame to decode, so the text reaches the parser directly and gives the
  // same error as the framed one.
  const LazyFont plain{"Humor-Sans.ttf", FontStorage::Plain, &text_plain};
  EXPECT_EQ(failure_of(plain), "Humor-Sans.ttf: InvalidFont");
}

// The tables read at load time, against FreeType's answers for the same file.
class FontTables : public ::testing::TestWithParam<const LazyFont*> {
 protected:
  void SetUp() override {
    font_ = GetParam()->get();
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    // FreeType reads the buffer in place without copying it; `font_` holds the handle for as long
    // as the face is open.
    ASSERT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(font_->bytes().data()),
                                 static_cast<FT_Long>(font_->bytes().size()), 0, &face_),
              0);
  }
  void TearDown() override {
    // The face goes before its library, since closing the library also destroys its faces. The
    // null checks cover a `SetUp` that stopped halfway.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  FontHandle font_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_P(FontTables, GlyphAdvancesMatchFreeType) {
  ASSERT_EQ(font_->glyph_count(), static_cast<std::size_t>(face_->num_glyphs));
  std::vector<FT_Fixed> advances(font_->glyph_count());
  // `FT_LOAD_NO_SCALE` gives advances in font units, the unit of `glyph_metrics`, and needs no
  // size set on the face.
  ASSERT_EQ(FT_Get_Advances(face_, 0, static_cast<FT_UInt>(advances.size()), FT_LOAD_NO_SCALE,
                            advances.data()),
            0);
  for (std::size_t glyph = 0; glyph < advances.size(); ++glyph) {
    ASSERT_EQ(font_->glyph_metrics(static_cast<GlyphId>(glyph)).advance, advances[glyph])
        << "glyph " << glyph;
  }
}

TEST_P(FontTables, SideBearingsMatchFreeType) {
  // Outlines start at their side bearing; a sample of glyphs is enough.
  for (const char32_t c : {U'a', U'x', U'W', U'0', U'中', U'\uF000'}) {
    const GlyphId glyph = font_->glyph_id(c);
    // Fonts map different parts of the sample; a character the font lacks is skipped instead of
    // comparing glyph 0.
    if (glyph == 0) continue;
    ASSERT_EQ(FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(font_->glyph_metrics(glyph).side_bearing, face_->glyph->metrics.horiBearingX)
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST_P(FontTables, CharacterMapMatchesFreeType) {
  std::size_t mapped = 0;
  for (const char32_t c : font_->mapped_chars()) {
    ASSERT_EQ(font_->glyph_id(c), FT_Get_Char_Index(face_, c)) << static_cast<std::uint32_t>(c);
    ASSERT_NE(font_->glyph_id(c), 0);
    ++mapped;
  }
  EXPECT_TRUE(std::ranges::is_sorted(font_->mapped_chars()));
  // Mostly unusual probes: a control code, a surrogate, the last code point. Only agreement with
  // FreeType is required, whether or not the font maps them.
  for (const char32_t c :
       {char32_t{0x1}, char32_t{0xD800}, U'\U0010FFFF', U'\U000E0000', U'\u4E2D', U'z'}) {
    EXPECT_EQ(font_->glyph_id(c), FT_Get_Char_Index(face_, c)) << static_cast<std::uint32_t>(c);
  }
  EXPECT_GT(mapped, 0u);
}

TEST_P(FontTables, KerningMatchesFreeType) {
  const std::u32string letters = U"AVWTYLPFfrvwy.,oeaKkx";
  bool kerned = false;
  for (const char32_t left : letters) {
    for (const char32_t right : letters) {
      const GlyphId l = font_->glyph_id(left);
      const GlyphId r = font_->glyph_id(right);
      FT_Vector expected{};
      ASSERT_EQ(FT_Get_Kerning(face_, l, r, FT_KERNING_UNSCALED, &expected), 0);
      EXPECT_EQ(font_->kerning(l, r), expected.x);
      kerned = kerned || expected.x != 0;
    }
  }
  // Works both ways: a font with kerning must show at least one nonzero pair among the letters, so
  // the comparison above cannot pass on zeros alone.
  EXPECT_EQ(kerned, FT_HAS_KERNING(face_) != 0);
}

TEST_P(FontTables, VerticalMetricsMatchFreeType) {
  EXPECT_EQ(font_->metrics().ascent, face_->ascender);
  EXPECT_EQ(font_->metrics().descent, face_->descender);
  // Descent is negative below the baseline, hence the subtraction: ascent 800, descent -200 and
  // gap 0 give a height of 1000.
  EXPECT_EQ(font_->metrics().ascent - font_->metrics().descent + font_->metrics().line_gap,
            face_->height);
  EXPECT_EQ(font_->metrics().units_per_em, face_->units_per_EM);
}

INSTANTIATE_TEST_SUITE_P(Embedded, FontTables, ::testing::ValuesIn(k_embedded_fonts),
                         [](const auto& param_info) {
                           // Test names cannot hold dots, so "Humor-Sans.ttf" would become
                           // "Humor_Sans_ttf".
                           std::string name(param_info.param->name());
                           std::ranges::replace_if(
                               name,
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

TEST(SparseFont, ParsesWithFewMappedCharacters) {
  const auto font = Font::parse(testing::sparse_truetype(100, u'A', u'C'));
  ASSERT_TRUE(font.has_value()) << font.error().message;
  EXPECT_EQ((*font)->glyph_count(), 100u);
  // The character map's closing segment at 0xFFFF must not show up among the mapped characters.
  EXPECT_EQ(std::vector<char32_t>((*font)->mapped_chars().begin(), (*font)->mapped_chars().end()),
            (std::vector<char32_t>{U'A', U'B', U'C'}));
  // The segment's delta is 1 - 65, stored as 65472; 'B' is 66, and 66 + 65472 wraps at 65536 to
  // glyph 2.
  EXPECT_EQ((*font)->glyph_id(U'B'), 2);
  // The file stores a single full metric, for glyph 0. Later glyphs repeat its advance of 500 and
  // have only their own side bearing, here 0.
  EXPECT_EQ((*font)->glyph_metrics(57), (GlyphMetrics{500, 0}));
}

}  // namespace
}  // namespace tessarine::compute::font
