// Save versions and the migration of old slot documents. Any thread.
#include "progress/migrate/migrate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "world/hashing.hpp"

namespace tessarine::compute::progress::migrate {

namespace {

// The excerpt of a failed read: so many bytes of the text before the failing column, and so
// many in all.
constexpr std::size_t k_excerpt_lead = 20;
// The lead is part of this count: with all 20 bytes before the marker, 30 are left after it. The
// marker's own bytes come on top.
constexpr std::size_t k_excerpt_bytes = 50;
// Marks the failing column inside the excerpt.
constexpr std::string_view k_excerpt_marker = "\u250B";

// Drops carriage returns so that a text gives the same digest whether its lines end in CRLF or LF.
std::string identifier_of(std::string_view text) {
  std::string without_returns;
  without_returns.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(without_returns),
               [](char c) { return c != '\r'; });
  return world::blake2s_hex(without_returns);
}

// A step's place is the version it starts from: the step at index 0 takes a document from version
// 0 to 1. Steps also rely on earlier ones, as AddEnvironmentDelayInfo nulls the empty completions
// that AddSolutionNodeCounts had to create. A new step goes at the end, together with a higher
// k_current_version.
std::vector<Migration> build_migrations() {
  std::vector<std::unique_ptr<const Migrator>> steps;
  steps.push_back(std::make_unique<UniqueLevelId>());
  steps.push_back(std::make_unique<AddSatisfiedRequirements>());
  steps.push_back(std::make_unique<RemoveCodeApiSummaryComments>());
  steps.push_back(std::make_unique<AddFullscreen>());
  steps.push_back(std::make_unique<AddSolutionNodeCounts>());
  steps.push_back(std::make_unique<AddEnvironmentDelayInfo>());
  steps.push_back(std::make_unique<AddProfileId>());
  steps.push_back(std::make_unique<AddMoreAccurateFirstStep>());
  steps.push_back(std::make_unique<MultipleSources>());
  steps.push_back(std::make_unique<FacilityViewing>());
  std::vector<Migration> list;
  for (auto& step : steps) {
    // Taken before the move in the next line, which leaves step null.
    std::string identifier = identifier_of(step->identifying_text());
    list.push_back(Migration{std::move(step), std::move(identifier)});
  }
  return list;
}

// The UTC time as RFC 3339 with the offset written out.
std::string migration_time_text() {
  std::string text = format_rfc3339(UtcDateTime::now());
  if (text.ends_with('Z')) text.replace(text.size() - 1, 1, "+00:00");
  return text;
}

// Where the character that holds byte `index` of `text` starts.
std::size_t character_start(std::string_view text, std::size_t index) {
  while (index > 0 && index < text.size() &&
         (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) {
    --index;
  }
  return index;
}

}  // namespace

std::span<const Migration> migrations() {
  static const std::vector<Migration> k_migrations = build_migrations();
  if (k_migrations.size() != k_current_version) platform::fatal("migration list out of step");
  return k_migrations;
}

std::expected<std::string, std::string> migration_hash_for(std::uint64_t version) {
  const auto list = migrations();
  // The version is a number of steps and not an index, so one equal to the list's size is valid
  // and covers the whole list.
  if (version > list.size()) return std::unexpected(fmt::format("Unknown version {}", version));
  std::string joined;
  for (std::size_t index = 0; index < version; ++index) joined += list[index].identifier;
  return world::blake2s_hex(joined);
}

const std::string& current_migration_hash() {
  // Dereferenced unchecked because migrations() insists that the list holds exactly
  // k_current_version steps, which keeps this version in range.
  static const std::string k_hash = *migration_hash_for(k_current_version);
  return k_hash;
}

std::string message_with_excerpt(std::string_view message, std::string_view text,
                                 std::uint64_t column) {
  // Skip whole characters up to 20 before the column, plus one.
  const std::uint64_t skip_characters = (column > k_excerpt_lead ? column - k_excerpt_lead : 0) + 1;
  std::size_t start = 0;
  // For 200 bytes of ASCII and column 100, 81 characters are skipped, the window is bytes 81 to
  // 130 and the marker follows its first 20. The bound on start keeps the substr below valid; a
  // text that runs out gives an empty window with just the marker.
  for (std::uint64_t skipped = 0; skipped < skip_characters && start < text.size(); ++skipped) {
    ++start;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      ++start;
    }
  }
  // The window ends and the marker sits on character boundaries, cut back where needed.
  const std::string_view rest = text.substr(start);
  const std::size_t end = character_start(rest, std::min(k_excerpt_bytes, rest.size()));
  const std::string_view window = rest.substr(0, end);
  const std::size_t mark = character_start(window, std::min(k_excerpt_lead, window.size()));
  return fmt::format("{}, json: ...{}{}{}...", message, window.substr(0, mark), k_excerpt_marker,
                     window.substr(mark));
}

