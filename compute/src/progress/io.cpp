// Save files on POSIX file calls. Every file written here (slot file, previous copy, backup,
// settings) goes through a temporary file in the same folder that is flushed to disk and renamed
// over its target, so a crash, a kill or a full disk in the middle never leaves a torn or empty
// file. Compute thread (reading) and the save writer thread (writing); the slot states set while
// loading are shared with the writer through atomics and one mutex.
#include "progress/io.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/data_folder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/progress/settings_file.hpp"

namespace tessarine::compute::progress {

namespace {

// The temporary file a rewrite goes through is the target's name with this appended.
constexpr std::string_view k_temporary_suffix = ".tmp";

// Bit n set: slot n is held. Set while loading, read by the writer.
std::atomic<unsigned> g_held_slots{0};
// Bit n set: the slot file of slot n exists but could not be read when the profiles were
// loaded, and has not been rewritten since. Such a file is never copied to the previous copy:
// that copy may be the only good one left.
std::atomic<unsigned> g_damaged_slots{0};

// Why each held slot is held, for the writer's reports; guarded by g_hold_mutex.
std::mutex g_hold_mutex;
std::array<std::string, k_profile_slots> g_hold_reasons;

void hold_slot(std::uint64_t slot, std::string reason) {
  {
    const std::lock_guard lock(g_hold_mutex);
    g_hold_reasons[slot] = reason;
  }
  g_held_slots.fetch_or(1u << slot);
  platform::report_error(
      fmt::format("Profile {} is kept unchanged until its backup can be made: {}", slot, reason));
}

// The backup a held slot waited for has been made: the slot is written from now on.
void release_slot(std::uint64_t slot) {
  g_held_slots.fetch_and(~(1u << slot));
  const std::lock_guard lock(g_hold_mutex);
  g_hold_reasons[slot].clear();
}

bool is_damaged(std::uint64_t slot) {
  return (g_damaged_slots.load() & (1u << slot)) != 0;
}

SaveError error_from(const std::error_code& code) {
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return SaveError::from_errno(code.value());
  }
  return SaveError::other(SaveErrorKind::Io, code.message());
}

// The error of the system call that just failed, naming what it did and to what.
std::unexpected<SaveError> failed(std::string_view action, const std::filesystem::path& path) {
  return std::unexpected(SaveError::from_errno(errno).at(action, path));
}

// An open file descriptor closed on every path; close() reports the close's own failure.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int fd() const { return fd_; }
  std::expected<void, SaveError> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(SaveError::from_errno(errno));
    return {};
  }

 private:
  int fd_;
};

// Writes every byte. A write that takes no byte without an error is a failure: repeating it
// could go on for ever.
std::expected<void, SaveError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(SaveError::from_errno(errno));
    if (written == 0) return std::unexpected(SaveError::write_zero());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<std::size_t, SaveError> read_some(int fd, std::span<char> buffer) {
  while (true) {
    const auto got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(SaveError::from_errno(errno));
    return static_cast<std::size_t>(got);
  }
}

std::expected<void, SaveError> create_parent(const std::filesystem::path& path) {
  std::error_code code;
  std::filesystem::create_directories(path.parent_path(), code);
  if (code) return std::unexpected(error_from(code).at("creating the folder", path.parent_path()));
  return {};
}

// Flushes a folder so that a rename inside it lasts. Once the flush is done, a failed close
// loses nothing: it is handed back beside the success, not as a failure to try again.
std::expected<FolderFlushed, SaveError> sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path name = folder.empty() ? "." : folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("opening the folder", name);
  File file(fd);
  if (::fsync(fd) != 0) return failed("flushing the folder", name);
  FolderFlushed flushed;
  if (auto closed = file.close(); !closed) {
    flushed.close_failure = std::move(closed.error()).at("closing the folder", name);
  }
  return flushed;
}

