// The strict JSON pull reader behind every typed save reader. Any thread, one reader per thread.
#include "progress/json_reader.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ascii.hpp"
#include "platform/utf8.hpp"
#include "progress/json_block_scan.hpp"

namespace tessarine::compute::progress {

namespace {

// Pulls typed values out of JSON text in one forward pass, without building a tree: a caller opens
// an object or array, asks for its next member or element, reads one value, and repeats until
// nothing comes back. The methods share the read position, the depth of open containers and the
// first error. Typed reads look at the kind of the next value before consuming it, and a mismatch
// becomes an error describing what was found. A failure moves the position to the end of the text,
// so callers can test for it once after a group of reads.
bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// How many of the 16 bytes at `bytes` are plain string bytes before the first that needs a look
// of its own: a control character, a quote, a backslash or a byte of a multi-byte character.
std::size_t plain_prefix(const char* bytes) {
  const auto block = json_block_scan::load16(bytes);
  // A comparison gives 0xFF in the bytes where it holds and 0 elsewhere, so the number of leading
  // zero bytes is the index of the first special byte: a block that starts with `abc"` gives 3.
  // The bytes are unsigned, so those of multi-byte characters compare as 0x80 and above.
  return json_block_scan::leading_clear_bytes((block < 0x20) | (block >= 0x80) | (block == '"') |
                                              (block == '\\'));
}

}  // namespace

// Only the first error is kept, so code that runs on after a failure cannot replace the cause with
// a follow-up error. The column counts the bytes from the line start to `offset`: callers pass
// pos_ + 1 to name the byte at pos_, and pos_ to name the last one consumed. In `[1 2]` the 2 lies
// at offset 3, so 4 is passed and column 4 reported.
void JsonReader::fail_at(std::size_t offset, ReadErrorKind kind, std::string_view message) {
  if (error_) return;
  // pos_ + 1 can lie past the end, as after a lone `-`; unclamped, the column would count a byte
  // that is not there.
  offset = std::min(offset, text_.size());
  const std::string_view before = text_.substr(0, offset);
  const auto newlines = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const std::uint64_t line = newlines + 1;
  const std::uint64_t column = offset - line_start;
  error_ =
      ReadError{kind, fmt::format("{} at line {} column {}", message, line, column), line, column};
  // With the position at the end the scanning loops stop by themselves, and no later call can read
  // on from the middle of a broken value.
  pos_ = text_.size();
}

// For a value that is well-formed JSON but not what the record needs. The position reported is the
// one reached so far, usually just behind the value in question.
void JsonReader::fail(std::string message) {
  fail_at(pos_, ReadErrorKind::Content, message);
}

void JsonReader::fail_syntax(std::string_view message) {
  fail_at(pos_, ReadErrorKind::Syntax, message);
}

void JsonReader::skip_white_space() {
  while (pos_ < text_.size() && is_white_space(text_[pos_])) ++pos_;
}

// Consumes white space but nothing of the value, and judges by its first byte alone: `tru` is a
// Bool here and fails later in read_literal. After a result other than End, pos_ is on that byte,
// which scan_number, read_string_into and enter rely on. End also stands for an earlier error, so
// callers check error_ where the difference matters.
JsonKind JsonReader::peek_kind() {
  if (error_) return JsonKind::End;
  skip_white_space();
  if (pos_ >= text_.size()) return JsonKind::End;
  switch (text_[pos_]) {
    case 'n':
      return JsonKind::Null;
    case 't':
    case 'f':
      return JsonKind::Bool;
    case '"':
      return JsonKind::String;
    case '[':
      return JsonKind::Array;
    case '{':
      return JsonKind::Object;
    default:
      return text_[pos_] == '-' || platform::is_ascii_digit(text_[pos_]) ? JsonKind::Number
                                                                         : JsonKind::Invalid;
  }
}

void JsonReader::fail_invalid_type(std::string_view expected) {
  switch (peek_kind()) {
    case JsonKind::End:
      fail_syntax("EOF while parsing a value");
      return;
    case JsonKind::Invalid:
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected value");
      return;
    default:
      break;
  }
  // Describing consumes a scalar, so the error lies at its end: column 4 for `"ab"` at the start
  // of the text. If the value is itself malformed, describe_value records that syntax error first
  // and the type error below is dropped.
  std::string found = describe_value();
  fail(fmt::format("invalid type: {}, expected {}", found, expected));
}

std::string JsonReader::describe_value() {
  switch (peek_kind()) {
    case JsonKind::Null:
      read_literal("null");
      return "null";
    case JsonKind::Bool:
      return read_bool() ? "boolean `true`" : "boolean `false`";
    case JsonKind::Number: {
      Number number;
      scan_number(number);
      return fmt::format("{} `{}`", number.integral ? "integer" : "floating point", number.text);
    }
    case JsonKind::String: {
      std::string text;
      read_string_into(&text);
      return fmt::format("string \"{}\"", text);
    }
    // Just the bracket is stepped over, without enter: the caller fails right afterwards, so the
    // contents are not read and depth_ need not change.
    case JsonKind::Array:
      ++pos_;
      return "sequence";
    case JsonKind::Object:
      ++pos_;
      return "map";
    default:
      return "nothing";
  }
}

bool JsonReader::enter() {
  // depth_ is both the number of open containers and the next index into first_; refusing here
  // bounds that index and also the recursion of copy_value.
  if (depth_ + 1 >= k_max_json_depth) {
    fail_at(pos_ + 1, ReadErrorKind::Limit, "recursion limit exceeded");
    return false;
  }
  ++pos_;
  first_[depth_] = true;
  ++depth_;
  return true;
}

// False means that an error is recorded, now or earlier. After true the caller runs next_member
// until it returns nothing, or closes with end_object, as only these take the level off depth_
// again.
bool JsonReader::begin_object(std::string_view expected) {
  const JsonKind kind = peek_kind();
  if (kind == JsonKind::Object) return enter();
  if (!error_) fail_invalid_type(expected);
  return false;
}

bool JsonReader::begin_array(std::string_view expected) {
  const JsonKind kind = peek_kind();
  if (kind == JsonKind::Array) return enter();
  if (!error_) fail_invalid_type(expected);
  return false;
}

// Nothing is returned both at the closing brace and on an error, so callers check for failure
// after their loop. After a key, pos_ is behind the colon, and exactly one value must be read or
// skipped before the next call. The returned view points into scratch_, which the next key
// overwrites, even one of a nested object: compare it before reading the value.
std::optional<std::string_view> JsonReader::next_member() {
  if (error_) return std::nullopt;
  skip_white_space();
  if (pos_ >= text_.size()) {
    fail_syntax("EOF while parsing an object");
    return std::nullopt;
  }
  if (text_[pos_] == '}') {
    ++pos_;
    --depth_;
    return std::nullopt;
  }
  const std::size_t level = depth_ - 1;
  // The first member takes no comma before it, so `{,` goes on to the key check and fails there.
  if (!first_[level]) {
    if (text_[pos_] != ',') {
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected `,` or `}`");
      return std::nullopt;
    }
    ++pos_;
    skip_white_space();
    if (pos_ >= text_.size()) {
      fail_syntax("EOF while parsing an object");
      return std::nullopt;
    }
    if (text_[pos_] == '}') {
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "trailing comma");
      return std::nullopt;
    }
  }
  first_[level] = false;
  if (text_[pos_] != '"') {
    fail_at(pos_ + 1, ReadErrorKind::Syntax, "key must be a string");
    return std::nullopt;
  }
  key_begin_ = pos_;
  scratch_.clear();
  if (!read_string_into(&scratch_)) return std::nullopt;
  key_end_ = pos_;
  skip_white_space();
  if (pos_ >= text_.size()) {
    fail_syntax("EOF while parsing an object");
    return std::nullopt;
  }
  if (text_[pos_] != ':') {
    fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected `:`");
    return std::nullopt;
  }
  ++pos_;
  return std::string_view(scratch_);
}

