// The interpreter's scope stack: every entry of every scope in one array, innermost scope last,
// with each name's entries linked from the innermost down so that a lookup does not hash text.
// Owned by the interpreter on the run's thread; the game sees it only through snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrel_lang/scope.hpp"
#include "kestrel_lang/source_span.hpp"
#include "kestrel_lang/token.hpp"
#include "kestrel_lang/value.hpp"

namespace kestrel {

namespace detail {
struct Code;
}

// A scope key (a name, a sequence name or a function id) as a small number.
using Symbol = std::uint32_t;

// The kinds of entries; the numbers are ScopeEntry's.
// ORDER: follows the alternatives of ScopeEntry::Variant.
enum class EntryKind : std::uint8_t { Number, Function, Builtin, External, Ref, Seq, Loop };

// Which scopes a lookup may see: scope j is visible when j <= def_scope or j >= frame_start.
// A function body sees the scopes around its declaration and its own, never its callers'.
struct Window {
  std::uint32_t def_scope = 0;
  std::uint32_t frame_start = 0;

  constexpr bool sees(std::uint32_t scope) const {
    return scope <= def_scope || scope >= frame_start;
  }
};

// One entry of one scope.
struct Binding {
  Symbol key = 0;
  std::uint32_t scope = 0;
  std::int32_t shadowed = -1;  // the next entry of the same key further out, or -1
  EntryKind kind = EntryKind::Number;
  std::uint8_t flag = 0;  // Number
  // One word for what the kinds keep apart, so that an entry fills 64 bytes.
  union {
    std::int32_t number = 0;  // Number
    std::uint32_t ref_scope;  // Ref: the scope of the target; Builtin: the BuiltinKind
  };
  Symbol ref_key = 0;                      // Ref: the target's name
  const SourceSpan* span = nullptr;        // Number, Seq: the declaration's span
  const detail::Code* function = nullptr;  // Function: the compiled declaration
  std::vector<Value> values;               // Seq
};

// The scope stack of one run.
class ScopeStack {
 public:
  static constexpr std::int32_t k_none = -1;
  // Room for this many scopes is made at once: more than a game run's lines can open.
  static constexpr std::size_t k_initial_scopes = 256;
  // Room for this many entries is made at once: more than ordinary programs hold at a time.
  static constexpr std::size_t k_initial_bindings = 128;

  ScopeStack();

  // The number of scopes; the innermost is scope_count() - 1.
  std::size_t scope_count() const { return scope_count_; }

  // How many entries all scopes hold together.
  std::size_t entry_count() const { return count_; }

  // How many values the sequences of all entries hold together; looks at every entry.
  std::uint64_t held_values() const;

  // Changes whenever anything in the stack changes, so that an unchanged stack can be known
  // without comparing it.
  std::uint64_t generation() const { return generation_; }

  // A copy of the whole stack, outermost scope first.
  std::vector<Scope> copy_scopes() const;

  // Whether `scopes` holds the same scopes with the same keys and equal entries.
  bool matches(const std::vector<Scope>& scopes) const;

  // The symbol of `key`, made on first use; the key is kept with its text shared, for scope
  // copies outlive the tree it was read from.
  Symbol intern(const Token& key);

  // Keeps `storage`, the storage of the tree being run, alive with this stack: the bodies of
  // the functions in scope copies share it. A stack runs one tree.
  void keep_tree(std::shared_ptr<const AstStorage> storage);
  const Token& key_token(Symbol symbol) const { return keys_[symbol]; }

  [[gnu::always_inline]] void push_scope() {
    ++generation_;
    if (scope_count_ == scope_room_) [[unlikely]]
      grow_scopes();
    scope_starts_[scope_count_++] = static_cast<std::uint32_t>(count_);
  }
  [[gnu::always_inline]] void pop_scope() {
    ++generation_;
    const std::uint32_t start = scope_starts_[--scope_count_];
    drop_bindings(start);
  }

  // Pops scopes until `count` are left.
  [[gnu::always_inline]] void pop_scopes_to(std::size_t count) {
    if (scope_count_ <= count) return;
    ++generation_;
    const std::uint32_t start = scope_starts_[count];
    scope_count_ = count;
    drop_bindings(start);
  }

  // The innermost entry of `key` that `window` sees, or k_none.
  std::int32_t find(Symbol key, Window window) const {
    std::int32_t index = heads_[key];
    while (index != k_none) {
      const Binding& binding = bindings_[static_cast<std::size_t>(index)];
      if (window.sees(binding.scope)) return index;
      index = binding.shadowed;
    }
    return k_none;
  }

  // The entry of `key` in scope `scope` itself, or k_none.
  std::int32_t find_in_scope(Symbol key, std::uint32_t scope) const;

