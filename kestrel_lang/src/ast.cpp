// The syntax tree: the storage nodes are placed in, and comparing and printing nodes without
// letting long programs or deeply nested expressions deepen the native stack. Any thread.
#include "kestrel_lang/ast.hpp"

#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ast_build.hpp"
#include "platform/fatal.hpp"

namespace kestrel {
namespace {

// One piece of a debug form still to be written: a node or ready text.
using DebugPart = std::variant<const AstNode*, std::string>;

void add_child(std::vector<DebugPart>& parts, const NodeRef& child) {
  // Only a node still being built lacks a required child.
  if (child) {
    parts.emplace_back(child.get());
  } else {
    parts.emplace_back(std::string("_"));
  }
}

void add_list(std::vector<DebugPart>& parts, const NodeList& list) {
  parts.emplace_back(std::string("["));
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) parts.emplace_back(std::string(", "));
    parts.emplace_back(&list[i]);
  }
  parts.emplace_back(std::string("]"));
}

// The parts of one node's debug form, in reading order.
void describe(const AstNode& node, std::vector<DebugPart>& parts) {
  auto text = [&](std::string value) { parts.emplace_back(std::move(value)); };
  std::visit(
      [&](const auto& n) {
        using T = std::remove_cvref_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Num>) {
          text(fmt::format("Num({})", n.token));
        } else if constexpr (std::is_same_v<T, ast::BinOp>) {
          text(fmt::format("BinOp({},", n.op));
          add_child(parts, n.left);
          text(",");
          add_child(parts, n.right);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::LeftUnaryOp>) {
          text(fmt::format("LeftUnaryOp({},", n.op));
          add_child(parts, n.operand);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::Assign>) {
          text(fmt::format("Assign({},", n.name));
          add_child(parts, n.value);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::Reassign>) {
          text(fmt::format("Reassign({},", n.name));
          add_child(parts, n.value);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::Refer>) {
          text(fmt::format("Refer({})", n.name));
        } else if constexpr (std::is_same_v<T, ast::If>) {
          text(n.else_if ? "ElseIf(" : "If(");
          add_child(parts, n.condition);
          text(",_,_)");
        } else if constexpr (std::is_same_v<T, ast::While>) {
          text("While(");
          add_child(parts, n.condition);
          text(",_)");
        } else if constexpr (std::is_same_v<T, ast::ForIn>) {
          if (n.position_name) {
            text(fmt::format("ForIn({},{}:", *n.position_name, n.name));
          } else {
            text(fmt::format("ForIn({}:", n.name));
          }
          add_child(parts, n.seq);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::LoopNav>) {
          text(fmt::format("LoopNav({})", n.token));
        } else if constexpr (std::is_same_v<T, ast::AssignFun>) {
          text(fmt::format("AssignFun({},[{}],_)", n.name, fmt::join(n.params, ", ")));
        } else if constexpr (std::is_same_v<T, ast::Return>) {
          text("Return(");
          add_child(parts, n.value);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::Call>) {
          text(fmt::format("Call({},", n.callee));
          add_list(parts, n.args);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::Seq>) {
          text("Seq(");
          add_list(parts, n.items);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::AssignSeq>) {
          text(fmt::format("AssignSeq({},", n.name));
          add_child(parts, n.value);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::ReferSeq>) {
          text(fmt::format("ReferSeq({})", n.name));
        } else if constexpr (std::is_same_v<T, ast::ReferSeqIndex>) {
          text(fmt::format("ReferSeqIndex({},", n.name));
          add_child(parts, n.index);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::ReassignSeqIndex>) {
          text(fmt::format("ReassignSeqIndex({},", n.name));
          add_child(parts, n.index);
          text(",");
          add_child(parts, n.value);
          text(")");
        } else if constexpr (std::is_same_v<T, ast::Line>) {
          text(fmt::format("Line({},_)", n.depth));
        } else if constexpr (std::is_same_v<T, ast::LinePair>) {
          text("LinePair(_,_)");
        } else {
          static_assert(std::is_same_v<T, ast::Empty>, "a node kind is missing here");
          text("Empty");
        }
      },
      node.variant());
}

}  // namespace

