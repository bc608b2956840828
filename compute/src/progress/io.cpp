// Save files on POSIX file calls. Every file written here (slot file, previous copy, backup,
// settings) goes through a temporary file in the same folder that is flushed to disk and renamed
// over its target, so a crash, a kill or a full disk in the middle never leaves a torn or empty
// file. A file the game cannot read is never replaced before a copy of it lies beside it, and
// only plain files are opened to read: a FIFO or a device could keep a read waiting for ever.
// Compute thread (reading), "copy-aside" (the copies a load leaves to it) and the save writer
// thread (writing); the slot states set while loading are shared with the writer through atomics
// and one mutex.
#include "progress/io.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "limits.hpp"
#include "platform/data_folder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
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
// Which saves of each slot did not read at the last load and lie copied aside beside the save
// files.
std::array<std::atomic<SavesKeptAside>, k_profile_slots> g_kept_aside{};

// A file that must be copied aside before its slot (or the settings) may be written again.
struct OwedCopy {
  std::filesystem::path file;
  std::string stem;       // the copy's name begins so: "0", "old-0", "profiles"
  std::string extension;  // and ends so, before ".backup": "save", "json"
};

// Why each held slot is held, for the writer's reports, and the copies it waits for; and the same
// for the settings file. Guarded by g_hold_mutex.
std::mutex g_hold_mutex;
std::array<std::string, k_profile_slots> g_hold_reasons;
std::array<std::vector<OwedCopy>, k_profile_slots> g_owed_copies;
std::optional<std::string> g_settings_hold_reason;
std::vector<OwedCopy> g_settings_owed_copies;

// Holds the slot until `owed` are copied aside; quietly, the caller tells why.
void hold_slot_quietly(std::uint64_t slot, std::string reason, std::vector<OwedCopy> owed) {
  {
    const std::lock_guard lock(g_hold_mutex);
    g_hold_reasons[slot] = std::move(reason);
    g_owed_copies[slot] = std::move(owed);
  }
  g_held_slots.fetch_or(1u << slot);
}

void hold_slot(std::uint64_t slot, std::string reason, std::vector<OwedCopy> owed) {
  platform::report_error(
      fmt::format("Profile {} is kept unchanged until its backup can be made: {}", slot, reason));
  hold_slot_quietly(slot, std::move(reason), std::move(owed));
}

// The backup a held slot waited for has been made: the slot is written from now on.
void release_slot(std::uint64_t slot) {
  g_held_slots.fetch_and(~(1u << slot));
  const std::lock_guard lock(g_hold_mutex);
  g_hold_reasons[slot].clear();
  g_owed_copies[slot].clear();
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
  File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File& operator=(File&&) = delete;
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

// What a name that is no plain file names instead, as error texts say it.
std::string_view kind_of_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no file of a known kind";
}

// Opens `path` to read when it names a plain file (through links); anything else is an error
// before it is opened, and again after, should it have been replaced in between. Opened without
// waiting, so that even then a FIFO cannot hold the caller.
std::expected<File, SaveError> open_plain(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failed("opening", path);
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(
        SaveError::not_plain_file(kind_of_file(info.st_mode)).at("opening", path));
  }
  File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd() < 0) return failed("opening", path);
  if (::fstat(file.fd(), &info) != 0) return failed("opening", path);
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(
        SaveError::not_plain_file(kind_of_file(info.st_mode)).at("opening", path));
  }
  return file;
}

