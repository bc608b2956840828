// The scopes of a running program as the game sees them. Plain values, any thread.
#include "kestrel_lang/scope.hpp"

#include <fmt/format.h>

#include "scope_display.hpp"

namespace kestrel {

// Keeps the entries of one scope under unique keys and words an entry for error messages according
// to the alternative it holds. Lookup, insertion and removal all go through position(), which
// scans the entries while the scope is small and asks a key-to-position index once one has been
// built. Entries and index must therefore change together, or a key would lead to the wrong place.
std::string display_entry(const ScopeEntry& entry, const Token& key) {
  return std::visit(
      [&](const auto& value) -> std::string {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, ScopeEntry::Number>) {
          return fmt::format("var {}", key);
        } else if constexpr (std::is_same_v<T, ScopeEntry::Function>) {
          std::string params;
          for (const Token& param : value.params) params += to_string(param);
          return fmt::format("{}({})", key, params);
        } else if constexpr (std::is_same_v<T, ScopeEntry::Ref>) {
          return fmt::format("ref->{}", key);
        } else if constexpr (std::is_same_v<T, ScopeEntry::Builtin> ||
                             std::is_same_v<T, ScopeEntry::Seq>) {
          return to_string(key);
        } else {
          return "_";
        }
      },
      entry.data);
}

std::size_t Scope::position(const Token& key) const {
  // An empty index means it was never built or every entry has gone again; the scan is right in
  // both cases.
  if (index_.empty()) {
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if (entries_[at].first == key) return at;
    }
    return k_absent;
  }
  const auto found = index_.find(key);
  return found == index_.end() ? k_absent : found->second;
}

const ScopeEntry* Scope::find(const Token& key) const {
  const std::size_t at = position(key);
  return at == k_absent ? nullptr : &entries_[at].second;
}

ScopeEntry* Scope::find(const Token& key) {
  const std::size_t at = position(key);
  return at == k_absent ? nullptr : &entries_[at].second;
}

ScopeEntry& Scope::insert(const Token& key, ScopeEntry entry) {
  if (const std::size_t at = position(key); at != k_absent) {
    // An existing key keeps its position, so the index stays valid untouched.
    entries_[at].second = std::move(entry);
    return entries_[at].second;
  }
  entries_.emplace_back(key, std::move(entry));
  if (!index_.empty()) {
    index_.emplace(key, entries_.size() - 1);
  } else if (entries_.size() > k_unindexed_scope_size) {
    // The index is built in one go from all entries, the new one included, when the scope first
    // outgrows the limit.
    index_.reserve(entries_.size());
    for (std::size_t at = 0; at < entries_.size(); ++at) index_.emplace(entries_[at].first, at);
  }
  return entries_.back().second;
}

bool Scope::remove(const Token& key) {
  const std::size_t gap = position(key);
  if (gap == k_absent) return false;
  if (!index_.empty()) index_.erase(key);
  if (gap + 1 != entries_.size()) {
    // The last entry fills the gap, so removing a from a, b, c leaves c, b, and c's index goes
    // from 2 to 0.
    entries_[gap] = std::move(entries_.back());
    if (!index_.empty()) index_[entries_[gap].first] = gap;
  }
  entries_.pop_back();
  return true;
}

bool operator==(const Scope& a, const Scope& b) {
  // With equal sizes and unique keys, finding each entry of one side in the other suffices; order
  // does not matter.
  if (a.entries_.size() != b.entries_.size()) return false;
  for (const auto& [key, entry] : a.entries_) {
    const ScopeEntry* other = b.find(key);
    if (other == nullptr || !(*other == entry)) return false;
  }
  return true;
}

}  // namespace kestrel
