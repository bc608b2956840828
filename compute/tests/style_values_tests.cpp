// The shipped style document against the record: the `style` section holds exactly the record's
// keys, and every key holds a value of its field's kind, so no field falls back silently.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "style/style_document.hpp"
#include "style/style_reader.hpp"

namespace tessarine::compute::style {
namespace {

TEST(StyleValues, StyleSectionKeysAreTheRecordFields) {
  // The result is null when the section is not a mapping, so the next line stops the test before
  // the loop reads its keys.
  const auto* section = style_document()["style"].mapping();
  ASSERT_NE(section, nullptr);
  std::set<std::string> keys;
  for (const auto& key : section->keys) {
    ASSERT_TRUE(key.text().has_value());
    // A set would silently merge a repeated key, so the insertion result is checked to report it.
    EXPECT_TRUE(keys.emplace(*key.text()).second) << "key given twice: " << *key.text();
  }
  const std::set<std::string> fields(k_style_field_names.begin(), k_style_field_names.end());
  EXPECT_EQ(fields.size(), k_style_field_names.size()) << "a field name appears twice";
  // Set equality works both ways: it catches a field the document lacks and a key that no field
  // reads.
  EXPECT_EQ(keys, fields);
}

TEST(StyleValues, EveryKeyReadsAsItsFieldsKind) {
  const YamlValue& section = style_document()["style"];
  std::size_t checked = 0;
  // The default record supplies only names and types; its values are not looked at.
  Style().for_each_field([&](std::string_view name, const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    const YamlValue& value = section[name];
    if constexpr (std::is_same_v<Field, StyleColor>) {
      EXPECT_TRUE(parse_color(value).has_value()) << name;
    } else if constexpr (std::is_same_v<Field, float>) {
      EXPECT_TRUE(value.number().has_value()) << name;
    } else if constexpr (std::is_same_v<Field, bool>) {
      EXPECT_TRUE(value.switch_value().has_value()) << name;
    } else if constexpr (std::is_same_v<Field, std::shared_ptr<const std::string>>) {
      EXPECT_TRUE(value.text().has_value()) << name;
    } else {
      // A field of a new type stops the build here instead of being checked as a colour list.
      static_assert(std::is_same_v<Field, std::shared_ptr<const StyleColorList>>);
      EXPECT_EQ(value.kind(), YamlValue::Kind::Sequence) << name;
      // A result shorter than its source means an entry was dropped as no colour, which the kind
      // check alone would miss.
      EXPECT_EQ(parse_color_list(value.elements()).size(), value.elements().size()) << name;
    }
    ++checked;
  });
  // Proves the visit reached the full number of fields, so the checks above cannot pass by not
  // running.
  EXPECT_EQ(checked, k_style_field_count);
}

}  // namespace
}  // namespace tessarine::compute::style
