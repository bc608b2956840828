// The style document: scalar resolution, lookups, the text's preparation, the one-time parse of
// the embedded document, colours, and the sections that other screens read.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embedded/style_document.hpp"
#include "platform/fatal.hpp"
#include "style/style_document.hpp"
#include "style/style_reader.hpp"
#include "style/yaml_value.hpp"
#include "style_test_support.hpp"

namespace tessarine::compute::style {
namespace {

// Follows a style text along its path: preparation trims line ends and drops debug lines, the
// parser builds a tree of YamlValue, and lookups and colour parsing read from that tree. Short
// texts check each stage, then the embedded document goes through the whole path and is compared
// with the shared tree of style_document. Failures differ by stage: parse_yaml returns an error
// with kind and line, parse_style_text raises a fatal error, and a failed lookup gives a shared
// null value, so lookups can be chained without checks in between.
std::string without_carriage_returns(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Drops every '\r', even inside a line, where the preparation would keep it.
    if (c != '\r') out.push_back(c);
  }
  return out;
}

struct ScalarCase {
  std::string_view text;
  YamlValue expected;
};

TEST(YamlScalars, PlainScalarsResolveByTheirForm) {
  // Whole numbers are unsigned unless they carry a minus sign. One past the largest 64-bit value
  // becomes a double instead of wrapping, and 1e400 becomes infinity. Near misses such as "1e" and
  // "1.5.2" stay text, and so does "yes", which is no switch here.
  const ScalarCase cases[] = {
      {"true", YamlValue(true)},
      {"false", YamlValue(false)},
      {"50", YamlValue(std::uint64_t{50})},
      {"0", YamlValue(std::uint64_t{0})},
      {"+7", YamlValue(std::uint64_t{7})},
      {"-10", YamlValue(std::int64_t{-10})},
      {"-9223372036854775808", YamlValue(std::int64_t{INT64_MIN})},
      {"18446744073709551615", YamlValue(std::uint64_t{UINT64_MAX})},
      {"18446744073709551616", YamlValue(18446744073709551616.0)},
      {"0x1F", YamlValue(std::uint64_t{31})},
      {"0o17", YamlValue(std::uint64_t{15})},
      {"1.0", YamlValue(1.0)},
      {".002", YamlValue(0.002)},
      {"-0.06", YamlValue(-0.06)},
      {"3.6e1", YamlValue(36.0)},
      {"5.", YamlValue(5.0)},
      {"1e400", YamlValue(INFINITY)},
      {"-.inf", YamlValue(-INFINITY)},
      {"", YamlValue()},
      {"~", YamlValue()},
      {"null", YamlValue()},
      {"Blah", YamlValue(std::string("Blah"))},
      {"1.5.2", YamlValue(std::string("1.5.2"))},
      {".", YamlValue(std::string("."))},
      {"1e", YamlValue(std::string("1e"))},
      {"yes", YamlValue(std::string("yes"))},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(resolve_plain_scalar(test.text), test.expected) << test.text;
  }
}

TEST(YamlScalars, QuotedScalarsStayText) {
  // Quotes and the !!str tag both keep a scalar from being resolved, so "1.5" is not a number and
  // 'true' is not a switch. An empty quoted string is text, while an empty plain one is null.
  const auto root = parse("a: \"1.5\"\nb: 'true'\nc: !!str 7\nd: \"\"");
  EXPECT_EQ(root["a"].text(), "1.5");
  EXPECT_EQ(root["a"].number(), std::nullopt);
  EXPECT_EQ(root["b"].text(), "true");
  EXPECT_EQ(root["b"].switch_value(), std::nullopt);
  EXPECT_EQ(root["c"].text(), "7");
  EXPECT_EQ(root["d"].text(), "");
}

TEST(YamlScalars, NumbersReadAlikeWhateverTheirForm) {
  const auto root = parse("a: 36\nb: 36.0\nc: 3.6e1\nd: .002\ne: -10\nf: [1]\ng: true");
  EXPECT_EQ(root["a"].number(), 36.0);
  EXPECT_EQ(root["b"].number(), 36.0);
  EXPECT_EQ(root["c"].number(), 36.0);
  EXPECT_EQ(root["d"].number(), 0.002);
  EXPECT_EQ(root["e"].number(), -10.0);
  EXPECT_EQ(root["f"].number(), std::nullopt);
  EXPECT_EQ(root["g"].number(), std::nullopt);
  // float_number takes only numbers written as floats: 36 gives nothing, 36.0 gives 36. number
  // takes both.
  EXPECT_EQ(root["a"].float_number(), std::nullopt);
  EXPECT_EQ(root["b"].float_number(), 36.0);
}

TEST(YamlLookup, FailedLookupsGiveTheSharedNull) {
  const auto root = parse("menu:\n  button:\n    size: 0.022\nlist: [1, 2]\n1: one\nMenu: 3");
  EXPECT_EQ(root["menu"]["button"]["size"].number(), 0.022);
  const YamlValue* misses[] = {
      &root["absent"]["size"],               // through a missing section
      &root["menu"]["button"]["size"]["x"],  // indexing a number
      &root["list"]["0"],                    // indexing a sequence
      &root["1"],                            // the key 1 is a number, not text
      &root["MENU"],                         // keys match case and all
      &YamlValue()["x"],
  };
  for (const auto* miss : misses) {
    // Compares addresses, not values. The last miss indexes a temporary, and its result is still
    // usable afterwards because it refers to the shared null and not into that temporary.
    EXPECT_EQ(miss, &YamlValue::null());
    EXPECT_EQ(miss->number(), std::nullopt);
  }
  EXPECT_EQ(root["Menu"].number(), 3.0);
}

TEST(YamlLookup, MappingsKeepDocumentOrder) {
  const auto root = parse("b: 1\na: 2\nc: 3");
  const auto* mapping = root.mapping();
  ASSERT_NE(mapping, nullptr);
  std::vector<std::string_view> keys;
  for (const auto& key : mapping->keys) keys.push_back(*key.text());
  // The order is that of the text, not alphabetical; the check of the embedded sections further
  // down depends on this.
  EXPECT_EQ(keys, (std::vector<std::string_view>{"b", "a", "c"}));
}

TEST(YamlParse, AliasesCopyTheirAnchoredValue) {
  const auto root = parse("a: &shade [0.1, 0.2, 0.3]\nb: *shade\n\"c\": &n 5\nd: *n");
  // The alias yields a value equal to the anchored one, with its three elements, and not a
  // reference that readers would have to follow.
  EXPECT_EQ(root["a"], root["b"]);
  EXPECT_EQ(root["b"].elements().size(), 3U);
  EXPECT_EQ(root["d"].number(), 5.0);
  // A text without content is a null value, not an error.
  EXPECT_EQ(parse(""), YamlValue());
  EXPECT_EQ(parse("# only a comment"), YamlValue());
}

TEST(YamlParse, BrokenOrHostileTextsAreErrors) {
  // A hundred nested lists, closed correctly, so the depth alone must trigger the limit.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Nine levels of ten aliases each would expand to a billion values.
  std::string laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each level lists the one before it ten times, so a0 holds 10 values, a1 100 and a8 10^9. As
  // aliases copy their value, the limit has to act while they are being expanded, before memory
  // runs out.
  for (int level = 1; level < 9; ++level) {
    laughs += fmt::format("a{0}: &a{0} [", level);
    for (int i = 0; i < 10; ++i) laughs += fmt::format("{}*a{}", i == 0 ? "" : ", ", level - 1);
    laughs += "]\n";
  }
  // An alias inside its own anchor is a content error, since copying it would never end; an alias
  // with no anchor at all is a syntax error.
  const std::pair<std::string_view, ReadErrorKind> cases[] = {
      {"a: [1, 2", ReadErrorKind::Syntax}, {"a: b: c", ReadErrorKind::Syntax},
      {"\"open", ReadErrorKind::Syntax},   {deep, ReadErrorKind::Limit},
      {"&a [*a]", ReadErrorKind::Content}, {"*missing", ReadErrorKind::Syntax},
      {laughs, ReadErrorKind::Limit}};
  for (const auto& [text, kind] : cases) {
    auto parsed = parse_yaml(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().kind, kind) << text;
    // Lines count from 1, and the message must name the same line as the field.
    EXPECT_GE(parsed.error().line, 1U) << text;
    EXPECT_NE(parsed.error().message.find(fmt::format("line {}", parsed.error().line)),
              std::string::npos)
        << parsed.error().message;
  }
}

struct PrepareCase {
  std::string_view text;
  std::string_view prepared;
};

TEST(StyleText, PreparationNormalisesLineEndsAndDropsDebugLines) {
  // One line end is dropped from the end of the text, so "a\n\n" keeps one newline. Only a single
  // '\r' at the end of a line goes: "a\r\r\n" leaves "a\r". A line is dropped wherever the marker
  // stands in it, be it a key, a comment or part of a longer word.
  const PrepareCase cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\n", "a"},
      {"a\r\nb\r\n", "a\nb"},
      {"a\r\n\r\nb", "a\n\nb"},
      {"a\n\n", "a\n"},
      {"a\rb\n", "a\rb"},
      {"a\r\r\n", "a\r"},
      {"a\r", "a"},
      {"show_debug: true\r\na: 1", "a: 1"},
      {"a: 1\n  show_debug: 3\nb: 2\n", "a: 1\nb: 2"},
      {"a: 1  # show_debug\nb: 2", "b: 2"},
      {"a: \"xshow_debugx\"\nb: 2", "b: 2"},
      {"a: 1\nshow_debug", "a: 1"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(prepare_style_text(test.text), test.prepared) << testing::PrintToString(test.text);
  }
}

TEST(StyleText, DebugLinesAreAbsentFromTheTree) {
  const auto with_debug = parse_style_text(
      "menu:\r\n  gap: 0.4\r\n  show_debug: true\r\n  extra_gap: 0.6  # not for show_debug\r\n"
      "  button_width: 0.5\r\n");
  // extra_gap is left out here too: its line names the marker only in a comment, but the whole
  // line is still dropped.
  const auto without = parse_style_text("menu:\n  gap: 0.4\n  button_width: 0.5\n");
  EXPECT_EQ(with_debug, without);
  EXPECT_EQ(with_debug["menu"]["show_debug"].kind(), YamlValue::Kind::Null);
}

TEST(StyleText, InvalidTextEndsTheThreadWithTheReadersDescription) {
  try {
    (void)parse_style_text("a: [1, 2\n");
    FAIL() << "parse_style_text returned";
  } catch (const platform::FatalError& error) {
    const auto& message = error.failure().message;
    const std::string_view prefix = "called `Result::unwrap()` on an `Err` value: ";
    EXPECT_TRUE(message.starts_with(prefix)) << message;
    // The prefix alone would mean that the reader's description was lost.
    EXPECT_GT(message.size(), prefix.size());
  }
}

TEST(EmbeddedStyle, ShippedWithCrLfAndParsedLikeItsLfForm) {
  const auto text = assets::style_document_text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(assets::style_document_bytes().size(), text.size());
  // Both functions must give the same storage, not a copy; the casts let pointers to different
  // element types be compared.
  EXPECT_EQ(static_cast<const void*>(assets::style_document_bytes().data()),
            static_cast<const void*>(text.data()));
  // Makes sure that the document has CR LF line ends, or the comparison with its LF form below
  // would prove nothing.
  EXPECT_NE(text.find("\r\n"), std::string_view::npos);
  EXPECT_EQ(text.find(k_debug_marker), std::string_view::npos);
  EXPECT_EQ(parse_style_text(text), parse_style_text(without_carriage_returns(text)));
  EXPECT_EQ(parse_style_text(text), style_document());
}

TEST(EmbeddedStyle, ParsedOnceAndShared) {
  const YamlValue* first = &style_document();
  // The same address means that the second call returned the tree already built, not a new parse.
  EXPECT_EQ(&style_document(), first);
}

TEST(EmbeddedStyle, HasItsThirteenSectionsInOrder) {
  const auto* root = style_document().mapping();
  ASSERT_NE(root, nullptr);
  std::vector<std::string_view> keys;
  // A key that is not text shows up as "?" in the failure message instead of reading an empty
  // optional.
  for (const auto& key : root->keys) keys.push_back(key.text().value_or("?"));
  EXPECT_EQ(keys,
            (std::vector<std::string_view>{
                "code_input", "world", "credits", "info", "facility", "reference", "speed_switch",
                "menu", "title", "enable_user_zoom", "enable_user_pan", "vault", "style"}));
}

TEST(EmbeddedStyle, SwitchesAreOnOnlyWhenTrue) {
  EXPECT_EQ(style_document()["enable_user_zoom"].switch_value(), false);
  EXPECT_EQ(style_document()["enable_user_pan"].switch_value(), false);
  const auto root = parse("a: true\nb: false\nc: 1\nd: \"true\"");
  const std::pair<std::string_view, bool> cases[] = {
      {"a", true}, {"b", false}, {"c", false}, {"d", false}, {"missing", false}};
  for (const auto& [key, on] : cases) {
    // The number 1, the quoted "true" and a missing key have no switch value, so value_or turns
    // them off.
    EXPECT_EQ(root[key].switch_value().value_or(false), on) << key;
  }
}

struct ColorCase {
  std::string_view text;
  std::expected<StyleColor, std::string_view> expected;
};

TEST(StyleColors, ParseColorCases) {
  // Three to five floats make a colour; the fourth defaults to 1 and the fifth to 0, and values
  // outside 0 to 1 are kept as they are. The element types are checked before the length: [1, 0.5]
  // is also too short, but it is reported for its integer.
  const ColorCase cases[] = {
      {"[0.2, 0.2, 0.2]", StyleColor{0.2F, 0.2F, 0.2F, 1.0F, 0.0F}},
      {"[0.1, 0.2, 0.3, 0.4]", StyleColor{0.1F, 0.2F, 0.3F, 0.4F, 0.0F}},
      {"[0.1, 0.2, 0.3, 0.4, 0.005]", StyleColor{0.1F, 0.2F, 0.3F, 0.4F, 0.005F}},
      {"[2.0, -0.5, 0.5]", StyleColor{2.0F, -0.5F, 0.5F, 1.0F, 0.0F}},
      {"[1, 0.5, 0.5]", std::unexpected(k_color_not_floats)},
      {"[1.0, 0.5, x]", std::unexpected(k_color_not_floats)},
      {"[1.0, 0.5, \"0.5\"]", std::unexpected(k_color_not_floats)},
      {"[1.0, 0.5, true]", std::unexpected(k_color_not_floats)},
      {"[1.0, 0.5, ~]", std::unexpected(k_color_not_floats)},
      {"[1.0, 0.5, [0.5]]", std::unexpected(k_color_not_floats)},
      {"[1, 0.5]", std::unexpected(k_color_not_floats)},
      {"[0.5, 0.5]", std::unexpected(k_color_bad_length)},
      {"[]", std::unexpected(k_color_bad_length)},
      {"[0.1, 0.1, 0.1, 0.1, 0.1, 0.1]", std::unexpected(k_color_bad_length)},
      {"0.5", std::unexpected(k_color_not_vec)},
      {"\"[0.5, 0.5, 0.5]\"", std::unexpected(k_color_not_vec)},
      {"{r: 0.5, g: 0.5, b: 0.5}", std::unexpected(k_color_not_vec)},
      {"~", std::unexpected(k_color_not_vec)},
  };
  for (const auto& test : cases) {
    const auto root = parse(fmt::format("c: {}", test.text));
    EXPECT_EQ(parse_color(root["c"]), test.expected) << test.text;
  }
}

TEST(StyleColors, ListsKeepTheColoursThatParseInOrder) {
  const auto root = parse(
      "list:\n- [0.1, 0.1, 0.1]\n- [0.5, 0.5]\n- [0.3, 0.3, 0.3]\n- [0.4, 0.4, 0.4, 0.5]\n"
      "- [0.5, 0.5, 0.5, 1.0, 0.002]\n"
      "flat: [1.0, 0.0, 0.0]\nempty: []");
  // The two-element entry is skipped without an error and the other four keep their order, so
  // positions in the result can differ from those in the text.
  const StyleColorList expected = {{0.1F, 0.1F, 0.1F, 1.0F, 0.0F},
                                   {0.3F, 0.3F, 0.3F, 1.0F, 0.0F},
                                   {0.4F, 0.4F, 0.4F, 0.5F, 0.0F},
                                   {0.5F, 0.5F, 0.5F, 1.0F, 0.002F}};
  EXPECT_EQ(parse_color_list(root["list"].elements()), expected);
  // The elements of a flat list are numbers, not colours, so each one fails: a single colour is
  // not taken as a list of one.
  EXPECT_TRUE(parse_color_list(root["flat"].elements()).empty());
  EXPECT_TRUE(parse_color_list(root["empty"].elements()).empty());
}

}  // namespace
}  // namespace tessarine::compute::style
