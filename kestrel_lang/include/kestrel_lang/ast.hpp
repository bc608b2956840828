// The syntax tree of the kestrel language: built by the parser into the storage of its tree, kept
// by the code editor, walked by the interpreter. A tree is read-only once built and may be
// handed between threads; its storage lives as long as any handle on it.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"

namespace kestrel {

class AstNode;

// A child of a node: the node's place in the storage of its tree. Not owning (the storage frees
// every node of a tree at once); compares by content. Empty for an absent optional child.
class NodeRef {
 public:
  NodeRef() = default;
  explicit NodeRef(AstNode* node) : node_(node) {}

  bool has_value() const { return node_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  // Const access reaches the node only through a const path, so a const tree stays const.
  AstNode& operator*() { return *node_; }
  const AstNode& operator*() const { return *node_; }
  AstNode* operator->() { return node_; }
  const AstNode* operator->() const { return node_; }
  AstNode* get() { return node_; }
  const AstNode* get() const { return node_; }

  friend bool operator==(const NodeRef& a, const NodeRef& b);

 private:
  AstNode* node_ = nullptr;
};

// A list of values (call arguments, sequence items, parameter names) laid out together in the
// storage of their tree. Not owning; compares by content.
template <typename T>
class TreeList {
 public:
  TreeList() = default;
  TreeList(T* items, std::size_t size) : items_(items), size_(size) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& front() { return items_[0]; }
  const T& front() const { return items_[0]; }

  friend bool operator==(const TreeList& a, const TreeList& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (!(a.items_[i] == b.items_[i])) return false;
    }
    return true;
  }

 private:
  T* items_ = nullptr;
  std::size_t size_ = 0;
};

using NodeList = TreeList<AstNode>;
using TokenList = TreeList<Token>;

// A node kept beyond the tree handle it came from, such as a function body held in a scope: it
// shares ownership of the whole tree's storage, so the nodes below it stay valid as long as it
// is held, on any thread (the storage is only read once the parse is done).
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
  NodeRef left;
  NodeRef right;
  SourceSpan span;
  friend bool operator==(const BinOp&, const BinOp&) = default;
};

// A prefix operation; the operator is `Token::Not` or `Token::Sub`.
struct LeftUnaryOp {
  Token op;
  NodeRef operand;
  SourceSpan span;
  friend bool operator==(const LeftUnaryOp&, const LeftUnaryOp&) = default;
};

// A variable declaration with its value.
struct Assign {
  Token name;
  NodeRef value;
  SourceSpan span;
  friend bool operator==(const Assign&, const Assign&) = default;
};

// An assignment to a declared variable.
struct Reassign {
  Token name;
  NodeRef value;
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
  NodeRef condition;
  NodeRef block;
  NodeRef else_node;
  SourceSpan span;
  friend bool operator==(const If&, const If&) = default;
};

// A loop that runs while its condition is non-zero.
struct While {
  NodeRef condition;
  NodeRef block;
  SourceSpan span;
  friend bool operator==(const While&, const While&) = default;
};

// A loop over the values of a sequence, optionally naming the position as well.
struct ForIn {
  std::optional<Token> position_name;
  Token name;
  NodeRef seq;
  NodeRef block;
  SourceSpan span;
  friend bool operator==(const ForIn&, const ForIn&) = default;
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
  TokenList params;
  NodeRef body;
  SourceSpan span;
  friend bool operator==(const AssignFun&, const AssignFun&) = default;
};

// Returning from a function.
struct Return {
  NodeRef value;
  SourceSpan span;
  friend bool operator==(const Return&, const Return&) = default;
};

// A function call; the callee token holds the signature, e.g. "add(sv)".
struct Call {
  Token callee;
  NodeList args;
  SourceSpan span;
  friend bool operator==(const Call&, const Call&) = default;
};

// A sequence literal.
struct Seq {
  NodeList items;
  SourceSpan span;
  friend bool operator==(const Seq&, const Seq&) = default;
};

// A sequence declaration; sequence names end in "[]".
struct AssignSeq {
  Token name;
  NodeRef value;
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
  NodeRef index;
  SourceSpan span;
  friend bool operator==(const ReferSeqIndex&, const ReferSeqIndex&) = default;
};

// Writing one value of a sequence.
struct ReassignSeqIndex {
  Token name;
  NodeRef index;
  NodeRef value;
  SourceSpan span;
  friend bool operator==(const ReassignSeqIndex&, const ReassignSeqIndex&) = default;
};