// Closes an object that may hold no further member: a comma is refused here too.
void JsonReader::end_object() {
  if (error_) return;
  skip_white_space();
  if (pos_ >= text_.size()) {
    fail_syntax("EOF while parsing an object");
  } else if (text_[pos_] == '}') {
    ++pos_;
    --depth_;
  } else {
    fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected `}`");
  }
}

bool JsonReader::next_element() {
  if (error_) return false;
  skip_white_space();
  if (pos_ >= text_.size()) {
    fail_syntax("EOF while parsing a list");
    return false;
  }
  if (text_[pos_] == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  const std::size_t level = depth_ - 1;
  if (!first_[level]) {
    if (text_[pos_] != ',') {
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected `,` or `]`");
      return false;
    }
    ++pos_;
    skip_white_space();
    // The end of the text after a comma is left to the read of the element, which reports it as
    // "EOF while parsing a value".
    if (pos_ < text_.size() && text_[pos_] == ']') {
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "trailing comma");
      return false;
    }
  }
  first_[level] = false;
  return true;
}

// What follows the word is not looked at: `nullx` reads as null, and the x then fails the next
// step, such as the check for a comma or for trailing characters.
bool JsonReader::read_literal(std::string_view word) {
  for (const char expected : word) {
    if (pos_ >= text_.size()) {
      fail_syntax("EOF while parsing a value");
      return false;
    }
    if (text_[pos_] != expected) {
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected ident");
      return false;
    }
    ++pos_;
  }
  return true;
}

