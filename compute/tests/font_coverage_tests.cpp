// Font coverage: for every interface language and every face the game picks for a kind of text in
// it, FreeType finds a glyph for each character of the texts of that kind (interface texts, level
// names, documents, company mails), apart from the characters drawn from the icon font; the
// tutorial hint's choice of face; the icon stand-ins exist in the icon font. Test thread.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/utf8.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute_font/language_fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "text_data.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::font {
namespace {

using translation::Language;

// A FreeType face over one embedded font's file, asked directly rather than through our own
// character map.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const LazyFont& font) : font_(font.get()) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    const std::span<const std::byte> bytes = font_->bytes();
    EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 static_cast<FT_Long>(bytes.size()), Font::k_face_index, &face_),
              0)
        << font.name();
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  ~FreeTypeFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  [[nodiscard]] bool has_glyph(char32_t c) const {
    return face_ != nullptr && FT_Get_Char_Index(face_, c) != 0;
  }

  // The height of a character's outline in font units; 0 without a glyph.
  [[nodiscard]] long outline_height(char32_t c) const {
    if (face_ == nullptr || FT_Load_Char(face_, c, FT_LOAD_NO_SCALE) != 0) return 0;
    return face_->glyph->metrics.height;
  }

 private:
  FontHandle font_;  // keeps the bytes alive
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The one character of a UTF-8 text.
char32_t single_character(std::string_view text) {
  const char* cursor = text.data();
  const char32_t c = platform::decode_utf8_next(cursor, text.data() + text.size());
  EXPECT_EQ(cursor, text.data() + text.size()) << text;
  return c;
}

// Whether text runs draw `c` from the icon font.
bool is_icon_stand_in(char32_t c) {
  return std::ranges::any_of(k_icon_stand_ins, [c](const IconStandIn& stand_in) {
    return single_character(stand_in.text) == c;
  });
}

// The characters of `texts` that `face` has no glyph for, apart from control characters and the
// icon font's stand-ins, as one text.
std::string missing(const FreeTypeFace& face, const std::vector<std::string_view>& texts) {
  std::set<char32_t> absent;
  for (const std::string_view text : texts) {
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (cursor != end) {
      const char32_t c = platform::decode_utf8_next(cursor, end);
      if (c < U' ' || c == U'\u007f' || is_icon_stand_in(c)) continue;
      if (!face.has_glyph(c)) absent.insert(c);
    }
  }
  std::string out;
  for (const char32_t c : absent) platform::append_utf8(out, c);
  return out;
}

constexpr std::array<Language, translation::k_language_count> all_languages() {
  std::array<Language, translation::k_language_count> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<Language>(i);
  return out;
}

template <class Id, std::size_t Count, class Lookup>
void add_documents(std::vector<std::string_view>& out, std::string_view tag, Lookup lookup) {
  for (std::size_t i = 0; i < Count; ++i) out.push_back(lookup(tag, static_cast<Id>(i)));
}

// The texts of one language, grouped by what draws them.
struct LanguageTexts {
  std::vector<std::string_view> interface;  // every interface text, level names included
  std::vector<std::string_view> level_names;
  std::vector<std::string_view> documents;  // function documentation, letters, primer pages
  std::vector<std::string_view> company;
};

// The game's levels, parsed once: a name without a translation is its own text, so the levels
// outlive every text taken from them.
const std::vector<world::Level>& embedded_levels() {
  static const std::vector<world::Level> levels = [] {
    auto parsed = world::parse_levels(world::embedded_level_document());
    EXPECT_TRUE(parsed.has_value());
    return parsed ? std::move(*parsed) : std::vector<world::Level>{};
  }();
  return levels;
}

LanguageTexts texts_of(Language language) {
  const std::string_view tag = translation::language_tag(language);
  LanguageTexts texts;
  for (const std::string_view key : translation::data::interface_keys()) {
    texts.interface.push_back(translation::translate(tag, key));
  }
  for (const world::Level& level : embedded_levels()) {
    texts.level_names.push_back(translation::translate(tag, level.name.view()));
  }
  using namespace translation;
  add_documents<FunctionDocId, k_function_doc_id_count>(texts.documents, tag, function_doc);
  add_documents<ColonyId, k_colony_id_count>(texts.documents, tag, colony_text);
  add_documents<PrimerId, k_primer_id_count>(texts.documents, tag, primer_text);
  add_documents<CompanyId, k_company_id_count>(texts.company, tag, company_text);
  return texts;
}

std::vector<std::string_view> joined(
    std::initializer_list<const std::vector<std::string_view>*> parts) {
  std::vector<std::string_view> out;
  for (const auto* part : parts) out.insert(out.end(), part->begin(), part->end());
  return out;
}