// One program line at its indentation depth.
struct Line {
  std::uint64_t depth = 0;
  NodeRef statement;
  SourceSpan span;
  friend bool operator==(const Line&, const Line&) = default;
};

// Two consecutive lines; programs chain to the right, so first is never a LinePair.
struct LinePair {
  NodeRef first;
  NodeRef second;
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

// A node of the syntax tree: one of the node structs, its children in the storage of its
// tree. Copying copies the node itself, its children shared; equality is structural over every
// field, spans included, children and blocks compared by content.
//
// Depth: LinePair chains are right-leaning and as long as the program, so comparing and printing
// walk them in a loop; printing handles any nesting iteratively, comparing recurses into other
// children, whose nesting the parser caps. Destroying a tree frees its storage at once, so no
// walk over its nodes is needed.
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

// The storage of one syntax tree: its nodes, laid out in a few large blocks as they are added
// and never moved, and the table that owns its identifier texts. Everything is let go at once with
// the storage (its blocks kept for later trees); no node is destroyed on its own, so the
// identifiers in its nodes borrow from the table (add() makes them so). Filled on one thread;
// read-only afterwards, on any thread.
class AstStorage {
 public:
  AstStorage() = default;
  AstStorage(const AstStorage&) = delete;
  AstStorage& operator=(const AstStorage&) = delete;
  ~AstStorage();

  // Places `node` (its identifiers turned into borrowed ones of this table) for good.
  NodeRef add(AstNode&& node);
  // Places `items` next to each other, likewise.
  NodeList add_list(std::span<AstNode> items);
  TokenList add_tokens(std::span<const Token> tokens);

  // The identifier spelled `text`, borrowing this storage's text.
  Token name(std::string_view text) { return Token::id(idents_.get(text)); }
  // `token` with its identifier (if any) borrowed from this storage's table.
  Token adopt(const Token& token);

  // The table the lexer interns names into while this tree is read.
  IdentTable& idents() { return idents_; }

  // A short program fits the first block; each further one doubles up to the largest, so a
  // long program needs few blocks. Freed blocks of these sizes are kept for later trees (see
  // ast.cpp); a list larger than a block gets a block of its own.
  static constexpr std::size_t k_first_block_size = std::size_t{4} * 1024;
  static constexpr std::size_t k_largest_block_size = std::size_t{64} * 1024;

 private:
  void* allocate(std::size_t bytes);
  void adopt_tokens(AstNode& node);

  // One block of nodes with its size.
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size = 0;
  };

  std::vector<Chunk> blocks_;
  std::byte* next_ = nullptr;  // the free room of the newest block
  std::byte* end_ = nullptr;
  std::size_t next_block_size_ = k_first_block_size;
  IdentTable idents_;
};

// A whole syntax tree: its root with shared ownership of its storage. Copies share the same
// nodes; equality compares the trees by content. Any thread may hold and read a copy.
class SyntaxTree {
 public:
  SyntaxTree(std::shared_ptr<const AstStorage> storage, const AstNode& root)
      : storage_(std::move(storage)), root_(&root) {}

  const AstNode& root() const { return *root_; }
  const AstNode& operator*() const { return *root_; }
  const AstNode* operator->() const { return root_; }

  // `node`, a node of this tree, kept together with the whole tree's storage.
  Block keep(const AstNode& node) const { return Block(storage_, &node); }

  const std::shared_ptr<const AstStorage>& storage() const { return storage_; }

  friend bool operator==(const SyntaxTree& a, const SyntaxTree& b) {
    return a.root_ == b.root_ || *a.root_ == *b.root_;
  }

 private:
  std::shared_ptr<const AstStorage> storage_;
  const AstNode* root_;
};

// The debug form shown in interpreter messages, e.g. "BinOp(+,Num(1),Refer(x))".
std::string to_debug_string(const AstNode& node);
inline std::string to_debug_string(const SyntaxTree& tree) {
  return to_debug_string(tree.root());
}

inline bool operator==(const NodeRef& a, const NodeRef& b) {
  if (!a.node_ || !b.node_) return !a.node_ && !b.node_;
  return a.node_ == b.node_ || *a.node_ == *b.node_;
}

}  // namespace kestrel

template <>
struct fmt::formatter<kestrel::SyntaxTree> : fmt::formatter<std::string_view> {
  auto format(const kestrel::SyntaxTree& tree, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_debug_string(tree), ctx);
  }
};

template <>
struct fmt::formatter<kestrel::AstNode> : fmt::formatter<std::string_view> {
  auto format(const kestrel::AstNode& node, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(kestrel::to_debug_string(node), ctx);
  }
};
