// Rewording of program errors for the editor's explanation box. Pure; main thread.
#include "views/hud/error_message.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace tessarine::views::hud {
namespace {

// This text contains k_list_split, so a message that matches it can be cut there without a further
// test.
constexpr std::string_view k_undefined_marker = "not found in scope, available: {";
constexpr std::string_view k_list_split = ", available: {";
constexpr std::string_view k_name_split = ", ";
// Hidden until the level that introduces sequences is solved, so no early hint spoils it.
constexpr std::array<std::string_view, 3> k_sequence_functions{"remove(sv)", "size(s)", "add(sv)"};
constexpr std::string_view k_suggestion_gap = "\n              ";  // under "did you mean: "
constexpr std::string_view k_or_suggestion_gap =
    "\n                 ";  // under "or did you mean: "
constexpr std::string_view k_indent_prefix = "Expected line after";
constexpr std::string_view k_indent_suffix = "+1 indent";
constexpr std::string_view k_later_loop_forms = ",while,for";

// Returns views into text, which must outlive them, and at least one piece even for empty text.
// The separator must not be empty: it would match at 0 without consuming anything, and the loop
// would not end.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
      pieces.push_back(text);
      return pieces;
    }
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
}

std::string joined(std::span<const std::string_view> names, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += separator;
    text += names[i];
  }
  return text;
}

// Keeps the part of the message before the list and turns the listed names into suggestions.
// "`foo` not found in scope, available: {foo(), bar}" becomes its head, then the question about
// braces with `foo()`, then "or did you mean: bar".
std::string undefined_name_message(std::string_view message, bool hide_sequence_functions) {
  const auto at = message.find(k_list_split);
  const auto head = message.substr(0, at);
  auto list = message.substr(at + k_list_split.size());
  // Drops the brace that closes the list, which would otherwise stick to the last name.
  if (!list.empty()) list.remove_suffix(1);

  std::vector<std::string_view> candidates;
  for (const auto name : split(list, k_name_split)) {
    // The limit counts only names that were kept, so hidden sequence functions do not use up
    // places.
    if (candidates.size() == k_max_error_suggestions) break;
    if (hide_sequence_functions &&
        std::ranges::find(k_sequence_functions, name) != k_sequence_functions.end()) {
      continue;
    }
    candidates.push_back(name);
  }

  // The name is the piece after the first backtick: "`foo` not found" splits into an empty piece,
  // "foo" and " not found". A head without backticks gives one piece and therefore no name.
  const auto head_pieces = split(head, "`");
  const bool named = head_pieces.size() > 1;
  const std::string_view name = named ? std::string_view(head_pieces[1]) : std::string_view();

  // Only the first candidate is compared, as the name plus "()". A match means the name was right
  // and only the call's braces were left out, which deserves a clearer hint than a plain list.
  if (!candidates.empty() && candidates.front().size() >= 2 && candidates.front().ends_with("()") &&
      named && candidates.front().substr(0, candidates.front().size() - 2) == name) {
    std::string text = std::string(head) + "\n\ndid you forget the braces? `" +
                       std::string(candidates.front()) + "`";
    if (candidates.size() > 1) {
      text += "\n\nor did you mean: ";
      text += joined(std::span(candidates).subspan(1), k_or_suggestion_gap);
    }
    return text;
  }
  return std::string(head) + "\n\ndid you mean: " + joined(candidates, k_suggestion_gap);
}

bool is_indent_error(std::string_view message) {
  return message.size() > 18 && message.starts_with(k_indent_prefix) &&
         message.ends_with(k_indent_suffix);
}

// Adds a small example of an indented block to the message. Until all loop forms are known,
// ",while,for" is cut out wherever it stands, so "`loop,while,for`" reads "`loop`".
std::string indent_message(std::string_view message, bool all_loop_forms_known) {
  const std::string_view example_head =
      message.find("`if,else`") != std::string_view::npos ? "if foo is 1" : "loop";
  std::string shown(message);
  if (!all_loop_forms_known) {
    // The search resumes at the place of the cut, since the text before it has already been
    // searched.
    for (auto at = shown.find(k_later_loop_forms); at != std::string::npos;
         at = shown.find(k_later_loop_forms, at)) {
      shown.erase(at, k_later_loop_forms.size());
    }
  }
  return shown + "\n\nE.g.\n" + std::string(example_head) +
         "\n    robo_left()\n\nUse tab to indent";
}

}  // namespace

// Tries the rewordings in order and returns the message unchanged when none fits. The two short
// run messages must match exactly and are reworded only on a dark stage; elsewhere they pass
// through as they are.
std::string friendly_error_message(std::string_view message, const ErrorMessageContext& context) {
  if (message.find(k_undefined_marker) != std::string_view::npos) {
    return undefined_name_message(message, !context.sequence_functions_known);
  }
  if (is_indent_error(message)) return indent_message(message, context.all_loop_forms_known);
  if (context.dark_stage) {
    if (message == "cancelled") return "Power failure\n\nDid not reach exit, infinite loop?";
    if (message == "dark stop") return "Stopped\n\nDid not reach exit";
  }
  return std::string(message);
}

// Tests the prefix alone, so it holds for more messages than is_indent_error. The result makes
// place_error_box start one row lower and leave the next row uncovered.
bool error_box_skips_line(std::string_view message) {
  return message.starts_with(k_indent_prefix);
}

