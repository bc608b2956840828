// The value tree of a parsed YAML document, with the lookup rules every style reader shares:
// indexing never fails, and reading a value as a number, switch or text gives nothing for a
// value of another kind. Built once, then read-only: any thread may read a finished tree.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tessarine_compute/read_error.hpp"

namespace tessarine::compute::style {

class YamlValue;

// Key and value pairs in document order, with an index of the text keys for lookups.
struct YamlMapping {
  // The keys, in document order; any kind of value may be a key.
  std::vector<YamlValue> keys;
  // The values, alongside their keys.
  std::vector<YamlValue> values;
  // Position of the first entry for each text key.
  std::unordered_map<std::string, std::size_t> text_keys;

  // Equal when the entries are, in order; the index follows from them.
  friend bool operator==(const YamlMapping& a, const YamlMapping& b);
};

// One node of the tree. Numbers keep the form the text gave them: `1` is an unsigned integer,
// `-1` a signed one and `1.0` a float, since colours accept floats only.
class YamlValue {
 public:
  // What a value holds. Unsigned and Signed are whole numbers (non-negative, negative).
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, Text, Sequence, Mapping };

  // The null value.
  YamlValue() = default;
  // A switch.
  explicit YamlValue(bool value) : data_(value) {}
  // A non-negative whole number.
  explicit YamlValue(std::uint64_t value) : data_(value) {}
  // A negative whole number.
  explicit YamlValue(std::int64_t value) : data_(value) {}
  // A number written with a fraction or an exponent.
  explicit YamlValue(double value) : data_(value) {}
  // A text.
  explicit YamlValue(std::string value) : data_(std::move(value)) {}
  // A sequence, elements in document order.
  explicit YamlValue(std::vector<YamlValue> elements) : data_(std::move(elements)) {}
  // A mapping.
  explicit YamlValue(YamlMapping mapping) : data_(std::move(mapping)) {}

  // The one shared null value that failed lookups refer to.
  [[nodiscard]] static const YamlValue& null();

  // The kind of value held.
  [[nodiscard]] Kind kind() const { return static_cast<Kind>(data_.index()); }

  // The value stored under `key` when this is a mapping holding that text key; null otherwise.
  [[nodiscard]] const YamlValue& operator[](std::string_view key) const;

  // Any number as a 64-bit float (whole numbers converted to the nearest float).
  [[nodiscard]] std::optional<double> number() const;
  // The value of a switch.
  [[nodiscard]] std::optional<bool> switch_value() const;
  // The content of a text.
  [[nodiscard]] std::optional<std::string_view> text() const;
  // The content of a number written as a float; nothing for whole numbers.
  [[nodiscard]] std::optional<double> float_number() const;
  // The elements of a sequence; empty for any other kind.
  [[nodiscard]] std::span<const YamlValue> elements() const;
  // The mapping, or nullptr for any other kind.
  [[nodiscard]] const YamlMapping* mapping() const { return std::get_if<YamlMapping>(&data_); }

  // Deep equality: same kinds, same contents, mappings in the same order.
  friend bool operator==(const YamlValue& a, const YamlValue& b) { return a.data_ == b.data_; }

 private:
  // ORDER: alternatives follow Kind.
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string,
               std::vector<YamlValue>, YamlMapping>
      data_;
};

// Builds a mapping from pairs in document order; the first of two equal text keys wins lookups.
[[nodiscard]] YamlMapping make_mapping(std::vector<std::pair<YamlValue, YamlValue>> entries);

// What a plain (unquoted) scalar means: null, a switch, one of the three number forms, or text.
[[nodiscard]] YamlValue resolve_plain_scalar(std::string_view text);

// Parses one YAML document into a tree. Errors: Syntax for text that is not YAML (the message
// is the YAML library's), Limit for nesting or alias copies past the reader's limits, Content for
// an alias to a value still open; messages name the place.
[[nodiscard]] std::expected<YamlValue, ReadError> parse_yaml(std::string_view text);

}  // namespace tessarine::compute::style
