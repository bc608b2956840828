// Where the per-user data folder is, and creating it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/data_folder.hpp"
#include "test_support.hpp"

namespace tessarine::platform {
namespace {

// Checks how the per-user data folder is chosen from two environment values and then created. The
// first test passes the values directly, so it leaves the environment alone; the others point
// XDG_DATA_HOME into a temporary folder through a scoped guard and call the functions that read
// it.
TEST(DataFolder, ChosenFromTheEnvironment) {
  const struct {
    const char* xdg_data_home;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/data", "/home/ada", "/data/tessarine"},
      {"relative/data", "/home/ada", "/home/ada/.local/share/tessarine"},
      {"", "/home/ada", "/home/ada/.local/share/tessarine"},
      {nullptr, "/home/ada", "/home/ada/.local/share/tessarine"},
      {"/data", nullptr, "/data/tessarine"},
      {nullptr, "", "./"},
      {nullptr, nullptr, "./"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << " "
                                      << (c.home ? c.home : "(unset)"));
    // An absolute XDG value wins even without a home. A relative, empty or unset one falls back to
    // .local/share under the home, and an empty or unset home leaves "./".
    EXPECT_EQ(data_folder_for(c.xdg_data_home, c.home), std::filesystem::path(c.folder));
  }
}

// Points XDG_DATA_HOME elsewhere for one test; no other thread reads the environment meanwhile.
class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::filesystem::path& base) {
    // Copied into a string, because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  }
  ~ScopedDataHome() {
    // No stored value means the variable was unset, which differs from set but empty, so it is
    // removed again.
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  std::optional<std::string> previous_;
};

TEST(DataFolder, EnsureCreatesTheFolderWithItsParents) {
  test_support::TempDir temp;
  ScopedDataHome scope(temp.path() / "share");
  EXPECT_EQ(data_folder(), temp.path() / "share" / "tessarine");
  const auto folder = ensure_data_folder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, temp.path() / "share" / "tessarine");
  EXPECT_TRUE(std::filesystem::is_directory(*folder));
  EXPECT_TRUE(ensure_data_folder());  // already there
}

TEST(DataFolder, EnsureReportsAFolderThatCannotBeMade) {
  test_support::TempDir temp;
  // The temporary stream closes here, leaving a regular file where a parent folder is needed.
  std::ofstream(temp.path() / "plain-file") << "not a folder";
  ScopedDataHome scope(temp.path() / "plain-file");
  const auto folder = ensure_data_folder();
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("Data folder creation failed: ")) << folder.error();
}

}  // namespace
}  // namespace tessarine::platform
