// UTF-8 decoding and encoding. Any thread.
#include "platform/utf8.hpp"

namespace tessarine::platform {

// Turns bytes into code points one call at a time, and code points back into bytes. The decoder
// moves the caller's cursor past what it consumed, at least one byte even for malformed input, so
// a loop over a text makes progress and ends. The first byte is read without a check, so cursor
// must lie before end.
char32_t decode_utf8_next(const char*& cursor, const char* end) {
  const auto lead = static_cast<unsigned char>(*cursor);
  if (lead < 0x80) {
    ++cursor;
    return lead;
  }
  int length = 0;
  char32_t code = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;   // overlong
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;   // overlong
    if (lead == 0xF4) second_high = 0x8F;  // beyond U+10FFFF
  } else {
    ++cursor;
    return k_replacement_char;
  }
  const char* next = cursor + 1;
  for (int i = 1; i < length; ++i) {
    if (next == end) {
      cursor = next;
      return k_replacement_char;
    }
    const auto byte = static_cast<unsigned char>(*next);
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    if (byte < low || byte > high) {
      // The offending byte is not consumed, so the next call decodes it afresh: E2 41 yields the
      // replacement character and then 'A'.
      cursor = next;
      return k_replacement_char;
    }
    // Each continuation byte adds six low bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte & 0x3F);
    ++next;
  }
  cursor = next;
  return code;
}

// The lead byte takes the top bits and each later byte six more, so U+20AC is appended as E2 82
// AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace tessarine::platform
