// The save files on disk: the per-user save folder, the three slot files with their previous
// copies and time-stamped backups, and "profiles.json". Reading runs on the compute thread at
// start (and "profiles.json" also on the main thread before each window), copying unreadable
// files aside then or on "copy-aside"; writing runs only on the save writer thread (saver.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progress/gzip.hpp"
#include "progress/migrate/migrate.hpp"
#include "progress/save_error.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/progress/progress.hpp"

namespace tessarine::compute::progress {

// The logger target of the save files.
inline constexpr std::string_view k_io_log_target = "tessarine_compute::progress::io";

// The settings file's name in the save folder.
inline constexpr std::string_view k_profiles_file_name = "profiles.json";

// The save folder: the user's data folder joined with "tessarine", else "./". Looked up anew at
// every call and never created here.
[[nodiscard]] std::filesystem::path save_dir();

// "0.save", "1.save" or "2.save" in the save folder; any other slot is a broken invariant.
[[nodiscard]] std::filesystem::path slot_path(std::uint64_t slot);
// "old-0.save", "old-1.save" or "old-2.save": the slot file as it was before its last rewrite.
[[nodiscard]] std::filesystem::path old_slot_path(std::uint64_t slot);

// The settings from "profiles.json", with an empty profile list; any fault in the file fails
// the whole read. Logs nothing.
[[nodiscard]] std::expected<Profiles, SaveError> load_profiles();

// "profiles.json" as the game takes it: every setting that reads, the bad ones at their defaults.
struct SettingsLoad {
  Profiles settings;  // no profiles
  // Each setting the file holds (or must hold) that took its default: "key: why".
  std::vector<std::string> defaulted;
  // Why the file as a whole did not read (missing, no plain file, not UTF-8, not a JSON object);
  // the settings before a fault in the text are kept all the same.
  std::optional<SaveError> unread;
};

// Reads "profiles.json" setting by setting. Logs nothing and touches no file but the one read.
[[nodiscard]] SettingsLoad load_settings();

// The settings and the three profiles, slot 0 first. Never fails. The settings keep every value
// that reads; a settings file that does not read at all is copied aside before anything can
// rewrite it. A slot file that does not read (for any reason but its absence) is copied aside
// at once, and so is a previous copy that does not read; the slot then takes its previous copy
// or else a new profile. Each such file gets one error log line: which file, why, where its copy
// lies and what the slot took instead; a line the error log still holds from an earlier start
// (a file that stays unreadable in place keeps the copy it got then) is not written again. A
// file that cannot be copied aside holds its slot (or the settings) unchanged until it can be.
// Temporary files left by a writer that was stopped in the middle are removed first.
//
// With `copies` OnAWorker, the copies aside, their log lines and the holds of files that cannot
// be copied are left to a thread of their own, "copy-aside", so that a large unreadable file
// holds up nothing else; until they are made the slot counts as kept aside, and every write of
// a save file waits for them first (wait_for_copies_aside). A process that ends before then
// leaves the unreadable file where it was, with at most a temporary file beside it.
enum class CopiesAside : std::uint8_t { Now, OnAWorker };
[[nodiscard]] Profiles load_all_profiles(CopiesAside copies = CopiesAside::Now);

// Waits until the copies aside the last load left to its thread are made and told.
void wait_for_copies_aside();

// How many callers wait in wait_for_copies_aside now: a writer held up by the copies.
[[nodiscard]] std::size_t waiting_for_copies_aside();

// Removes the temporary files of unfinished writes from the save folder and returns their
// paths. Only while no writer runs: a running writer's temporary file would go too.
std::vector<std::filesystem::path> remove_leftover_temporaries();

// A profile file's bytes as the game reads them from `source`: the gzip member inflated, checked
// to be UTF-8, and read as a save document, migrated first when it is of an older version.
// Touches no file; errors name no file either.
[[nodiscard]] std::expected<migrate::MigratedSave, SaveError> read_save(const ByteSource& source);

// Reads one compressed profile file (a slot file or its previous copy). A profile that had to
// be migrated gets a backup of the slot file of `slot` first; when that backup fails the
// profile is still returned, and the slot is held (see is_slot_held).
[[nodiscard]] std::expected<Progress, SaveError> load_save(std::uint64_t slot,
                                                           const std::filesystem::path& path);

// Copies the slot file of `slot` to "{slot}-{UTC time}.save.backup" ("{slot}-{UTC time}-{n}
// .save.backup" when that name is taken: no copy ever replaces another); success when there is
// no slot file.
[[nodiscard]] std::expected<void, SaveError> backup_save(std::uint64_t slot);

// Puts a copy of `file`, which did not read, beside it under a name no later copy takes:
// "{stem}-{UTC time}.{extension}.backup", or with "-{n}" after the time from the second copy of
// the same second on. A name that is no plain file (a FIFO, a device, a folder) is moved there
// instead, as copying it could wait for ever or copy nothing. A plain file that holds the same
// bytes as the newest copy of it aside (one that stayed in place since an earlier start) is not
// copied again. Returns where it now lies.
[[nodiscard]] std::expected<std::filesystem::path, SaveError> keep_aside(
    const std::filesystem::path& file, std::string_view stem, std::string_view extension);

// A flush of the save folder that worked. Closing the folder afterwards can still fail, which
// takes nothing back from the flush.
struct FolderFlushed {
  std::optional<SaveError> close_failure;
};

// A file put in place: its new content is whole on disk under its name. What went wrong on the
// way without undoing that is told here, for the writer to report.
struct Written {
  // Flushing the folder after the rename failed: the new name may not outlast a power loss
  // until a later flush of the folder succeeds.
  std::optional<SaveError> unflushed;
  // The folder was flushed, but closing it afterwards failed: nothing is owed.
  std::optional<SaveError> folder_close;
  // The slot file could not be copied to the previous copy; the previous copy is as it was.
  std::optional<SaveError> previous_copy;
  // The slot file was copied to the previous copy.
  bool previous_copied = false;
};

// Writes `data`, the JSON text of a profile, compressed to the slot file of `slot`. The new file
// is first made complete on disk beside the slot file; then the slot file is copied to the
// previous copy (unless it could not be read when the profiles were loaded: the previous copy
// is then the good one) and replaced. A copy that fails does not stop the new file. A held slot
// tries its backup again first and stays as it is while that fails. Errors name the file.
[[nodiscard]] std::expected<Written, SaveError> write_save(std::uint64_t slot,
                                                           std::string_view data);

// Writes `data`, the JSON text of the settings, to "profiles.json", replacing the old file only
// once the new one is complete on disk. While a settings file that did not read could not be
// copied aside, the copy is tried first and the file stays as it is while that fails.
[[nodiscard]] std::expected<Written, SaveError> write_profiles(std::string_view data);

// Flushes the save folder, so that the renames made in it last.
[[nodiscard]] std::expected<FolderFlushed, SaveError> flush_save_dir();

// Whether the slot file of `slot` must stay as it is until a backup it needed has been made:
// rewriting it before could lose what the player had. The next write of the slot tries the
// backup again.
[[nodiscard]] bool is_slot_held(std::uint64_t slot);

// Why the slot is held (which file, and what failed), or nothing when it is not held.
[[nodiscard]] std::optional<std::string> held_slot_reason(std::uint64_t slot);

// Which saves of `slot` did not read when the profiles were loaded and were put aside (or are
// being put aside): what the player is told on taking that profile over.
[[nodiscard]] SavesKeptAside saves_kept_aside(std::uint64_t slot);

}  // namespace tessarine::compute::progress
