// Text forms and parsers of the document ids. Pure functions over constant tables; any thread.
#include "tessarine_translation/document_ids.hpp"

#include <fmt/format.h>

#include <optional>

namespace tessarine::translation {

namespace {

// One member of an id enumeration: its name and its id text.
struct IdRow {
  std::string_view name;
  std::string_view text;
};

#define TESSARINE_ID_ROW(member, text) IdRow{#member, text},

constexpr std::array k_colony_rows{TESSARINE_COLONY_IDS(TESSARINE_ID_ROW)};
constexpr std::array k_primer_rows{TESSARINE_PRIMER_IDS(TESSARINE_ID_ROW)};
constexpr std::array k_company_rows{TESSARINE_COMPANY_IDS(TESSARINE_ID_ROW)};
constexpr std::array k_function_doc_rows{TESSARINE_FUNCTION_DOC_IDS(TESSARINE_ID_ROW)};

#undef TESSARINE_ID_ROW

static_assert(k_colony_rows.size() == k_colony_id_count);
static_assert(k_primer_rows.size() == k_primer_id_count);
static_assert(k_company_rows.size() == k_company_id_count);
static_assert(k_function_doc_rows.size() == k_function_doc_id_count);

// The row of an id value; the enumerations are dense, so the value is the index.
template <class Id, std::size_t N>
const IdRow& row_of(const std::array<IdRow, N>& rows, Id id) {
  return rows[static_cast<std::size_t>(id)];
}

// The id whose text is exactly `text`, if any. A linear walk: the tables hold at most 43 rows
// and ids are parsed only while the level document is read.
template <class Id, std::size_t N>
std::optional<Id> find_id(const std::array<IdRow, N>& rows, std::string_view text) {
  for (std::size_t index = 0; index < N; ++index) {
    if (rows[index].text == text) {
      return static_cast<Id>(index);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view id_text(ColonyId id) {
  return row_of(k_colony_rows, id).text;
}
std::string_view id_text(PrimerId id) {
  return row_of(k_primer_rows, id).text;
}
std::string_view id_text(CompanyId id) {
  return row_of(k_company_rows, id).text;
}
std::string_view id_text(FunctionDocId id) {
  return row_of(k_function_doc_rows, id).text;
}

std::string_view debug_name(ColonyId id) {
  return row_of(k_colony_rows, id).name;
}
std::string_view debug_name(PrimerId id) {
  return row_of(k_primer_rows, id).name;
}
std::string_view debug_name(FunctionDocId id) {
  return row_of(k_function_doc_rows, id).name;
}

template <>
std::expected<ColonyId, std::string> from_str<ColonyId>(std::string_view text) {
  if (auto id = find_id<ColonyId>(k_colony_rows, text)) {
    return *id;
  }
  return std::unexpected(fmt::format("Unknown colony id: {}", text));
}

template <>
std::expected<PrimerId, std::string> from_str<PrimerId>(std::string_view text) {
  if (auto id = find_id<PrimerId>(k_primer_rows, text)) {
    return *id;
  }
  return std::unexpected(std::string("Unknown primer id"));
}

template <>
std::expected<CompanyId, std::string> from_str<CompanyId>(std::string_view text) {
  if (auto id = find_id<CompanyId>(k_company_rows, text)) {
    return *id;
  }
  return std::unexpected(std::string("Unknown company id"));
}

template <>
std::expected<FunctionDocId, std::string> from_str<FunctionDocId>(std::string_view text) {
  if (auto id = find_id<FunctionDocId>(k_function_doc_rows, text)) {
    return *id;
  }
  return std::unexpected(fmt::format("Unknown function doc id: `{}`", text));
}

}  // namespace tessarine::translation
