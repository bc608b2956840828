// UTF-8 decoding and encoding shared by every reader of program and document text. Pure
// functions; any thread.
#pragma once

#include <string>

namespace tessarine::platform {

// Stands for bytes that are not UTF-8.
inline constexpr char32_t k_replacement_char = 0xFFFD;

// Decodes the character at `cursor` (before `end`) and moves past it. A malformed sequence
// yields U+FFFD and moves past its longest well-formed prefix (at least one byte), so decoding
// always progresses and never reads beyond `end`.
char32_t decode_utf8_next(const char*& cursor, const char* end);

// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

}  // namespace tessarine::platform