TEST(FontCoverage, EveryPickedFaceDrawsEveryCharacterOfItsTexts) {
  for (const Language language : all_languages()) {
    const LanguageTexts texts = texts_of(language);
    const struct {
      TextKind kind;
      const char* name;
      std::vector<std::string_view> texts;
    } kinds[] = {
        {TextKind::Interface, "interface", texts.interface},
        {TextKind::Title, "title", texts.interface},
        {TextKind::Display, "display", texts.level_names},
        {TextKind::Mail, "mail", texts.company},
        {TextKind::Document, "document", texts.documents},
        {TextKind::Code, "code", texts.documents},
    };
    for (const auto& kind : kinds) {
      for (const LazyFont* font : language_fonts(kind.kind, language)) {
        const FreeTypeFace face(*font);
        EXPECT_EQ(missing(face, kind.texts), "") << translation::language_tag(language) << ", "
                                                 << kind.name << " texts in " << font->name();
      }
    }
  }
}

// Mails keep Latin names ("Orrery Extraction", "Z-0") inside Russian and Greek words: the mail
// face draws the letters the scripts share in shape at one height.
TEST(FontCoverage, TheMailFaceDrawsLatinCyrillicAndGreekLettersAtOneSize) {
  const struct {
    char32_t latin;
    char32_t other;
  } twins[] = {{U'E', U'\u0415'}, {U'a', U'\u0430'}, {U'o', U'\u043e'},
               {U'x', U'\u0445'}, {U'E', U'\u0395'}, {U'o', U'\u03bf'}};
  for (const Language language : {Language::Ru, Language::El, Language::De}) {
    for (const LazyFont* font : language_fonts(TextKind::Mail, language)) {
      const FreeTypeFace face(*font);
      for (const auto& twin : twins) {
        EXPECT_EQ(face.outline_height(twin.latin), face.outline_height(twin.other))
            << translation::language_tag(language) << " in " << font->name() << ": U+" << std::hex
            << static_cast<std::uint32_t>(twin.other);
      }
    }
  }
}

TEST(FontCoverage, TheCheckFindsTheLettersOfAnAsciiFaceMissing) {
  // Humor Sans stands for a substitute without the letters of these languages.
  const FreeTypeFace ascii_only(HANDWRITING);
  for (const Language language : {Language::De, Language::Pl, Language::El, Language::Ru}) {
    const LanguageTexts texts = texts_of(language);
    EXPECT_FALSE(texts.interface.empty());
    EXPECT_FALSE(texts.documents.empty());
    EXPECT_NE(missing(ascii_only, joined({&texts.interface, &texts.level_names, &texts.documents,
                                          &texts.company})),
              "")
        << translation::language_tag(language);
  }
}

TEST(FontCoverage, EveryHintIsDrawnInAFaceThatCoversIt) {
  for (const Language language : all_languages()) {
    const LazyFont& font = hint_font(language);
    const FreeTypeFace face(font);
    for (const overlay::TutorialHint& hint : overlay::tutorial_hints()) {
      for (const overlay::HintMessage& message : hint.shown_messages()) {
        const std::string_view text =
            translation::translate(translation::language_tag(language), message.text);
        EXPECT_EQ(missing(face, {text}), "")
            << translation::language_tag(language) << " in " << font.name() << ": " << text;
      }
    }
  }
}

TEST(FontCoverage, HintFaces) {
  const struct {
    Language language;
    const LazyFont* font;
  } cases[] = {
      {Language::En, &HANDWRITING},
      {Language::De, &OPEN_SANS_LIGHT_ITALIC},
      {Language::Sv, &OPEN_SANS_LIGHT_ITALIC},
      {Language::Ru, &OPEN_SANS_LIGHT_ITALIC},
      {Language::El, &OPEN_SANS_LIGHT_ITALIC},
      {Language::ZhCn, &WENQUANYI_MICRO_HEI},
      {Language::ZhTw, &WENQUANYI_MICRO_HEI},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(&hint_font(c.language), c.font) << translation::language_tag(c.language);
  }
}

TEST(FontCoverage, IconStandInsAreInTheIconFont) {
  const FreeTypeFace icons(FONT_AWESOME);
  for (const IconStandIn& stand_in : k_icon_stand_ins) {
    EXPECT_TRUE(icons.has_glyph(single_character(stand_in.icon))) << stand_in.text;
  }
  EXPECT_TRUE(is_icon_stand_in(U'\u2193'));
  EXPECT_FALSE(is_icon_stand_in(U'a'));
  EXPECT_FALSE(is_icon_stand_in(U'\uf062'));
}

}  // namespace
}  // namespace tessarine::compute::font
