// Leveled logging: one named logger per module path ("kestrel_lang::controller",
// "tessarine_compute::error"), all writing to one shared console sink on standard error. The
// filter comes from SPDLOG_LEVEL ("info", "kestrel_lang::controller=debug,warn") and the colour
// from TESSARINE_LOG_STYLE ("always", "never", "auto"). Any thread.
#pragma once

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <memory>
#include <optional>
#include <string_view>

namespace tessarine::platform {

// The logger for a module path, created on first use with the filter's level for that path.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger(std::string_view target);

// The colour mode a TESSARINE_LOG_STYLE value asks for; nullopt for a value it does not know.
[[nodiscard]] std::optional<spdlog::color_mode> parse_log_style(std::string_view style);

// Replaces the level filter, in SPDLOG_LEVEL's syntax, for existing and later loggers alike.
void apply_log_filter(std::string_view filter);

}  // namespace tessarine::platform
