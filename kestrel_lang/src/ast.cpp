// The syntax tree: copying, comparing, printing and dismantling nodes without letting long
// programs or deeply nested expressions deepen the native stack. Any thread.
#include "kestrel_lang/ast.hpp"

#include <fmt/ranges.h>

#include <array>
#include <iterator>

#include "ast_build.hpp"
#include "limits.hpp"
#include "platform/fatal.hpp"

namespace kestrel {
namespace {

// Calls on_child for every boxed child of the node (absent ones included) and on_list for every
// list of child nodes; blocks are not owned children and are left out.
template <typename V, typename OnChild, typename OnList>
void for_each_owned(V& variant, OnChild&& on_child, OnList&& on_list) {
  std::visit(
      [&](auto& node) {
        using T = std::remove_cvref_t<decltype(node)>;
        if constexpr (std::is_same_v<T, ast::BinOp>) {
          on_child(node.left);
          on_child(node.right);
        } else if constexpr (std::is_same_v<T, ast::LeftUnaryOp>) {
          on_child(node.operand);
        } else if constexpr (std::is_same_v<T, ast::Assign> || std::is_same_v<T, ast::Reassign> ||
                             std::is_same_v<T, ast::Return> || std::is_same_v<T, ast::AssignSeq>) {
          on_child(node.value);
        } else if constexpr (std::is_same_v<T, ast::If>) {
          on_child(node.condition);
          on_child(node.else_node);
        } else if constexpr (std::is_same_v<T, ast::While>) {
          on_child(node.condition);
        } else if constexpr (std::is_same_v<T, ast::ForIn>) {
          on_child(node.seq);
        } else if constexpr (std::is_same_v<T, ast::Call>) {
          on_list(node.args);
        } else if constexpr (std::is_same_v<T, ast::Seq>) {
          on_list(node.items);
        } else if constexpr (std::is_same_v<T, ast::ReferSeqIndex>) {
          on_child(node.index);
        } else if constexpr (std::is_same_v<T, ast::ReassignSeqIndex>) {
          on_child(node.index);
          on_child(node.value);
        } else if constexpr (std::is_same_v<T, ast::Line>) {
          on_child(node.statement);
        } else if constexpr (std::is_same_v<T, ast::LinePair>) {
          on_child(node.first);
          on_child(node.second);
        } else {
          static_assert(std::is_same_v<T, ast::Num> || std::is_same_v<T, ast::Refer> ||
                            std::is_same_v<T, ast::LoopNav> || std::is_same_v<T, ast::AssignFun> ||
                            std::is_same_v<T, ast::ReferSeq> || std::is_same_v<T, ast::Empty>,
                        "a node kind with children is missing here");
        }
      },
      variant);
}

bool has_children(const AstNode& node) {
  bool found = false;
  for_each_owned(
      node.variant(), [&](const Box<AstNode>& child) { found = found || child.has_value(); },
      [&](const std::vector<AstNode>& list) { found = found || !list.empty(); });
  return found;
}

bool has_grandchildren(const AstNode& node) {
  bool found = false;
  for_each_owned(
      node.variant(),
      [&](const Box<AstNode>& child) { found = found || (child && has_children(*child)); },
      [&](const std::vector<AstNode>& list) {
        for (const AstNode& item : list) found = found || has_children(item);
      });
  return found;
}

// Empties `root` from the leaves' side with a work list, so that every node destroyed along the
// way has at most leaf children left and its own destructor returns at once. Blocks are released
// as they are met; a block's root runs this again, so only the nesting of blocks (capped by
// the parser) deepens the stack.
void dismantle(AstNode& root) {
  std::vector<std::unique_ptr<AstNode>> nodes;
  std::vector<std::vector<AstNode>> lists;
  auto take_children = [&](AstNode& node) {
    for_each_owned(
        node.variant(),
        [&](Box<AstNode>& child) {
          if (child && has_children(*child)) nodes.push_back(child.release());
        },
        [&](std::vector<AstNode>& list) {
          for (const AstNode& item : list) {
            if (has_children(item)) {
              lists.push_back(std::move(list));
              return;
            }
          }
        });
  };
  take_children(root);
  while (!nodes.empty() || !lists.empty()) {
    if (!nodes.empty()) {
      std::unique_ptr<AstNode> node = std::move(nodes.back());
      nodes.pop_back();
      take_children(*node);
    } else {
      std::vector<AstNode> list = std::move(lists.back());
      lists.pop_back();
      for (AstNode& item : list) take_children(item);
    }
  }
}

// One piece of a debug form still to be written: a node or ready text.
using DebugPart = std::variant<const AstNode*, std::string>;

void add_child(std::vector<DebugPart>& parts, const Box<AstNode>& child) {
  // Only a node caught halfway through a move lacks a required child.
  if (child) {
    parts.emplace_back(child.get());
  } else {
    parts.emplace_back(std::string("_"));
  }
}

void add_list(std::vector<DebugPart>& parts, const std::vector<AstNode>& list) {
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

constexpr std::array<std::string_view, k_ast_kind_count> k_kind_names = {
#define KESTREL_AST_NAME(name) #name,
    KESTREL_AST_KINDS(KESTREL_AST_NAME)
#undef KESTREL_AST_NAME
};

}  // namespace

std::string_view ast_kind_name(AstKind kind) {
  return k_kind_names.at(static_cast<std::size_t>(kind));
}

bool blocks_equal(const Block& a, const Block& b) {
  if (a == b) return true;
  return a && b && *a == *b;
}

namespace ast {

bool operator==(const If& a, const If& b) {
  return a.else_if == b.else_if && a.condition == b.condition && blocks_equal(a.block, b.block) &&
         a.else_node == b.else_node && a.span == b.span;
}

bool operator==(const While& a, const While& b) {
  return a.condition == b.condition && blocks_equal(a.block, b.block) && a.span == b.span;
}

bool operator==(const ForIn& a, const ForIn& b) {
  return a.position_name == b.position_name && a.name == b.name && a.seq == b.seq &&
         blocks_equal(a.block, b.block) && a.span == b.span;
}

bool operator==(const AssignFun& a, const AssignFun& b) {
  return a.name == b.name && a.params == b.params && blocks_equal(a.body, b.body) &&
         a.span == b.span;
}

}  // namespace ast

AstNode::AstNode(const AstNode& other) : node_(std::in_place_type<ast::Empty>) {
  // Along a LinePair chain each pair is copied here and its second child is filled in by the
  // next round; any other node is copied member by member.
  AstNode* target = this;
  const AstNode* source = &other;
  while (const auto* pair = source->get_if<ast::LinePair>()) {
    auto& copy = target->node_.emplace<ast::LinePair>(ast::LinePair{pair->first, {}, pair->span});
    if (!pair->second) return;
    copy.second = Box<AstNode>(AstNode(ast::Empty{}));
    target = copy.second.get();
    source = pair->second.get();
  }
  target->node_ = source->node_;
}

AstNode& AstNode::operator=(const AstNode& other) {
  if (this != &other) {
    AstNode copy(other);
    node_ = std::move(copy.node_);
  }
  return *this;
}

AstNode& AstNode::operator=(AstNode&& other) noexcept {
  // Take the value out first: `other` may be a child of this node, destroyed by the assignment.
  if (this != &other) {
    Variant taken = std::move(other.node_);
    node_ = std::move(taken);
  }
  return *this;
}

AstNode::~AstNode() {
  // How many destructors of this thread are destroying their children right now.
  thread_local std::size_t destroying = 0;
  if (is<ast::Num>() || is<ast::Refer>() || is<ast::Empty>()) return;
  if (destroying >= k_max_recursive_destroy_depth) {
    // Children without children of their own are left to the members' destructors.
    if (has_grandchildren(*this)) dismantle(*this);
    return;
  }
  // Shallow trees, most of all the moved-from nodes a parse leaves behind, are destroyed by
  // plain recursion, counted; a tree deeper than the count allows is taken apart from below.
  ++destroying;
  node_.emplace<ast::Empty>();
  --destroying;
}

const SourceSpan& AstNode::span() const {
  return std::visit([](const auto& node) -> const SourceSpan& { return node.span; }, node_);
}

bool operator==(const AstNode& a, const AstNode& b) {
  const AstNode* left = &a;
  const AstNode* right = &b;
  while (true) {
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

Block make_block(AstNode node) {
  return std::make_shared<const AstNode>(std::move(node));
}

AstNode make_bin_op(Token op, AstNode left, AstNode right) {
  const SourceSpan span = SourceSpan::between(left.span().start(), right.span().end());
  return ast::BinOp{std::move(op), std::move(left), std::move(right), span};
}

AstNode make_line_pair(AstNode first, AstNode second) {
  if (first.is<ast::LinePair>()) {
    tessarine::platform::fatal("LinePair left val must not be a LinePair");
  }
  const SourceSpan span = SourceSpan::between(first.span().start(), second.span().end());
  return ast::LinePair{std::move(first), std::move(second), span};
}

AstNode make_if(AstNode condition, Block block, bool else_if, SourcePos start) {
  const SourceSpan span = SourceSpan::between(start, condition.span().end());
  return ast::If{else_if, std::move(condition), std::move(block), {}, span};
}

AstNode make_if_else(AstNode condition, Block block, bool else_if, SourcePos start,
                     AstNode else_node) {
  const SourceSpan span = SourceSpan::between(start, condition.span().end());
  return ast::If{else_if, std::move(condition), std::move(block), std::move(else_node), span};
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