// rename(2) that fails with EEXIST instead of replacing `to`. File systems without the flag get
// a hard link and an unlink, and those without links a look before the rename (only this
// process writes the save folder, so nothing comes between).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  struct stat info {};
  if (::lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      (void)::unlink(from.c_str());
      return 0;
    }
    if (errno == EEXIST) return -1;
  }
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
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
    return flush_after_rename();
  }

  // Renames the written file to the first of `names` (numbered from 1) that no file takes yet.
  std::expected<std::filesystem::path, SaveError> commit_as_new(
      const std::function<std::filesystem::path(unsigned)>& names) {
    for (unsigned number = 1; number <= k_max_copies_aside_per_second; ++number) {
      const std::filesystem::path name = names(number);
      if (rename_no_replace(path_, name) == 0) {
        renamed_ = true;
        // A copy in place counts as made even when the folder flush after it failed: the next
        // write in the folder flushes it again.
        (void)flush_after_rename();
        return name;
      }
      if (errno != EEXIST) {
        return std::unexpected(
            SaveError::from_errno(errno).at(fmt::format("renaming {} to", quoted(path_)), name));
      }
    }
    return std::unexpected(SaveError::from_errno(EEXIST).at("naming a copy like", names(1)));
  }

 private:
  Written flush_after_rename() const {
    Written written;
    if (auto flushed = sync_folder(target_.parent_path()); !flushed) {
      written.unflushed = std::move(flushed.error());
    } else {
      written.folder_close = std::move(flushed->close_failure);
    }
    return written;
  }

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

// The data of `fd` from `at` on, up to the next hole (or the end when the file system tells of
// no holes); none when only a hole is left.
std::expected<std::optional<std::pair<off_t, off_t>>, SaveError> next_data(int fd, off_t at) {
  const off_t data = ::lseek(fd, at, SEEK_DATA);
  if (data < 0 && errno == ENXIO) return std::nullopt;
  if (data < 0) {
    // A file system that cannot tell: everything from here is data.
    if (errno == EINVAL || errno == EOPNOTSUPP) return std::pair{at, off_t{-1}};
    return std::unexpected(SaveError::from_errno(errno));
  }
  const off_t hole = ::lseek(fd, data, SEEK_HOLE);
  if (hole < 0 || ::lseek(fd, data, SEEK_SET) < 0) {
    return std::unexpected(SaveError::from_errno(errno));
  }
  return std::pair{data, hole};
}

// Copies every byte of `from` to the descriptor. The holes of a sparse file stay holes in the
// copy, which reads the same: copying a huge file that is mostly holes costs what its data
// costs, not its length, and takes no more disk.
TemporaryFile::Fill copy_of(const std::filesystem::path& from) {
  return [from](int fd) -> std::expected<void, SaveError> {
    auto file = open_plain(from);
    if (!file) return std::unexpected(std::move(file.error()));
    const auto read_failure = [&](SaveError error) {
      return std::unexpected(std::move(error).at("reading", from));
    };
    std::array<char, k_gzip_buffer_bytes> buffer{};
    off_t at = 0;
    bool ended = false;
    while (!ended) {
      auto region = next_data(file->fd(), at);
      if (!region) return read_failure(std::move(region.error()));
      if (!*region) break;
      const auto [data, hole] = **region;
      if (data != at && ::lseek(fd, data, SEEK_SET) < 0) {
        return std::unexpected(SaveError::from_errno(errno));
      }
      at = data;
      while (hole < 0 || at < hole) {
        const std::size_t wanted =
            hole < 0 ? buffer.size() : std::min(buffer.size(), static_cast<std::size_t>(hole - at));
        const auto got = read_some(file->fd(), std::span(buffer.data(), wanted));
        if (!got) return read_failure(std::move(got.error()));
        if (*got == 0) {
          ended = true;  // shorter than it was a moment ago
          break;
        }
        if (auto written = write_all(fd, std::string_view(buffer.data(), *got)); !written) {
          return written;
        }
        at += static_cast<off_t>(*got);
      }
    }
    // A hole at the end still counts in the length.
    struct stat info {};
    if (::fstat(file->fd(), &info) != 0) return read_failure(SaveError::from_errno(errno));
    if (!ended && info.st_size > at && ::ftruncate(fd, info.st_size) != 0) {
      return std::unexpected(SaveError::from_errno(errno));
    }
    return {};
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
  if (name.starts_with("profiles-") && name.ends_with(".json.backup")) return true;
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

SavesKeptAside saves_kept_aside(std::uint64_t slot) {
  check_slot(slot);
  return g_kept_aside[slot].load();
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

namespace {

// The whole of "profiles.json" as text: a plain file, not too large, UTF-8.
std::expected<std::string, SaveError> read_settings_text() {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  auto file = open_plain(path);
  if (!file) return std::unexpected(std::move(file.error()));
  std::string text;
  std::array<char, k_gzip_buffer_bytes> buffer{};
  while (true) {
    const auto got = read_some(file->fd(), buffer);
    if (!got) return std::unexpected(SaveError(got.error()).at("reading", path));
    if (*got == 0) break;
    if (text.size() + *got > k_max_decompressed_bytes) {
      return std::unexpected(
          SaveError::other(SaveErrorKind::Text, "settings file is too large").at("reading", path));
    }
    text.append(buffer.data(), *got);
  }
  (void)file->close();
  if (!is_utf8(text)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Text, "stream did not contain valid UTF-8")
            .at("reading", path));
  }
  return text;
}

// `text` on one line: an error log entry is one line, and messages can quote a file's text.
std::string one_line(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c == '\n' || c == '\r' || c == '\t' || c == '\0'; }, ' ');
  return text;
}

