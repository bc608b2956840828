// The whole-file lock over flock(2): the lock belongs to the open file description, so a second
// open of the same file, in this process or another, is refused while it is held. Main thread.
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace tessarine::platform {
namespace {

// Owner read and write; the file carries no content, only the lock.
constexpr mode_t k_lock_file_mode = 0644;

std::string system_text(int error) {
  return std::generic_category().message(error);
}

}  // namespace

std::expected<FileLock, FileLockError> FileLock::acquire(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  if (!folder.empty() && path.has_filename()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      return std::unexpected(FileLockError{
          FileLockErrorKind::CreateFolder,
          fmt::format("cannot create the folder {}: {}", folder.string(), error.message())});
    }
  }
  // Close-on-exec: a program this process starts must not inherit (and so keep) the lock.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, k_lock_file_mode);
  if (descriptor < 0) {
    const int error = errno;
    return std::unexpected(FileLockError{
        FileLockErrorKind::Open,
        fmt::format("cannot open the lock file {}: {}", path.string(), system_text(error))});
  }
  int locked = 0;
  do {
    locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(descriptor);
    const bool held = error == EWOULDBLOCK;
    return std::unexpected(
        FileLockError{held ? FileLockErrorKind::Held : FileLockErrorKind::Lock,
                      fmt::format("cannot lock {}: {}", path.string(), system_text(error))});
  }
  return FileLock(descriptor);
}

FileLock::FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

void FileLock::release() noexcept {
  if (descriptor_ < 0) return;
  // A failed unlock changes nothing: closing the last descriptor drops the lock anyway.
  (void)::flock(descriptor_, LOCK_UN);
  ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace tessarine::platform
