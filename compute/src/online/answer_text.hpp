// The text of the score service's answers: the charset their content type names and the answer's
// bytes decoded from it to UTF-8. Any thread: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::compute::online {

// The value of the "charset" parameter of a Content-Type header, without quotes; empty when the
// header names none. Parameter names are compared without regard to case.
[[nodiscard]] std::string_view content_type_charset(std::string_view content_type);

// The answer's bytes as UTF-8 text, decoded from the charset its content type names (UTF-8 when
// it names none, or one this system does not know). Bytes that do not decode become U+FFFD.
[[nodiscard]] std::string decode_answer_text(std::string_view body, std::string_view content_type);

}  // namespace tessarine::compute::online