// "x, y and z".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index > 0) text += index + 1 == items.size() ? " and " : ", ";
    text += items[index];
  }
  return text;
}

}  // namespace

Profiles load_settings_or_defaults() {
  return load_settings().settings;
}

std::expected<Profiles, SaveError> load_profiles() {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  auto text = read_settings_text();
  if (!text) return std::unexpected(std::move(text.error()));
  auto profiles = profiles_from_json(*text);
  if (!profiles) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Document, profiles.error().message).at("reading", path));
  }
  return std::move(*profiles);
}

SettingsLoad load_settings() {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  SettingsLoad load;
  auto text = read_settings_text();
  if (!text) {
    load.unread = std::move(text.error());
    return load;
  }
  SettingsRead read = read_settings_by_field(*text);
  load.settings = std::move(read.settings);
  load.defaulted = std::move(read.defaulted);
  if (read.unparsed) {
    load.unread =
        SaveError::other(SaveErrorKind::Document, read.unparsed->message).at("reading", path);
  }
  return load;
}

namespace {

// Whether `name` is that of a copy put aside by keep_aside for `stem` and `extension`: the stem,
// a dash, the UTC time (which begins with a digit) and the ending.
bool names_a_copy_aside(std::string_view name, std::string_view stem, std::string_view extension) {
  const std::string head = fmt::format("{}-", stem);
  const std::string tail = fmt::format(".{}.backup", extension);
  return name.size() > head.size() + tail.size() && name.starts_with(head) &&
         name.ends_with(tail) && std::isdigit(static_cast<unsigned char>(name[head.size()])) != 0;
}

// The copy of `stem` and `extension` beside `file` changed last, if any lies there.
std::optional<std::filesystem::path> newest_copy_aside(const std::filesystem::path& file,
                                                       std::string_view stem,
                                                       std::string_view extension) {
  std::optional<std::filesystem::path> newest;
  std::filesystem::file_time_type newest_time;
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), code)) {
    std::error_code kind;
    if (!names_a_copy_aside(entry.path().filename().string(), stem, extension) ||
        !entry.is_regular_file(kind)) {
      continue;
    }
    const auto changed = entry.last_write_time(kind);
    if (kind) continue;
    if (!newest || changed > newest_time || (changed == newest_time && entry.path() > *newest)) {
      newest = entry.path();
      newest_time = changed;
    }
  }
  return newest;
}

// The run of data or of hole of `fd` that `at` lies in: whether it is data, and where it ends
// (`size` at the latest).
std::expected<std::pair<bool, off_t>, SaveError> run_at(int fd, off_t at, off_t size) {
  auto region = next_data(fd, at);
  if (!region) return std::unexpected(std::move(region.error()));
  if (!*region) return std::pair{false, size};
  const auto [data, hole] = **region;
  if (data > at) return std::pair{false, std::min(data, size)};
  return std::pair{true, hole < 0 ? size : std::min(hole, size)};
}

