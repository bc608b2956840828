// The error record of the compute side's readers of outside text: the level document and its
// stages, the style document's YAML and the saves' JSON. Callers branch on the kind; the message
// is what a person reads. Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tessarine::compute {

// What kind of fault a reader found.
enum class ReadErrorKind : std::uint8_t {
  Syntax,        // the text breaks its format's grammar (a missing brace, a bad token, EOF)
  Limit,         // nesting or size beyond what the reader takes
  Content,       // well-formed text whose values do not fit: a wrong type, a missing, duplicate
                 // or unknown name, a value out of range, a bad tile
  EmptyLevel,    // a level, or a stage text, without tile rows ("Empty Level")
  NoLevels,      // a level document without a single level ("Empty Levels")
  DuplicateIds,  // two levels of one document share an id
};

// One failed read.
struct ReadError {
  ReadErrorKind kind = ReadErrorKind::Syntax;
  std::string message;       // the text shown, with the place in the form its reader gives it
  std::uint64_t line = 0;    // counted from 1; 0 where the reader names no line
  std::uint64_t column = 0;  // counted from 1 (JSON: bytes up to the last one read); 0 for none

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

}  // namespace tessarine::compute