// True as soon as the value starts with `n`, even if the literal turns out broken, as in `nul`;
// the error is then recorded in the reader.
bool JsonReader::take_null() {
  if (peek_kind() != JsonKind::Null) return false;
  read_literal("null");
  return true;
}

// A failure gives false as well, so the result counts only while the reader has not failed.
bool JsonReader::read_bool() {
  if (peek_kind() == JsonKind::Bool) {
    if (text_[pos_] == 't') return read_literal("true");
    read_literal("false");
    return false;
  }
  if (!error_) fail_invalid_type("a boolean");
  return false;
}

// Needs pos_ on a `-` or a digit, as peek_kind leaves it for a Number. The integer part is
// gathered in magnitude; a fraction or an exponent only clears integral, so `1e2` counts as
// floating point although its value is whole.
bool JsonReader::scan_number(Number& number) {
  const std::size_t start = pos_;
  const auto invalid = [&] {
    fail_at(pos_ + 1, ReadErrorKind::Syntax, "invalid number");
    return false;
  };
  if (text_[pos_] == '-') {
    number.negative = true;
    ++pos_;
  }
  if (pos_ >= text_.size()) return invalid();
  if (text_[pos_] == '0') {
    ++pos_;
    // JSON allows no leading zeros, so `01` is refused while `0` and `0.5` pass.
    if (pos_ < text_.size() && platform::is_ascii_digit(text_[pos_])) return invalid();
  } else if (platform::is_ascii_digit(text_[pos_])) {
    constexpr std::uint64_t k_max = ~std::uint64_t{0};
    while (pos_ < text_.size() && platform::is_ascii_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tested before multiplying, because the product wraps silently. For 18446744073709551616
      // the magnitude before the last digit is 1844674407370955161 and the limit for digit 6 is
      // 1844674407370955160, so overflow is set; for a last digit of 5 the limit is one higher and
      // the number fits. Scanning goes on after an overflow, so that number.text still covers the
      // whole number.
      if (number.magnitude > (k_max - digit) / 10) number.overflow = true;
      number.magnitude = number.magnitude * 10 + digit;
      ++pos_;
    }
  } else {
    return invalid();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    number.integral = false;
    ++pos_;
    if (pos_ >= text_.size() || !platform::is_ascii_digit(text_[pos_])) return invalid();
    while (pos_ < text_.size() && platform::is_ascii_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    number.integral = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !platform::is_ascii_digit(text_[pos_])) return invalid();
    while (pos_ < text_.size() && platform::is_ascii_digit(text_[pos_])) ++pos_;
  }
  number.text = text_.substr(start, pos_ - start);
  return true;
}

