// The syntax tree of the kestrel language: built by the parser, kept by the code editor, walked
// by the interpreter. Plain values; a tree (with its shared blocks) may be handed between threads.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

// An owned heap value that copies deeply and compares by content; empty only when default
// constructed or moved from, which is how an absent optional child is written.
template <typename T>
class Box {
 public:
  Box() = default;
  // Boxes anything T is made from, so `ast::Return{ast::Num{...}, span}` needs no spelled-out box.
  // clang-format off
  template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Box> && std::is_constructible_v<T, U &&>)
  Box(U&& value)  // NOLINT(google-explicit-constructor)
      : ptr_(std::make_unique<T>(std::forward<U>(value))) {}
  // clang-format on
  Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    // Copy before replacing: `other` may live inside the value being replaced.
    Box copy(other);
    ptr_ = std::move(copy.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  bool has_value() const { return ptr_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  // Const access reaches the value only through a const path, so a const tree stays const.
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T* get() { return ptr_.get(); }
  const T* get() const { return ptr_.get(); }

  // Hands the heap value over, leaving the box empty.
  std::unique_ptr<T> release() { return std::move(ptr_); }

  friend bool operator==(const Box& a, const Box& b) {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

class AstNode;

// The statement block of a compound node, shared by atomic reference count: copying a tree or
// keeping a function body in a scope never copies a block.
using Block = std::shared_ptr<const AstNode>;

// Whether two blocks hold equal trees; the same block (or two absent ones) is equal at once.
bool blocks_equal(const Block& a, const Block& b);

// Node kinds.
// ORDER: the kind number is the position in this table; AstNode::Variant lists the node types
// in the same order (checked below) and the interpreter's dispatch relies on it.
#define KESTREL_AST_KINDS(X) \
  X(Num)                     \
  X(BinOp)                   \
  X(LeftUnaryOp)             \
  X(Assign)                  \
  X(Reassign)                \
  X(Refer)                   \
  X(If)                      \
  X(While)                   \
  X(ForIn)                   \
  X(LoopNav)                 \
  X(AssignFun)               \
  X(Return)                  \
  X(Call)                    \
  X(Seq)                     \
  X(AssignSeq)               \
  X(ReferSeq)                \
  X(ReferSeqIndex)           \
  X(ReassignSeqIndex)        \
  X(Line)                    \
  X(LinePair)                \
  X(Empty)

enum class AstKind : std::uint8_t {
#define KESTREL_AST_ENUM(name) name,
  KESTREL_AST_KINDS(KESTREL_AST_ENUM)
#undef KESTREL_AST_ENUM
};

inline constexpr std::size_t k_ast_kind_count = 0
#define KESTREL_AST_COUNT(name) +1
    KESTREL_AST_KINDS(KESTREL_AST_COUNT)
#undef KESTREL_AST_COUNT
    ;

// The enumerator's name ("LinePair"), for diagnostics and tests.
std::string_view ast_kind_name(AstKind kind);

// One struct per node kind; fields in their fixed order, each ending with the node's own span.
namespace ast {

// A number literal; the token is a `Token::Num`.
struct Num {
  Token token;
  SourceSpan span;
  friend bool operator==(const Num&, const Num&) = default;
};

// An operation on two operands.
struct BinOp {
  Token op;
  Box<AstNode> left;
  Box<AstNode> right;
  SourceSpan span;
  friend bool operator==(const BinOp&, const BinOp&) = default;
};

// A prefix operation; the operator is `Token::Not` or `Token::Sub`.
struct LeftUnaryOp {
  Token op;
  Box<AstNode> operand;
  SourceSpan span;
  friend bool operator==(const LeftUnaryOp&, const LeftUnaryOp&) = default;
};

// A variable declaration with its value.
struct Assign {
  Token name;
  Box<AstNode> value;
  SourceSpan span;
  friend bool operator==(const Assign&, const Assign&) = default;
};

// An assignment to a declared variable.
struct Reassign {
  Token name;
  Box<AstNode> value;
  SourceSpan span;
  friend bool operator==(const Reassign&, const Reassign&) = default;
};

// A variable reference.
struct Refer {
  Token name;
  SourceSpan span;
  friend bool operator==(const Refer&, const Refer&) = default;
};

// A conditional; else_if is set when it was written as "else if" after another If. Its span ends
// where the condition ends; else_node is empty when there is no else branch.
struct If {
  bool else_if = false;
  Box<AstNode> condition;
  Block block;
  Box<AstNode> else_node;
  SourceSpan span;
  friend bool operator==(const If& a, const If& b);
};

// A loop that runs while its condition is non-zero.
struct While {
  Box<AstNode> condition;
  Block block;
  SourceSpan span;
  friend bool operator==(const While& a, const While& b);
};

// A loop over the values of a sequence, optionally naming the position as well.
struct ForIn {
  std::optional<Token> position_name;
  Token name;
  Box<AstNode> seq;
  Block block;
  SourceSpan span;
  friend bool operator==(const ForIn& a, const ForIn& b);
};

// Leaving or restarting a loop; the token is `Token::Break` or `Token::Continue`.
struct LoopNav {
  Token token;
  SourceSpan span;
  friend bool operator==(const LoopNav&, const LoopNav&) = default;
};

// A function declaration; the name token holds the signature, e.g. "move(vs)".
struct AssignFun {
  Token name;
  std::vector<Token> params;
  Block body;
  SourceSpan span;
  friend bool operator==(const AssignFun& a, const AssignFun& b);
};

// Returning from a function.
struct Return {
  Box<AstNode> value;
  SourceSpan span;
  friend bool operator==(const Return&, const Return&) = default;
};

// A function call; the callee token holds the signature, e.g. "add(sv)".
struct Call {
  Token callee;
  std::vector<AstNode> args;
  SourceSpan span;
  friend bool operator==(const Call&, const Call&) = default;
};

// A sequence literal.
struct Seq {
  std::vector<AstNode> items;
  SourceSpan span;
  friend bool operator==(const Seq&, const Seq&) = default;
};

// A sequence declaration; sequence names end in "[]".
struct AssignSeq {
  Token name;
  Box<AstNode> value;
  SourceSpan span;
  friend bool operator==(const AssignSeq&, const AssignSeq&) = default;
};

// A reference to a whole sequence.
struct ReferSeq {
  Token name;
  SourceSpan span;
  friend bool operator==(const ReferSeq&, const ReferSeq&) = default;
};

// Reading one value of a sequence.
struct ReferSeqIndex {
  Token name;
  Box<AstNode> index;
  SourceSpan span;
  friend bool operator==(const ReferSeqIndex&, const ReferSeqIndex&) = default;
};

// Writing one value of a sequence.
struct ReassignSeqIndex {
  Token name;
  Box<AstNode> index;
  Box<AstNode> value;
  SourceSpan span;
  friend bool operator==(const ReassignSeqIndex&, const ReassignSeqIndex&) = default;
};

// One program line at its indentation depth.
struct Line {
  std::uint64_t depth = 0;
  Box<AstNode> statement;
  SourceSpan span;
  friend bool operator==(const Line&, const Line&) = default;
};

// Two consecutive lines; programs chain to the right, so first is never a LinePair.
struct LinePair {
  Box<AstNode> first;
  Box<AstNode> second;
  SourceSpan span;
  friend bool operator==(const LinePair&, const LinePair&) = default;
};

// A line without a statement, and the end of the program text.
struct Empty {
  SourceSpan span;
  friend bool operator==(const Empty&, const Empty&) = default;
};

}  // namespace ast

// Whether T is one of the node structs.
template <typename T>
inline constexpr bool is_ast_node_type = false;
#define KESTREL_AST_NODE_TYPE(name) \
  template <>                       \
  inline constexpr bool is_ast_node_type<ast::name> = true;
KESTREL_AST_KINDS(KESTREL_AST_NODE_TYPE)
#undef KESTREL_AST_NODE_TYPE

// A node of the syntax tree. Copying is a deep copy that shares blocks again; equality is
// structural over every field, spans included, with blocks compared by content.
//
// Depth: LinePair chains are right-leaning and as long as the program, so copying, comparing,
// printing and destroying walk them in a loop. Destruction and the debug form handle any
// nesting iteratively; copying and comparing recurse into other children, whose nesting the
// parser caps.
class AstNode {
 public:
  // ORDER: the alternatives follow KESTREL_AST_KINDS.
  using Variant =
      std::variant<ast::Num, ast::BinOp, ast::LeftUnaryOp, ast::Assign, ast::Reassign, ast::Refer,
                   ast::If, ast::While, ast::ForIn, ast::LoopNav, ast::AssignFun, ast::Return,
                   ast::Call, ast::Seq, ast::AssignSeq, ast::ReferSeq, ast::ReferSeqIndex,
                   ast::ReassignSeqIndex, ast::Line, ast::LinePair, ast::Empty>;

  // A node of the kind T stands for; implicit, so that `AstNode n = ast::Num{...}` reads well.
  // clang-format off
  template <typename T>
    requires is_ast_node_type<std::remove_cvref_t<T>>
  AstNode(T&& node)  // NOLINT(google-explicit-constructor)
      : node_(std::forward<T>(node)) {}
  // clang-format on

  AstNode(const AstNode& other);
  AstNode(AstNode&& other) noexcept = default;
  AstNode& operator=(const AstNode& other);
  AstNode& operator=(AstNode&& other) noexcept;
  ~AstNode();

  AstKind kind() const { return static_cast<AstKind>(node_.index()); }
  const SourceSpan& span() const;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(node_);
  }
  // The node as kind T, or null when it is another kind.
  template <typename T>
  T* get_if() {
    return std::get_if<T>(&node_);
  }
  template <typename T>
  const T* get_if() const {
    return std::get_if<T>(&node_);
  }

  // For std::visit.
  Variant& variant() { return node_; }
  const Variant& variant() const { return node_; }

  friend bool operator==(const AstNode& a, const AstNode& b);

 private:
  Variant node_;
};

#define KESTREL_AST_ORDER_CHECK(name)                                                            \
  static_assert(                                                                                 \
      std::is_same_v<                                                                            \
          std::variant_alternative_t<static_cast<std::size_t>(AstKind::name), AstNode::Variant>, \
          ast::name>);
KESTREL_AST_KINDS(KESTREL_AST_ORDER_CHECK)
#undef KESTREL_AST_ORDER_CHECK
static_assert(std::variant_size_v<AstNode::Variant> == k_ast_kind_count);

// The debug form shown in interpreter messages, e.g. "BinOp(+,Num(1),Refer(x))".
std::string to_debug_string(const AstNode& node);

}  // namespace kestrel

template <>
struct fmt::formatter<kestrel::AstNode> : fmt::formatter<std::string_view> {
  auto format(const kestrel::AstNode& node, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_debug_string(node), ctx);
  }
};
