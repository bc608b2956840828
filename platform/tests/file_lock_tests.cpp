// The whole-file lock: taken once per file at a time, across processes too, released on demand
// and on destruction, and every failing step reported with its own kind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/file_lock.hpp"
#include "test_support.hpp"

namespace tessarine::platform {
namespace {

// Whether another process can take the lock on `path` right now (its exit status says).
bool free_in_another_process(const std::filesystem::path& path) {
  const pid_t child = ::fork();
  // _exit skips the cleanup of the test program that the child inherited. It also never returns,
  // so a lock taken here is released by the system when the child ends.
  if (child == 0) _exit(FileLock::acquire(path) ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit status to trust and counts as not having got the lock.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLock, CreatesTheFolderAndAnEmptyFileThatOutlivesTheLock) {
  test_support::TempDir temp;
  const auto path = temp.path() / "nested" / "deeper" / "game.lck";
  {
    auto lock = FileLock::acquire(path);
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_TRUE(lock->held());
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0U);
}

TEST(FileLock, KeepsExistingContent) {
  test_support::TempDir temp;
  const auto path = temp.path() / "game.lck";
  std::ofstream(path) << "left by someone";
  // The returned lock is a temporary, so it is already released when the content is read.
  ASSERT_TRUE(FileLock::acquire(path));
  EXPECT_EQ(test_support::read_file(path), "left by someone");
}

TEST(FileLock, ASecondHolderIsRefusedUntilTheFirstReleases) {
  test_support::TempDir temp;
  const auto path = temp.path() / "game.lck";
  auto first = FileLock::acquire(path);
  ASSERT_TRUE(first);

  // Refused although the same process holds the lock: it belongs to the FileLock object, not to
  // the process.
  const auto second = FileLock::acquire(path);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, FileLockErrorKind::Held);
  EXPECT_FALSE(free_in_another_process(path));

  first->release();
  EXPECT_FALSE(first->held());
  first->release();  // a second release does nothing
  EXPECT_TRUE(free_in_another_process(path));
  EXPECT_TRUE(FileLock::acquire(path));
}

TEST(FileLock, MovingKeepsTheLockAndDestructionReleasesIt) {
  test_support::TempDir temp;
  const auto path = temp.path() / "game.lck";
  {
    auto taken = FileLock::acquire(path);
    ASSERT_TRUE(taken);
    // The lock passes to the new object, so the source reports that it holds nothing, and its
    // destructor, which runs after that of the new one, has nothing to release.
    FileLock moved = std::move(*taken);
    EXPECT_FALSE(taken->held());
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(free_in_another_process(path));
  }
  EXPECT_TRUE(free_in_another_process(path));
}

TEST(FileLock, EachFailingStepHasItsKind) {
  test_support::TempDir temp;
  std::ofstream(temp.path() / "a-file") << "x";
  std::filesystem::create_directory(temp.path() / "a-folder");
  const struct {
    std::filesystem::path path;
    FileLockErrorKind kind;
  } cases[] = {
      {temp.path() / "a-file" / "sub" / "game.lck", FileLockErrorKind::CreateFolder},
      {temp.path() / "a-folder", FileLockErrorKind::Open},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto lock = FileLock::acquire(c.path);
    ASSERT_FALSE(lock);
    // A regular file among the parents stops the creation of folders. In the other case the parent
    // exists, but the path itself is a folder and cannot be opened as the lock file.
    EXPECT_EQ(lock.error().kind, c.kind);
    EXPECT_FALSE(lock.error().message.empty());
  }
}

}  // namespace
}  // namespace tessarine::platform
