// Reading YAML text into the value tree: yaml-cpp scans and parses, and the tree is built here
// from its events, scalars resolved by our own rules, because yaml-cpp hands every scalar over
// as text and the style rules tell `1` from `1.0`. Runs on whichever thread parses (the compute
// thread in the game).
#include "style/yaml_value.hpp"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/ascii.hpp"

namespace tessarine::compute::style {
namespace {

// The style document nests three levels; anything this deep is a broken or hostile text.
constexpr std::size_t k_max_depth = 64;
// Aliases copy the node they name, so a few lines can expand exponentially; a million nodes is
// far beyond any document the game carries (the style document has under two thousand).
constexpr std::size_t k_max_nodes = 1'000'000;

bool all_of(std::string_view text, bool (*accept)(char)) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

bool is_hex(char c) {
  return platform::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, the float form of the YAML core schema.
bool is_float_text(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  std::size_t whole = 0;
  while (at < text.size() && platform::is_ascii_digit(text[at])) ++at, ++whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && platform::is_ascii_digit(text[at])) ++at, ++fraction;
    if (whole == 0 && fraction == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::size_t exponent = 0;
    while (at < text.size() && platform::is_ascii_digit(text[at])) ++at, ++exponent;
    if (exponent == 0) return false;
  }
  return at == text.size();
}

std::optional<double> parse_double(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* first = text.data();
  const char* last = text.data() + text.size();
  double value = 0.0;
  auto [end, error] = std::from_chars(first, last, value);
  if (end != last) return std::nullopt;
  if (error != std::errc::result_out_of_range) return value;
  // Out of a double's range the value is still a number: the nearest one, infinity or zero.
  long double wide = 0.0L;
  auto [wide_end, wide_error] = std::from_chars(first, last, wide);
  if (wide_end == last && wide_error == std::errc()) return static_cast<double>(wide);
  const auto exponent = text.find_first_of("eE");
  const bool tiny = exponent != std::string_view::npos && text[exponent + 1] == '-';
  const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  return text.front() == '-' ? -magnitude : magnitude;
}

// A whole number in base 10, 8 or 16; nothing when it does not fit 64 bits.
std::optional<YamlValue> parse_whole(std::string_view digits, bool negative, int base) {
  std::uint64_t magnitude = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!negative || magnitude == 0) return YamlValue(magnitude);
  constexpr auto k_most_negative = static_cast<std::uint64_t>(1) << 63;
  if (magnitude > k_most_negative) return std::nullopt;
  return YamlValue(static_cast<std::int64_t>(0 - magnitude));
}

// Why a parse stopped early; raised inside the event handler, caught in parse_yaml.
struct BuildError {
  ReadError error;
};

// The place of a mark, counted from 1; none for a mark yaml-cpp leaves unset.
void place_at(ReadError& error, const YAML::Mark& mark) {
  if (mark.is_null()) return;
  error.line = static_cast<std::uint64_t>(mark.line) + 1;
  error.column = static_cast<std::uint64_t>(mark.column) + 1;
}

// Builds the tree straight from yaml-cpp's parse events: cheaper than building yaml-cpp's own
// node graph and converting it, and aliases are resolved here, against complete values only.
class TreeBuilder final : public YAML::EventHandler {
 public:
  std::optional<YamlValue> take_root() { return std::move(root_); }