// Reads exactly `buffer.size()` bytes of `fd` from `offset`.
bool read_exactly_at(int fd, std::span<char> buffer, off_t offset) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const auto read =
        ::pread(fd, buffer.data() + got, buffer.size() - got, offset + static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// Whether two plain files hold the same bytes: the same size first, then their content. Where
// both have a hole there is nothing to read, so a huge sparse file and its copy compare at the
// cost of their data.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto first = open_plain(a);
  auto second = open_plain(b);
  struct stat one {};
  struct stat other {};
  if (!first || !second || ::fstat(first->fd(), &one) != 0 || ::fstat(second->fd(), &other) != 0 ||
      one.st_size != other.st_size) {
    return false;
  }
  const off_t size = one.st_size;
  std::array<char, k_gzip_buffer_bytes> left{};
  std::array<char, k_gzip_buffer_bytes> right{};
  for (off_t at = 0; at < size;) {
    const auto run_a = run_at(first->fd(), at, size);
    const auto run_b = run_at(second->fd(), at, size);
    if (!run_a || !run_b) return false;
    const off_t end = std::min(run_a->second, run_b->second);
    if (end <= at) return false;  // changed while compared
    for (off_t from = at; (run_a->first || run_b->first) && from < end;) {
      const auto length = static_cast<std::size_t>(std::min<off_t>(left.size(), end - from));
      if (!read_exactly_at(first->fd(), std::span(left.data(), length), from) ||
          !read_exactly_at(second->fd(), std::span(right.data(), length), from) ||
          !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(length),
                      right.begin())) {
        return false;
      }
      from += static_cast<off_t>(length);
    }
    at = end;
  }
  return true;
}

}  // namespace

std::expected<std::filesystem::path, SaveError> keep_aside(const std::filesystem::path& file,
                                                           std::string_view stem,
                                                           std::string_view extension) {
  const std::string time = format_file_time(UtcDateTime::now());
  const auto names = [&](unsigned number) {
    return file.parent_path() /
           (number == 1 ? fmt::format("{}-{}.{}.backup", stem, time, extension)
                        : fmt::format("{}-{}-{}.{}.backup", stem, time, number, extension));
  };
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return failed("reading", file);
  if (S_ISREG(info.st_mode)) {
    // A file that stays unreadable where it is lies aside already from an earlier start: one
    // copy of it is enough.
    if (auto kept = newest_copy_aside(file, stem, extension); kept && same_bytes(file, *kept)) {
      return *kept;
    }
    TemporaryFile copy(names(1));
    if (auto written = copy.write(copy_of(file)); !written) {
      return std::unexpected(std::move(written.error()));
    }
    return copy.commit_as_new(names);
  }
  // Nothing of it is lost by a move within the folder, and its name is free for the next save.
  for (unsigned number = 1; number <= k_max_copies_aside_per_second; ++number) {
    const std::filesystem::path name = names(number);
    if (rename_no_replace(file, name) == 0) {
      (void)sync_folder(file.parent_path());
      return name;
    }
    if (errno != EEXIST) {
      return std::unexpected(
          SaveError::from_errno(errno).at(fmt::format("moving {} to", quoted(file)), name));
    }
  }
  return std::unexpected(SaveError::from_errno(EEXIST).at("naming a copy like", names(1)));
}

std::expected<void, SaveError> backup_save(std::uint64_t slot) {
  const std::filesystem::path path = slot_path(slot);
  std::error_code code;
  if (!std::filesystem::exists(path, code) || code) return {};
  auto kept = keep_aside(path, std::to_string(slot), "save");
  if (!kept) return std::unexpected(std::move(kept.error()));
  return {};
}

namespace {

// JSON text holds no control character but the white space between its tokens: an inflated
// stream with another one is no save, and fails at the first rather than at the size bound (a
// gzip bomb of zero bytes would otherwise hold up the start while it inflates).
std::expected<void, SaveError> holds_json_bytes_only(std::string_view piece) {
  const auto control = std::ranges::find_if(piece, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
  });
  if (control == piece.end()) return {};
  return std::unexpected(
      SaveError::other(SaveErrorKind::Text,
                       fmt::format("decompressed save is not JSON text (control character {:#04x})",
                                   static_cast<unsigned char>(*control))));
}

}  // namespace