// Writes the content of one file beside its target and puts it in the target's place.
// The temporary file is removed again unless the rename happened.
class TemporaryFile {
 public:
  // What writes the content to the open descriptor.
  using Fill = std::function<std::expected<void, SaveError>(int fd)>;

  explicit TemporaryFile(std::filesystem::path target) : target_(std::move(target)) {
    path_ = target_;
    path_ += k_temporary_suffix;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (created_ && !renamed_) ::unlink(path_.c_str());
  }

  // Creates the file (emptying a leftover of that name), fills it, flushes it to disk and
  // closes it; the target is not touched.
  std::expected<void, SaveError> write(const Fill& fill) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failed("creating", path_);
    created_ = true;
    File file(fd);
    if (auto filled = fill(fd); !filled) {
      return std::unexpected(std::move(filled.error()).at("writing", path_));
    }
    if (::fsync(fd) != 0) return failed("flushing", path_);
    if (auto closed = file.close(); !closed) {
      return std::unexpected(std::move(closed.error()).at("closing", path_));
    }
    return {};
  }

  // Renames the written file over the target and flushes the folder so the rename lasts. Once
  // renamed, the file is in place whatever the flush gives: a failed flush is only noted.
  std::expected<Written, SaveError> commit() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      return std::unexpected(
          SaveError::from_errno(errno).at(fmt::format("renaming {} to", quoted(path_)), target_));
    }
    renamed_ = true;
    Written written;
    if (auto flushed = sync_folder(target_.parent_path()); !flushed) {
      written.unflushed = std::move(flushed.error());
    } else {
      written.folder_close = std::move(flushed->close_failure);
    }
    return written;
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool created_ = false;
  bool renamed_ = false;
};

// Writes `fill`'s content to `target` through a temporary file.
std::expected<Written, SaveError> replace_file(const std::filesystem::path& target,
                                               const TemporaryFile::Fill& fill) {
  if (auto made = create_parent(target); !made) return std::unexpected(std::move(made.error()));
  TemporaryFile file(target);
  if (auto written = file.write(fill); !written) return std::unexpected(std::move(written.error()));
  return file.commit();
}

// Copies every byte of `from` to the descriptor.
TemporaryFile::Fill copy_of(const std::filesystem::path& from) {
  return [from](int fd) -> std::expected<void, SaveError> {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return failed("opening", from);
    File file(source);
    std::array<char, k_gzip_buffer_bytes> buffer{};
    while (true) {
      const auto got = read_some(source, buffer);
      if (!got) return std::unexpected(SaveError(got.error()).at("reading", from));
      if (*got == 0) return {};
      if (auto written = write_all(fd, std::string_view(buffer.data(), *got)); !written) {
        return written;
      }
    }
  };
}

// A byte-for-byte copy of `from` at `to`, replacing `to` only once the copy is whole on disk.
std::expected<Written, SaveError> copy_replacing(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) {
  return replace_file(to, copy_of(from));
}

bool is_plain_file(const std::filesystem::path& path) {
  std::error_code code;
  return std::filesystem::is_regular_file(path, code);
}

void check_slot(std::uint64_t slot) {
  if (slot >= k_profile_slots) platform::fatal("Max 3 profiles");
}

// Whether `name` is a temporary file this module writes: a slot file's, a previous copy's, a
// backup's or the settings file's name followed by the temporary suffix.
bool is_own_temporary(std::string_view name) {
  if (!name.ends_with(k_temporary_suffix)) return false;
  name.remove_suffix(k_temporary_suffix.size());
  if (name == k_profiles_file_name) return true;
  if (name.starts_with("old-")) name.remove_prefix(4);
  if (name.size() < 2 || name[0] < '0' || name[0] >= '0' + static_cast<char>(k_profile_slots)) {
    return false;
  }
  const std::string_view rest = name.substr(1);
  return rest == ".save" || (rest.starts_with("-") && rest.ends_with(".save.backup"));
}

}  // namespace

std::filesystem::path save_dir() {
  return platform::data_folder();
}

