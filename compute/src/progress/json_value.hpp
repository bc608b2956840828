// A mutable tree of JSON values for bringing old save documents up to date: objects keep their
// keys in insertion order, numbers keep their written form, and every edit a migration makes is
// one of a few forgiving operations that never fail on an unexpected shape. Any thread; a tree
// is a plain value used by one thread at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "progress/json_reader.hpp"

namespace tessarine::compute::progress {

// One JSON value and everything below it.
class JsonValue {
 public:
  // A number as it was written, so counts can refuse fractions and exponents.
  struct Number {
    std::string text;
    friend bool operator==(const Number&, const Number&) = default;
  };
  using Array = std::vector<JsonValue>;
  using Member = std::pair<std::string, JsonValue>;
  using Object = std::vector<Member>;  // in insertion order; keys are unique

  // Null.
  JsonValue() = default;
  // A boolean.
  explicit JsonValue(bool value) : data_(value) {}
  // A whole number.
  explicit JsonValue(std::uint64_t value) : data_(Number{std::to_string(value)}) {}
  // A string.
  explicit JsonValue(std::string text) : data_(std::move(text)) {}
  explicit JsonValue(const char* text) : data_(std::string(text)) {}
  // An array.
  explicit JsonValue(Array elements) : data_(std::move(elements)) {}
  // An object.
  explicit JsonValue(Object members) : data_(std::move(members)) {}

  // A number with the written form `text`, which must be a valid JSON number.
  [[nodiscard]] static JsonValue from_number_text(std::string text);
  // Reads one whole JSON document; a key given twice keeps its first place and its last value.
  [[nodiscard]] static std::expected<JsonValue, ReadError> parse(std::string_view text);

  // The value under `key`; null when the key is absent or this is no object. Reads chain.
  [[nodiscard]] const JsonValue& get(std::string_view key) const;
  // The place of `key` for writing: this becomes an empty object first when it is no object,
  // and an absent key is appended with null.
  JsonValue& slot(std::string_view key);
  // Replaces this value by null and hands back what it was.
  JsonValue take();
  // Removes `key` and hands back its value (null when absent, or when this is no object).
  JsonValue remove(std::string_view key);

  // The elements of an array, changeable in place; none when this is no array.
  [[nodiscard]] std::span<JsonValue> elements();
  [[nodiscard]] std::span<const JsonValue> elements() const;
  // The members of an object in their order; none when this is no object.
  [[nodiscard]] std::span<const Member> members() const;
  // Appends to an array; this becomes an empty array first when it is no array.
  void push_back(JsonValue element);
  // Removes the element at `index` of an array; nothing happens past the end.
  void erase_at(std::size_t index);

  // The tree as JSON text with no white space between tokens.
  [[nodiscard]] std::string compact() const;
  void append_compact(std::string& out) const;

  // A number written as plain decimal digits (no sign, fraction or exponent) within 64 bits.
  [[nodiscard]] std::optional<std::uint64_t> count() const;
  // Whether this is a number of the same value as `value` (10, 10.0 and 1e1 all equal ten).
  [[nodiscard]] bool equals_number(std::uint64_t value) const;

  [[nodiscard]] bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
  [[nodiscard]] bool is_bool() const { return std::holds_alternative<bool>(data_); }
  [[nodiscard]] bool is_string() const { return std::holds_alternative<std::string>(data_); }
  [[nodiscard]] bool is_array() const { return std::holds_alternative<Array>(data_); }
  [[nodiscard]] bool is_object() const { return std::holds_alternative<Object>(data_); }
  // Null, false, a number equal to zero, the empty string, an empty array or an empty object.
  [[nodiscard]] bool is_empty() const;
  // The text of a string value; nothing for any other value.
  [[nodiscard]] std::optional<std::string_view> string() const;

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

}  // namespace tessarine::compute::progress
