// The JSON form of saved records as data: each record type lists its members once (name, which
// is also the key, whether the text must hold it, and how it is read when not by its type), the
// list becomes a table, and one writer and one reader walk any table; so member order, keys and
// read rules have a single source. Also the codecs of the plain values the tables are made of.
// Any thread; the tables are constants.
//
//   record := "{" member ("," member)* "}"    members written in table order; read in any order,
//                                             unknown keys skipped, a key given twice refused
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "progress/json_reader.hpp"
#include "progress/json_writer.hpp"

namespace tessarine::compute::progress {

// Whether a record's text must hold a member.
enum class Presence : std::uint8_t {
  Required,   // a text without it fails to read with "missing field"
  Optional,   // a text without it leaves the member as the record starts it
  Omittable,  // optional, and left out of the written text when an empty optional
};

// One member of a saved record: its key, its presence and its codec.
template <class Record>
struct JsonField {
  std::string_view key;
  Presence presence = Presence::Required;
  void (*write)(JsonWriter& out, const Record& record) = nullptr;
  void (*read)(JsonReader& in, Record& record) = nullptr;
  // Omittable optional members: whether the member is empty, and so left out of the text.
  bool (*empty)(const Record& record) = nullptr;
  // Optional members: what the member becomes when the text lacks it; none keeps the default.
  void (*missing)(Record& record) = nullptr;
};

// ---- Codecs of plain values, found by the tables through the reader and writer arguments ----

inline void write_json(JsonWriter& out, bool value) {
  out.boolean(value);
}
inline void write_json(JsonWriter& out, std::uint64_t value) {
  out.u64(value);
}
inline void write_json(JsonWriter& out, std::uint32_t value) {
  out.u64(value);
}
inline void write_json(JsonWriter& out, std::int32_t value) {
  out.i64(value);
}
inline void write_json(JsonWriter& out, const std::string& value) {
  out.string(value);
}

inline void read_json(JsonReader& in, bool& value) {
  value = in.read_bool();
}
inline void read_json(JsonReader& in, std::uint64_t& value) {
  value = in.read_u64();
}
inline void read_json(JsonReader& in, std::uint32_t& value) {
  value = in.read_u32();
}
inline void read_json(JsonReader& in, std::int32_t& value) {
  value = in.read_i32();
}
inline void read_json(JsonReader& in, std::string& value) {
  value = in.read_string();
}

// An optional value: null when absent.
template <class T>
void write_json(JsonWriter& out, const std::optional<T>& value) {
  if (value) {
    write_json(out, *value);
  } else {
    out.null();
  }
}

template <class T>
void read_json(JsonReader& in, std::optional<T>& value) {
  if (in.take_null()) {
    value.reset();
    return;
  }
  T read{};
  read_json(in, read);
  value = std::move(read);
}

namespace detail {
template <class T>
inline constexpr bool k_is_list = false;
template <class T>
inline constexpr bool k_is_list<std::vector<T>> = true;
template <class T>
inline constexpr bool k_is_list<std::set<T>> = true;
}  // namespace detail

// Lists and sets: arrays in their order.
template <class List>
requires detail::k_is_list<List>
void write_json(JsonWriter& out, const List& values) {
  out.begin_array();
  for (const auto& value : values) write_json(out, value);
  out.end_array();
}

template <class List>
requires detail::k_is_list<List>
void read_json(JsonReader& in, List& values) {
  if (!in.begin_array("a sequence")) return;
  while (in.next_element()) {
    typename List::value_type value{};
    read_json(in, value);
    values.insert(values.end(), std::move(value));
  }
}

// One value of type `T` read at the reader's position.
template <class T>
[[nodiscard]] T read_as(JsonReader& in) {
  T value{};
  read_json(in, value);
  return value;
}

// One whole JSON document holding a value of type `T`, nothing but white space around it.
template <class T>
[[nodiscard]] std::expected<T, ReadError> from_json(std::string_view text) {
  return read_json_document(text, read_as<T>);
}

// The compact JSON text of a value, with `reserve` bytes set aside up front.
template <class T>
[[nodiscard]] std::string to_json(const T& value, std::size_t reserve = 0) {
  std::string text;
  text.reserve(reserve);
  JsonWriter out(text);
  write_json(out, value);
  return text;
}

// ---- Tables ----

namespace detail {
template <auto Member>
struct MemberOf;
template <class Record, class Value, Value Record::*Member>
struct MemberOf<Member> {
  using RecordType = Record;
  using ValueType = Value;
};

// The last of a path of member pointers.
template <auto First, auto... Rest>
inline constexpr auto k_last_member = [] {
  if constexpr (sizeof...(Rest) == 0) {
    return First;
  } else {
    return k_last_member<Rest...>;
  }
}();

template <class T>
inline constexpr bool k_is_optional = false;
template <class T>
inline constexpr bool k_is_optional<std::optional<T>> = true;
}  // namespace detail

// The record type a member pointer belongs to.
template <auto Member>
using RecordOf = typename detail::MemberOf<Member>::RecordType;

// The type of the member a path of member pointers ends at.
template <auto... Path>
using ValueOf = typename detail::MemberOf<detail::k_last_member<Path...>>::ValueType;

// The member of `record` that `Path` leads to: a member, or a member of a member.
template <auto... Path, class Record>
[[nodiscard]] constexpr auto& member_at(Record& record) {
  return (record.*....*Path);
}

// The table row of a member, or of a member of a member (`Path`), written and read with the
// codecs of its type.
template <auto Member, auto... Inner>
[[nodiscard]] constexpr JsonField<RecordOf<Member>> field(std::string_view key, Presence presence) {
  using Record = RecordOf<Member>;
  JsonField<Record> row{
      .key = key,
      .presence = presence,
      .write = [](JsonWriter& out,
                  const Record& record) { write_json(out, member_at<Member, Inner...>(record)); },
      .read = [](JsonReader& in,
                 Record& record) { read_json(in, member_at<Member, Inner...>(record)); }};
  if constexpr (detail::k_is_optional<ValueOf<Member, Inner...>>) {
    if (presence == Presence::Omittable) {
      row.empty = [](const Record& record) {
        return !member_at<Member, Inner...>(record).has_value();
      };
    }
  }
  return row;
}

// The row of an optional member that a text without it sets to `Missing`.
template <auto Member, auto Missing>
[[nodiscard]] constexpr JsonField<RecordOf<Member>> field_missing_as(std::string_view key) {
  JsonField<RecordOf<Member>> row = field<Member>(key, Presence::Optional);
  row.missing = [](RecordOf<Member>& record) { record.*Member = Missing; };
  return row;
}

// Appends `record` as one compact object, its members in table order.
template <class Record, std::size_t N>
void write_record(JsonWriter& out, const Record& record,
                  const std::array<JsonField<Record>, N>& fields) {
  out.begin_object();
  for (const JsonField<Record>& field : fields) {
    if (field.empty != nullptr && field.empty(record)) continue;
    out.key(field.key);
    field.write(out, record);
  }
  out.end_object();
}

// Reads the object at the reader's position into `record`: each known key by its row, unknown
// keys skipped, a key given twice failing with "duplicate field `{}`", then the first required
// key (in table order) not seen failing with "missing field `{}`". `expected` names the record
// for a value that is no object.
template <class Record, std::size_t N>
void read_record(JsonReader& in, std::string_view expected,
                 const std::array<JsonField<Record>, N>& fields, Record& record) {
  std::bitset<N> seen;
  if (!in.begin_object(expected)) return;
  while (const auto key = in.next_member()) {
    std::size_t index = 0;
    while (index < N && fields[index].key != *key) ++index;
    if (index == N) {
      in.skip_value();
      continue;
    }
    if (seen[index]) {
      in.fail("duplicate field `" + std::string(fields[index].key) + "`");
      return;
    }
    seen[index] = true;
    fields[index].read(in, record);
  }
  if (in.failed()) return;
  for (std::size_t index = 0; index < N; ++index) {
    if (seen[index]) continue;
    if (fields[index].presence == Presence::Required) {
      in.fail("missing field `" + std::string(fields[index].key) + "`");
      return;
    }
    if (fields[index].missing != nullptr) fields[index].missing(record);
  }
}

}  // namespace tessarine::compute::progress