std::uint64_t JsonReader::read_unsigned(std::uint64_t high, std::string_view type) {
  if (peek_kind() != JsonKind::Number) {
    if (!error_) fail_invalid_type(type);
    return 0;
  }
  Number number;
  if (!scan_number(number)) return 0;
  if (!number.integral) {
    fail(fmt::format("invalid type: floating point `{}`, expected {}", number.text, type));
    return 0;
  }
  // `-0` is accepted as 0. The overflow test is there because a wrapped magnitude can be 0 too, as
  // it is for 2^64.
  const bool zero = number.magnitude == 0 && !number.overflow;
  if ((number.negative && !zero) || number.overflow || number.magnitude > high) {
    fail(fmt::format("invalid value: integer `{}`, expected {}", number.text, type));
    return 0;
  }
  return number.magnitude;
}

std::int64_t JsonReader::read_signed(std::int64_t low, std::int64_t high, std::string_view type) {
  if (peek_kind() != JsonKind::Number) {
    if (!error_) fail_invalid_type(type);
    return 0;
  }
  Number number;
  if (!scan_number(number)) return 0;
  if (!number.integral) {
    fail(fmt::format("invalid type: floating point `{}`, expected {}", number.text, type));
    return 0;
  }
  // Both bounds lie well inside 64 bits, so a magnitude beyond 2^62 is out of range either way.
  constexpr std::uint64_t k_magnitude_limit = std::uint64_t{1} << 62;
  if (number.overflow || number.magnitude > k_magnitude_limit) {
    fail(fmt::format("invalid value: integer `{}`, expected {}", number.text, type));
    return 0;
  }
  // The limit above keeps the cast and the negation within 64 bits. The range is checked after the
  // sign is applied, so `-2147483648` passes for an i32 while `2147483648` does not.
  const auto magnitude = static_cast<std::int64_t>(number.magnitude);
  const std::int64_t value = number.negative ? -magnitude : magnitude;
  if (value < low || value > high) {
    fail(fmt::format("invalid value: integer `{}`, expected {}", number.text, type));
    return 0;
  }
  return value;
}

std::uint64_t JsonReader::read_u64() {
  return read_unsigned(~std::uint64_t{0}, "u64");
}

