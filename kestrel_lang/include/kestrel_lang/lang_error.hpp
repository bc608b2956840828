// The one error value of the lexer, the parsers and the interpreter.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "kestrel_lang/source_span.hpp"

namespace kestrel {

// Which stage of the language raised an error; the numbers are stable.
enum class ErrorStage : std::uint8_t { Lexer = 0, Parser = 1, Interpreter = 2 };

// "Lexer", "Parser" or "Interpreter".
std::string_view to_string(ErrorStage stage);

// A failure of program text: what went wrong and where.
struct LangError {
  std::string message;
  SourceSpan span;
  ErrorStage stage = ErrorStage::Lexer;

  friend bool operator==(const LangError&, const LangError&) = default;
};

// "{span} {stage}: {message}", as the code editor shows it.
std::string to_string(const LangError& error);

// The result of any stage of the language.
template <typename T>
using LangResult = std::expected<T, LangError>;

}  // namespace kestrel

template <>
struct fmt::formatter<kestrel::ErrorStage> : fmt::formatter<std::string_view> {
  auto format(kestrel::ErrorStage stage, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_string(stage), ctx);
  }
};

template <>
struct fmt::formatter<kestrel::LangError> : fmt::formatter<std::string_view> {
  auto format(const kestrel::LangError& error, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_string(error), ctx);
  }
};