bool blocks_equal(const Block& a, const Block& b) {
  if (a == b) return true;
  return a && b && *a == *b;
}

const SourceSpan& AstNode::span() const {
  return std::visit([](const auto& node) -> const SourceSpan& { return node.span; }, node_);
}

bool operator==(const AstNode& a, const AstNode& b) {
  const AstNode* left = &a;
  const AstNode* right = &b;
  while (true) {
    if (left == right) return true;
    const auto* left_pair = left->get_if<ast::LinePair>();
    const auto* right_pair = right->get_if<ast::LinePair>();
    if (!left_pair || !right_pair) return left->node_ == right->node_;
    if (left_pair->span != right_pair->span || left_pair->first != right_pair->first) return false;
    if (!left_pair->second || !right_pair->second) {
      return !left_pair->second && !right_pair->second;
    }
    left = left_pair->second.get();
    right = right_pair->second.get();
  }
}

AstNode make_bin_op(Token op, NodeRef left, NodeRef right) {
  const SourceSpan span = SourceSpan::between(left->span().start(), right->span().end());
  return ast::BinOp{std::move(op), left, right, span};
}

AstNode make_line_pair(NodeRef first, NodeRef second) {
  if (first->is<ast::LinePair>()) {
    tessarine::platform::fatal("LinePair left val must not be a LinePair");
  }
  const SourceSpan span = SourceSpan::between(first->span().start(), second->span().end());
  return ast::LinePair{first, second, span};
}

AstNode make_if(NodeRef condition, NodeRef block, bool else_if, SourcePos start) {
  const SourceSpan span = SourceSpan::between(start, condition->span().end());
  return ast::If{else_if, condition, block, {}, span};
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_ADDRESS_SANITIZER 1
#endif
#endif

// How many bytes of freed blocks are kept for the trees parsed later: about two typical
// programs' worth. Giving a freed tree's blocks back to the C library lets it return the top of
// the heap to the system, and the next parse then pays a page fault for every page it touches
// again; parsing at every edit makes that most of a parse's cost. None under AddressSanitizer,
// so that a node read after its tree was freed is still caught.
#ifdef KESTREL_ADDRESS_SANITIZER
constexpr std::size_t k_kept_block_bytes = 0;
#else
constexpr std::size_t k_kept_block_bytes = std::size_t{1} << 20;
#endif

// The blocks of freed trees, by size class (the doubling sizes from the first block to the
// largest), shared by every thread: trees are often freed on another thread than the one that
// parses the next.
class BlockPool {
 public:
  static constexpr std::size_t k_classes =
      std::bit_width(AstStorage::k_largest_block_size / AstStorage::k_first_block_size);

  // The class of a block of `size` bytes, or k_classes when blocks of that size are not kept.
  static std::size_t size_class(std::size_t size) {
    if (size < AstStorage::k_first_block_size || size > AstStorage::k_largest_block_size ||
        !std::has_single_bit(size)) {
      return k_classes;
    }
    return static_cast<std::size_t>(std::countr_zero(size / AstStorage::k_first_block_size));
  }

  // A kept block of `size` bytes, or null when none is kept.
  std::unique_ptr<std::byte[]> take(std::size_t size) {
    const std::size_t which = size_class(size);
    if (which == k_classes) return nullptr;
    const std::scoped_lock lock(mutex_);
    std::vector<std::unique_ptr<std::byte[]>>& kept = kept_[which];
    if (kept.empty()) return nullptr;
    std::unique_ptr<std::byte[]> block = std::move(kept.back());
    kept.pop_back();
    kept_bytes_ -= size;
    return block;
  }

  // Keeps `block` of `size` bytes while there is room; frees it otherwise.
  void give(std::unique_ptr<std::byte[]> block, std::size_t size) {
    const std::size_t which = size_class(size);
    if (which == k_classes) return;
    const std::scoped_lock lock(mutex_);
    if (kept_bytes_ + size > k_kept_block_bytes) return;
    kept_[which].push_back(std::move(block));
    kept_bytes_ += size;
  }

 private:
  std::mutex mutex_;
  std::array<std::vector<std::unique_ptr<std::byte[]>>, k_classes> kept_;
  std::size_t kept_bytes_ = 0;
};

// Never destroyed: trees may still be freed while the program exits.
BlockPool& block_pool() {
  static auto* pool = new BlockPool;
  return *pool;
}

}  // namespace

