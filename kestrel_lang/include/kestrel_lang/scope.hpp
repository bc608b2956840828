// The scopes of a running program as the game sees them: entries, their display forms and the
// insertion-ordered scope map that scope snapshots are made of. Plain values: built on the
// runtime thread, read by the game through shared read-only snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "kestrel_lang/ast.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"
#include "kestrel_lang/value.hpp"

namespace kestrel {

// The built-in sequence functions; the numbers are stable.
enum class BuiltinKind : std::uint8_t { Size = 0, Add = 1, Remove = 2 };

// What one name of a scope stands for.
struct ScopeEntry {
  // A variable (also a number parameter or a loop variable).
  struct Number {
    std::uint8_t flag = 0;
    std::int32_t number = 0;
    SourceSpan span;
    friend bool operator==(const Number&, const Number&) = default;
  };
  // A function declared by the program; the body is the declaration's shared block.
  struct Function {
    std::vector<Token> params;
    Block body;
    SourceSpan span;
    friend bool operator==(const Function& a, const Function& b) {
      return a.params == b.params && a.span == b.span && blocks_equal(a.body, b.body);
    }
  };
  // One of the built-in sequence functions.
  struct Builtin {
    BuiltinKind which = BuiltinKind::Size;
    friend bool operator==(const Builtin&, const Builtin&) = default;
  };
  // A game function: its calls leave the interpreter.
  struct External {
    friend bool operator==(const External&, const External&) = default;
  };
  // A sequence parameter bound by reference to the caller's sequence `name` in scope `scope`.
  struct Ref {
    std::uint64_t scope = 0;
    Token name = Token::id("");
    friend bool operator==(const Ref&, const Ref&) = default;
  };
  // A sequence.
  struct Seq {
    std::vector<Value> values;
    SourceSpan span;
    friend bool operator==(const Seq&, const Seq&) = default;
  };
  // The marker of a running loop.
  struct Loop {
    friend bool operator==(const Loop&, const Loop&) = default;
  };

  // ORDER: the kind number is the position of the alternative.
  using Variant = std::variant<Number, Function, Builtin, External, Ref, Seq, Loop>;
  Variant data;

  friend bool operator==(const ScopeEntry&, const ScopeEntry&) = default;
};

// One scope: a map from identifier tokens to entries that remembers insertion order.
// Inserting an existing key replaces its entry in place; removing a key moves the last entry
// into the gap.
class Scope {
 public:
  // The entry under `key`, or null.
  const ScopeEntry* find(const Token& key) const;
  ScopeEntry* find(const Token& key);

  // Inserts or replaces; returns the entry as stored.
  ScopeEntry& insert(const Token& key, ScopeEntry entry);

  // Removes `key` if present; true when it was there.
  bool remove(const Token& key);

  // Makes room for `count` entries, so that filling a copy allocates once.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    if (count > k_unindexed_scope_size) index_.reserve(count);
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The entries in their order.
  const std::vector<std::pair<Token, ScopeEntry>>& entries() const { return entries_; }

  // The same keys with equal entries, in any order.
  friend bool operator==(const Scope& a, const Scope& b);

 private:
  // Small scopes are searched in order: cheaper than hashing, and a snapshot copy of them
  // allocates no index. A scope that grows past this size gets its index.
  static constexpr std::size_t k_unindexed_scope_size = 16;
  static constexpr std::size_t k_absent = static_cast<std::size_t>(-1);

  // Where `key` stands in entries_, or k_absent.
  std::size_t position(const Token& key) const;

  std::vector<std::pair<Token, ScopeEntry>> entries_;
  std::unordered_map<Token, std::size_t> index_;  // empty while the scope is small
};

// A read-only copy of a whole scope stack, outermost scope first, shared with the game.
using ScopeSnapshot = std::shared_ptr<const std::vector<Scope>>;

}  // namespace kestrel