std::expected<migrate::MigratedSave, SaveError> read_save(const ByteSource& source) {
  auto text = gzip_decompress(source, holds_json_bytes_only);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!is_utf8(*text)) {
    return std::unexpected(
        SaveError::other(SaveErrorKind::Text, "stream did not contain valid UTF-8"));
  }
  auto save = migrate::migrate_save(*text);
  if (!save) {
    if (const auto version = save.error().newer_version) {
      return std::unexpected(SaveError::other(
          SaveErrorKind::NewerVersion,
          fmt::format("written by a newer version of the game (save version {}; this game "
                      "reads save versions up to {})",
                      *version, migrate::k_current_version)));
    }
    return std::unexpected(SaveError::other(SaveErrorKind::Document, save.error().message));
  }
  return std::move(*save);
}

std::expected<Progress, SaveError> load_save(std::uint64_t slot,
                                             const std::filesystem::path& path) {
  check_slot(slot);
  auto file = open_plain(path);
  if (!file) return std::unexpected(std::move(file.error()));
  auto save = read_save([&](std::span<char> buffer) { return read_some(file->fd(), buffer); });
  if (!save) return std::unexpected(std::move(save.error()).at("reading", path));
  (void)file->close();
  // A slot file that did not read is copied aside by the load itself: the migration of its
  // previous copy needs no second copy of it.
  if (save->migrated && !is_damaged(slot)) {
    if (auto backup = backup_save(slot); !backup) {
      // The old-version file is the only copy of what the player had before migration: keep
      // the migrated profile for this run, and never overwrite the file until the next load.
      hold_slot(slot,
                fmt::format("{} was brought up from an older save version and its backup "
                            "could not be made: {}",
                            quoted(slot_path(slot)), backup.error().located()),
                {{slot_path(slot), std::to_string(slot), "save"}});
    }
  }
  return std::move(save->progress);
}