  void OnDocumentStart(const YAML::Mark& /*mark*/) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    complete(mark, YamlValue(), 1, 1, anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto found = anchored_.find(anchor);
    if (found == anchored_.end()) {
      fail(mark, ReadErrorKind::Content, "alias to a value that is not complete");
    }
    complete(mark, found->second.value, found->second.nodes, found->second.nodes, 0);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    // yaml-cpp tags plain scalars "?" and quoted ones "!"; an explicit !!str also means text.
    const bool text = tag == "!" || tag == "tag:yaml.org,2002:str";
    complete(mark, text ? YamlValue(value) : resolve_plain_scalar(value), 1, 1, anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& /*tag*/, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value /*style*/) override {
    open(mark, anchor);
  }

  void OnSequenceEnd() override {
    Frame frame = close();
    complete(frame.mark, YamlValue(std::move(frame.items)), frame.nodes + 1, 1, frame.anchor);
  }

  void OnMapStart(const YAML::Mark& mark, const std::string& /*tag*/, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value /*style*/) override {
    open(mark, anchor);
  }

  void OnMapEnd() override {
    Frame frame = close();
    std::vector<std::pair<YamlValue, YamlValue>> entries;
    entries.reserve(frame.items.size() / 2);
    for (std::size_t i = 0; i + 1 < frame.items.size(); i += 2) {
      entries.emplace_back(std::move(frame.items[i]), std::move(frame.items[i + 1]));
    }
    complete(frame.mark, YamlValue(make_mapping(std::move(entries))), frame.nodes + 1, 1,
             frame.anchor);
  }

 private:
  // A sequence or mapping still being read; a mapping's items alternate key and value.
  struct Frame {
    YAML::Mark mark;
    YAML::anchor_t anchor = 0;
    std::vector<YamlValue> items;
    std::size_t nodes = 0;
  };

  struct Anchored {
    YamlValue value;
    std::size_t nodes = 0;
  };

  [[noreturn]] static void fail(const YAML::Mark& mark, ReadErrorKind kind, std::string_view what) {
    BuildError failure{
        {.kind = kind,
         .message = fmt::format("line {}, column {}: {}", mark.line + 1, mark.column + 1, what)}};
    place_at(failure.error, mark);
    throw failure;
  }

  void open(const YAML::Mark& mark, YAML::anchor_t anchor) {
    if (open_.size() >= k_max_depth) {
      fail(mark, ReadErrorKind::Limit, fmt::format("nesting deeper than {} levels", k_max_depth));
    }
    open_.push_back(Frame{.mark = mark, .anchor = anchor, .items = {}, .nodes = 0});
  }

  Frame close() {
    Frame frame = std::move(open_.back());
    open_.pop_back();
    return frame;
  }

  // Hands a finished value to its container (or makes it the root). `nodes` is the size of its
  // subtree; `added` is how many values it newly creates (an alias copies its whole subtree).
  void complete(const YAML::Mark& mark, YamlValue value, std::size_t nodes, std::size_t added,
                YAML::anchor_t anchor) {
    if (added > k_max_nodes - total_nodes_) {
      fail(mark, ReadErrorKind::Limit, fmt::format("more than {} values", k_max_nodes));
    }
    total_nodes_ += added;
    if (anchor != 0) anchored_.insert_or_assign(anchor, Anchored{value, nodes});
    if (open_.empty()) {
      root_ = std::move(value);
      return;
    }
    open_.back().items.push_back(std::move(value));
    open_.back().nodes += nodes;
  }

  std::vector<Frame> open_;
  std::unordered_map<YAML::anchor_t, Anchored> anchored_;
  std::optional<YamlValue> root_;
  std::size_t total_nodes_ = 0;
};

}  // namespace

bool operator==(const YamlMapping& a, const YamlMapping& b) {
  return a.keys == b.keys && a.values == b.values;
}

const YamlValue& YamlValue::null() {
  static const YamlValue k_null;
  return k_null;
}

const YamlValue& YamlValue::operator[](std::string_view key) const {
  const auto* map = mapping();
  if (map == nullptr) return null();
  auto found = map->text_keys.find(std::string(key));
  return found == map->text_keys.end() ? null() : map->values[found->second];
}

std::optional<double> YamlValue::number() const {
  switch (kind()) {
    case Kind::Unsigned:
      return static_cast<double>(std::get<std::uint64_t>(data_));
    case Kind::Signed:
      return static_cast<double>(std::get<std::int64_t>(data_));
    case Kind::Float:
      return std::get<double>(data_);
    default:
      return std::nullopt;
  }
}

std::optional<bool> YamlValue::switch_value() const {
  if (const auto* value = std::get_if<bool>(&data_)) return *value;
  return std::nullopt;
}

std::optional<std::string_view> YamlValue::text() const {
  if (const auto* value = std::get_if<std::string>(&data_)) return std::string_view(*value);
  return std::nullopt;
}

std::optional<double> YamlValue::float_number() const {
  if (const auto* value = std::get_if<double>(&data_)) return *value;
  return std::nullopt;
}

std::span<const YamlValue> YamlValue::elements() const {
  if (const auto* value = std::get_if<std::vector<YamlValue>>(&data_)) return *value;
  return {};
}

YamlMapping make_mapping(std::vector<std::pair<YamlValue, YamlValue>> entries) {
  YamlMapping mapping;
  mapping.keys.reserve(entries.size());
  mapping.values.reserve(entries.size());
  mapping.text_keys.reserve(entries.size());
  for (auto& [key, value] : entries) {
    if (auto text = key.text())
      mapping.text_keys.try_emplace(std::string(*text), mapping.keys.size());
    mapping.keys.push_back(std::move(key));
    mapping.values.push_back(std::move(value));
  }
  return mapping;
}

YamlValue resolve_plain_scalar(std::string_view text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    return YamlValue();
  }
  if (text == "true" || text == "True" || text == "TRUE") return YamlValue(true);
  if (text == "false" || text == "False" || text == "FALSE") return YamlValue(false);

  const bool negative = text.front() == '-';
  std::string_view unsigned_text = text;
  if (text.front() == '-' || text.front() == '+') unsigned_text.remove_prefix(1);
  if (all_of(unsigned_text, platform::is_ascii_digit)) {
    if (auto whole = parse_whole(unsigned_text, negative, 10)) return *whole;
    // Too large for 64 bits: still a number, as the nearest float.
    if (auto value = parse_double(text)) return YamlValue(*value);
  }
  if (text.starts_with("0o") && all_of(text.substr(2), is_octal)) {
    if (auto whole = parse_whole(text.substr(2), false, 8)) return *whole;
  }
  if (text.starts_with("0x") && all_of(text.substr(2), is_hex)) {
    if (auto whole = parse_whole(text.substr(2), false, 16)) return *whole;
  }
  if (is_float_text(text)) {
    if (auto value = parse_double(text)) return YamlValue(*value);
  }
  if (unsigned_text == ".inf" || unsigned_text == ".Inf" || unsigned_text == ".INF") {
    const double infinity = std::numeric_limits<double>::infinity();
    return YamlValue(negative ? -infinity : infinity);
  }
  if (text == ".nan" || text == ".NaN" || text == ".NAN") {
    return YamlValue(std::numeric_limits<double>::quiet_NaN());
  }
  return YamlValue(std::string(text));
}

std::expected<YamlValue, ReadError> parse_yaml(std::string_view text) {
  std::istringstream input{std::string(text)};
  TreeBuilder builder;
  try {
    YAML::Parser parser(input);
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& exception) {
    ReadError error{.kind = ReadErrorKind::Syntax, .message = exception.what()};
    place_at(error, exception.mark);
    return std::unexpected(std::move(error));
  } catch (const BuildError& failure) {
    return std::unexpected(failure.error);
  }
  // An empty text holds no document: its root is null.
  return builder.take_root().value_or(YamlValue());
}

}  // namespace tessarine::compute::style
