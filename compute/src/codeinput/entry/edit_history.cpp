// Undo and redo steps of a code entry. Compute thread.
#include "codeinput/entry/edit_history.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "limits.hpp"
#include "world/hashing.hpp"

namespace tessarine::compute::codeinput {

// The line count is hashed first and every line ends in a byte that valid UTF-8 never contains, so
// {"ab", "c"} and {"a", "bc"} give different input although their letters run together the same
// way.
std::uint64_t text_hash(std::span<const std::string> lines) {
  std::uint64_t count = lines.size();
  // Swapped to little-endian so that the same text hashes alike on every platform.
  if constexpr (std::endian::native == std::endian::big) count = std::byteswap(count);
  std::array<char, sizeof count> count_bytes{};
  std::memcpy(count_bytes.data(), &count, sizeof count);
  world::XxHash64 hasher;
  hasher.update(std::string_view(count_bytes.data(), count_bytes.size()));
  constexpr char k_line_end = static_cast<char>(0xFF);
  for (const auto& line : lines) {
    hasher.update(line);
    hasher.update(std::string_view(&k_line_end, 1));
  }
  return hasher.digest();
}

bool operator==(const HistoryEntry& a, const HistoryEntry& b) {
  // Lists that are shared skip the comparison of the text itself.
  return (a.lines.shares_with(b.lines) || *a.lines == *b.lines) && a.hash == b.hash &&
         a.cursor == b.cursor && a.selection == b.selection;
}

void EditHistory::push(HistoryEntry entry) {
  // A repeated state returns before the redo stack is cleared, so redo stays possible.
  if (!undo_.empty() && undo_.back() == entry) return;
  undo_.push_back(std::move(entry));
  redo_.clear();
  // The oldest step goes first once the limit is passed.
  if (undo_.size() > k_max_undo_steps) undo_.pop_front();
}

std::optional<HistoryEntry> EditHistory::undo(HistoryEntry current) {
  if (undo_.empty()) return std::nullopt;
  auto restored = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(current));
  return restored;
}

std::optional<HistoryEntry> EditHistory::redo(HistoryEntry current) {
  if (redo_.empty()) return std::nullopt;
  auto restored = std::move(redo_.back());
  redo_.pop_back();
  // Appended directly, since push() would clear the redo steps that are still left.
  undo_.push_back(std::move(current));
  return restored;
}

void EditHistory::drop_if_unchanged(std::uint64_t hash) {
  if (!undo_.empty() && undo_.back().hash == hash) undo_.pop_back();
}

void EditHistory::clear() {
  undo_.clear();
  redo_.clear();
}

}  // namespace tessarine::compute::codeinput