std::filesystem::path slot_path(std::uint64_t slot) {
  check_slot(slot);
  return save_dir() / fmt::format("{}.save", slot);
}

std::filesystem::path old_slot_path(std::uint64_t slot) {
  return slot_path(slot).replace_filename(fmt::format("old-{}.save", slot));
}

bool is_slot_held(std::uint64_t slot) {
  check_slot(slot);
  return (g_held_slots.load() & (1u << slot)) != 0;
}

std::optional<std::string> held_slot_reason(std::uint64_t slot) {
  if (!is_slot_held(slot)) return std::nullopt;
  const std::lock_guard lock(g_hold_mutex);
  return g_hold_reasons[slot];
}

std::vector<std::filesystem::path> remove_leftover_temporaries() {
  std::vector<std::filesystem::path> removed;
  std::error_code code;
  std::filesystem::directory_iterator entries(save_dir(), code);
  if (code) return removed;
  for (const auto& entry : entries) {
    if (!is_own_temporary(entry.path().filename().string())) continue;
    std::error_code kind_code;
    if (!entry.is_regular_file(kind_code)) continue;
    if (::unlink(entry.path().c_str()) == 0) {
      removed.push_back(entry.path());
      platform::logger(k_io_log_target)
          ->debug("Removed {}, left by a save that did not finish", quoted(entry.path()));
    }
  }
  return removed;
}

Profiles load_settings_or_defaults() {
  return load_profiles().value_or(Profiles{});
}

std::expected<Profiles, SaveError> load_profiles() {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return failed("opening", path);
  std::string text;
  std::array<char, k_gzip_buffer_bytes> buffer{};
  while (true) {
    const auto got = read_some(file.fd(), buffer);
    if (!got) return std::unexpected(SaveError(got.error()).at("reading", path));
    if (*got == 0) break;
    if (text.size() + *got > k_max_decompressed_bytes) {
      return std::unexpected(
          SaveError::other(SaveErrorKind::Text, "settings file is too large").at("reading", path));
    }
    text.append(buffer.data(), *got);
  }
  (void)file.close();
  if (!is_utf8(text)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Text, "stream did not contain valid UTF-8")
            .at("reading", path));
  }
  auto profiles = profiles_from_json(text);
  if (!profiles) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Document, profiles.error().message).at("reading", path));
  }
  return std::move(*profiles);
}

std::expected<void, SaveError> backup_save(std::uint64_t slot) {
  const std::filesystem::path path = slot_path(slot);
  std::error_code code;
  if (!std::filesystem::exists(path, code) || code) return {};
  const std::string name =
      fmt::format("{}-{}.save.backup", slot, format_file_time(UtcDateTime::now()));
  // A backup in place counts as made even when the folder flush after it failed: the next write
  // in the folder flushes it again.
  auto copied = copy_replacing(path, save_dir() / name);
  if (!copied) return std::unexpected(std::move(copied.error()));
  return {};
}

std::expected<migrate::MigratedSave, SaveError> read_save(const ByteSource& source) {
  auto text = gzip_decompress(source);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!is_utf8(*text)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Text, "stream did not contain valid UTF-8"));
  }
  auto save = migrate::migrate_save(*text);
  if (!save) return std::unexpected(SaveError::other(SaveErrorKind::Document, save.error()));
  return std::move(*save);
}

std::expected<Progress, SaveError> load_save(std::uint64_t slot,
                                             const std::filesystem::path& path) {
  check_slot(slot);
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return failed("opening", path);
  auto save = read_save([&](std::span<char> buffer) { return read_some(file.fd(), buffer); });
  if (!save) return std::unexpected(std::move(save.error()).at("reading", path));
  (void)file.close();
  if (save->migrated) {
    if (auto backup = backup_save(slot); !backup) {
      // The old-version file is the only copy of what the player had before migration: keep
      // the migrated profile for this run, and never overwrite the file until the next load.
      hold_slot(slot, fmt::format("{} was brought up from an older save version and its backup "
                                  "could not be made: {}",
                                  quoted(slot_path(slot)), backup.error().located()));
    }
  }
  return std::move(save->progress);
}