std::uint32_t JsonReader::read_u32() {
  // The upper bound passed in makes the narrowing lossless.
  return static_cast<std::uint32_t>(read_unsigned(0xFFFF'FFFFu, "u32"));
}

std::int32_t JsonReader::read_i32() {
  return static_cast<std::int32_t>(read_signed(-2147483648LL, 2147483647LL, "i32"));
}

// When the string breaks off or holds a bad escape, the returned text can contain the part decoded
// up to then.
std::string JsonReader::read_string(std::string_view expected) {
  std::string text;
  if (peek_kind() == JsonKind::String) {
    read_string_into(&text);
  } else if (!error_) {
    fail_invalid_type(expected);
  }
  return text;
}

// Checks the multi-byte character at pos_ and steps over it whole. The second byte has a narrower
// range after some leads: E0 and F0 would otherwise allow overlong forms, ED the surrogates (ED A0
// 80 would be U+D800), and F4 values above U+10FFFF. Leads 80 to C1 and F5 to FF leave the length
// 0 and are refused.
bool JsonReader::check_utf8_sequence() {
  const auto byte = [&](std::size_t offset) -> unsigned {
    // Past the end this gives 0, which is no continuation byte, so a character cut off by the end
    // of the text is refused without reading beyond it.
    return pos_ + offset < text_.size() ? static_cast<unsigned char>(text_[pos_ + offset]) : 0u;
  };
  const unsigned lead = byte(0);
  unsigned length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  bool valid = length != 0;
  for (unsigned index = 1; valid && index < length; ++index) {
    const unsigned next = byte(index);
    valid = index == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
  }
  if (!valid) {
    fail_at(pos_ + 1, ReadErrorKind::Syntax, "invalid unicode code point");
    return false;
  }
  pos_ += length;
  return true;
}

bool JsonReader::read_hex4(std::uint32_t& value) {
  value = 0;
  for (int index = 0; index < 4; ++index) {
    if (pos_ >= text_.size()) {
      fail_syntax("EOF while parsing a string");
      return false;
    }
    const char c = text_[pos_];
    std::uint32_t digit = 0;
    if (platform::is_ascii_digit(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "invalid escape");
      return false;
    }
    value = value * 16 + digit;
    ++pos_;
  }
  return true;
}

// Starts behind the backslash. A null `out` checks the escape without storing anything.
bool JsonReader::read_escape(std::string* out) {
  if (pos_ >= text_.size()) {
    fail_syntax("EOF while parsing a string");
    return false;
  }
  const char c = text_[pos_++];
  char plain = 0;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      plain = c;
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u': {
      std::uint32_t code_point = 0;
      if (!read_hex4(code_point)) return false;
      if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
        fail_syntax("lone leading surrogate in hex escape");
        return false;
      }
      if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        // pos_ is at most the text's size here, so substr cannot throw; near the end it gives a
        // shorter view, which compares unequal.
        if (text_.substr(pos_, 2) != "\\u") {
          fail_at(pos_ + 1, ReadErrorKind::Syntax, "unexpected end of hex escape");
          return false;
        }
        pos_ += 2;
        std::uint32_t trail = 0;
        if (!read_hex4(trail)) return false;
        if (trail < 0xDC00 || trail > 0xDFFF) {
          fail_syntax("lone leading surrogate in hex escape");
          return false;
        }
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (trail - 0xDC00);
      }
      if (out) platform::append_utf8(*out, code_point);
      return true;
    }
    default:
      fail_syntax("invalid escape");
      return false;
  }
  if (out) out->push_back(plain);
  return true;
}

// Copies the text in runs, not byte by byte: `run` marks the first byte not yet copied, and only
// an escape or the closing quote ends a run. For `"ab\ncd"`, ab is appended, then the newline from
// read_escape, then cd. Multi-byte characters stay inside the run once checked. A null `out` only
// validates and moves on.
bool JsonReader::read_string_into(std::string* out) {
  ++pos_;  // the opening quote
  std::size_t run = pos_;
  const auto flush = [&] {
    if (out) out->append(text_.substr(run, pos_ - run));
  };
  while (pos_ < text_.size()) {
    // A block is loaded only while 16 bytes remain, as load16 reads all of them; the shorter rest
    // of the text goes through the byte checks below.
    while (pos_ + sizeof(json_block_scan::Bytes16) <= text_.size()) {
      const std::size_t plain = plain_prefix(text_.data() + pos_);
      pos_ += plain;
      if (plain < sizeof(json_block_scan::Bytes16)) break;
    }
    if (pos_ >= text_.size()) break;
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      flush();
      ++pos_;
      return true;
    }
    if (c == '\\') {
      flush();
      ++pos_;
      if (!read_escape(out)) return false;
      run = pos_;
    } else if (c < 0x20) {
      fail_at(pos_ + 1, ReadErrorKind::Syntax,
              "control character (\\u0000-\\u001F) found while parsing a string");
      return false;
    } else if (c >= 0x80) {
      if (!check_utf8_sequence()) return false;
    } else {
      ++pos_;
    }
  }
  fail_syntax("EOF while parsing a string");
  return false;
}

