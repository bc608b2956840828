// A strict pull reader of JSON text for the typed readers of the save files: every value is
// checked against RFC 8259 as it is read, numbers keep their written form so integer fields can
// refuse fractions and exponents, and every error carries the line and column where the reader
// stood. The first error sticks: afterwards every read returns a default value and the reader
// stands at the end of the text, so a typed reader checks `failed()` once, at its boundary. Error
// messages end "at line {line} column {column}".
// A reader is a plain value used by one thread at a time.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tessarine_compute/read_error.hpp"

namespace tessarine::compute::progress {

// Arrays and objects may nest this deep, minus one; deeper text is refused before any deeper
// value is read, so no reader recursion runs away on hostile saves.
inline constexpr std::size_t k_max_json_depth = 128;

// The kind of the value that starts at the reader's position.
enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object, Invalid, End };

// Reads one JSON text from front to back.
class JsonReader {
 public:
  // A reader at the start of `text`; the text must outlive the reader.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Whether an error has been recorded.
  [[nodiscard]] bool failed() const { return error_.has_value(); }
  // The first error; only valid when `failed()`.
  [[nodiscard]] const ReadError& error() const { return *error_; }
  // Records `message` as a Content error at the last byte read, unless an error is already
  // recorded: the typed readers' faults of well-formed text.
  void fail(std::string message);
  // Records the wrong-type error for the value at the position ("invalid type: {found},
  // expected {expected}"), reading that value to name it.
  void fail_invalid_type(std::string_view expected);

  // Skips white space and names the kind of the next value.
  [[nodiscard]] JsonKind peek_kind();

  // Enters an object; anything else is a wrong-type error naming `expected`.
  bool begin_object(std::string_view expected);
  // Moves to the next member of the current object and returns its key, valid until the next
  // string is read; nothing at the closing brace, which is consumed.
  [[nodiscard]] std::optional<std::string_view> next_member();
  // Leaves an object that must hold no further member.
  void end_object();
  // Enters an array; anything else is a wrong-type error naming `expected`.
  bool begin_array(std::string_view expected);
  // Whether another element follows in the current array; false at the closing bracket,
  // which is consumed.
  [[nodiscard]] bool next_element();

  // Consumes a null when one stands at the position; the value is left in place otherwise.
  bool take_null();
  // A boolean.
  bool read_bool();
  // A whole number written without sign, fraction or exponent, within the type's range.
  std::uint64_t read_u64();
  std::uint32_t read_u32();
  // A whole number written without fraction or exponent, within the signed 32-bit range.
  std::int32_t read_i32();
  // A string, decoded; `expected` names the thing for the wrong-type error.
  std::string read_string(std::string_view expected = "a string");
  // Reads any value and throws it away.
  void skip_value();
  // Reads any value and appends it to `out` with the white space between tokens left out;
  // strings and numbers keep their written form.
  void read_raw(std::string& out);
  // Requires that nothing but white space follows the document.
  void finish();

 private:
  struct Number {
    std::string_view text;
    bool negative = false;
    bool integral = true;   // no fraction, no exponent
    bool overflow = false;  // magnitude beyond 64 bits
    std::uint64_t magnitude = 0;
  };

  void fail_at(std::size_t offset, ReadErrorKind kind, std::string_view message);
  void fail_syntax(std::string_view message);
  void skip_white_space();
  bool enter();
  bool read_literal(std::string_view word);
  bool scan_number(Number& number);
  // Reads the string at the position, appending its decoded text to `out` unless it is null.
  bool read_string_into(std::string* out);
  bool read_escape(std::string* out);
  bool check_utf8_sequence();
  bool read_hex4(std::uint32_t& value);
  std::string describe_value();
  // Signed integer within [low, high], naming `type` in errors.
  std::int64_t read_signed(std::int64_t low, std::int64_t high, std::string_view type);
  std::uint64_t read_unsigned(std::uint64_t high, std::string_view type);
  void copy_value(std::string* out);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::bitset<k_max_json_depth> first_;  // per open container: no member or element read yet
  std::string scratch_;                  // the decoded key handed out by next_member
  std::size_t key_begin_ = 0;            // the raw key token next_member read, quotes included
  std::size_t key_end_ = 0;
  std::optional<ReadError> error_;
};

// "unknown variant `{name}`, expected ..." listing `names` the way the error texts do.
[[nodiscard]] std::string unknown_variant_message(std::string_view name,
                                                  std::span<const std::string_view> names);

// Reads an enumeration value without data: its name as a string, or an object of one member
// whose key is the name and whose value is null. Returns the index of the name in `names`.
std::size_t read_unit_variant(JsonReader& in, std::span<const std::string_view> names);

// Reads a whole document with `read` (a function of the reader returning the value) and
// requires that nothing but white space follows it.
template <class Read>
auto read_json_document(std::string_view text, Read&& read)
    -> std::expected<decltype(read(std::declval<JsonReader&>())), ReadError> {
  JsonReader in(text);
  auto value = read(in);
  in.finish();
  if (in.failed()) return std::unexpected(in.error());
  return value;
}

}  // namespace tessarine::compute::progress
