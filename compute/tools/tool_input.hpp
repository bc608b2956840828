// What the developer tools read: whole files, and the level document they play or check (a file
// named on the command line, else the one embedded in the game). Main thread of a tool.
#pragma once

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "world/level_document.hpp"

namespace tessarine::compute::tools {

// The bytes of a file; none when it cannot be read.
inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file{path, std::ios::binary};
  if (!file) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The level document at `path`, or the embedded one without a path; none after printing
// "TOOL: cannot read PATH" to standard error.
inline std::optional<std::string> level_document(std::string_view tool,
                                                 const std::optional<std::string>& path) {
  if (!path) return std::string(world::embedded_level_document());
  auto text = read_file(*path);
  if (!text) fmt::print(stderr, "{}: cannot read {}\n", tool, *path);
  return text;
}

}  // namespace tessarine::compute::tools
