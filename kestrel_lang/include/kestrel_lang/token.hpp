// Tokens of the kestrel language: the lexer's output, stored in syntax trees, used as scope
// keys by the interpreter and sent with every external call. Plain values, any thread.
#pragma once

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel {

// A short immutable string: copying shares the text, comparing looks at the characters. One
// pointer wide, so that tokens, and the syntax-tree nodes holding them, stay small to move.
class Ident {
 public:
  Ident() = default;
  explicit Ident(std::string_view text);
  Ident(const Ident& other) noexcept : text_(other.text_) {
    if (text_ != nullptr) text_->references.fetch_add(1, std::memory_order_relaxed);
  }
  Ident(Ident&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  Ident& operator=(const Ident& other) noexcept {
    Ident copy(other);
    std::swap(text_, copy.text_);
    return *this;
  }
  Ident& operator=(Ident&& other) noexcept {
    Ident taken(std::move(other));
    std::swap(text_, taken.text_);
    return *this;
  }
  ~Ident() {
    if (text_ != nullptr) release(text_);
  }

  std::string_view view() const {
    return text_ ? std::string_view(text_->text) : std::string_view();
  }
  const std::string& str() const;

  friend bool operator==(const Ident& a, const Ident& b) {
    return a.text_ == b.text_ || a.view() == b.view();
  }
  friend bool operator==(const Ident& a, std::string_view b) { return a.view() == b; }

 private:
  // The shared text with the count of the identifiers holding it, which may live on several
  // threads.
  struct Text {
    std::atomic<std::size_t> references{1};
    const std::string text;
  };

  // Drops one reference, deleting the text with the last.
  static void release(Text* text) noexcept;

  Text* text_ = nullptr;
};

// How describe_token words a kind.
enum class TokenDescription : std::uint8_t {
  Operator,  // "operator `+`"
  Keyword,   // "keyword `var`"
  Quoted,    // "`,`"
  Own,       // numbers, ids, line and text ends and indents have wording of their own
};

// Token kinds: name, source and display text of the payload-free kinds, description.
// ORDER: the kind number is the position in this table; hashing and stored files rely on it.
#define KESTREL_TOKEN_KINDS(X)     \
  X(Num, "", Own)                  \
  X(Id, "", Own)                   \
  X(Add, "+", Operator)            \
  X(Sub, "-", Operator)            \
  X(Mul, "*", Operator)            \
  X(Div, "/", Operator)            \
  X(OpenParen, "(", Operator)      \
  X(CloseParen, ")", Operator)     \
  X(Assign, "=", Operator)         \
  X(OpAssign, "", Operator)        \
  X(Gt, ">", Operator)             \
  X(GtEq, ">=", Operator)          \
  X(Lt, "<", Operator)             \
  X(LtEq, "<=", Operator)          \
  X(Mod, "%", Keyword)             \
  X(OpenSquare, "[", Keyword)      \
  X(CloseSquare, "]", Keyword)     \
  X(Square, "[]", Keyword)         \
  X(Eol, "Eol", Own)               \
  X(Eof, "Eof", Own)               \
  X(Var, "var", Keyword)           \
  X(If, "if", Keyword)             \
  X(Else, "else", Keyword)         \
  X(And, "and", Keyword)           \
  X(Or, "or", Keyword)             \
  X(Not, "not", Keyword)           \
  X(Is, "is", Keyword)             \
  X(Indent, "", Own)               \
  X(Loop, "loop", Keyword)         \
  X(While, "while", Keyword)       \
  X(For, "for", Keyword)           \
  X(In, "in", Keyword)             \
  X(Break, "break", Keyword)       \
  X(Continue, "continue", Keyword) \
  X(Fun, "fun", Keyword)           \
  X(Return, "return", Keyword)     \
  X(Comma, ",", Quoted)            \
  X(Dot, ".", Quoted)              \
  X(Seq, "seq", Keyword)

enum class TokenKind : std::uint8_t {
#define KESTREL_TOKEN_ENUM(name, text, description) name,
  KESTREL_TOKEN_KINDS(KESTREL_TOKEN_ENUM)
#undef KESTREL_TOKEN_ENUM
};

inline constexpr std::size_t k_token_kind_count = 0
#define KESTREL_TOKEN_COUNT(name, text, description) +1
    KESTREL_TOKEN_KINDS(KESTREL_TOKEN_COUNT)
#undef KESTREL_TOKEN_COUNT
    ;

// The enumerator's name ("OpenParen"), for diagnostics and tests.
std::string_view token_kind_name(TokenKind kind);

// One token. Four kinds carry a payload: Num a value, Id its text, OpAssign the operator it
// combines with "=" (Add, Sub, Mul or Div) and Indent its level; the others carry nothing.
class Token {
 public:
  using enum TokenKind;

  // A payload-free token; constructing Num, Id, OpAssign or Indent this way is a fatal error.
  // Inline: the lexer and parser build one at nearly every token.
  Token(TokenKind kind)  // NOLINT(google-explicit-constructor): `Token t = Token::Eol` reads well
      : kind_(kind) {
    if (kind == Num || kind == Id || kind == OpAssign || kind == Indent) [[unlikely]] {
      built_without_payload(kind);
    }
  }

  static Token num(std::int32_t value);
  static Token id(std::string_view text);
  static Token id(Ident text);
  static Token op_assign(TokenKind op);
  static Token indent(std::uint64_t level);

  TokenKind kind() const { return kind_; }
  bool is(TokenKind kind) const { return kind_ == kind; }

  // Payload accessors; asking a token of another kind is a fatal error.
  std::int32_t num_value() const;
  const Ident& id_text() const;
  TokenKind op_assign_operator() const;
  std::uint64_t indent_level() const;

  // Same kind and equal payload.
  friend bool operator==(const Token& a, const Token& b) {
    return a.kind_ == b.kind_ && a.scalar_ == b.scalar_ && a.ident_ == b.ident_;
  }

 private:
  Token(TokenKind kind, std::uint64_t scalar, Ident ident)
      : kind_(kind), scalar_(scalar), ident_(std::move(ident)) {}

  [[noreturn]] static void built_without_payload(TokenKind kind);

  // The payload in plain fields rather than a variant: the parser copies and moves tokens at
  // every step, and plain fields do that without a dispatch on the payload's type.
  TokenKind kind_;
  std::uint64_t scalar_ = 0;  // Num: the value's bits; OpAssign: the operator; Indent: the level
  Ident ident_;               // Id: the text; empty for every other kind
};

// The display form: "+", "var", "Eol", "+=", the number, the identifier, "'    '*2".
std::string to_string(const Token& token);

// How parser messages name a token: "operator `+`", "keyword `var`", "id `x`", "end-of-line".
std::string describe_token(const Token& token);

// Whether `actual` is acceptable where the parser expects `expected`: the same kind, ignoring
// the payloads of Num, Id and Indent; OpAssign tokens must combine the same operator.
bool tokens_match(const Token& expected, const Token& actual);

}  // namespace kestrel

template <>
struct std::hash<kestrel::Ident> {
  std::size_t operator()(const kestrel::Ident& ident) const noexcept {
    return std::hash<std::string_view>{}(ident.view());
  }
};

// Consistent with value equality: the kind number first, then the payload.
template <>
struct std::hash<kestrel::Token> {
  std::size_t operator()(const kestrel::Token& token) const noexcept;
};

template <>
struct fmt::formatter<kestrel::Token> : fmt::formatter<std::string_view> {
  auto format(const kestrel::Token& token, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_string(token), ctx);
  }
};