namespace {

// The thread that makes the copies aside a load left to it.
constexpr const char* k_copy_aside_thread_name = "copy-aside";

// Whether the copies aside of the last load are still being made on their own thread. Never
// destroyed: that thread may still be at them when the process ends.
struct CopiesUnderWay {
  std::mutex mutex;
  std::condition_variable done;
  bool running = false;
  std::size_t waiting = 0;  // callers of wait_for_copies_aside waiting now
};

CopiesUnderWay& copies_under_way() {
  static auto* const under_way = new CopiesUnderWay;
  return *under_way;
}

// One file of a slot that did not read, and what became of it.
struct UnreadFile {
  std::filesystem::path file;
  SaveError error;
  OwedCopy owed;  // how to copy it aside
  // Where it lies beside the saves once copied aside, or why it could not be; nothing before.
  std::optional<std::expected<std::filesystem::path, SaveError>> copy;
};

UnreadFile unread_file(std::filesystem::path file, std::string stem, SaveError error) {
  return {file, std::move(error), {file, std::move(stem), "save"}, std::nullopt};
}

// Copies the unread file aside.
void keep_unread_aside(UnreadFile& unread) {
  unread.copy = keep_aside(unread.owed.file, unread.owed.stem, unread.owed.extension);
}

bool copied(const std::optional<UnreadFile>& unread) {
  return unread && unread->copy && *unread->copy;
}

// `"/x/0.save" could not be read (why)`, or the words for a file a newer game wrote.
std::string why_unread(const UnreadFile& unread) {
  if (unread.error.kind == SaveErrorKind::NewerVersion) {
    return fmt::format("{} was {}", quoted(unread.file), unread.error.message);
  }
  return fmt::format("{} could not be read ({})", quoted(unread.file), unread.error.message);
}

// What became of the unread file: "it is kept as ..." or why it could not be.
std::string where_kept(const UnreadFile& unread) {
  if (*unread.copy) return fmt::format("it is kept as {}", quoted(**unread.copy));
  return fmt::format("it could not be copied aside ({}), so it stays as it is",
                     unread.copy->error().located());
}

// The files of one slot that did not read, to copy aside and tell of.
struct SlotUnread {
  std::uint64_t slot = 0;
  std::optional<UnreadFile> newest;
  std::optional<UnreadFile> previous;
  bool previous_loaded = false;
  bool previous_missing = false;
};

// Copies aside the files of a slot that did not read, holds the slot when one of them could not
// be, and tells it all in one error log line: what did not read, where it lies now, and what
// the slot took instead.
void keep_slot_aside(SlotUnread& unread) {
  const std::uint64_t slot = unread.slot;
  std::optional<UnreadFile>& newest = unread.newest;
  std::optional<UnreadFile>& previous = unread.previous;
  if (newest) keep_unread_aside(*newest);
  if (previous) keep_unread_aside(*previous);
  // Taken for made while the copies were under way; with none made, the slot is held below.
  if (!copied(newest) && !copied(previous)) g_kept_aside[slot].store(SavesKeptAside::None);

  std::vector<std::string> parts;
  if (newest) {
    parts.push_back(why_unread(*newest));
    parts.push_back(where_kept(*newest));
  } else {
    parts.push_back(fmt::format("{} is missing", quoted(slot_path(slot))));
  }
  if (unread.previous_loaded) {
    parts.push_back(fmt::format("the previous copy, one save older, was loaded from {}",
                                quoted(old_slot_path(slot))));
  } else {
    if (previous) {
      parts.push_back("the previous copy " + why_unread(*previous));
      parts.push_back(where_kept(*previous));
    } else if (unread.previous_missing) {
      parts.push_back("there is no previous copy");
    }
    parts.push_back(fmt::format("profile {} starts anew", slot));
  }
  std::vector<OwedCopy> owed;
  std::vector<std::string> failures;
  for (const std::optional<UnreadFile>* file : {&newest, &previous}) {
    if (!*file || copied(*file)) continue;
    owed.push_back((*file)->owed);
    failures.push_back(fmt::format("{} and its backup could not be made: {}", why_unread(**file),
                                   (*file)->copy->error().located()));
  }
  if (!owed.empty()) {
    // Without a copy, the next rewrites would push the unreadable file out of both the slot
    // file and its previous copy.
    parts.push_back(fmt::format("profile {} is not saved until it can be copied aside", slot));
    hold_slot_quietly(slot, one_line(listed(failures)), std::move(owed));
  }
  platform::logger(k_io_log_target)
      ->warn("Error reading profile-{}: {}", slot,
             one_line((newest ? newest->error : previous->error).described()));
  // A file that stays unreadable where it is keeps its copy aside from the start that made it,
  // and so the same line: the error log holds it once.
  platform::report_error_once(
      one_line(fmt::format("Error reading profile-{}: {}", slot, fmt::join(parts, "; "))));
}

// Reads slot `slot`: the slot file, else its previous copy, else a new profile. Every file that
// did not read, for any reason but its absence, is left in `unread` to be copied aside; until
// then the slot counts as kept aside.
Progress load_slot(std::uint64_t slot, std::vector<SlotUnread>& unread) {
  SlotUnread files;
  files.slot = slot;
  std::optional<Progress> profile;
  auto loaded = load_save(slot, slot_path(slot));
  if (loaded) {
    profile = std::move(*loaded);
  } else {
    if (!loaded.error().not_found) {
      g_damaged_slots.fetch_or(1u << slot);
      files.newest = unread_file(slot_path(slot), std::to_string(slot), std::move(loaded.error()));
    }
    auto again = load_save(slot, old_slot_path(slot));
    if (again) {
      profile = std::move(*again);
      files.previous_loaded = true;
    } else if (again.error().not_found) {
      files.previous_missing = true;
    } else {
      files.previous =
          unread_file(old_slot_path(slot), "old-" + std::to_string(slot), std::move(again.error()));
    }
  }
  if (files.newest || files.previous) {
    g_kept_aside[slot].store(files.previous_loaded            ? SavesKeptAside::Newest
                             : files.newest && files.previous ? SavesKeptAside::Both
                                                              : SavesKeptAside::OnlySave);
    unread.push_back(std::move(files));
  }
  return profile ? std::move(*profile) : Progress::create();
}

// A settings file that did not read at all, to copy aside and tell of.
struct SettingsUnread {
  SaveError error;
  bool kept_some = false;  // settings before the fault were read
  std::vector<std::string> defaulted;
};

// Copies aside the settings file that did not read, holding the settings when that fails, and
// tells it in one error log line.
void keep_settings_aside(const SettingsUnread& unread) {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  std::string kept;
  if (auto copy = keep_aside(path, "profiles", "json")) {
    kept = fmt::format("it is kept as {}", quoted(*copy));
  } else {
    kept = fmt::format(
        "it could not be copied aside ({}), so it stays as it is and the settings are not "
        "saved until it can be",
        copy.error().located());
    const std::lock_guard lock(g_hold_mutex);
    g_settings_hold_reason =
        one_line(fmt::format("{} could not be read ({}) and its backup could not be made: {}",
                             quoted(path), unread.error.message, copy.error().located()));
    g_settings_owed_copies = {{path, "profiles", "json"}};
  }
  std::vector<std::string> parts = {
      fmt::format("{} could not be read ({})", quoted(path), unread.error.message), kept};
  if (!unread.kept_some) {
    parts.push_back("every setting is at its default");
  } else {
    parts.push_back(
        "the settings read before the fault were kept, the rest are at their "
        "defaults");
  }
  if (!unread.defaulted.empty()) {
    parts.push_back("bad values set to their defaults: " + listed(unread.defaulted));
  }
  platform::report_error_once(
      one_line(fmt::format("Error reading settings: {}", fmt::join(parts, "; "))));
}

// The files of a load that did not read, to copy aside and tell of, in the order they were read.
struct LeftToCopy {
  std::optional<SettingsUnread> settings;
  std::vector<SlotUnread> slots;
};

void make_copies_aside(LeftToCopy& left) {
  if (left.settings) keep_settings_aside(*left.settings);
  for (SlotUnread& slot : left.slots) keep_slot_aside(slot);
}

// The settings, each one that reads kept. A file that does not read at all is left in `left` to
// be copied aside before the writer can replace it, and told then; bad values alone are told at
// once, in one error log line.
Profiles load_settings_reporting(LeftToCopy& left) {
  const std::filesystem::path path = save_dir() / k_profiles_file_name;
  SettingsLoad load = load_settings();
  if (load.unread && !load.unread->not_found) {
    left.settings = SettingsUnread{std::move(*load.unread), !(load.settings == Profiles{}),
                                   std::move(load.defaulted)};
  } else if (!load.defaulted.empty()) {
    platform::report_error(one_line(
        fmt::format("Error reading settings: {} has bad values, set to their defaults: {}; "
                    "every other setting was kept",
                    quoted(path), listed(load.defaulted))));
  }
  return std::move(load.settings);
}

// Copies aside what `owed` still holds; the first failure, if any.
std::optional<SaveError> make_owed_copies(std::vector<OwedCopy>& owed) {
  while (!owed.empty()) {
    const OwedCopy& next = owed.front();
    if (auto copy = keep_aside(next.file, next.stem, next.extension); !copy) {
      // Gone since: nothing is left to lose.
      if (!copy.error().not_found) return std::move(copy.error());
    }
    owed.erase(owed.begin());
  }
  return std::nullopt;
}

}  // namespace

