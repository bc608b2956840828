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

// A short immutable string, one pointer wide, so that tokens and the syntax-tree nodes holding
// them stay small to move. Comparing looks at the characters. An identifier either shares its
// text by atomic count (made from a string, or by shared()) or borrows a text some IdentTable
// owns (what the table hands out): copying a borrowed one counts nothing, and it is valid only
// while its table lives. Whatever may outlive the table takes shared() first.
class Ident {
 public:
  Ident() = default;
  explicit Ident(std::string_view text);
  Ident(const Ident& other) noexcept : bits_(other.bits_) {
    if (counted()) text()->references.fetch_add(1, std::memory_order_relaxed);
  }
  Ident(Ident&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  Ident& operator=(const Ident& other) noexcept {
    Ident copy(other);
    std::swap(bits_, copy.bits_);
    return *this;
  }
  Ident& operator=(Ident&& other) noexcept {
    Ident taken(std::move(other));
    std::swap(bits_, taken.bits_);
    return *this;
  }
  ~Ident() {
    if (counted()) release(text());
  }

  std::string_view view() const {
    return bits_ != 0 ? std::string_view(text()->text) : std::string_view();
  }
  const std::string& str() const;

  // Whether this identifier borrows its text from a table.
  bool borrowed() const { return (bits_ & k_borrowed_bit) != 0; }

  // The same text held by count, valid however long it is kept (itself when already counted).
  Ident shared() const;

  friend bool operator==(const Ident& a, const Ident& b) {
    return a.text() == b.text() || a.view() == b.view();
  }
  friend bool operator==(const Ident& a, std::string_view b) { return a.view() == b; }

 private:
  friend class IdentTable;

  // The text with the count of the identifiers sharing it (a table holding one), which may live
  // on several threads.
  struct Text {
    std::atomic<std::size_t> references{1};
    const std::string text;
  };

  // Marks a borrowed text in the low bit of the pointer; texts are aligned past it.
  static constexpr std::uintptr_t k_borrowed_bit = 1;
  static_assert(alignof(Text) > 1);

  Text* text() const { return reinterpret_cast<Text*>(bits_ & ~k_borrowed_bit); }
  bool counted() const { return bits_ != 0 && !borrowed(); }

  // Drops one reference, deleting the text with the last.
  static void release(Text* text) noexcept;

  std::uintptr_t bits_ = 0;
};

// The names one text has given so far, so that each distinct name's text is allocated once
// however often it appears; the identifiers it hands out borrow their texts from it. Belongs
// to one parse and then to its syntax tree; read-only once the parse is done, so the tree may
// be read on any thread.
class IdentTable {
 public:
  IdentTable() = default;
  IdentTable(const IdentTable&) = delete;
  IdentTable& operator=(const IdentTable&) = delete;
  ~IdentTable();

  // The identifier spelled `text`, borrowing the text shared with every earlier one spelled the
  // same.
  Ident get(std::string_view text);

 private:
  // One place of the open-addressed table; a place without a text is free.
  struct Slot {
    Ident::Text* text = nullptr;
    std::uint32_t hash = 0;  // the low half of the name's hash
  };

  static constexpr std::size_t k_first_size = 64;  // a short program's names, without growing

  // Doubles the table (or makes its first places), placing every text again.
  void grow();

  // Power of two places in all, never more than half of them used, so probing stays short and
  // needs no division; linear probing from the name's FNV-1a hash.
  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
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
  // Always inline: the lexer and parser build one at nearly every token, and a token built out of
  // line is then copied field by field into the place it was meant for. Implicit, as
  // `Token t = Token::Eol` reads well.
  [[gnu::always_inline]] Token(TokenKind kind)  // NOLINT(google-explicit-constructor)
      : kind_(kind) {
    if (kind == Num || kind == Id || kind == OpAssign || kind == Indent) [[unlikely]] {
      built_without_payload(kind);
    }
  }

  // Inline, like the constructor above: the lexer builds one at every number and name.
  static Token num(std::int32_t value) {
    return Token(Num, static_cast<std::uint32_t>(value), Ident());
  }
  static Token id(std::string_view text);
  static Token id(Ident text) { return Token(Id, 0, std::move(text)); }

  // The same token, its identifier text (if any) shared rather than borrowed: for tokens that
  // leave the syntax tree they were read into.
  Token shared() const;
  static Token op_assign(TokenKind op);
  static Token indent(std::uint64_t level) { return Token(Indent, level, Ident()); }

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