AstStorage::~AstStorage() {
  for (Chunk& chunk : blocks_) block_pool().give(std::move(chunk.bytes), chunk.size);
}

void* AstStorage::allocate(std::size_t bytes) {
  // Every node type and token is aligned to at most a pointer's size.
  constexpr std::size_t k_alignment = 8;
  static_assert(alignof(AstNode) <= k_alignment && alignof(Token) <= k_alignment);
  bytes = (bytes + k_alignment - 1) & ~(k_alignment - 1);
  if (static_cast<std::size_t>(end_ - next_) < bytes) {
    Chunk chunk;
    if (bytes > next_block_size_) {
      chunk.size = bytes;
    } else {
      chunk.size = next_block_size_;
      next_block_size_ = std::min(next_block_size_ * 2, k_largest_block_size);
      chunk.bytes = block_pool().take(chunk.size);
    }
    if (!chunk.bytes) chunk.bytes = std::make_unique_for_overwrite<std::byte[]>(chunk.size);
    next_ = chunk.bytes.get();
    end_ = next_ + chunk.size;
    blocks_.push_back(std::move(chunk));
  }
  void* place = next_;
  next_ += bytes;
  return place;
}

Token AstStorage::adopt(const Token& token) {
  if (!token.is(TokenKind::Id) || token.id_text().borrowed()) return token;
  return name(token.id_text().view());
}

void AstStorage::adopt_tokens(AstNode& node) {
  auto fix = [this](Token& token) {
    if (token.is(TokenKind::Id) && !token.id_text().borrowed()) token = adopt(token);
  };
  std::visit(
      [&](auto& n) {
        using T = std::remove_cvref_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Num> || std::is_same_v<T, ast::LoopNav>) {
          fix(n.token);
        } else if constexpr (std::is_same_v<T, ast::BinOp> || std::is_same_v<T, ast::LeftUnaryOp>) {
          fix(n.op);
        } else if constexpr (std::is_same_v<T, ast::Call>) {
          fix(n.callee);
        } else if constexpr (std::is_same_v<T, ast::ForIn>) {
          if (n.position_name) fix(*n.position_name);
          fix(n.name);
        } else if constexpr (std::is_same_v<T, ast::AssignFun>) {
          fix(n.name);
          for (Token& param : n.params) fix(param);
        } else if constexpr (requires { n.name; }) {
          fix(n.name);
        }
      },
      node.variant());
}

NodeRef AstStorage::add(AstNode&& node) {
  auto* placed = new (allocate(sizeof(AstNode))) AstNode(std::move(node));
  adopt_tokens(*placed);
  return NodeRef(placed);
}

NodeList AstStorage::add_list(std::span<AstNode> items) {
  if (items.empty()) return {};
  auto* placed = static_cast<AstNode*>(allocate(sizeof(AstNode) * items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    new (placed + i) AstNode(std::move(items[i]));
    adopt_tokens(placed[i]);
  }
  return NodeList(placed, items.size());
}

TokenList AstStorage::add_tokens(std::span<const Token> tokens) {
  if (tokens.empty()) return {};
  auto* placed = static_cast<Token*>(allocate(sizeof(Token) * tokens.size()));
  for (std::size_t i = 0; i < tokens.size(); ++i) new (placed + i) Token(adopt(tokens[i]));
  return TokenList(placed, tokens.size());
}

std::string to_debug_string(const AstNode& node) {
  // A stack of parts still to write instead of recursion: user programs may nest deeply.
  std::string out;
  std::vector<DebugPart> pending{&node};
  std::vector<DebugPart> parts;
  while (!pending.empty()) {
    DebugPart part = std::move(pending.back());
    pending.pop_back();
    if (auto* text = std::get_if<std::string>(&part)) {
      out += *text;
      continue;
    }
    parts.clear();
    describe(*std::get<const AstNode*>(part), parts);
    pending.insert(pending.end(), std::make_move_iterator(parts.rbegin()),
                   std::make_move_iterator(parts.rend()));
  }
  return out;
}

}  // namespace kestrel
