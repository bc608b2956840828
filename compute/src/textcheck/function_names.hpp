// The check that the texts a player reads name only game functions the player has been given:
// the unlock notices of each level (which are also the reference's pages and letters), the
// company mails, the "Available:" line of each level's code entries, and the interface texts
// (menus, hints, overlays), in every language. Used by the text-check tool and its tests;
// any thread that may set the current language (the check sets it while it reads).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/world/level.hpp"

namespace tessarine::compute::textcheck {

// The game functions a text names, by signature, in the order of their first mention: every
// bare name of a game function written with "(" after it ("`robo_scan()`", a call in a code
// block, "`transmit(subject,data)`").
[[nodiscard]] std::vector<std::string_view> named_functions(std::string_view text);

// The game functions a function page documents: those named at the start of a line, alone or
// as a list item ("`robo_left()` Each call ...", "- `probo_scan()` Scans ...").
[[nodiscard]] std::vector<std::string_view> documented_functions(std::string_view text);

// One function named where the player cannot have it.
struct NameFinding {
  std::string language;
  std::string level_id;
  std::string text;       // what names it: "notice Message(data-store)", "Available: line"
  std::string signature;  // the function
  std::string problem;    // why that is wrong there
};

// "de key1 notice Message(data-store): robo_location() is named before the player has it".
[[nodiscard]] std::string to_string(const NameFinding& finding);

// Every function named where it should not be, level by level in the given order, in each of
// `languages`:
//   - a notice, a company mail or an "Available:" line of a level names only functions the
//     level or a level it requires (directly or through others) offers; a notice that brings a
//     function (the functions it documents) lets it be named from that notice on, in the order
//     the level shows its notices;
//   - the notices that list functions unavailable or lost name only functions the level does not
//     offer, and those that list functions restored only functions it offers;
//   - an interface text names only functions the first level offers, since every interface
//     text can show there.
// The current language is set for each language in turn and restored afterwards.
[[nodiscard]] std::vector<NameFinding> misnamed_functions(
    std::span<const world::Level> levels, std::span<const std::string_view> languages);

}  // namespace tessarine::compute::textcheck
