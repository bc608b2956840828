// The JSON core of the saves: the strict reader's syntax, limits and error places, the integer
// ranges, the writer's escaping, RFC 3339 times and profile ids.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "progress/json_fields.hpp"
#include "progress/json_reader.hpp"
#include "progress/json_writer.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/progress/uuid.hpp"

namespace tessarine::compute::progress {
namespace {

// The text a reader ends with: the compact copy of the value, or the error with its place.
std::string raw_or_error(std::string_view text) {
  // The callback reads just one value; a success also means that only white space followed it,
  // since `[1] 2` and `{} {}` come back as errors about trailing characters.
  auto result = read_json_document(text, [](JsonReader& in) {
    std::string out;
    in.read_raw(out);
    return out;
  });
  // The prefix keeps a failure apart from a copied value, so a single expected text per case can
  // cover both outcomes.
  return result ? *result : "error: " + result.error().message;
}

// Both views point at string literals, so a case stays valid after the list that built it is gone.
// An input with a zero byte inside needs an explicit length, because a view made from a plain
// literal stops at that byte.
struct TextCase {
  std::string_view input;
  std::string_view expected;
};

class JsonSyntax : public testing::TestWithParam<TextCase> {};

TEST_P(JsonSyntax, ReadsOrFailsAtThePlace) {
  EXPECT_EQ(raw_or_error(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Values, JsonSyntax,
    testing::Values(
        TextCase{" {\"a\" : [1, -0.5e+3, true,false,null, \"x\\/y\"] }\r\n\t",
                 R"({"a":[1,-0.5e+3,true,false,null,"x\/y"]})"},
        TextCase{"{ }", "{}"}, TextCase{"[ ]", "[]"}, TextCase{"-0", "-0"},
        TextCase{R"("\ud83d\ude00 \u00e9 ☃")", R"("\ud83d\ude00 \u00e9 ☃")"},
        TextCase{"{\"k\\u0031\":1,\"k1\":2}", "{\"k\\u0031\":1,\"k1\":2}"},
        TextCase{"", "error: EOF while parsing a value at line 1 column 0"},
        TextCase{"   ", "error: EOF while parsing a value at line 1 column 3"},
        TextCase{"[1,]", "error: trailing comma at line 1 column 4"},
        TextCase{"{\"a\":1,}", "error: trailing comma at line 1 column 8"},
        TextCase{"[\n1,\n]", "error: trailing comma at line 3 column 1"},
        TextCase{"{\"a\" 1}", "error: expected `:` at line 1 column 6"},
        TextCase{"{1:2}", "error: key must be a string at line 1 column 2"},
        TextCase{"[1 2]", "error: expected `,` or `]` at line 1 column 4"},
        TextCase{"{\"a\":1 \"b\":2}", "error: expected `,` or `}` at line 1 column 8"},
        TextCase{"[1", "error: EOF while parsing a list at line 1 column 2"},
        TextCase{"{\"a\":1", "error: EOF while parsing an object at line 1 column 6"},
        TextCase{"01", "error: invalid number at line 1 column 2"},
        TextCase{"1.", "error: invalid number at line 1 column 2"},
        TextCase{"1e+", "error: invalid number at line 1 column 3"},
        TextCase{"-x", "error: invalid number at line 1 column 2"},
        TextCase{"+1", "error: expected value at line 1 column 1"},
        TextCase{"nul", "error: EOF while parsing a value at line 1 column 3"},
        TextCase{"nulx", "error: expected ident at line 1 column 4"},
        TextCase{"True", "error: expected value at line 1 column 1"},
        TextCase{R"("a\x")", "error: invalid escape at line 1 column 4"},
        TextCase{R"("\u12g4")", "error: invalid escape at line 1 column 6"},
        TextCase{R"("\ud800")", "error: unexpected end of hex escape at line 1 column 8"},
        TextCase{R"("\ud800\u0041")",
                 "error: lone leading surrogate in hex escape at line 1 column 13"},
        TextCase{R"("\udc00")", "error: lone leading surrogate in hex escape at line 1 column 7"},
        TextCase{
            "\"a\x01\"",
            "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 "
            "column 3"},
        TextCase{"\"a\xff\"", "error: invalid unicode code point at line 1 column 3"},
        TextCase{"\"\xed\xa0\x80\"", "error: invalid unicode code point at line 1 column 2"},
        TextCase{"\"\xc0\xaf\"", "error: invalid unicode code point at line 1 column 2"},
        TextCase{"\"abc", "error: EOF while parsing a string at line 1 column 4"},
        TextCase{"[1] 2", "error: trailing characters at line 1 column 5"},
        TextCase{"{} {}", "error: trailing characters at line 1 column 4"}));

// The bracket that would open level k_max_json_depth is refused, so the deepest text accepted has
// one level less. The expected columns tie this test to a limit of 128; changing the constant
// means changing them too.
TEST(JsonNesting, AcceptsOneLevelLessThanTheLimit) {
  const std::size_t deepest = k_max_json_depth - 1;
  const std::string ok = std::string(deepest, '[') + std::string(deepest, ']');
  EXPECT_EQ(raw_or_error(ok), ok);
  // The text is balanced, so depth is the sole reason to refuse it. The 128th `[` stands in column
  // 128.
  const std::string deep = std::string(k_max_json_depth, '[') + std::string(k_max_json_depth, ']');
  EXPECT_EQ(raw_or_error(deep), "error: recursion limit exceeded at line 1 column 128");
  std::string nested;
  // One level takes the five characters `{"a":`, so 127 levels fill 127 * 5 = 635 columns and the
  // brace that goes too deep stands in column 636. The text is left unclosed: the limit has to be
  // reported before the end of the text is reached.
  for (std::size_t level = 0; level < k_max_json_depth; ++level) nested += "{\"a\":";
  EXPECT_EQ(raw_or_error(nested), "error: recursion limit exceeded at line 1 column 636");
}

struct IntegerCase {
  std::string_view input;
  char type;  // 'U' u64, 'u' u32, 'i' i32
  std::string_view expected;
};

class JsonIntegers : public testing::TestWithParam<IntegerCase> {};

// Numbers are turned back into text, so a value and an error message can be compared with the same
// field. Unlike raw_or_error, the message gets no prefix here.
TEST_P(JsonIntegers, RefuseFractionsExponentsAndRange) {
  const IntegerCase& test = GetParam();
  auto result = read_json_document(test.input, [&](JsonReader& in) -> std::string {
    switch (test.type) {
      case 'U':
        return std::to_string(in.read_u64());
      case 'u':
        return std::to_string(in.read_u32());
      // Any letter other than 'U' and 'u' lands here, so a mistyped type in a case would be tested
      // as i32 without notice.
      default:
        return std::to_string(in.read_i32());
    }
  });
  EXPECT_EQ(result ? *result : result.error().message, test.expected) << test.input;
}

// An integer outside the range is an "invalid value", while a fraction or exponent is an "invalid
// type" even when the number is whole, as with `3.0` and `1e2`. The digits are quoted as they were
// written, also when they fit no 64-bit type. Numbers, strings and words are reported at their
// last character, so the 20 digits of 18446744073709551616 give column 20; arrays and objects are
// reported at their opening bracket, column 1, without reading what is inside.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonIntegers,
    testing::Values(
        IntegerCase{"0", 'U', "0"}, IntegerCase{"-0", 'U', "0"},
        IntegerCase{"18446744073709551615", 'U', "18446744073709551615"},
        IntegerCase{
            "18446744073709551616", 'U',
            "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20"},
        IntegerCase{"-1", 'U', "invalid value: integer `-1`, expected u64 at line 1 column 2"},
        IntegerCase{"1.5", 'U',
                    "invalid type: floating point `1.5`, expected u64 at line 1 column 3"},
        IntegerCase{"3.0", 'U',
                    "invalid type: floating point `3.0`, expected u64 at line 1 column 3"},
        IntegerCase{"1e2", 'U',
                    "invalid type: floating point `1e2`, expected u64 at line 1 column 3"},
        IntegerCase{"\"5\"", 'U', "invalid type: string \"5\", expected u64 at line 1 column 3"},
        IntegerCase{"null", 'U', "invalid type: null, expected u64 at line 1 column 4"},
        IntegerCase{"true", 'U', "invalid type: boolean `true`, expected u64 at line 1 column 4"},
        IntegerCase{"[1]", 'U', "invalid type: sequence, expected u64 at line 1 column 1"},
        IntegerCase{"{}", 'U', "invalid type: map, expected u64 at line 1 column 1"},
        IntegerCase{"4294967295", 'u', "4294967295"},
        IntegerCase{"4294967296", 'u',
                    "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        IntegerCase{"-2147483648", 'i', "-2147483648"},
        IntegerCase{"2147483647", 'i', "2147483647"},
        IntegerCase{"2147483648", 'i',
                    "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
        IntegerCase{"-2147483649", 'i',
                    "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
        IntegerCase{
            "-99999999999999999999", 'i',
            "invalid value: integer `-99999999999999999999`, expected i32 at line 1 column 21"},
        IntegerCase{"-1.0", 'i',
                    "invalid type: floating point `-1.0`, expected i32 at line 1 column 4"}));

TEST(JsonFields, OptionalReadsNullOrTheValue) {
  const auto read = [](std::string_view text) {
    // read_as for the type is itself the callback, so the optional is read as the whole document.
    return read_json_document(text, read_as<std::optional<std::uint32_t>>);
  };
  EXPECT_EQ(read(" null").value(), std::nullopt);
  EXPECT_EQ(read("7").value(), std::optional<std::uint32_t>(7));
  // Once the value isn't null, the errors are those of the inner type: they name u32 and say
  // nothing about null being allowed.
  EXPECT_EQ(read("4294967296").error().message,
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  EXPECT_EQ(read("\"7\"").error().message,
            "invalid type: string \"7\", expected u32 at line 1 column 3");
}

// Broken JSON, JSON nested too deep and JSON of the wrong shape are told apart by kind.
TEST(JsonReader, ErrorKinds) {
  const auto kind_of = [](std::string_view text, auto read) {
    const auto result = read_json_document(text, read);
    EXPECT_FALSE(result.has_value()) << text;
    // The Syntax returned for a success is only a filler, since the lambda must return some kind.
    // The expectation above has already failed the test by then.
    return result ? ReadErrorKind::Syntax : result.error().kind;
  };
  const auto raw = [](JsonReader& in) {
    std::string out;
    in.read_raw(out);
    return out;
  };
  EXPECT_EQ(kind_of("", raw), ReadErrorKind::Syntax);
  EXPECT_EQ(kind_of("[1,]", raw), ReadErrorKind::Syntax);
  // Copying a value raw still checks the escapes inside its strings, so a bad one is found
  // although nothing is decoded for the caller.
  EXPECT_EQ(kind_of(R"(["\x"])", raw), ReadErrorKind::Syntax);
  EXPECT_EQ(kind_of("7 8", raw), ReadErrorKind::Syntax);
  // These brackets are also never closed. The kind is Limit because the depth is refused at the
  // last bracket, before the missing end could count as a syntax error.
  EXPECT_EQ(kind_of(std::string(k_max_json_depth, '['), raw), ReadErrorKind::Limit);
  const auto number = read_as<std::optional<std::uint32_t>>;
  // From here on the texts are well-formed JSON and only fail to be a u32: a wrong type, a
  // negative number and a fraction.
  EXPECT_EQ(kind_of("[7]", number), ReadErrorKind::Content);
  EXPECT_EQ(kind_of("-1", number), ReadErrorKind::Content);
  EXPECT_EQ(kind_of("7.5", number), ReadErrorKind::Content);
}

TEST(JsonReader, UnitVariantsAsNamesOrSingleMemberObjects) {
  // Static storage lets the inner lambda use the names without capturing them. Their order
  // matters, because the reader returns the position of the name: `Off` gives 2.
  static constexpr std::array<std::string_view, 3> k_names = {"On", "BackgroundOnly", "Off"};
  const auto read = [](std::string_view text) -> std::string {
    auto result =
        read_json_document(text, [](JsonReader& in) { return read_unit_variant(in, k_names); });
    return result ? std::to_string(*result) : result.error().message;
  };
  EXPECT_EQ(read("\"Off\""), "2");
  EXPECT_EQ(read(" { \"BackgroundOnly\" : null } "), "1");
  // Names are compared with regard to case, so `off` is unknown. With three names the message says
  // "one of"; shorter lists are worded differently, as the next test shows.
  EXPECT_EQ(
      read("\"off\""),
      "unknown variant `off`, expected one of `On`, `BackgroundOnly`, `Off` at line 1 column 5");
  EXPECT_EQ(read("{\"Off\":1}"),
            "invalid type: integer `1`, expected unit variant at line 1 column 8");
  // Only one member is allowed: after the first `null` the reader wants the closing brace and
  // stops at the comma in column 12.
  EXPECT_EQ(read("{\"Off\":null,\"On\":null}"), "expected `}` at line 1 column 12");
  EXPECT_EQ(read("{}"), "invalid type: empty map, expected variant identifier at line 1 column 2");
  EXPECT_EQ(read("3"), "invalid type: integer `3`, expected variant identifier at line 1 column 1");
}

TEST(JsonReader, UnknownVariantListsTheNames) {
  static constexpr std::array<std::string_view, 2> k_two = {"Robot", "Probe"};
  EXPECT_EQ(unknown_variant_message("robot", k_two),
            "unknown variant `robot`, expected `Robot` or `Probe`");
  // A list of one name has neither "or" nor "one of".
  EXPECT_EQ(unknown_variant_message("x", std::span(k_two).first(1)),
            "unknown variant `x`, expected `Robot`");
}

TEST(JsonWriter, EscapesOnlyWhatJsonNeeds) {
  const TextCase cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"«é» ☃ 😀", "\"«é» ☃ 😀\""},
  };
  for (const TextCase& test : cases) {
    std::string out;
    append_json_string(out, test.input);
    EXPECT_EQ(out, test.expected);
    // Reading the text back checks that writer and reader agree, so a string survives a save and a
    // load, including one with a zero byte.
    auto back = read_json_document(out, [](JsonReader& in) { return in.read_string(); });
    EXPECT_EQ(back.value(), test.input);
  }
}

TEST(JsonWriter, EscapesAtEveryPlaceOfALongText) {
  // Long texts are scanned in blocks; a character to escape must be found at any offset.
  const TextCase specials[] = {
      {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x01", "\\u0001"}, {"é", "é"}};
  for (const TextCase& special : specials) {
    // The letters before and after add up to 40 at each step, so only the position of the special
    // character changes and not the length of the text. The two-byte `é` checks in the same way
    // that a character needing no escape passes whole at each offset.
    for (std::size_t at = 0; at <= 40; ++at) {
      const std::string text =
          std::string(at, 'a') + std::string(special.input) + std::string(40 - at, 'b');
      std::string out;
      append_json_string(out, text);
      std::string expected = "\"";
      expected.append(at, 'a').append(special.expected).append(40 - at, 'b').append("\"");
      EXPECT_EQ(out, expected);
      auto back = read_json_document(out, [](JsonReader& in) { return in.read_string(); });
      EXPECT_EQ(back.value(), text);
    }
  }
}

TEST(JsonReader, FindsAControlCharacterAtEveryPlaceOfALongString) {
  for (std::size_t at = 0; at <= 40; ++at) {
    std::string text = "\"";
    text.append(at, 'a').append(1, '\t').append(40 - at, 'b').append("\"");
    std::string message =
        "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column ";
    // The opening quote takes column 1 and the `at` letters the next ones, so the tab stands in
    // column at + 2: column 2 for 0 letters and 42 for 40.
    message += std::to_string(at + 2);
    EXPECT_EQ(raw_or_error(text), message);
  }
}

// The caller asks for keys, values and brackets only; the commas and colons come from the writer,
// which has to remember for each open level whether something was written there already.
TEST(JsonWriter, PutsCommasBetweenMembersAndElements) {
  std::string text;
  JsonWriter out(text);
  out.begin_object();
  out.key("a");
  out.begin_array();
  out.u64(1);
  out.i64(-2);
  // Empty containers in the middle of the array check both sides of that memory: nothing is
  // written inside them, and the outer array still puts a comma before the next element.
  out.begin_object();
  out.end_object();
  out.begin_array();
  out.end_array();
  out.null();
  out.end_array();
  out.key("b");
  out.boolean(false);
  out.key("c");
  // The text given to raw is inserted unchanged as the member's value, so it must already be
  // complete JSON.
  out.raw(R"({"x":1})");
  out.end_object();
  EXPECT_EQ(text, R"({"a":[1,-2,{},[],null],"b":false,"c":{"x":1}})");
}

// A time is whole seconds since 1970 plus nanoseconds that count forward from that second. One
// nanosecond before 1970 is therefore {-1, 999'999'999}.
struct TimeCase {
  UtcDateTime time;
  std::string_view text;
};

TEST(Rfc3339, WritesTheFewestExactFractionDigits) {
  // The fraction has 0, 3, 6 or 9 digits, the shortest group that loses nothing: 2'000 ns fit into
  // six digits, while 1'500 ns need nine. Years outside 0000 to 9999 are written with a sign,
  // which the last two cases reach by a step of one second across each border.
  const TimeCase cases[] = {
      {{0, 0}, "1970-01-01T00:00:00Z"},
      {{1622550896, 0}, "2021-06-01T12:34:56Z"},
      {{1622550896, 120'000'000}, "2021-06-01T12:34:56.120Z"},
      {{1622550896, 1'500}, "2021-06-01T12:34:56.000001500Z"},
      {{1622550896, 2'000}, "2021-06-01T12:34:56.000002Z"},
      {{1622550896, 100}, "2021-06-01T12:34:56.000000100Z"},
      {{951782400, 0}, "2000-02-29T00:00:00Z"},
      {{-1, 999'999'999}, "1969-12-31T23:59:59.999999999Z"},
      {{-62167219200, 0}, "0000-01-01T00:00:00Z"},
      {{-62167219201, 0}, "-0001-12-31T23:59:59Z"},
      {{253402300800, 0}, "+10000-01-01T00:00:00Z"},
  };
  for (const TimeCase& test : cases) {
    EXPECT_EQ(format_rfc3339(test.time), test.text);
    // Reading back is tried only for four-digit years. The two bounds are the first second of year
    // 0000 and the first second of year 10000.
    if (test.time.seconds >= -62167219200 && test.time.seconds < 253402300800) {
      EXPECT_EQ(parse_rfc3339(test.text), test.time) << test.text;
    }
  }
  // The form for files drops the fraction and the zone and has hyphens in place of colons, which
  // Windows doesn't allow in file names.
  EXPECT_EQ(format_file_time({1617469509, 5}), "2021-04-03T17-05-09");
}

TEST(Rfc3339, ReadsOffsetsIntoUtcAndRefusesOtherForms) {
  struct ParseCase {
    std::string_view text;
    std::string_view expected;  // the UTC form, or the parser's message
  };
  // The offset is subtracted to get UTC: 14:34:56+02:00 becomes 12:34:56Z, and -01:30 adds an hour
  // and a half. That may leave the range of four-digit years, as the case of year 0000 shows. A
  // missing offset counts as a text that ended too early. Second 60 and hour 24 are refused, so
  // leap seconds can't be read.
  const ParseCase cases[] = {
      {"2021-06-01T14:34:56+02:00", "2021-06-01T12:34:56Z"},
      {"2021-06-01T00:04:56-01:30", "2021-06-01T01:34:56Z"},
      {"2021-06-01t12:34:56.5z", "2021-06-01T12:34:56.500Z"},
      {"2021-06-01T12:34:56.1234567891234Z", "2021-06-01T12:34:56.123456789Z"},
      {"0000-01-01T00:30:00+01:00", "-0001-12-31T23:30:00Z"},
      {"2021-06-01T12:34:56", "premature end of input"},
      {"2021-06-01", "premature end of input"},
      {"2021-06-01 12:34:56Z", "input contains invalid characters"},
      {"2021-06-01T12:34:56.Z", "input contains invalid characters"},
      {"2021-06-01T12:34:56+0200", "input contains invalid characters"},
      {"21-06-01T12:34:56Z", "input contains invalid characters"},
      {"2021-02-29T12:34:56Z", "input is out of range"},
      {"2021-13-01T12:34:56Z", "input is out of range"},
      {"2021-06-01T24:00:00Z", "input is out of range"},
      {"2021-06-01T23:59:60Z", "input is out of range"},
      {"2021-06-01T12:34:56+24:00", "input is out of range"},
      {"2021-06-01T12:34:56Zx", "trailing input"},
  };
  for (const ParseCase& test : cases) {
    const auto time = parse_rfc3339(test.text);
    EXPECT_EQ(time ? format_rfc3339(*time) : time.error(), test.expected) << test.text;
  }
}

TEST(Rfc3339, ConvertsToAndFromTheSystemClock) {
  const UtcDateTime time{1622550896, 123'456'789};
  const auto point = to_system_time(time);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(from_system_time(*point), time);
  // Year 10000 doesn't fit a clock that counts nanoseconds in 64 bits, which ends in the year
  // 2262, so the conversion has to give no value instead of overflowing.
  EXPECT_FALSE(to_system_time(UtcDateTime{253402300800, 0}).has_value());
  // The conversion must round down to the second. Rounding towards zero would give second 0 with a
  // negative nanosecond part. The line compiles only where system_clock ticks at least as finely
  // as a nanosecond.
  EXPECT_EQ(from_system_time(std::chrono::system_clock::time_point(std::chrono::nanoseconds(-1))),
            (UtcDateTime{-1, 999'999'999}));
}

TEST(Uuid, ReadsThreeFormsAndWritesLowerCaseHyphenated) {
  const std::string_view canonical = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  const std::string_view accepted[] = {canonical, "3F2504E0-4F89-41D3-9A0C-0305E82C3301",
                                       "3f2504e04f8941d39a0c0305e82c3301",
                                       "urn:uuid:3f2504e0-4f89-41d3-9a0c-0305e82c3301"};
  for (const std::string_view text : accepted) {
    const auto uuid = Uuid::parse(text);
    ASSERT_TRUE(uuid.has_value()) << text;
    EXPECT_EQ(uuid->text(), canonical);
  }
  // Hyphens must stand at their exact places or be left out altogether: the last text has the
  // right length of 36 characters but lacks one hyphen. The `urn:uuid:` prefix is accepted only
  // before the hyphenated form, and braces not at all.
  const std::string_view refused[] = {"",
                                      "3f2504e0-4f89-41d3-9a0c-0305e82c330",
                                      "3f2504e0-4f89-41d3-9a0c-0305e82c330g",
                                      "3f2504e0x4f89-41d3-9a0c-0305e82c3301",
                                      "{3f2504e0-4f89-41d3-9a0c-0305e82c3301}",
                                      "urn:uuid:3f2504e04f8941d39a0c0305e82c3301",
                                      "3f2504e0-4f8941d3-9a0c-0305e82c33011"};
  for (const std::string_view text : refused) EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
}

}  // namespace
}  // namespace tessarine::compute::progress
