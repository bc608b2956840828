// Display forms of language errors, as the code editor shows them. Plain values, any thread.
#include "kestrel_lang/lang_error.hpp"

#include <fmt/format.h>

#include "platform/fatal.hpp"

namespace kestrel {

std::string_view to_string(ErrorStage stage) {
  switch (stage) {
    case ErrorStage::Lexer:
      return "Lexer";
    case ErrorStage::Parser:
      return "Parser";
    case ErrorStage::Interpreter:
      return "Interpreter";
  }
  tessarine::platform::fatal(fmt::format("error stage {} out of range", static_cast<int>(stage)));
}

std::string to_string(const LangError& error) {
  return fmt::format("{} {}: {}", error.span, error.stage, error.message);
}

}  // namespace kestrel
