// The whole-text operations of a code entry: construction, replacing the text, the completion
// vocabulary, span clamping, snapshots and the edit frame that groups quick edits into one undo
// step. Compute thread.
#include "codeinput/entry/text_entry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "codetext/text_columns.hpp"
#include "kestrel_lang/limits.hpp"
#include "platform/fatal.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"

namespace tessarine::compute::codeinput {

std::size_t program_bytes(const std::vector<std::string>& lines) {
  std::size_t bytes = lines.empty() ? 0 : lines.size() - 1;
  for (const std::string& line : lines) bytes += line.size();
  return bytes;
}

TextEntry::TextEntry(EditClockSource clock) : clock_(std::move(clock)) {
  const auto long_ago = clock_() - k_ungrouped_edit_age;
  last_edit = long_ago;
  last_action = long_ago;
}

void TextEntry::set_lines(codetext::SharedLines replacement) {
  lines = std::move(replacement);
  // A paste asked for in the old text (another level's program, or another branch) never lands
  // in this one.
  waiting_paste_ = {};
  if (lines.size() == 0) lines.make_mut().emplace_back();
  const auto count = lines.size();
  if (cursor.line >= count) {
    selection.reset();
    const codetext::Position end{codetext::char_count(lines[count - 1]), count - 1};
    if (end != cursor) {
      cursor = end;
      scroll_to_cursor(cursor);
    }
  }
  if (selection && (selection->start.line >= count || selection->end.line >= count))
    selection.reset();
  refresh_vocabulary();
}

void TextEntry::close_suggestions() {
  suggestions.clear();
  suggestion_index = 0;
  suggestion_moved = false;
}

namespace {

// The names the lines declare. A line the lexer cannot read (a stray character, an odd indent)
// adds nothing, while every other line still counts: declarations never span lines, so reading
// line by line finds what the whole text would.
kestrel::Declarations readable_declarations(const codetext::SharedLines& lines) {
  if (auto declared = kestrel::lex_all(codetext::join_lines(*lines))) return std::move(*declared);
  kestrel::Declarations names;
  for (const std::string& line : *lines) {
    if (auto declared = kestrel::lex_all(line)) names.merge(*declared);
  }
  return names;
}

}  // namespace

void TextEntry::refresh_vocabulary() {
  close_suggestions();

  vocabulary = readable_declarations(lines);
  if (features.offers_pause()) vocabulary.emplace("pause", NameKind::Fun);
  for (const auto& api : available_functions) {
    const auto bracket = api.signature.find('(');
    if (bracket == std::string_view::npos) {
      platform::fatal(fmt::format("Game function signature without a bracket: {}", api.signature));
    }
    vocabulary.emplace(std::string(api.signature.substr(0, bracket)), NameKind::Fun);
  }
}

kestrel::SourceSpan TextEntry::clamp_span(kestrel::SourceSpan span) const {
  return codetext::clamp_span(*lines, span);
}

void TextEntry::reset_history() {
  history.clear();
  selection.reset();
}

HistoryEntry TextEntry::snapshot() const {
  return {lines, text_hash(*lines), cursor, selection};
}

void TextEntry::start_edit() {
  const auto now = clock_();
  if (now - last_edit > k_edit_grouping) history.push(snapshot());
  last_edit = now;
}

void TextEntry::finish_edit() {
  history.drop_if_unchanged(text_hash(*lines));
  refresh_vocabulary();
}

TextEntry::BeforeEdit TextEntry::before_edit() const {
  // Sharing the lines costs the edit one copy of the list, which is less than the hash and the
  // scan for names every edit makes.
  return {lines, cursor, selection, scroll, history, last_edit};
}

void TextEntry::keep_within_source_limit(const BeforeEdit& before) {
  if (lines.shares_with(before.lines)) return;  // nothing was changed
  const std::size_t bytes = program_bytes(*lines);
  if (bytes <= kestrel::k_max_source_bytes || bytes <= program_bytes(*before.lines)) return;
  lines = before.lines;
  cursor = before.cursor;
  selection = before.selection;
  scroll = before.scroll;
  history = before.history;
  last_edit = before.last_edit;
  close_suggestions();
  refused_too_long = true;
}

codetext::ConstrainedLines TextEntry::constrained() const {
  return codetext::constrain_lines(*lines, *annotations, columns);
}

void TextEntry::layout_rows(std::uint32_t top, std::uint32_t bottom, std::uint32_t window_height) {
  text_top_px = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      std::uint64_t{pad_px} / 2 + top, std::numeric_limits<std::uint32_t>::max()));
  const double used = static_cast<double>(text_top_px) + static_cast<double>(bottom);
  const double free_px = std::max(static_cast<double>(window_height) - used, 0.0);
  rows = compute::common::saturating_cast<std::uint64_t>(
      std::floor(free_px / static_cast<double>(row_step_px())));
  const auto total = static_cast<std::uint64_t>(constrained().rows.size());
  scroll = std::min(scroll, total > rows ? total - rows : 0);
}

}  // namespace tessarine::compute::codeinput