// Places the box under top and moves it left when too little room remains beside it. With right at
// 300, characters 10 wide and room for 10 of them, the left edge may be at most 299 - 100 = 199: a
// left of 250 moves to 199, and one of 150 stays.
std::optional<ErrorBoxPlacement> place_error_box(std::size_t text_bytes, float left, float top,
                                                 float right, const CodeMetrics& metrics,
                                                 const ErrorBoxStyle& style, bool skips_line) {
  // The padding follows the horizontal font scale alone and is used on all four sides.
  const float m = style.padding * metrics.font_scale_x;
  const float margin =
      style.top_margin * metrics.font_scale_y + (skips_line ? metrics.pitch() : 0.0F);
  const float v = std::round(m + top + margin);
  if (v >= metrics.clip_bottom) return std::nullopt;
  // Bytes stand in for characters, so text with multi-byte characters asks for more room than it
  // fills, up to k_error_box_min_chars.
  const auto room = static_cast<float>(std::min(text_bytes + 2, k_error_box_min_chars));
  const float a = std::min(left, std::max(0.0F, std::floor(right) - 1 - room * metrics.char_width));
  return ErrorBoxPlacement{.text_x = std::round(m + a),
                           .text_y = v,
                           .bounds_width = right - a - 2 * m - 1,
                           .bounds_height = metrics.clip_bottom - v,
                           .box_left = a,
                           .box_top = top + margin,
                           .padding = m,
                           .moved_left = a < left};
}

// A box that was moved left is stretched to one pixel short of the right edge; others wrap their
// text. A box_left of 50, padding 4 and text 92 wide end at 150. The bottom is cut at clip_bottom
// in both cases.
PixelRect error_box_rect(const ErrorBoxPlacement& p, float right, float clip_bottom,
                         float text_width, float text_height) {
  return {std::floor(p.box_left), std::floor(p.box_top),
          p.moved_left ? right - 1 : std::ceil(2 * p.padding + text_width + p.box_left),
          std::min(clip_bottom, std::ceil(text_height + p.box_top + 2 * p.padding))};
}

// Finds a place for the box that hides as little code as possible. The inner place function
// settles the height for a given left edge, below the underline or above the row, and the loop
// then pushes the box right past the rows it covers.
std::optional<PlacedErrorBox> place_error_box_clear(std::size_t text_bytes, float left, float top,
                                                    float right, const CodeMetrics& metrics,
                                                    const ErrorBoxStyle& style, bool skips_line,
                                                    std::span<const PixelRect> rows,
                                                    const ErrorTextSize& text_size) {
  const auto place = [&](float from) -> std::optional<PlacedErrorBox> {
    // Under the underline, as far as the clip.
    CodeMetrics unclipped = metrics;
    // With no lower limit the placement is not refused for lack of height, and text_size can
    // measure the whole text. The real clip is put back before the result is returned.
    unclipped.clip_bottom = std::numeric_limits<float>::infinity();
    auto placement = place_error_box(text_bytes, from, top, right, unclipped, style, skips_line);
    if (!placement) return std::nullopt;
    const auto whole = text_size(*placement);
    // Without a measured size only the text's position is known. The result then carries no box,
    // which also keeps the loop below from moving it.
    if (!whole) {
      placement->bounds_height = metrics.clip_bottom - placement->text_y;
      if (placement->text_y >= metrics.clip_bottom) return std::nullopt;
      return PlacedErrorBox{*placement, std::nullopt};
    }
    const float box_height = (*whole)[1] + 2 * placement->padding;
    if (placement->box_top + box_height > metrics.clip_bottom) {
      // No room below for the whole text: above the underlined row, when it fits there whole.
      const float row_top = top + metrics.line_gap / 2 - metrics.pitch();
      // The extra row of skips_line is left out here, as it matters only for a box below the
      // underline.
      const float margin = style.top_margin * metrics.font_scale_y;
      const float box_top = std::floor(row_top - margin - box_height);
      // When the box would start above the window it stays below, and its text is cut at the clip.
      if (box_top >= 0) {
        placement->box_top = box_top;
        placement->text_y = std::round(box_top + placement->padding);
      }
    }
    if (placement->text_y >= metrics.clip_bottom) return std::nullopt;
    placement->bounds_height = metrics.clip_bottom - placement->text_y;
    PlacedErrorBox placed{*placement, std::nullopt};
    // Measured again, now with the real height limit, so the box fits the text that is shown and
    // not the whole text.
    if (const auto size = text_size(*placement)) {
      placed.box = error_box_rect(*placement, right, metrics.clip_bottom, (*size)[0], (*size)[1]);
    }
    return placed;
  };
  std::optional<PlacedErrorBox> placed = place(left);
  // A move can bring the box over other rows, or change its height and side, so the check is
  // repeated, but at most k_error_box_moves times.
  for (int step = 0; step < k_error_box_moves && placed && placed->box; ++step) {
    const PixelRect& box = *placed->box;
    float past = box.left;
    for (const PixelRect& row : rows) {
      // The comparisons are strict, so a row that only touches the box's edge does not count as
      // covered.
      const bool covered = row.top < box.bottom && row.bottom > box.top && row.left < box.right &&
                           row.right > box.left;
      if (covered) past = std::max(past, row.right + placed->placement.padding);
    }
    // Nothing lies under the box any more, so this place is final.
    if (past <= box.left) break;
    std::optional<PlacedErrorBox> moved = place(std::ceil(past));
    // A box that would have to lean back over the rows for room stays where it was.
    if (!moved || moved->placement.moved_left) break;
    placed = moved;
  }
  return placed;
}

}  // namespace tessarine::views::hud
