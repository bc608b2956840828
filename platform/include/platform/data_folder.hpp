// The per-user data folder that holds the settings, the saves and the lock file. Any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tessarine::platform {

// The folder's name under the user's data base folder.
inline constexpr const char* k_data_folder_name = "tessarine";

// The per-user data folder, computed from the environment and not created: XDG_DATA_HOME (when
// absolute) or else HOME/.local/share, joined with "tessarine"; "./" when neither is set.
[[nodiscard]] std::filesystem::path data_folder();

// The same rule with the environment values given (null: unset), so it can be checked without
// touching the environment.
[[nodiscard]] std::filesystem::path data_folder_for(const char* xdg_data_home, const char* home);

// The data folder, created with its parents when missing.
[[nodiscard]] std::expected<std::filesystem::path, std::string> ensure_data_folder();

}  // namespace tessarine::platform
