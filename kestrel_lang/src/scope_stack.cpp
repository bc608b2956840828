// The interpreter's scope stack and its conversion to the scopes the game sees. Runtime thread.
#include "scope_stack.hpp"

#include <set>

#include "interpreter_code.hpp"
#include "platform/fatal.hpp"

namespace kestrel {

// Runs the scopes of a program over flat arrays and converts them to the Scope values handed out.
// A key is first interned to a symbol; heads_ then gives the slot of its innermost entry, and
// shadowed leads outward from there. Scopes are ranges of slots marked by their starts, and the
// outermost one is open from construction. Changes to entries advance generation_, while
// copy_scopes and matches only read. keep_tree has to come before function entries are copied, as
// their bodies share the tree's storage.
ScopeStack::ScopeStack() {
  bindings_.resize(k_initial_bindings);
  room_ = bindings_.size();
  scope_starts_.assign(k_initial_scopes, 0);
  scope_room_ = scope_starts_.size();
  scope_count_ = 1;
}

void ScopeStack::grow_bindings() {
  // Doubling goes from 128 slots to 256 and so on. Growth may move the slots, so a Binding
  // reference taken earlier must not be used afterwards; heads and shadowed links are indexes and
  // stay good.
  bindings_.resize(bindings_.size() * 2);
  room_ = bindings_.size();
}

void ScopeStack::release_values(Binding& binding) {
  binding.values = {};
}

void ScopeStack::grow_scopes() {
  scope_starts_.resize(scope_starts_.size() * 2);
  scope_room_ = scope_starts_.size();
}

std::uint64_t ScopeStack::held_values() const {
  std::uint64_t values = 0;
  for (std::size_t index = 0; index < count_; ++index) values += bindings_[index].values.size();
  return values;
}

Symbol ScopeStack::intern(const Token& key) {
  if (const auto found = symbols_.find(key); found != symbols_.end()) return found->second;
  // Symbols count up from 0 and index both keys_ and heads_, so the two vectors must grow
  // together. A symbol outlives the entries of its key, and its head is then k_none.
  const auto symbol = static_cast<Symbol>(keys_.size());
  Token kept = key.shared();
  symbols_.emplace(kept, symbol);
  keys_.push_back(std::move(kept));
  heads_.push_back(k_none);
  return symbol;
}

void ScopeStack::keep_tree(std::shared_ptr<const AstStorage> storage) {
  // Giving the same storage again is fine; only a different one ends the program.
  if (tree_ && tree_ != storage) {
    tessarine::platform::fatal("a scope stack was given a second program to run");
  }
  tree_ = std::move(storage);
}

std::int32_t ScopeStack::find_in_scope(Symbol key, std::uint32_t scope) const {
  std::int32_t index = heads_[key];
  while (index != k_none) {
    const Binding& binding = bindings_[static_cast<std::size_t>(index)];
    if (binding.scope == scope) return index;
    // Scope numbers fall along the chain, so the search can stop early: for a key bound in scopes
    // 5 and 2, a search for scope 3 passes 5 and gives up at 2.
    if (binding.scope < scope) return k_none;
    index = binding.shadowed;
  }
  return k_none;
}

Binding& ScopeStack::upsert_innermost(Symbol key) {
  // Counted even when the entry exists, because the caller is about to write through the returned
  // reference.
  ++generation_;
  const std::int32_t existing = find_innermost(key);
  if (existing != k_none) return bindings_[static_cast<std::size_t>(existing)];
  return add_innermost(key);
}

void ScopeStack::remove_innermost(Symbol key) {
  const std::int32_t index = find_innermost(key);
  if (index == k_none) return;
  ++generation_;
  const auto gap = static_cast<std::size_t>(index);
  // The head must be moved outward before the slot is overwritten, since the link to the shadowed
  // entry lives in it.
  heads_[key] = bindings_[gap].shadowed;
  const std::size_t last = count_ - 1;
  if (gap != last) {
    // The innermost scope's entries are each the innermost of their key, so the moved entry
    // is the head of its key's chain.
    bindings_[gap] = std::move(bindings_[last]);
    // The moved entry keeps its scope and shadowed link; only its slot changed. With innermost
    // slots 4 to 6, removing slot 4 moves 6 there, points that key's head to 4 and leaves count_
    // at 6.
    heads_[bindings_[gap].key] = index;
  }
  release_values(bindings_[last]);
  count_ = last;
}

std::vector<std::string> ScopeStack::visible_names(Window window) const {
  // The set lists a name bound in several scopes once and puts the names in sorted order.
  std::set<std::string> names;
  for (std::size_t index = 0; index < count_; ++index) {
    const Binding& binding = bindings_[index];
    if (!window.sees(binding.scope)) continue;
    const Token& key = keys_[binding.key];
    if (!key.is(Token::Id)) continue;
    const std::string_view text = key.id_text().view();
    if (text.starts_with('#')) continue;
    names.emplace(text);
  }
  return {names.begin(), names.end()};
}

ScopeEntry ScopeStack::to_entry(const Binding& binding) const {
  const SourceSpan span = binding.span != nullptr ? *binding.span : SourceSpan{};
  switch (binding.kind) {
    case EntryKind::Number:
      return {ScopeEntry::Number{binding.flag, binding.number, span}};
    case EntryKind::Function: {
      const auto& declaration = *binding.function->node->get_if<ast::AssignFun>();
      std::vector<Token> params;
      params.reserve(declaration.params.size());
      for (const Token& param : declaration.params) params.push_back(param.shared());
      // The body is not copied: the Block points into the tree and holds its storage, so it stays
      // usable after this stack is gone. A declaration without a body gives an empty Block.
      Block body = declaration.body ? Block(tree_, declaration.body.get()) : Block();
      return {ScopeEntry::Function{std::move(params), std::move(body), declaration.span}};
    }
    case EntryKind::Builtin:
      // A builtin keeps its kind in the union's ref_scope word, so that member is the one to read
      // here.
      return {ScopeEntry::Builtin{static_cast<BuiltinKind>(binding.ref_scope)}};
    case EntryKind::External:
      return {ScopeEntry::External{}};
    case EntryKind::Ref:
      return {ScopeEntry::Ref{binding.ref_scope, keys_[binding.ref_key]}};
    case EntryKind::Seq:
      return {ScopeEntry::Seq{binding.values, span}};
    case EntryKind::Loop:
      return {ScopeEntry::Loop{}};
  }
  tessarine::platform::fatal("scope entry of unknown kind");
}

bool ScopeStack::entry_matches(const Binding& binding, const ScopeEntry& entry) const {
  // Compared in place: a long sequence is not copied only to be compared.
  if (binding.kind != static_cast<EntryKind>(entry.data.index())) return false;
  const SourceSpan span = binding.span != nullptr ? *binding.span : SourceSpan{};
  switch (binding.kind) {
    case EntryKind::Number: {
      const auto& number = std::get<ScopeEntry::Number>(entry.data);
      return number.flag == binding.flag && number.number == binding.number && number.span == span;
    }
    case EntryKind::Seq: {
      const auto& seq = std::get<ScopeEntry::Seq>(entry.data);
      return seq.span == span && seq.values == binding.values;
    }
    default:
      return to_entry(binding) == entry;
  }
}

std::vector<Scope> ScopeStack::copy_scopes() const {
  std::vector<Scope> scopes(scope_count_);
  // Room for each scope's entries first: the game gets a copy at many reports.
  for (std::size_t scope = 0; scope < scopes.size(); ++scope) {
    // A scope ends where the next one starts, and the innermost at count_: starts 0 and 3 with
    // five entries give sizes 3 and 2.
    const std::size_t end = scope + 1 < scope_count_ ? scope_starts_[scope + 1] : count_;
    scopes[scope].reserve(end - scope_starts_[scope]);
  }
  for (std::size_t index = 0; index < count_; ++index) {
    const Binding& binding = bindings_[index];
    scopes[binding.scope].insert(keys_[binding.key], to_entry(binding));
  }
  return scopes;
}

bool ScopeStack::matches(const std::vector<Scope>& scopes) const {
  if (scopes.size() != scope_count_) return false;
  for (std::size_t scope = 0; scope < scopes.size(); ++scope) {
    const std::size_t end = scope + 1 < scope_count_ ? scope_starts_[scope + 1] : count_;
    // Equal sizes make the one-way search below enough, as keys are unique within a scope; the
    // order of entries may differ.
    if (end - scope_starts_[scope] != scopes[scope].size()) return false;
    for (std::size_t index = scope_starts_[scope]; index < end; ++index) {
      const Binding& binding = bindings_[index];
      const ScopeEntry* other = scopes[scope].find(keys_[binding.key]);
      if (other == nullptr || !entry_matches(binding, *other)) return false;
    }
  }
  return true;
}

}  // namespace kestrel
