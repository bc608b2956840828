// The scan for global `out` declarations of a GLSL source. Any thread.
//
// The source is read as a stream of tokens (identifiers, numbers, single punctuation characters)
// with comments and preprocessor lines left out. Global declarations are the statements that end
// with `;` at brace depth 0; a `{ ... }` at depth 0 is either a function body (which ends the
// statement) or the member list of a block declaration (which the statement continues past).
#include "gpu/glsl_scan.hpp"

#include <cctype>
#include <cstddef>

namespace tessarine::gpu {
namespace {

bool is_identifier_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool is_identifier_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Splits `source` into tokens, without comments and preprocessor lines.
std::vector<std::string_view> tokenize(std::string_view source) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  bool line_start = true;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '\n') {
      line_start = true;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
    } else if (c == '#' && line_start) {
      // A preprocessor line runs to the end of the line, continued by a backslash.
      while (i < source.size() && source[i] != '\n') {
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
        ++i;
      }
    } else if (source.substr(i, 2) == "//") {
      while (i < source.size() && source[i] != '\n') ++i;
    } else if (source.substr(i, 2) == "/*") {
      const std::size_t end = source.find("*/", i + 2);
      i = end == std::string_view::npos ? source.size() : end + 2;
    } else if (is_identifier_start(c)) {
      const std::size_t begin = i;
      while (i < source.size() && is_identifier_char(source[i])) ++i;
      tokens.push_back(source.substr(begin, i - begin));
      line_start = false;
    } else {
      tokens.push_back(source.substr(i, 1));
      ++i;
      line_start = false;
    }
  }
  return tokens;
}

bool is_identifier(std::string_view token) {
  return !token.empty() && is_identifier_start(token.front());
}

// The names a global declaration statement declares: the last identifier of each
// comma-separated declarator, leaving out layout(...) groups and array sizes.
void collect_names(const std::vector<std::string_view>& statement,
                   std::vector<std::string>& names) {
  std::string_view last;
  int nesting = 0;
  for (const std::string_view token : statement) {
    if (token == "(" || token == "[") {
      ++nesting;
    } else if (token == ")" || token == "]") {
      --nesting;
    } else if (nesting == 0 && token == ",") {
      if (!last.empty()) names.emplace_back(last);
      last = {};
    } else if (nesting == 0 && is_identifier(token)) {
      last = token;
    }
  }
  if (!last.empty()) names.emplace_back(last);
}

}  // namespace

std::vector<std::string> declared_outputs(std::string_view source) {
  std::vector<std::string> outputs;
  std::vector<std::string_view> statement;
  bool statement_has_block = false;
  int depth = 0;
  for (const std::string_view token : tokenize(source)) {
    if (token == "{") {
      if (depth == 0) statement_has_block = true;
      ++depth;
      continue;
    }
    if (token == "}") {
      if (depth > 0) --depth;
      // A function body ends its definition; a block's member list is followed by more of the
      // declaration (an instance name, then `;`).
      if (depth == 0) {
        bool has_parameters = false;
        for (const std::string_view t : statement) has_parameters |= t == "(";
        if (has_parameters) {
          statement.clear();
          statement_has_block = false;
        }
      }
      continue;
    }
    if (depth > 0) continue;
    if (token == ";") {
      // `out` inside parentheses qualifies a function parameter, not a global.
      bool is_output = false;
      int parentheses = 0;
      for (const std::string_view t : statement) {
        if (t == "(") ++parentheses;
        if (t == ")") --parentheses;
        is_output |= parentheses == 0 && t == "out";
      }
      if (is_output && !statement_has_block) collect_names(statement, outputs);
      statement.clear();
      statement_has_block = false;
      continue;
    }
    statement.push_back(token);
  }
  return outputs;
}

}  // namespace tessarine::gpu
