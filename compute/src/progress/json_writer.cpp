// The compact JSON writer of the save files. Any thread.
#include "progress/json_writer.hpp"

#include <fmt/format.h>

#include "progress/json_block_scan.hpp"

namespace tessarine::compute::progress {

namespace {

// How many of the 16 bytes at `bytes` come before the first that needs escaping: a control
// character, a quote or a backslash.
std::size_t unescaped_prefix(const char* bytes) {
  // Loads a full 16 bytes, so the caller must make sure that many remain.
  const auto block = json_block_scan::load16(bytes);
  return json_block_scan::leading_clear_bytes((block < 0x20) | (block == '"') | (block == '\\'));
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char k_hex_digits[] = "0123456789abcdef";
  out.push_back('"');
  // Bytes from run up to index are plain but not yet written. They are appended in one piece when
  // an escape or the end is reached: for ab"c, ab is written at the quote, run becomes 3, and c
  // follows after the loop.
  std::size_t run = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    // Skips whole blocks of plain bytes and stops at the first byte to escape. A tail shorter than
    // 16 bytes is checked byte by byte below.
    while (index + sizeof(json_block_scan::Bytes16) <= text.size()) {
      const std::size_t plain = unescaped_prefix(text.data() + index);
      index += plain;
      if (plain < sizeof(json_block_scan::Bytes16)) break;
    }
    // The block loop can land exactly on the end, as with 32 plain bytes, and text[index] would
    // then be out of range.
    if (index >= text.size()) break;
    const auto c = static_cast<unsigned char>(text[index]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, index - run));
    run = index + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        out.append("\\u00");
        out.push_back(k_hex_digits[c >> 4]);
        out.push_back(k_hex_digits[c & 0xF]);
        break;
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

void JsonWriter::separate() {
  // One flag serves every nesting depth: opening a container or writing a key leaves it false, and
  // completing a value, including a closed container, sets it. Thus {"a":1 is followed by a comma
  // before the next key, but no comma comes after the brace or the colon.
  if (after_value_) out_.push_back(',');
  after_value_ = false;
}

void JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
}

void JsonWriter::end_object() {
  out_.push_back('}');
  // Set even for an empty container, since the closed container is itself a value in its parent.
  after_value_ = true;
}

void JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
}

void JsonWriter::end_array() {
  out_.push_back(']');
  after_value_ = true;
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  // The flag stays false here, so the value that follows gets no comma after the colon.
  out_.push_back(':');
}

void JsonWriter::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
  after_value_ = true;
}

void JsonWriter::u64(std::uint64_t value) {
  separate();
  fmt::format_to(std::back_inserter(out_), "{}", value);
  after_value_ = true;
}

void JsonWriter::i64(std::int64_t value) {
  separate();
  fmt::format_to(std::back_inserter(out_), "{}", value);
  after_value_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  out_.append(value ? "true" : "false");
  after_value_ = true;
}

void JsonWriter::null() {
  separate();
  out_.append("null");
  after_value_ = true;
}

void JsonWriter::raw(std::string_view json) {
  separate();
  // The text is appended unchecked and counts as one value, so it must hold exactly one.
  out_.append(json);
  after_value_ = true;
}

}  // namespace tessarine::compute::progress
