// Save versions: the ordered list of migrations, the digests that identify it, and the reading
// of a slot file's text into a profile, running the migrations an older document still needs.
// Any thread: the list and the current hash are built once, under a one-time guard, and then
// only read.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "progress/migrate/migrator.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/progress.hpp"

namespace tessarine::compute::progress::migrate {

// One entry of the migration list: the step and the lower-case hex digest of its identifying
// text (carriage returns removed).
struct Migration {
  std::unique_ptr<const Migrator> step;
  std::string identifier;
};

// The current document version: the number of migrations.
inline constexpr std::uint64_t k_current_version = 10;

// The ten migrations in the order documents go through them; a document at version v has been
// through the first v.
[[nodiscard]] std::span<const Migration> migrations();

// The lower-case hex BLAKE2s-256 digest of the identifiers of the first `version` migrations,
// joined without separator; "Unknown version {}" past the list.
[[nodiscard]] std::expected<std::string, std::string> migration_hash_for(std::uint64_t version);

// The migration hash of the whole list, which current documents carry.
[[nodiscard]] const std::string& current_migration_hash();

// A profile read from a slot file's text, and whether migration steps ran to read it.
struct MigratedSave {
  Progress progress;
  bool migrated = false;
};

// Brings a parsed slot document up to the current version in place: records the document as it
// was, runs the steps it still needs and stamps the current version and hash. True when steps
// ran; a document at the last-but-one version must carry that version's hash.
[[nodiscard]] std::expected<bool, std::string> migrate_document(JsonValue& document);

// Why a slot file's text gave no profile.
struct MigrateError {
  std::string message;
  // The document's version when a newer game wrote it: no step of this one can read it.
  std::optional<std::uint64_t> newer_version;

  friend bool operator==(const MigrateError&, const MigrateError&) = default;
};

// Reads the whole text of one slot file into a profile, migrating an older document first.
// Touches no file.
[[nodiscard]] std::expected<MigratedSave, MigrateError> migrate_save(std::string_view text);

// A failed read's message `message` with an excerpt of `text` around byte column `column`:
// "{message}, json: ...{window}..." with a marker at the column. Never splits a character.
[[nodiscard]] std::string message_with_excerpt(std::string_view message, std::string_view text,
                                               std::uint64_t column);

}  // namespace tessarine::compute::progress::migrate
