// text-check: a developer tool, also run as a test, that finds the game functions the texts of
// a level document name where the player does not have them: each level's notices (which the
// reference and the message archive show too), its company mail and its "Available:" line name
// only functions the level or the levels it requires offer, and those its notices have brought
// by then; the notices listing functions unavailable, lost or restored agree with the level's
// functions; and interface texts name only the first level's functions. Main thread.
//
//   text-check [--doc FILE] [LANGUAGE...]
//
// Without languages every language of the game is checked; the texts are those compiled in.
// Standard output: one line per finding, "LANGUAGE LEVEL TEXT: FUNCTION PROBLEM" (no language for
// the level document's own lists), then "N levels, M languages: K findings".
// Exit status 0 with no finding, 1 with findings, 2 for a usage error, an unreadable document or
// one that does not parse.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_translation/languages.hpp"
#include "textcheck/function_names.hpp"
#include "tool_input.hpp"
#include "world/level_document.hpp"

namespace {

namespace textcheck = tessarine::compute::textcheck;
namespace translation = tessarine::translation;
namespace world = tessarine::compute::world;

constexpr int k_exit_ok = 0;
constexpr int k_exit_findings = 1;
constexpr int k_exit_bad_input = 2;

constexpr std::string_view k_usage = "usage: text-check [--doc FILE] [LANGUAGE...]\n";

int usage() {
  fmt::print(stderr, "{}", k_usage);
  return k_exit_bad_input;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> doc_path;
  std::vector<std::string_view> languages;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--doc") {
      if (i + 1 >= argc || doc_path) return usage();
      doc_path = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage();
    } else if (std::ranges::find(translation::k_language_tags, arg) ==
               translation::k_language_tags.end()) {
      fmt::print(stderr, "text-check: unknown language {}\n", arg);
      return k_exit_bad_input;
    } else {
      languages.push_back(arg);
    }
  }
  if (languages.empty()) {
    languages.assign(translation::k_language_tags.begin(), translation::k_language_tags.end());
  }

  const auto document = tessarine::compute::tools::level_document("text-check", doc_path);
  if (!document) return k_exit_bad_input;
  const auto levels = world::parse_levels(*document);
  if (!levels) {
    fmt::print(stderr, "text-check: {}\n", levels.error().message);
    return k_exit_bad_input;
  }

  const std::vector<textcheck::NameFinding> findings =
      textcheck::misnamed_functions(*levels, languages);
  for (const textcheck::NameFinding& finding : findings) {
    fmt::print("{}\n", textcheck::to_string(finding));
  }
  fmt::print("{} levels, {} languages: {} findings\n", levels->size(), languages.size(),
             findings.size());
  return findings.empty() ? k_exit_ok : k_exit_findings;
}
