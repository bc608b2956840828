// Code points, the White_Space property and trimming of document texts. Test thread.
#include <gtest/gtest.h>

#include "platform/unicode_text.hpp"

namespace tessarine::platform {
namespace {

TEST(UnicodeText, WhiteSpaceIsTheUnicodeProperty) {
  for (const char32_t c :
       {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
        U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // Format characters that look blank but are not white space.
  for (const char32_t c : {U'a', U'\0', U'\u180E', U'\u200B', U'\u2060', U'\uFEFF', U'\u001F'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
  }
}

TEST(UnicodeText, TrimsMultiByteBlanksAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space("\u3000\u00A0 a \u2028b\t\u0085"), "a \u2028b");
  EXPECT_EQ(trim_white_space("\u200Bx\u200B"), "\u200Bx\u200B");
  EXPECT_EQ(trim_white_space(" \u3000 "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(UnicodeText, MalformedBytesDecodeAsReplacementsAndAreKept) {
  EXPECT_EQ(decode_utf8("a\xC3\xA9\xFF"), (std::u32string{U'a', U'\u00E9', U'\uFFFD'}));
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
  // A cut-off sequence ends before the blanks after it, which are trimmed all the same.
  EXPECT_EQ(trim_white_space(" a\xE3\x80 \t"), "a\xE3\x80");
  EXPECT_EQ(trim_white_space("\xE3\x80\u3000"), "\xE3\x80");
  EXPECT_EQ(encode_utf8(std::u32string_view(U"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(encode_utf8(U'\u3000'), "\xE3\x80\x80");
}

}  // namespace
}  // namespace tessarine::platform
