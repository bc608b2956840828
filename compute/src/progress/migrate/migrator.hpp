// One step of bringing an old save document up to the current shape, and the ten steps in
// their fixed order. Each step is a stateless type that edits the document's value tree in
// place and never refuses a shape it did not expect. Any thread: the steps hold no state.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "progress/json_value.hpp"

namespace tessarine::compute::progress::migrate {

// One migration step.
class Migrator {
 public:
  Migrator() = default;
  Migrator(const Migrator&) = delete;
  Migrator& operator=(const Migrator&) = delete;
  virtual ~Migrator() = default;

  // Brings `document` one version forward; the error is a message text.
  [[nodiscard]] virtual std::expected<void, std::string> migrate(JsonValue& document) const = 0;
  // The type's name, as debug output shows it.
  [[nodiscard]] virtual std::string_view name() const = 0;
  // The fixed text the step's identifier is the digest of. Saves at the last-but-one version
  // carry a hash over these texts, so changing one refuses every such save: never edit them.
  [[nodiscard]] virtual std::string_view identifying_text() const = 0;
};

// The level records of `document`, reached through the key slot of "levels".
[[nodiscard]] inline std::span<JsonValue> each_level(JsonValue& document) {
  return document.slot("levels").elements();
}

// Declares one step type; the ten differ only in their name and their file of definitions.
#define TESSARINE_MIGRATION_STEP(Type)                                                          \
  class Type final : public Migrator {                                                          \
   public:                                                                                      \
    [[nodiscard]] std::expected<void, std::string> migrate(JsonValue& document) const override; \
    [[nodiscard]] std::string_view name() const override { return #Type; }                      \
    [[nodiscard]] std::string_view identifying_text() const override;                           \
  }

// Unversioned documents to version 1: levels named by id instead of by position.
TESSARINE_MIGRATION_STEP(UniqueLevelId);
// Every level gains "satisfied_requirements".
TESSARINE_MIGRATION_STEP(AddSatisfiedRequirements);
// Leading API summary comments leave the programs; the document gains "show_api_summary".
TESSARINE_MIGRATION_STEP(RemoveCodeApiSummaryComments);
// The document gains "fullscreen".
TESSARINE_MIGRATION_STEP(AddFullscreen);
// Completions gain node counts.
TESSARINE_MIGRATION_STEP(AddSolutionNodeCounts);
// Completions gain environmental delays; completions without a time are dropped.
TESSARINE_MIGRATION_STEP(AddEnvironmentDelayInfo);
// The document gains a fresh "profile_id".
TESSARINE_MIGRATION_STEP(AddProfileId);
// Score summaries gain "more_accurate_first_step".
TESSARINE_MIGRATION_STEP(AddMoreAccurateFirstStep);
// A level's one program becomes the robot's entry of "solutions"; completions, best scores and
// summaries of the old format are dropped.
TESSARINE_MIGRATION_STEP(MultipleSources);
// The document gains "viewing_facility".
TESSARINE_MIGRATION_STEP(FacilityViewing);

#undef TESSARINE_MIGRATION_STEP

}  // namespace tessarine::compute::progress::migrate
