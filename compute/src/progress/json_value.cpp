// The JSON value tree of save migration. Any thread.
#include "progress/json_value.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "progress/json_writer.hpp"

namespace tessarine::compute::progress {

namespace {

// Objects up to this many members find a repeated key by scanning them; beyond, by an index.
constexpr std::size_t k_linear_key_search = 16;

// Recursion here follows the document, but the reader refuses nesting beyond k_max_json_depth
// before any deeper value is entered, so the depth stays bounded by that limit.
JsonValue read_value(JsonReader& in) {
  // No error is passed up from here. Once the reader has recorded one, next_element and
  // next_member return their defaults and end the loops below, so the recursion unwinds with a
  // partial tree that read_json_document discards.
  switch (in.peek_kind()) {
    case JsonKind::Null:
      in.take_null();
      return {};
    case JsonKind::Bool:
      return JsonValue(in.read_bool());
    case JsonKind::String:
      return JsonValue(in.read_string());
    case JsonKind::Array: {
      JsonValue::Array elements;
      if (in.begin_array("a sequence")) {
        while (in.next_element()) elements.push_back(read_value(in));
      }
      return JsonValue(std::move(elements));
    }
    case JsonKind::Object: {
      JsonValue::Object members;
      // Past a few members, keys are found through an index, so a document of many keys (an
      // answer from the network) reads in linear time.
      std::unordered_map<std::string, std::size_t> index;
      if (in.begin_object("a map")) {
        while (const auto key = in.next_member()) {
          // The key is copied before the value is read, because the view from next_member lasts
          // only until the next string is read, and the value may hold strings or keys of its own.
          std::string name(*key);
          JsonValue value = read_value(in);
          // The index is built once, when a member arrives and 16 distinct ones are already
          // stored. From then on it is never empty, so index.empty() also tells which search is in
          // use. It stores positions, which stay right because members are only appended or
          // overwritten here, never moved to another place.
          if (index.empty() && members.size() >= k_linear_key_search) {
            for (std::size_t at = 0; at < members.size(); ++at)
              index.emplace(members[at].first, at);
          }
          std::optional<std::size_t> same;
          if (!index.empty()) {
            if (const auto found = index.find(name); found != index.end()) same = found->second;
          } else {
            const auto found =
                std::find_if(members.begin(), members.end(),
                             [&](const auto& member) { return member.first == name; });
            if (found != members.end()) same = static_cast<std::size_t>(found - members.begin());
          }
          if (same) {
            // A repeated key overwrites in place: {"a":1,"b":2,"a":3} gives a = 3 followed by b =
            // 2.
            members[*same].second = std::move(value);
          } else {
            // This must come before the emplace_back: members.size() is still the position the new
            // member will get, and name has not been moved from yet.
            if (!index.empty()) index.emplace(name, members.size());
            members.emplace_back(std::move(name), std::move(value));
          }
        }
      }
      return JsonValue(std::move(members));
    }
    default: {
      // Numbers keep their text; anything else makes the reader record its own error here.
      std::string text;
      in.read_raw(text);
      // After a failure the text may be incomplete, so null is returned rather than a Number whose
      // text is not valid JSON.
      return in.failed() ? JsonValue() : JsonValue::from_number_text(std::move(text));
    }
  }
}

const JsonValue& null_value() {
  // One shared constant that lives until the program ends, so get can return a reference even when
  // there is nothing to refer to.
  static const JsonValue k_null;
  return k_null;
}

std::optional<double> number_value(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, and a magnitude too large for a double, such as 1e999, gives
  // nothing rather than an infinity.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

JsonValue JsonValue::from_number_text(std::string text) {
  JsonValue value;
  // The text is stored unchecked, and append_compact later writes it out verbatim, so a bad text
  // here would spoil the whole output document.
  value.data_ = Number{std::move(text)};
  return value;
}

std::expected<JsonValue, ReadError> JsonValue::parse(std::string_view text) {
  return read_json_document(text, read_value);
}

const JsonValue& JsonValue::get(std::string_view key) const {
  if (const auto* members = std::get_if<Object>(&data_)) {
    // A plain scan in member order. The reference points into the tree or at the shared null, so
    // an edit that moves or removes members can leave it dangling.
    for (const auto& member : *members) {
      if (member.first == key) return member.second;
    }
  }
  return null_value();
}

JsonValue& JsonValue::slot(std::string_view key) {
  // Whatever was here before is dropped: slot("a") on the number 5 leaves {"a":null}. The
  // reference returned below holds only until the member list next changes, since appending may
  // move all members.
  if (!is_object()) data_ = Object{};
  auto& members = std::get<Object>(data_);
  for (auto& member : members) {
    if (member.first == key) return member.second;
  }
  members.emplace_back(std::string(key), JsonValue());
  return members.back().second;
}

JsonValue JsonValue::take() {
  JsonValue old = std::move(*this);
  // A moved-from variant keeps its old alternative, for example an empty array or an unchanged
  // boolean, so null has to be set explicitly.
  data_ = std::monostate{};
  return old;
}

JsonValue JsonValue::remove(std::string_view key) {
  auto* members = std::get_if<Object>(&data_);
  if (!members) return {};
  const auto found = std::find_if(members->begin(), members->end(),
                                  [&](const auto& member) { return member.first == key; });
  if (found == members->end()) return {};
  // The value is moved out before erase destroys its member. The members behind it shift forward,
  // so their order is kept.
  JsonValue value = std::move(found->second);
  members->erase(found);
  return value;
}

std::span<JsonValue> JsonValue::elements() {
  if (auto* array = std::get_if<Array>(&data_)) return *array;
  return {};
}

std::span<const JsonValue> JsonValue::elements() const {
  if (const auto* array = std::get_if<Array>(&data_)) return *array;
  return {};
}

std::span<const JsonValue::Member> JsonValue::members() const {
  if (const auto* object = std::get_if<Object>(&data_)) return *object;
  return {};
}

void JsonValue::push_back(JsonValue element) {
  // Any other value is discarded here. The element was taken by value, so it is already a separate
  // object even if the caller copied it from this same tree.
  if (!is_array()) data_ = Array{};
  std::get<Array>(data_).push_back(std::move(element));
}

void JsonValue::erase_at(std::size_t index) {
  auto* array = std::get_if<Array>(&data_);
  // The bounds check also keeps the signed iterator offset below within the array.
  if (!array || index >= array->size()) return;
  array->erase(array->begin() + static_cast<std::ptrdiff_t>(index));
}

std::string JsonValue::compact() const {
  std::string out;
  append_compact(out);
  return out;
}

// The tree is no deeper than the reader allowed plus the few levels migrations add, so this
// recursion is bounded as well.
void JsonValue::append_compact(std::string& out) const {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, Number>) {
          // The written form goes out untouched, so 1.0 stays 1.0 and digits beyond the precision
          // of a double survive.
          out += value.text;
        } else if constexpr (std::is_same_v<T, std::string>) {
          append_json_string(out, value);
        } else if constexpr (std::is_same_v<T, Array>) {
          out.push_back('[');
          for (std::size_t index = 0; index < value.size(); ++index) {
            if (index > 0) out.push_back(',');
            value[index].append_compact(out);
          }
          out.push_back(']');
        } else {
          out.push_back('{');
          for (std::size_t index = 0; index < value.size(); ++index) {
            if (index > 0) out.push_back(',');
            append_json_string(out, value[index].first);
            out.push_back(':');
            value[index].second.append_compact(out);
          }
          out.push_back('}');
        }
      },
      data_);
}

