// Where the per-user data folder is. Any thread.
#include "platform/data_folder.hpp"

#include <fmt/core.h>

#include <cstdlib>
#include <system_error>

namespace tessarine::platform {

std::filesystem::path data_folder_for(const char* xdg_data_home, const char* home) {
  // A relative XDG_DATA_HOME is invalid and must be ignored, as the base directory rules say.
  if (xdg_data_home && *xdg_data_home) {
    const std::filesystem::path base(xdg_data_home);
    if (base.is_absolute()) return base / k_data_folder_name;
  }
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / k_data_folder_name;
  return "./";
}

std::filesystem::path data_folder() {
#ifdef _WIN32
  // The LocalAppData known folder, as the environment names it.
  const char* local_app_data = std::getenv("LOCALAPPDATA");
  if (local_app_data && *local_app_data) {
    return std::filesystem::path(local_app_data) / k_data_folder_name;
  }
  return "./";
#else
  return data_folder_for(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
#endif
}

std::expected<std::filesystem::path, std::string> ensure_data_folder() {
  auto folder = data_folder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::unexpected(
        fmt::format("Data folder creation failed: {}: {}", folder.string(), error.message()));
  }
  return folder;
}

}  // namespace tessarine::platform
