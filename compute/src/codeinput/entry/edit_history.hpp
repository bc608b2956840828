// Undo and redo of a code entry: snapshots of the text with the caret and selection, and the
// text hash that tells whether a group of edits changed anything. Compute thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessarine_compute/codetext/shared_lines.hpp"
#include "tessarine_compute/codetext/text_position.hpp"

namespace tessarine::compute::codeinput {

// XxHash64, seed 0, over the line count (8 bytes, little-endian) and then each line's UTF-8
// bytes followed by the byte 0xFF. Identifies undo states; also the code hash of a compiled
// program.
[[nodiscard]] std::uint64_t text_hash(std::span<const std::string> lines);

// One undo or redo state. The lines are shared with the entry, not copied.
struct HistoryEntry {
  codetext::SharedLines lines;
  std::uint64_t hash = 0;  // text_hash of the lines
  codetext::Position cursor;
  std::optional<codetext::Selection> selection;

  // Same text (the same shared list, or equal lines), hash, cursor and selection.
  friend bool operator==(const HistoryEntry& a, const HistoryEntry& b);
};

// The undo list (newest at the back, bounded) and the redo stack (newest on top).
class EditHistory {
 public:
  // Records `entry` as the newest undo step and forgets the redo stack, unless it equals the
  // newest step already there.
  void push(HistoryEntry entry);

  // The newest undo step, with `current` kept for redo; none when there is nothing to undo.
  std::optional<HistoryEntry> undo(HistoryEntry current);

  // The newest redo step, with `current` kept for undo; none when there is nothing to redo.
  std::optional<HistoryEntry> redo(HistoryEntry current);

  // Drops the newest undo step when its text has `hash`: a group of edits that restored the text
  // leaves no step.
  void drop_if_unchanged(std::uint64_t hash);

  // Forgets every step.
  void clear();

  [[nodiscard]] const std::deque<HistoryEntry>& undo_steps() const { return undo_; }
  [[nodiscard]] const std::vector<HistoryEntry>& redo_steps() const { return redo_; }

 private:
  std::deque<HistoryEntry> undo_;
  std::vector<HistoryEntry> redo_;
};

}  // namespace tessarine::compute::codeinput