std::optional<std::uint64_t> JsonValue::count() const {
  const auto* number = std::get_if<Number>(&data_);
  // The empty text is refused separately because all_of is true for an empty range.
  if (!number || number->text.empty()) return std::nullopt;
  const std::string& text = number->text;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone do not guarantee a fit: 18446744073709551616, one past the largest 64-bit value,
  // is out of range and gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool JsonValue::equals_number(std::uint64_t value) const {
  // Plain digits are compared as integers first. As doubles, 9007199254740993 and 9007199254740992
  // would be the same number. Only other spellings, such as 10.0 or 1e1, go through the double
  // below.
  if (const auto whole = count()) return *whole == value;
  const auto* number = std::get_if<Number>(&data_);
  if (!number) return false;
  const auto real = number_value(number->text);
  return real && *real == static_cast<double>(value);
}

bool JsonValue::is_empty() const {
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, bool>) {
          return !value;
        } else if constexpr (std::is_same_v<T, Number>) {
          const auto real = number_value(value.text);
          // Comparing the value rather than the text makes 0.0, 0e5 and -0 count as empty too.
          return real && *real == 0.0;
        } else {
          // Only this level is looked at: an array holding a single null is not empty.
          return value.empty();
        }
      },
      data_);
}

std::optional<std::string_view> JsonValue::string() const {
  // The view refers to the string inside this value and must not be used after that string is
  // changed or destroyed.
  if (const auto* text = std::get_if<std::string>(&data_)) return *text;
  return std::nullopt;
}

}  // namespace tessarine::compute::progress