void wait_for_copies_aside() {
  CopiesUnderWay& under_way = copies_under_way();
  std::unique_lock lock(under_way.mutex);
  if (!under_way.running) return;
  ++under_way.waiting;
  under_way.done.wait(lock, [&] { return !under_way.running; });
  --under_way.waiting;
}

std::size_t waiting_for_copies_aside() {
  CopiesUnderWay& under_way = copies_under_way();
  const std::lock_guard lock(under_way.mutex);
  return under_way.waiting;
}

Profiles load_all_profiles(CopiesAside copies) {
  // The copies of an earlier load are made before anything of theirs is forgotten.
  wait_for_copies_aside();
  g_held_slots.store(0);
  g_damaged_slots.store(0);
  for (auto& kept : g_kept_aside) kept.store(SavesKeptAside::None);
  {
    const std::lock_guard lock(g_hold_mutex);
    for (auto& owed : g_owed_copies) owed.clear();
    g_settings_hold_reason.reset();
    g_settings_owed_copies.clear();
  }
  // No job can be in flight while profiles load, so any temporary file is a leftover.
  (void)remove_leftover_temporaries();
  auto left = std::make_shared<LeftToCopy>();
  Profiles settings = load_settings_reporting(*left);
  settings.profiles.clear();
  for (std::uint64_t slot = 0; slot < k_profile_slots; ++slot) {
    settings.profiles.push_back(load_slot(slot, left->slots));
  }
  if (!left->settings && left->slots.empty()) return settings;
  if (copies == CopiesAside::OnAWorker) {
    CopiesUnderWay& under_way = copies_under_way();
    {
      const std::lock_guard lock(under_way.mutex);
      under_way.running = true;
    }
    auto started = platform::spawn_detached(k_copy_aside_thread_name, platform::k_system_stack_size,
                                            [left, &under_way] {
                                              platform::install_failure_hook();
                                              make_copies_aside(*left);
                                              const std::lock_guard lock(under_way.mutex);
                                              under_way.running = false;
                                              under_way.done.notify_all();
                                            });
    if (started) return settings;
    platform::logger(k_io_log_target)
        ->warn("Copying unreadable save files aside at once: {}", started.error());
    const std::lock_guard lock(under_way.mutex);
    under_way.running = false;
  }
  make_copies_aside(*left);
  return settings;
}

