// Save files on POSIX file calls. Every rewrite goes through a temporary file in the same
// folder that is flushed to disk and renamed over its target, so a crash or a kill in the
// middle never leaves a torn slot file or settings file. Compute thread (reading) and the save
// writer thread (writing); is_slot_held is shared between them through one atomic.
#include "progress/io.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <system_error>

#include "platform/data_folder.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "progress/gzip.hpp"
#include "progress/migrate/migrate.hpp"
#include "progress/save_json.hpp"
#include "tessarine_compute/progress/rfc3339.hpp"
#include "tessarine_compute/progress/settings_file.hpp"

namespace tessarine::compute::progress {

namespace {

// The temporary file a rewrite goes through is the target's name with this appended.
constexpr std::string_view k_temporary_suffix = ".tmp";

// Bit n set: slot n is held. Set while loading, read by the writer.
std::atomic<unsigned> g_held_slots{0};

void hold_slot(std::uint64_t slot) {
  g_held_slots.fetch_or(1u << slot);
}

SaveError error_from(const std::error_code& code) {
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return SaveError::from_errno(code.value());
  }
  return SaveError::other(SaveErrorKind::Io, code.message());
}

SaveError last_error() {
  return SaveError::from_errno(errno);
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
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(last_error());
    return {};
  }

 private:
  int fd_;
};

std::expected<void, SaveError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(last_error());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<std::size_t, SaveError> read_some(int fd, std::span<char> buffer) {
  while (true) {
    const auto got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_error());
    return static_cast<std::size_t>(got);
  }
}

std::expected<void, SaveError> create_parent(const std::filesystem::path& path) {
  std::error_code code;
  std::filesystem::create_directories(path.parent_path(), code);
  if (code) return std::unexpected(error_from(code));
  return {};
}

// Writes the target through a temporary file: `fill` writes the content to the descriptor; the
// file is flushed to disk, closed and renamed over `target`, and the folder is flushed so the
// rename lasts. On failure the temporary file is removed and the target is untouched.
std::expected<void, SaveError> replace_file(
    const std::filesystem::path& target,
    const std::function<std::expected<void, SaveError>(int)>& fill) {
  if (auto made = create_parent(target); !made) return made;
  std::filesystem::path temporary = target;
  temporary += k_temporary_suffix;
  File file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.fd() < 0) return std::unexpected(last_error());
  auto done = fill(file.fd());
  if (done && ::fsync(file.fd()) != 0) done = std::unexpected(last_error());
  if (auto closed = file.close(); done && !closed) done = closed;
  if (done && ::rename(temporary.c_str(), target.c_str()) != 0)
    done = std::unexpected(last_error());
  if (!done) {
    ::unlink(temporary.c_str());
    return done;
  }
  // The rename itself reaches the disk with the folder; a failure here leaves a complete file
  // either way, so it is not an error of the write.
  if (const int folder = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

std::expected<void, SaveError> copy_replacing(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
  std::error_code code;
  // The library names a folder in the way only as an invalid argument; say what it is.
  if (std::filesystem::is_directory(to, code))
    return std::unexpected(SaveError::from_errno(EISDIR));
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, code);
  if (code) return std::unexpected(error_from(code));
  return {};
}

bool is_plain_file(const std::filesystem::path& path) {
  std::error_code code;
  return std::filesystem::is_regular_file(path, code);
}

void check_slot(std::uint64_t slot) {
  if (slot >= k_profile_slots) platform::fatal("Max 3 profiles");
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

Profiles load_settings_or_defaults() {
  return load_profiles().value_or(Profiles{});
}

std::expected<Profiles, SaveError> load_profiles() {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return std::unexpected(last_error());
  std::string text;
  std::array<char, k_gzip_buffer_bytes> buffer{};
  while (true) {
    const auto got = read_some(file.fd(), buffer);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    if (text.size() + *got > k_max_decompressed_bytes) {
      return std::unexpected(SaveError::other(SaveErrorKind::Text, "settings file is too large"));
    }
    text.append(buffer.data(), *got);
  }
  (void)file.close();
  if (!is_utf8(text)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Text, "stream did not contain valid UTF-8"));
  }
  auto profiles = profiles_from_json(text);
  if (!profiles)
    return std::unexpected(SaveError::other(SaveErrorKind::Document, profiles.error().message));
  return std::move(*profiles);
}

std::expected<void, SaveError> backup_save(std::uint64_t slot) {
  const std::filesystem::path path = slot_path(slot);
  std::error_code code;
  if (!std::filesystem::exists(path, code) || code) return {};
  const std::string name =
      fmt::format("{}-{}.save.backup", slot, format_file_time(UtcDateTime::now()));
  return copy_replacing(path, save_dir() / name);
}

std::expected<Progress, SaveError> load_save(std::uint64_t slot,
                                             const std::filesystem::path& path) {
  check_slot(slot);
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return std::unexpected(last_error());
  auto text = gzip_decompress([&](std::span<char> buffer) { return read_some(file.fd(), buffer); });
  if (!text) return std::unexpected(text.error());
  (void)file.close();
  if (!is_utf8(*text)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Text, "stream did not contain valid UTF-8"));
  }
  auto save = migrate::migrate_save(*text);
  if (!save) return std::unexpected(SaveError::other(SaveErrorKind::Document, save.error()));
  if (save->migrated) {
    if (auto backup = backup_save(slot); !backup) {
      // The old-version file is the only copy of what the player had before migration: keep
      // the migrated profile for this run, and never overwrite the file until the next load.
      hold_slot(slot);
      platform::logger(k_io_log_target)
          ->warn("Backup of migrated profile-{} failed, its save file is kept unchanged: {}", slot,
                 backup.error().detail);
    }
  }
  return std::move(save->progress);
}

Profiles load_all_profiles() {
  g_held_slots.store(0);
  Profiles settings = load_settings_or_defaults();
  settings.profiles.clear();
  for (std::uint64_t slot = 0; slot < k_profile_slots; ++slot) {
    auto loaded = load_save(slot, slot_path(slot));
    if (!loaded) {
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
          ->warn("Error reading profile-{}: {}", slot, loaded.error().detail);
      if (!backup_save(slot)) {
        // Without a backup, the next rewrites would push the unreadable file out of both the
        // slot file and its previous copy.
        hold_slot(slot);
      }
    }
    settings.profiles.push_back(Progress::create());
  }
  return settings;
}

std::expected<void, SaveError> write_save(std::uint64_t slot, std::string_view data) {
  const std::filesystem::path path = slot_path(slot);
  if (is_slot_held(slot)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Held,
                         "the save file is kept unchanged until the next start: its backup "
                         "could not be made"));
  }
  if (is_plain_file(path)) {
    if (auto copied = copy_replacing(path, old_slot_path(slot)); !copied) return copied;
  }
  return replace_file(path, [&](int fd) {
    return gzip_compress(data, [fd](std::string_view chunk) { return write_all(fd, chunk); });
  });
}

std::expected<void, SaveError> write_profiles(std::string_view data) {
  return replace_file(save_dir() / k_profiles_file_name,
                      [&](int fd) { return write_all(fd, data); });
}

}  // namespace tessarine::compute::progress
