// The shared console sink and the registry of module loggers. Any thread.
#include "platform/log.hpp"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tessarine::platform {
namespace {

// Set up once, on the first logger: the environment is read at that moment.
struct LogSetup {
  std::mutex mutex;  // makes "look up, else create and register" one step
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> sink;

  LogSetup() {
    const char* style = std::getenv("TESSARINE_LOG_STYLE");
    const auto mode = style ? parse_log_style(style) : std::nullopt;
    sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(
        mode.value_or(spdlog::color_mode::automatic));
    if (const char* filter = std::getenv("SPDLOG_LEVEL")) apply_log_filter(filter);
  }
};

LogSetup& log_setup() {
  static LogSetup setup;
  return setup;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  auto& setup = log_setup();
  const std::string name(target);
  std::lock_guard lock(setup.mutex);
  if (auto existing = spdlog::get(name)) return existing;
  auto created = std::make_shared<spdlog::logger>(name, setup.sink);
  // Registers it and gives it the filter's level for its name (or the global one).
  spdlog::initialize_logger(created);
  return created;
}

std::optional<spdlog::color_mode> parse_log_style(std::string_view style) {
  std::string lower(style);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (lower == "always") return spdlog::color_mode::always;
  if (lower == "never") return spdlog::color_mode::never;
  if (lower == "auto") return spdlog::color_mode::automatic;
  return std::nullopt;
}

void apply_log_filter(std::string_view filter) {
  spdlog::cfg::helpers::load_levels(std::string(filter));
}

}  // namespace tessarine::platform
