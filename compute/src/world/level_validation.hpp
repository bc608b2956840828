// Checks a level document against the rules its levels must keep beyond what the parser
// enforces: starts, labels, launchers, stage size and the document ids of its directives. Used
// by tests and tools on any document; pure, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::compute::world {

// What rule a level breaks.
enum class LevelProblemKind : std::uint8_t {
  DocumentError,        // the document does not parse
  UnknownDocumentId,    // an unlock or company directive names an id no table holds
  NoStart,              // a stage without an "s" start tile
  StartNotPointDown,    // the robot's start tile points up
  UnresolvedSwitch,     // a power switch whose label no exit carries
  UnresolvedStore,      // a location store whose label no tile keeps
  LauncherOnPointDown,  // a launcher on a point-down tile
  StageTooLarge,        // a stage as tall as the distance between stages, or taller
};

// One broken rule, where it was found.
struct LevelProblem {
  LevelProblemKind kind = LevelProblemKind::DocumentError;
  std::string level_id;   // empty for document-wide problems
  std::size_t stage = 0;  // counted from 0, the normal stages first, then the dark ones
  std::string message;
};

// Every problem of a document, in document order; empty when it keeps every rule. Directive ids
// are checked before the document is parsed, so an unknown id is reported, not fatal.
[[nodiscard]] std::vector<LevelProblem> validate_level_document(std::string_view document);

}  // namespace tessarine::compute::world