// A record's member table from its member list. LIST(FIELD, FIELD_OR, FIELD_BY) names each
// member in the order the text holds them:
//   FIELD(member, need)              read and written by the codecs of the member's type
//   FIELD_OR(member, value)          optional; a text without it sets the member to `value`
//   FIELD_BY(member, need, codec)    read and written by read_codec and write_codec
// `need` is a Presence.
// ORDER: a list is the one place its record's members are ordered for the text.
#define TESSARINE_JSON_FIELDS(RecordType, LIST)                                          \
  [] {                                                                                   \
    using Record = RecordType;                                                           \
    return std::to_array<::tessarine::compute::progress::JsonField<Record>>(             \
        {LIST(TESSARINE_JSON_FIELD, TESSARINE_JSON_FIELD_OR, TESSARINE_JSON_FIELD_BY)}); \
  }()
#define TESSARINE_JSON_FIELD(member, need) field<&Record::member>(#member, Presence::need),
#define TESSARINE_JSON_FIELD_OR(member, value) field_missing_as<&Record::member, value>(#member),
#define TESSARINE_JSON_FIELD_BY(member, need, codec) \
  JsonField<Record>{                                 \
      .key = #member, .presence = Presence::need, .write = write_##codec, .read = read_##codec},

// Defines write_json and read_json of `Type`, a record of the progress namespace, by its member
// list; a value that is no object is refused as not a "struct {Type}".
#define TESSARINE_JSON_RECORD(Type, LIST)                               \
  namespace {                                                           \
  constexpr auto k_##Type##_fields = TESSARINE_JSON_FIELDS(Type, LIST); \
  }                                                                     \
  void write_json(JsonWriter& out, const Type& record) {                \
    write_record(out, record, k_##Type##_fields);                       \
  }                                                                     \
  void read_json(JsonReader& in, Type& record) {                        \
    read_record(in, "struct " #Type, k_##Type##_fields, record);        \
  }
