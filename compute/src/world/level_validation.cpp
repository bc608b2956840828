// Level document checks beyond the parser's: starts, labels, launchers, stage size and the ids
// of unlock and company directives. Pure; any thread.
#include "world/level_validation.hpp"

#include <fmt/format.h>

#include <variant>

#include "tessarine_compute/world/level.hpp"
#include "tessarine_translation/document_ids.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::world {

namespace {

namespace ids = translation;

// The stage texts of one level, as its directives split them.
struct LevelTexts {
  // Each entry is the newline-joined rows of one stage. validate_level_document pairs entry s with
  // the parsed level's stage s, so the order must not change.
  std::vector<std::string> normal;
  std::vector<std::string> dark;
};

// The views point into `document`, which must outlive them. A final newline adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> document_lines(std::string_view document) {
  std::vector<std::string_view> lines;
  while (!document.empty()) {
    const std::size_t end = document.find('\n');
    std::string_view line = document.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the whole
    // rest again and the loop would never end.
    document = end == std::string_view::npos ? std::string_view{} : document.substr(end + 1);
  }
  return lines;
}

// The text between "id{" and the "}" after it; none when the line has no complete attribute.
std::optional<std::string_view> directive_id(std::string_view line) {
  const std::size_t open = line.find("id{");
  if (open == std::string_view::npos) return std::nullopt;
  // The search starts at `open` so that the brace closing an earlier attribute, as in
  // "type{primer} id{abc}", is not taken for this one.
  const std::size_t close = line.find('}', open);
  if (close == std::string_view::npos) return std::nullopt;
  // For "x id{abc}", open is 2 and close is 8, so the id is the 3 characters from index 5.
  return line.substr(open + 3, close - open - 3);
}

// Only whether the lookup succeeds matters; the template argument picks the table that is
// searched.
template <class Id>
bool resolves(std::string_view id) {
  return ids::from_str<Id>(id).has_value();
}

// Whether an unlock or company line names an id of the table its type reads ids from. Kinds
// without an id pass.
bool directive_id_resolves(std::string_view line) {
  // These kinds also match the "type{function" test further down, so they have to be let through
  // before an id is asked for.
  const bool without_id = line.find("type{function-unavailable}") != std::string_view::npos ||
                          line.find("type{function-lost}") != std::string_view::npos ||
                          line.find("type{function-restored}") != std::string_view::npos;
  // The exemption holds for unlock lines only; a company line needs an id whatever type it
  // carries.
  if (line.starts_with("#!unlock") && without_id) return true;
  const std::optional<std::string_view> id = directive_id(line);
  // A missing or unclosed attribute counts as an unknown id, so the caller reports the line.
  if (!id) return false;
  if (line.starts_with("#!company")) return resolves<ids::CompanyId>(*id);
  if (line.find("type{primer}") != std::string_view::npos) return resolves<ids::PrimerId>(*id);
  // The pattern leaves out the closing brace, so it covers every type whose name begins with
  // "function".
  if (line.find("type{function") != std::string_view::npos) {
    return resolves<ids::FunctionDocId>(*id);
  }
  // What is left is an unlock of some other type, or of none, and its id is looked up among the
  // colonies.
  return resolves<ids::ColonyId>(*id);
}

// The token must be exactly "s": "s?" and "sa" do not count. Lines beginning with "#" are skipped,
// so an "s" in them is not a start.
bool has_start_token(std::string_view text) {
  for (std::string_view line : document_lines(text)) {
    if (line.starts_with('#')) continue;
    std::size_t at = 0;
    while (at < line.size()) {
      const std::size_t begin = line.find_first_not_of(" \t", at);
      if (begin == std::string_view::npos) break;
      // The last token of a line has no blank after it and find_first_of gives npos; the clamp to
      // the line's size makes `at` reach the end and stops the loop.
      const std::size_t end = std::min(line.find_first_of(" \t", begin), line.size());
      if (line.substr(begin, end - begin) == "s") return true;
      at = end;
    }
  }
  return false;
}

// The stage texts of every level, in document order, split as the parser splits them.
std::vector<LevelTexts> stage_texts(const std::vector<std::string_view>& lines) {
  std::vector<LevelTexts> levels;
  std::optional<std::string> pending;  // the stage being collected
  bool dark = false;
  const auto finish = [&] {
    // A stage opened before the first "#!next" has no level to go to, and one without rows is no
    // stage; both are discarded by the reset below.
    if (pending && !levels.empty() && has_stage_rows(*pending)) {
      (dark ? levels.back().dark : levels.back().normal).push_back(std::move(*pending));
    }
    pending.reset();
  };
  for (std::string_view line : lines) {
    if (line.size() < 2 || !line.starts_with("#!")) {
      // document_lines took the newline off, so it is put back for has_start_token to split on
      // again. Lines outside a collected stage are dropped.
      if (pending) *pending += std::string(line) + "\n";
      continue;
    }
    // Every directive ends the current stage, even one that opens none. It must run before `dark`
    // changes, because finish files the old stage by the old value.
    finish();
    if (line.starts_with("#!next")) {
      // "#!next" opens a level and its first normal stage together, so that stage needs no
      // "#!variant" line.
      levels.emplace_back();
      pending.emplace();
      dark = false;
    } else if (line.starts_with("#!variant")) {
      pending.emplace();
      dark = line.find(" dark") != std::string_view::npos;
    }
  }
  // No directive follows the last stage, so it is filed here.
  finish();
  // The parser drops chunks without normal stages; so does this walk.
  std::erase_if(levels, [](const LevelTexts& texts) { return texts.normal.empty(); });
  return levels;
}

