// The first migration: old documents named levels by their position in the level list; from
// version 1 on each level record carries its level id. Any thread.
#include <array>

#include "progress/migrate/migrator.hpp"

namespace tessarine::compute::progress::migrate {

namespace {

// The level ids of the old positions 1 to 5; position 0 and positions past 5 name no level
// that still exists.
constexpr std::array<std::string_view, 5> k_level_ids = {"8017", "4c71", "6292", "4be7", "1a47"};

const char* level_id_at(std::uint64_t position) {
  if (position < 1 || position > k_level_ids.size()) return nullptr;
  return k_level_ids[position - 1].data();
}

}  // namespace

std::string_view UniqueLevelId::identifying_text() const {
  return R"(from unversioned documents to version 1: give each level a unique "id"; each level gets an initialised "design_hash"
Take "current_level_set_index", leaving null in its place. When it held a count, set "current_level_id" to the id of that position (1 8017, 2 4c71, 3 6292, 4 4be7, 5 1a47) or to null for any other count.
Take "levels". Keep the elements at positions 1 to 5, in order, each with its "id" set to the id of its position and its "design_hash" set to "none"; drop every other element. Store the kept elements as the new "levels".
)";
}

std::expected<void, std::string> UniqueLevelId::migrate(JsonValue& document) const {
  const JsonValue index = document.slot("current_level_set_index").take();
  if (const auto position = index.count()) {
    const char* id = level_id_at(*position);
    document.slot("current_level_id") = id ? JsonValue(id) : JsonValue();
  }
  JsonValue old_levels = document.slot("levels").take();
  JsonValue::Array levels;
  const auto elements = old_levels.elements();
  for (std::size_t position = 0; position < elements.size(); ++position) {
    const char* id = level_id_at(position);
    if (!id) continue;
    JsonValue level = elements[position];
    level.slot("id") = JsonValue(id);
    level.slot("design_hash") = JsonValue("none");
    levels.push_back(std::move(level));
  }
  document.slot("levels") = JsonValue(std::move(levels));
  return {};
}

}  // namespace tessarine::compute::progress::migrate
