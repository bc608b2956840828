// A map keyed by programmable unit kind with a slot per kind held inline, in kind order (Robot
// before Probe). The barrier of calls, its priced form and the extra costs are refilled many
// thousand times a second; a slot keeps its value's memory when it is emptied, so refilling it
// allocates nothing. Compute thread; plain values.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/fatal.hpp"
#include "tessarine_compute/robo_api.hpp"

namespace tessarine::compute::world {

// Values by unit kind, at most one per kind.
template <class T>
class UnitMap {
 public:
  // A held entry as iteration shows it.
  template <class Value>
  struct Entry {
    robo_api::CodeableKind first;
    Value& second;
  };

  // Walks the held entries in kind order.
  template <class Map, class Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry<Value>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(Map* map, std::size_t index) : map_(map), index_(index) { skip_empty(); }

    Entry<Value> operator*() const {
      return {static_cast<robo_api::CodeableKind>(index_), *map_->values_[index_]};
    }
    Iterator& operator++() {
      ++index_;
      skip_empty();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    void skip_empty() {
      while (index_ < k_kinds && !map_->held_[index_]) ++index_;
    }

    Map* map_ = nullptr;
    std::size_t index_ = k_kinds;
  };

  using iterator = Iterator<UnitMap, T>;
  using const_iterator = Iterator<const UnitMap, const T>;

  UnitMap() = default;
  // The given entries; of entries for the same kind the first is kept, as in std::map.
  UnitMap(std::initializer_list<std::pair<robo_api::CodeableKind, T>> entries) {
    for (const auto& [kind, value] : entries) emplace(kind, value);
  }

  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] std::size_t size() const {
    std::size_t count = 0;
    for (const bool held : held_) count += held ? 1 : 0;
    return count;
  }
  [[nodiscard]] bool contains(robo_api::CodeableKind kind) const { return held_[index(kind)]; }

  // The kind's value, or null when the map holds none.
  [[nodiscard]] T* find(robo_api::CodeableKind kind) {
    return held_[index(kind)] ? &*values_[index(kind)] : nullptr;
  }
  [[nodiscard]] const T* find(robo_api::CodeableKind kind) const {
    return held_[index(kind)] ? &*values_[index(kind)] : nullptr;
  }

  // The kind's value; asking for a kind the map does not hold is a broken invariant.
  [[nodiscard]] const T& at(robo_api::CodeableKind kind) const {
    if (!held_[index(kind)]) platform::fatal("no entry for this unit kind");
    return *values_[index(kind)];
  }

  // The kind's value, held from now on, to be overwritten in place so that the memory it owns
  // is reused: the one held, else the value the slot was left with. Null, and nothing held,
  // when the slot has never held a value.
  [[nodiscard]] T* reuse(robo_api::CodeableKind kind) {
    std::optional<T>& value = values_[index(kind)];
    if (!value) return nullptr;
    held_[index(kind)] = true;
    return &*value;
  }

  // As reuse, with a default value for a slot that never held one.
  [[nodiscard]] T& slot(robo_api::CodeableKind kind) {
    if (T* old = reuse(kind)) return *old;
    values_[index(kind)].emplace();
    held_[index(kind)] = true;
    return *values_[index(kind)];
  }

  // The kind's value, held from now on: the one held, else a fresh one (as std::map does).
  T& operator[](robo_api::CodeableKind kind) {
    if (!held_[index(kind)]) values_[index(kind)].emplace();
    held_[index(kind)] = true;
    return *values_[index(kind)];
  }

  // Holds `value` for `kind` unless a value is held already; true when it was put in.
  bool emplace(robo_api::CodeableKind kind, T value) {
    if (held_[index(kind)]) return false;
    values_[index(kind)] = std::move(value);
    held_[index(kind)] = true;
    return true;
  }

  // Stops holding the kind's value; its slot keeps the memory for the next one.
  void erase(robo_api::CodeableKind kind) { held_[index(kind)] = false; }
  void clear() { held_.fill(false); }

  [[nodiscard]] iterator begin() { return {this, 0}; }
  [[nodiscard]] iterator end() { return {this, k_kinds}; }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, k_kinds}; }

  // Equal when the same kinds are held with equal values; what an empty slot keeps is ignored.
  friend bool operator==(const UnitMap& a, const UnitMap& b) {
    for (std::size_t i = 0; i < k_kinds; ++i) {
      if (a.held_[i] != b.held_[i] || (a.held_[i] && !(*a.values_[i] == *b.values_[i]))) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr std::size_t k_kinds = robo_api::k_codeable_kind_names.size();

  static std::size_t index(robo_api::CodeableKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    if (i >= k_kinds) platform::fatal("unit kind out of range");
    return i;
  }

  std::array<std::optional<T>, k_kinds> values_{};
  std::array<bool, k_kinds> held_{};
};

}  // namespace tessarine::compute::world