Profiles load_all_profiles() {
  g_held_slots.store(0);
  g_damaged_slots.store(0);
  // No job can be in flight while profiles load, so any temporary file is a leftover.
  (void)remove_leftover_temporaries();
  Profiles settings = load_settings_or_defaults();
  settings.profiles.clear();
  for (std::uint64_t slot = 0; slot < k_profile_slots; ++slot) {
    auto loaded = load_save(slot, slot_path(slot));
    if (!loaded) {
      if (!loaded.error().not_found) g_damaged_slots.fetch_or(1u << slot);
      const std::filesystem::path old = old_slot_path(slot);
      if (is_plain_file(old)) {
        if (auto again = load_save(slot, old)) loaded = std::move(again);
      }
    }
    if (loaded) {
      settings.profiles.push_back(std::move(*loaded));
      continue;
    }
    if (!loaded.error().not_found) {
      platform::logger(k_io_log_target)
          ->warn("Error reading profile-{}: {}", slot, loaded.error().described());
      if (auto backup = backup_save(slot); !backup) {
        // Without a backup, the next rewrites would push the unreadable file out of both the
        // slot file and its previous copy.
        hold_slot(slot, fmt::format("{} could not be read ({}) and its backup could not be "
                                    "made: {}",
                                    quoted(slot_path(slot)), loaded.error().message,
                                    backup.error().located()));
      }
    }
    settings.profiles.push_back(Progress::create());
  }
  return settings;
}

std::expected<Written, SaveError> write_save(std::uint64_t slot, std::string_view data) {
  const std::filesystem::path path = slot_path(slot);
  if (is_slot_held(slot)) {
    // The backup may be possible by now (space freed, a blocking file gone): try it again.
    if (auto backup = backup_save(slot); !backup) {
      return std::unexpected(
          SaveError::other(SaveErrorKind::Held,
                           "the save file is kept unchanged until its backup can be made: " +
                               held_slot_reason(slot).value_or("its backup could not be made")));
    }
    release_slot(slot);
  }
  if (auto made = create_parent(path); !made) return std::unexpected(std::move(made.error()));
  // The new file is made whole on disk first: only then is the old one copied aside, so a
  // failure on the way leaves both the slot file and its previous copy as they were.
  TemporaryFile next(path);
  const auto compressed = next.write([&](int fd) {
    return gzip_compress(data, [fd](std::string_view chunk) { return write_all(fd, chunk); });
  });
  if (!compressed) return std::unexpected(std::move(compressed.error()));
  Written written;
  if (is_plain_file(path) && !is_damaged(slot)) {
    // A copy that cannot be made (a folder by that name, say) must not keep the complete new
    // file from its place: the previous copy then stays one save older.
    if (auto copied = copy_replacing(path, old_slot_path(slot)); !copied) {
      written.previous_copy = std::move(copied.error());
    } else {
      // The slot file's own flush below covers the copy's rename as well.
      written.previous_copied = true;
      written.folder_close = std::move(copied->folder_close);
    }
  }
  auto renamed = next.commit();
  if (!renamed) return std::unexpected(std::move(renamed.error()));
  g_damaged_slots.fetch_and(~(1u << slot));
  written.unflushed = std::move(renamed->unflushed);
  if (renamed->folder_close) written.folder_close = std::move(renamed->folder_close);
  return written;
}

std::expected<Written, SaveError> write_profiles(std::string_view data) {
  return replace_file(save_dir() / k_profiles_file_name,
                      [&](int fd) { return write_all(fd, data); });
}

std::expected<FolderFlushed, SaveError> flush_save_dir() {
  return sync_folder(save_dir());
}

}  // namespace tessarine::compute::progress