// Walks one value of any kind, checking its syntax, and appends it to `out` unless that is null.
// White space between tokens is dropped, while keys, strings and numbers keep their spelling: `{
// "a" : [1, 2.50] }` becomes `{"a":[1,2.50]}`. Keys given twice are not noticed here. On a failure
// `out` keeps what was appended before it.
void JsonReader::copy_value(std::string* out) {
  switch (peek_kind()) {
    case JsonKind::End:
      if (!error_) fail_syntax("EOF while parsing a value");
      return;
    case JsonKind::Invalid:
      fail_at(pos_ + 1, ReadErrorKind::Syntax, "expected value");
      return;
    case JsonKind::Null:
      if (read_literal("null") && out) out->append("null");
      return;
    case JsonKind::Bool: {
      const bool value = read_bool();
      // read_bool gives false for a broken literal too, so error_ has to decide whether there is a
      // value to append.
      if (!error_ && out) out->append(value ? "true" : "false");
      return;
    }
    case JsonKind::Number: {
      Number number;
      if (scan_number(number) && out) out->append(number.text);
      return;
    }
    case JsonKind::String: {
      const std::size_t start = pos_;
      if (read_string_into(nullptr) && out) out->append(text_.substr(start, pos_ - start));
      return;
    }
    case JsonKind::Array: {
      if (!enter()) return;
      if (out) out->push_back('[');
      bool any = false;
      while (next_element()) {
        if (any && out) out->push_back(',');
        copy_value(out);
        any = true;
      }
      if (!error_ && out) out->push_back(']');
      return;
    }
    case JsonKind::Object: {
      if (!enter()) return;
      if (out) out->push_back('{');
      bool any = false;
      // The test is whether a key came back, not what it holds, so an empty key `""` still counts
      // as a member.
      while (next_member()) {
        if (out) {
          if (any) out->push_back(',');
          out->append(text_.substr(key_begin_, key_end_ - key_begin_));
          out->push_back(':');
        }
        copy_value(out);
        any = true;
      }
      if (!error_ && out) out->push_back('}');
      return;
    }
  }
}

// A skipped value is still parsed in full, so a syntax error under an unknown key fails the read.
void JsonReader::skip_value() {
  copy_value(nullptr);
}

void JsonReader::read_raw(std::string& out) {
  copy_value(&out);
}

// Belongs after the outermost value: only white space may be left, so `{} x` fails.
void JsonReader::finish() {
  if (error_) return;
  skip_white_space();
  if (pos_ < text_.size()) fail_at(pos_ + 1, ReadErrorKind::Syntax, "trailing characters");
}

std::string unknown_variant_message(std::string_view name,
                                    std::span<const std::string_view> names) {
  std::string message = fmt::format("unknown variant `{}`, ", name);
  if (names.empty()) {
    message += "there are no variants";
  } else if (names.size() == 1) {
    message += fmt::format("expected `{}`", names[0]);
  } else if (names.size() == 2) {
    message += fmt::format("expected `{}` or `{}`", names[0], names[1]);
  } else {
    message += "expected one of ";
    for (std::size_t index = 0; index < names.size(); ++index) {
      if (index > 0) message += ", ";
      message += fmt::format("`{}`", names[index]);
    }
  }
  return message;
}

// Accepts a name either as a plain string or as the single key of an object whose value is null:
// `"A"` or `{"A":null}`. Returns the name's index in `names`. A failure returns an index as well,
// 0 for an unknown name, so callers must check the reader before using it.
std::size_t read_unit_variant(JsonReader& in, std::span<const std::string_view> names) {
  const auto find = [&](std::string_view name) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) in.fail(unknown_variant_message(name, names));
    return found == names.end() ? 0 : static_cast<std::size_t>(found - names.begin());
  };
  switch (in.peek_kind()) {
    case JsonKind::String:
      return find(in.read_string());
    case JsonKind::Object: {
      // The result can be ignored: if the depth limit refuses the object, next_member returns
      // nothing and the error already recorded outlasts the one below.
      in.begin_object("variant identifier");
      const auto key = in.next_member();
      if (!key) {
        in.fail("invalid type: empty map, expected variant identifier");
        return 0;
      }
      // Looked up before take_null moves on; after an unknown name the remaining calls change
      // nothing, as the reader has already failed.
      const std::size_t index = find(*key);
      if (!in.take_null()) in.fail_invalid_type("unit variant");
      // A second member is refused here, so `{"A":null,"B":null}` fails at the comma.
      in.end_object();
      return index;
    }
    default:
      in.fail_invalid_type("variant identifier");
      return 0;
  }
}

}  // namespace tessarine::compute::progress