  // The entry of `key` in the innermost scope, or k_none.
  std::int32_t find_innermost(Symbol key) const {
    const std::int32_t index = heads_[key];
    return index != k_none && static_cast<std::uint32_t>(index) >= scope_starts_[scope_count_ - 1]
               ? index
               : k_none;
  }

  // The entry of `key` in the innermost scope, added at its end when missing. The caller fills
  // it; an entry that was there keeps its place and its old contents.
  Binding& upsert_innermost(Symbol key);

  // A new entry of `key` at the end of the innermost scope, which must not hold `key` yet: a
  // call's parameters bound into its fresh frame skip the look-up of upsert_innermost. The entry
  // holds what a new Binding holds.
  [[gnu::always_inline]] Binding& add_innermost(Symbol key) {
    Binding& binding = place(key);
    binding.kind = EntryKind::Number;
    binding.flag = 0;
    binding.number = 0;
    binding.ref_key = 0;
    binding.span = nullptr;
    binding.function = nullptr;
    return binding;
  }

  // A new variable `key` holding `number` and `flag` at the end of the innermost scope, which
  // must not hold `key` yet: a parameter bound into its call's fresh frame.
  [[gnu::always_inline]] void add_number(Symbol key, std::int32_t number, std::uint8_t flag,
                                         const SourceSpan* span) {
    Binding& binding = place(key);
    binding.kind = EntryKind::Number;
    binding.flag = flag;
    binding.number = number;
    binding.ref_key = 0;
    binding.span = span;
    binding.function = nullptr;
  }

  // Removes `key` from the innermost scope, moving the scope's last entry into the gap.
  void remove_innermost(Symbol key);

  // An entry to change in place.
  Binding& modify(std::int32_t index) {
    ++generation_;
    return bindings_[static_cast<std::size_t>(index)];
  }
  // An entry to read.
  const Binding& at(std::int32_t index) const { return bindings_[static_cast<std::size_t>(index)]; }

  // The keys of every scope `window` sees, as the not-found message lists them: identifier keys
  // not starting with "#", each once.
  std::vector<std::string> visible_names(Window window) const;

  // The entry as the game sees it.
  ScopeEntry to_entry(const Binding& binding) const;

 private:
  // The next free slot, linked in as the innermost entry of `key` in the innermost scope; the
  // caller sets every other field. A slot that is not in use holds no sequence values, so the
  // values of a reused slot are empty.
  [[gnu::always_inline]] Binding& place(Symbol key) {
    ++generation_;
    if (count_ == room_) [[unlikely]]
      grow_bindings();
    const std::size_t index = count_++;
    Binding& binding = bindings_[index];
    binding.key = key;
    binding.scope = static_cast<std::uint32_t>(scope_count_ - 1);
    binding.shadowed = heads_[key];
    heads_[key] = static_cast<std::int32_t>(index);
    return binding;
  }

  // Removes the entries from `start` on, innermost first, each uncovering the one it shadowed.
  // The slots stay for later entries; only sequence values are let go.
  [[gnu::always_inline]] void drop_bindings(std::uint32_t start) {
    for (std::size_t index = count_; index > start;) {
      Binding& binding = bindings_[--index];
      heads_[binding.key] = binding.shadowed;
      if (binding.values.data() != nullptr) [[unlikely]]
        release_values(binding);
    }
    if (count_ > start) count_ = start;
  }

  [[gnu::noinline]] void grow_bindings();
  [[gnu::noinline]] static void release_values(Binding& binding);
  [[gnu::noinline]] void grow_scopes();

  // Whether `entry` is what `binding` stands for.
  bool entry_matches(const Binding& binding, const ScopeEntry& entry) const;

  // The entries in the first count_ slots; the block only grows, so that binding a call's
  // parameters and leaving its frame never reach the allocator.
  std::vector<Binding> bindings_;
  std::size_t count_ = 0;
  std::size_t room_ = 0;  // bindings_.size(), kept so that an entry's push divides nothing
  // Index of each scope's first entry, in the first scope_count_ places: a block that only
  // grows, so that opening and closing scopes never reaches the allocator.
  std::vector<std::uint32_t> scope_starts_;
  std::size_t scope_count_ = 0;
  std::size_t scope_room_ =
      0;  // scope_starts_.size(), kept so that opening a scope divides nothing
  std::vector<std::int32_t> heads_;  // per symbol: its innermost entry or k_none
  std::vector<Token> keys_;          // per symbol: its token
  std::unordered_map<Token, Symbol> symbols_;
  std::shared_ptr<const AstStorage> tree_;  // the storage of the tree being run
  std::uint64_t generation_ = 0;
};

}  // namespace kestrel
