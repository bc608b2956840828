// Decoding the score service's answers: UTF-8 by our own decoder, any other charset through an
// ICU converter that puts U+FFFD for every byte sequence it cannot map. Any thread.
#include "online/answer_text.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

#include "platform/fatal.hpp"
#include "platform/utf8.hpp"

namespace tessarine::compute::online {

namespace {

// ASCII letters compared without regard to case.
bool same_ascii_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); ++at) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[at]) != lower(b[at])) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Every byte a UTF-8 decoder refuses becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const char* cursor = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (cursor < end) platform::append_utf8(out, platform::decode_utf8_next(cursor, end));
  return out;
}

// ICU's own substitute may be U+001A for single-byte charsets; the answers always get U+FFFD.
void substitute_replacement(const void* /*context*/, UConverterToUnicodeArgs* args,
                            const char* /*bytes*/, int32_t /*length*/,
                            UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close and clone need nothing
  static constexpr UChar k_replacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &k_replacement, 1, 0, error);
}

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace

std::string_view content_type_charset(std::string_view content_type) {
  std::string_view rest = content_type;
  // The media type comes first; parameters follow, each after a ";".
  for (auto semicolon = rest.find(';'); semicolon != std::string_view::npos;
       semicolon = rest.find(';')) {
    rest.remove_prefix(semicolon + 1);
    const std::string_view parameter = rest.substr(0, rest.find(';'));
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (!same_ascii_text(trim_blanks(parameter.substr(0, equals)), "charset")) continue;
    std::string_view value = trim_blanks(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

std::string decode_answer_text(std::string_view body, std::string_view content_type) {
  const std::string charset(content_type_charset(content_type));
  if (charset.empty() || same_ascii_text(charset, "utf-8") || same_ascii_text(charset, "utf8")) {
    return decode_utf8_lossy(body);
  }
  if (body.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    platform::fatal("answer too large to decode");  // answers are capped far below this
  }
  UErrorCode error = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(charset.c_str(), &error));
  if (U_FAILURE(error) || converter == nullptr) return decode_utf8_lossy(body);
  ucnv_setToUCallBack(converter.get(), &substitute_replacement, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return decode_utf8_lossy(body);
  const icu::UnicodeString text(body.data(), static_cast<int32_t>(body.size()), converter.get(),
                                error);
  if (U_FAILURE(error)) return decode_utf8_lossy(body);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tessarine::compute::online
