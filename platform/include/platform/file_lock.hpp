// An exclusive, non-blocking lock on a whole file, held for as long as its object lives: the
// game holds one on "game.lck" so that a second instance of the same user refuses to start. The
// lock is between processes; the owning thread (the main thread) is the only one touching it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tessarine::platform {

// Which step of taking the lock failed.
enum class FileLockErrorKind : std::uint8_t {
  CreateFolder,  // the folder of the lock file could not be made
  Open,          // the lock file could not be opened or created
  Held,          // another open of the file holds the lock
  Lock,          // the system refused the lock for another reason
};

// A failed attempt to take the lock: the step to branch on and the system's text to log.
struct FileLockError {
  FileLockErrorKind kind = FileLockErrorKind::Lock;
  std::string message;
};

// The held lock on one file. The file is created when missing, never truncated and never
// written; it stays on disk after the lock is released.
class FileLock {
 public:
  // Creates the file's folder with its parents, opens (or creates) the file and locks all of it
  // at once, without waiting for another holder.
  [[nodiscard]] static std::expected<FileLock, FileLockError> acquire(
      const std::filesystem::path& path);

  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  // Releases the lock.
  ~FileLock();

  // Unlocks the file, ignoring a failure of the unlock, and closes it; nothing when released.
  void release() noexcept;

  // Whether the lock is still held by this object.
  [[nodiscard]] bool held() const noexcept { return descriptor_ >= 0; }

 private:
  explicit FileLock(int descriptor) noexcept : descriptor_(descriptor) {}

  int descriptor_ = -1;
};

}  // namespace tessarine::platform