std::expected<Written, SaveError> write_save(std::uint64_t slot, std::string_view data) {
  // A file that did not read is replaced only once its copy aside is whole on disk.
  wait_for_copies_aside();
  const std::filesystem::path path = slot_path(slot);
  if (is_slot_held(slot)) {
    // The copy may be possible by now (space freed, a blocking file gone): try it again.
    std::vector<OwedCopy> owed;
    {
      const std::lock_guard lock(g_hold_mutex);
      owed = g_owed_copies[slot];
    }
    const std::optional<SaveError> failure = make_owed_copies(owed);
    if (failure) {
      const std::lock_guard lock(g_hold_mutex);
      g_owed_copies[slot] = std::move(owed);
      return std::unexpected(SaveError::other(
          SaveErrorKind::Held,
          "the save file is kept unchanged until its backup can be made: " + g_hold_reasons[slot]));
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
  wait_for_copies_aside();
  std::optional<std::string> held;
  std::vector<OwedCopy> owed;
  {
    const std::lock_guard lock(g_hold_mutex);
    held = g_settings_hold_reason;
    owed = g_settings_owed_copies;
  }
  if (held) {
    // A settings file that did not read is replaced only once a copy of it lies beside it.
    if (make_owed_copies(owed)) {
      const std::lock_guard lock(g_hold_mutex);
      g_settings_owed_copies = std::move(owed);
      return std::unexpected(
          SaveError::other(SaveErrorKind::Held,
                           "the settings file is kept unchanged until its backup can be "
                           "made: " +
                               *held));
    }
    const std::lock_guard lock(g_hold_mutex);
    g_settings_hold_reason.reset();
    g_settings_owed_copies.clear();
  }
  return replace_file(save_dir() / k_profiles_file_name,
                      [&](int fd) { return write_all(fd, data); });
}

std::expected<FolderFlushed, SaveError> flush_save_dir() {
  return sync_folder(save_dir());
}

}  // namespace tessarine::compute::progress