std::expected<bool, std::string> migrate_document(JsonValue& document) {
  // A document without a usable version counts as version 0 and goes through the whole list.
  const std::uint64_t version = document.get("version").count().value_or(0);
  // Only version 9 is checked, against the digest of the first nine steps. The check comes before
  // the first edit, so a refused document is left as it was.
  if (version + 1 == k_current_version) {
    const auto stored = document.get("migration_hash").string();
    if (!stored || *stored != *migration_hash_for(version)) {
      return std::unexpected(std::string("migration_hash mismatch"));
    }
  }
  if (version >= k_current_version) return false;

  // The copy is taken with its own key already null, so copies never nest.
  document.slot("before_migration") = JsonValue();
  document.slot("before_migration") = JsonValue(document.compact());
  // Set after the copy, so the copy still holds the date of any earlier migration.
  document.slot("before_migration_date") = JsonValue(migration_time_text());
  const auto list = migrations();
  // A document at version v has been through the first v steps, so version 7 starts at index 7 and
  // runs the last three.
  for (std::size_t index = version; index < list.size(); ++index) {
    if (auto done = list[index].step->migrate(document); !done) {
      // The steps already run are not undone: on an error the document is partly migrated and
      // still carries its old version.
      return std::unexpected(std::move(done.error()));
    }
  }
  document.slot("version") = JsonValue(k_current_version);
  document.slot("migration_hash") = JsonValue(current_migration_hash());
  return true;
}

std::expected<MigratedSave, MigrateError> migrate_save(std::string_view text) {
  auto document = JsonValue::parse(text);
  if (!document) return std::unexpected(MigrateError{document.error().message, std::nullopt});
  // Has to come before migrate_document, which returns false for a newer document just as it does
  // for a current one. This is the one error that fills newer_version.
  if (const auto version = document->get("version").count();
      version && *version > k_current_version) {
    return std::unexpected(MigrateError{
        fmt::format("Expected progress version `{}`, got `{}`", k_current_version, *version),
        *version});
  }
  const auto migrated = migrate_document(*document);
  if (!migrated) return std::unexpected(MigrateError{migrated.error(), std::nullopt});

  const JsonValue& stored_version = document->get("version");
  if (!stored_version.equals_number(k_current_version)) {
    return std::unexpected(MigrateError{fmt::format("Expected progress version `{}`, got `{}`",
                                                    k_current_version, stored_version.compact()),
                                        std::nullopt});
  }

  // A current document is read from its own text; only a migrated one is written out again.
  const std::string migrated_text = *migrated ? document->compact() : std::string();
  // A view into migrated_text or the caller's text, so migrated_text must live until the read is
  // done. The excerpt is cut from this same text, because the error's column refers to it and not
  // to the file's original text.
  const std::string_view read_text = *migrated ? std::string_view(migrated_text) : text;
  auto progress = progress_from_json(read_text);
  if (!progress) {
    return std::unexpected(MigrateError{
        message_with_excerpt(progress.error().message, read_text, progress.error().column),
        std::nullopt});
  }
  return MigratedSave{std::move(*progress), *migrated};
}

}  // namespace tessarine::compute::progress::migrate
