// The scopes of a running program as the game sees them. Plain values, any thread.
#include "kestrel_lang/src/scope.hpp"

#include <fmt/format.h>

namespace kestrel {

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

const ScopeEntry* Scope::find(const Token& key) const {
  const auto found = index_.find(key);
  return found == index_.end() ? nullptr : &entries_[found->second].second;
}

ScopeEntry* Scope::find(const Token& key) {
  const auto found = index_.find(key);
  return found == index_.end() ? nullptr : &entries_[found->second].second;
}

ScopeEntry& Scope::insert(const Token& key, ScopeEntry entry) {
  const auto [found, fresh] = index_.try_emplace(key, entries_.size());
  if (!fresh) {
    entries_[found->second].second = std::move(entry);
    return entries_[found->second].second;
  }
  entries_.emplace_back(key, std::move(entry));
  return entries_.back().second;
}

bool Scope::remove(const Token& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return false;
  const std::size_t gap = found->second;
  index_.erase(found);
  if (gap + 1 != entries_.size()) {
    entries_[gap] = std::move(entries_.back());
    index_[entries_[gap].first] = gap;
  }
  entries_.pop_back();
  return true;
}

bool operator==(const Scope& a, const Scope& b) {
  if (a.entries_.size() != b.entries_.size()) return false;
  for (const auto& [key, entry] : a.entries_) {
    const ScopeEntry* other = b.find(key);
    if (other == nullptr || !(*other == entry)) return false;
  }
  return true;
}

}  // namespace kestrel
