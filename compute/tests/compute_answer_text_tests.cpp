// Decoding the score service's answers: the charset parameter of a content type, and the bytes
// decoded from it, with U+FFFD for what does not decode and UTF-8 for unnamed or unknown charsets.
#include <gtest/gtest.h>

#include "online/answer_text.hpp"

namespace tessarine::compute::online {
namespace {

TEST(ContentTypeCharset, FindsTheParameter) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"application/json", ""},
      {"application/json; charset=utf-8", "utf-8"},
      {"text/plain;CHARSET=Shift_JIS", "Shift_JIS"},
      {"text/plain; format=flowed; charset=\"iso-8859-1\"", "iso-8859-1"},
      {"text/plain; charset = latin1 ; format=flowed", "latin1"},
      {"text/plain; mycharset=koi8-r", ""},
      {"text/plain; charset", ""},
      {"", ""},
  };
  for (const auto& [content_type, charset] : cases) {
    EXPECT_EQ(content_type_charset(content_type), charset) << content_type;
  }
}

TEST(DecodeAnswerText, ByTheNamedCharset) {
  const struct {
    std::string_view content_type;
    std::string_view body;
    std::string_view text;
  } cases[] = {
      {"application/json", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      // Invalid UTF-8: each bad sequence becomes one U+FFFD.
      {"application/json",
       "a\xFF"
       "b\xC3",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"application/json; charset=ISO-8859-1", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"application/json; charset=windows-1252", "\x80", "\xE2\x82\xAC"},
      {"application/json; charset=KOI8-R", "\xD0\xD2\xC9", "\xD0\xBF\xD1\x80\xD0\xB8"},
      {"application/json; charset=Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},
      {"application/json; charset=utf-16be", std::string_view("\x00[\x00]", 4), "[]"},
      // Bytes a charset cannot map are replaced too, never dropped or turned into control codes.
      {"application/json; charset=us-ascii", "a\xFF", "a\xEF\xBF\xBD"},
      {"application/json; charset=Shift_JIS", "\x82", "\xEF\xBF\xBD"},
      // An unknown charset is read as UTF-8.
      {"application/json; charset=no-such-charset", "\xC3\xA9\xFF", "\xC3\xA9\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_answer_text(c.body, c.content_type), c.text) << c.content_type;
  }
}

}  // namespace
}  // namespace tessarine::compute::online
