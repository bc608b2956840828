// Building the style record from the style document. Compute thread, at relayout.
#include "style/style_reader.hpp"

namespace tessarine::compute::style {
namespace {

// Fills a Style from the document and compares two of them, both driven by the field list
// TESSARINE_STYLE_FIELDS. read_style expands the list into one assignment per field, using the
// small reader for that field's kind, which supplies the fallback. The comparison expands the same
// list, so a field added there is both read and compared.
StyleColor read_color(const YamlValue& value) {
  return parse_color(value).value_or(k_fallback_color);
}

float read_number(const YamlValue& value) {
  // Narrowing rounds to the nearest float.
  return static_cast<float>(value.number().value_or(k_fallback_number));
}

bool read_flag(const YamlValue& value) {
  return value.switch_value().value_or(false);
}

// Allocates a new string on each read, so copies of a Style made earlier keep their old text.
std::shared_ptr<const std::string> read_text(const YamlValue& value) {
  return std::make_shared<const std::string>(value.text().value_or(std::string_view()));
}

std::shared_ptr<const StyleColorList> read_color_list(const YamlValue& value) {
  return std::make_shared<const StyleColorList>(parse_color_list(value.elements()));
}

}  // namespace

// The shared fields start as empty objects, not null, because the comparison dereferences them.
Style::Style()
    : temp_str(std::make_shared<const std::string>()),
      highlight_colors(std::make_shared<const StyleColorList>()) {}

void read_style(Style& style, const YamlValue& root) {
  // If the section is missing this is the null value, whose lookups are null again, so every field
  // gets its fallback.
  const YamlValue& section = root["style"];
// The field's own name becomes the key, so renaming a field also changes the key it is read from.
#define TESSARINE_STYLE_READ_COLOR(name) style.name = read_color(section[#name]);
#define TESSARINE_STYLE_READ_NUMBER(name) style.name = read_number(section[#name]);
#define TESSARINE_STYLE_READ_FLAG(name) style.name = read_flag(section[#name]);
#define TESSARINE_STYLE_READ_TEXT(name) style.name = read_text(section[#name]);
#define TESSARINE_STYLE_READ_COLOR_LIST(name) style.name = read_color_list(section[#name]);
  TESSARINE_STYLE_FIELDS(TESSARINE_STYLE_READ_COLOR, TESSARINE_STYLE_READ_NUMBER,
                         TESSARINE_STYLE_READ_FLAG, TESSARINE_STYLE_READ_TEXT,
                         TESSARINE_STYLE_READ_COLOR_LIST)
#undef TESSARINE_STYLE_READ_COLOR
#undef TESSARINE_STYLE_READ_NUMBER
#undef TESSARINE_STYLE_READ_FLAG
#undef TESSARINE_STYLE_READ_TEXT
#undef TESSARINE_STYLE_READ_COLOR_LIST
}

bool operator==(const Style& a, const Style& b) {
#define TESSARINE_STYLE_EQUAL_VALUE(name) &&a.name == b.name
// Compares the contents, since each read allocates new objects and the pointers would differ.
#define TESSARINE_STYLE_EQUAL_SHARED(name) &&*a.name == *b.name
  return true TESSARINE_STYLE_FIELDS(TESSARINE_STYLE_EQUAL_VALUE, TESSARINE_STYLE_EQUAL_VALUE,
                                     TESSARINE_STYLE_EQUAL_VALUE, TESSARINE_STYLE_EQUAL_SHARED,
                                     TESSARINE_STYLE_EQUAL_SHARED);
#undef TESSARINE_STYLE_EQUAL_VALUE
#undef TESSARINE_STYLE_EQUAL_SHARED
}

}  // namespace tessarine::compute::style