bool is_launcher(const TriangleTile& tile) {
  return std::holds_alternative<tile_kind::Launcher>(tile.variant);
}

// `where` arrives with the level id and stage number filled in. It is a copy, which report
// completes with a kind and message for each problem.
void check_stage(const LevelStage& stage, bool has_start, LevelProblem where,
                 std::vector<LevelProblem>& problems) {
  const auto report = [&](LevelProblemKind kind, std::string message) {
    where.kind = kind;
    where.message = std::move(message);
    // Copied rather than moved, because the same `where` serves the next problem of this stage.
    problems.push_back(where);
  };
  if (!has_start) report(LevelProblemKind::NoStart, "no start tile \"s\"");
  const auto start = stage.tiles->find(stage.bot_initial.pos);
  // If no tile lies at the robot's position, this check stays silent.
  if (start != stage.tiles->end() && !start->second.point_down) {
    report(LevelProblemKind::StartNotPointDown, "the start tile points up");
  }
  for (const auto& [pos, tile] : *stage.tiles) {
    if (is_launcher(tile) && tile.point_down) {
      report(LevelProblemKind::LauncherOnPointDown,
             fmt::format("launcher at {},{} points down", pos.x, pos.y));
    }
    const Usable* usable = usable_of(tile);
    if (usable == nullptr) continue;
    if (const auto* power = std::get_if<usable::PowerSwitch>(usable)) {
      // The label must lead to a tile and that tile must be an exit; a label on plain floor is
      // reported too.
      const std::optional<TriangleTile> target = stage.tile_by_label(power->label);
      if (!target || !std::holds_alternative<tile_kind::Exit>(target->variant)) {
        report(LevelProblemKind::UnresolvedSwitch,
               fmt::format("switch at {},{} powers no exit", pos.x, pos.y));
      }
    } else if (const auto* store = std::get_if<usable::TileId>(usable)) {
      // A location store may name a tile of any kind, so only the label's existence is checked.
      if (!stage.tile_by_label(store->label)) {
        report(LevelProblemKind::UnresolvedStore,
               fmt::format("location store at {},{} names no tile", pos.x, pos.y));
      }
    }
  }
  // Only the height is limited. A height equal to k_stage_spacing is already too much.
  const StageBounds bounds = stage_bounds(stage);
  if (bounds.max.y - bounds.min.y >= k_stage_spacing) {
    report(LevelProblemKind::StageTooLarge,
           fmt::format("stage is {} world units tall", bounds.max.y - bounds.min.y));
  }
}

}  // namespace

std::vector<LevelProblem> validate_level_document(std::string_view document) {
  std::vector<LevelProblem> problems;
  const std::vector<std::string_view> lines = document_lines(document);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if ((line.starts_with("#!unlock") || line.starts_with("#!company")) &&
        !directive_id_resolves(line)) {
      problems.push_back({.kind = LevelProblemKind::UnknownDocumentId,
                          .level_id = {},
                          .stage = 0,
                          .message = fmt::format("line {}: unknown id in {}", i + 1, line)});
    }
  }
  if (!problems.empty()) return problems;  // the parser treats unknown ids as fatal

  auto levels = parse_levels(document);
  if (!levels) {
    problems.push_back({.kind = LevelProblemKind::DocumentError,
                        .level_id = {},
                        .stage = 0,
                        .message = levels.error().message});
    return problems;
  }
  // Texts and parsed levels are matched by index alone, which works only while stage_texts drops
  // the same chunks as the parser. A stage left without a text is reported as having no start.
  const std::vector<LevelTexts> texts = stage_texts(lines);
  for (std::size_t l = 0; l < levels->size(); ++l) {
    const Level& level = (*levels)[l];
    const LevelTexts* level_texts = l < texts.size() ? &texts[l] : nullptr;
    std::size_t index = 0;
    for (const bool dark : {false, true}) {
      const auto& stages = dark ? level.dark_stages : level.stages;
      // `s` restarts for the dark list while `index` runs on: with three normal stages, the first
      // dark one has s 0 and index 3.
      for (std::size_t s = 0; s < stages.size(); ++s, ++index) {
        const std::vector<std::string>* stage_list =
            level_texts == nullptr ? nullptr : (dark ? &level_texts->dark : &level_texts->normal);
        const bool has_start =
            stage_list != nullptr && s < stage_list->size() && has_start_token((*stage_list)[s]);
        // The kind given here is overwritten by report before a problem is stored.
        check_stage(*stages[s], has_start,
                    {.kind = LevelProblemKind::DocumentError,
                     .level_id = std::string(level.id.view()),
                     .stage = index,
                     .message = {}},
                    problems);
      }
    }
  }
  return problems;
}

}  // namespace tessarine::compute::world
