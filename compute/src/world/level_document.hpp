// The level document: the embedded text all levels come from, and its parser. Compute thread,
// once at start and again whenever another profile is taken over.
//
// The document is UTF-8 with CR LF line ends. Lines starting with "#!" are directives; every
// other line belongs to the item the last directive opened:
//
//   document := header level*
//   header   := content-line*                      before the first "#!next": comments only
//   level    := next-line content-line* item*
//   item     := variant-line content-line*          a further stage (" dark": a dark stage)
//             | unlock-line content-line*           an unlock entry, the lines its text
//             | company-line content-line*          the company message; its lines are ignored
//   next-line    := "#!next" attrs                  id{..} api{a(), b()} [name{..}]
//                                                   [requires{x, y}] [" optional"]
//   unlock-line  := "#!unlock" attrs                [type{..}] [id{..}] [" pre-scan"] ["
//   after-req"] company-line := "#!company" attrs               id{..}
//
// Mistakes a level author can make (a missing attribute, an unknown function, a bad tile, a
// level without stages, duplicate ids) are error texts; a broken document id, and the retired
// "#!info" directive, are broken invariants of the shipped content.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/read_error.hpp"
#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::world {

// The levels of a whole document in document order, with their areas set; or the first error,
// its message prefixed "{line}: " and its line set to the line of the "#!next" that ended the
// failing level (the last level's errors carry neither). Levels without tile rows are left out;
// a document left without levels is a NoLevels error.
[[nodiscard]] std::expected<std::vector<Level>, ReadError> parse_levels(std::string_view document);

// One level from its chunk: its lines each followed by a line feed, the "#!next" line first. A
// level without stages is an EmptyLevel error.
[[nodiscard]] std::expected<Level, ReadError> parse_level(std::string_view chunk);

// The text between the first "id{" of a directive line and the "}" after it. A line without
// one is a broken invariant of the document.
[[nodiscard]] std::string_view parse_level_id(std::string_view line);

// Whether some line of a text holds a tile row: not empty, not a comment, not only white space.
[[nodiscard]] bool has_stage_rows(std::string_view text);

// The level document built into the program.
[[nodiscard]] std::string_view embedded_level_document();

}  // namespace tessarine::compute::world
