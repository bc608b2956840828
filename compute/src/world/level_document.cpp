// The level document parser: chunks per level, directives and their attributes, stages, unlock
// entries and the checks over the whole document. Compute thread.
#include "world/level_document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <variant>

#include "embedded/level_document.hpp"
#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "world/level_placement.hpp"
#include "world/stage_reader.hpp"

namespace tessarine::compute::world {

namespace {

using robo_api::Api;

ReadError error_of(ReadErrorKind kind, std::string message) {
  return ReadError{.kind = kind, .message = std::move(message)};
}

// Walks the lines of a text: a line ends at a line feed, one carriage return before it is
// dropped, and a final line feed opens no further line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // The next line, or none at the end.
  std::optional<std::string_view> next() {
    if (position_ >= text_.size()) {
      return std::nullopt;
    }
    const std::size_t end = std::min(text_.find('\n', position_), text_.size());
    std::string_view line = text_.substr(position_, end - position_);
    position_ = end + 1;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    return line;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text between `open` (its first occurrence) and the next "}", or the error of whichever is
// missing.
std::expected<std::string_view, ReadError> attribute(std::string_view line, std::string_view open) {
  const std::size_t start = line.find(open);
  if (start == std::string_view::npos) {
    return std::unexpected(error_of(ReadErrorKind::Syntax, fmt::format("`{}` not found", open)));
  }
  const std::size_t value = start + open.size();
  const std::size_t close = line.find('}', value);
  if (close == std::string_view::npos) {
    return std::unexpected(error_of(ReadErrorKind::Syntax, "`}` not found"));
  }
  return line.substr(value, close - value);
}

// The comma-separated items of a list value, trimmed of white space.
std::vector<std::string_view> list_items(std::string_view value) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    items.push_back(platform::trim_white_space(
        value.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) {
      return items;
    }
    start = comma + 1;
  }
}

// A document id read with its table's parser; the shipped document names only known ids.
template <class Id>
Id document_id(std::string_view line) {
  const std::string_view text = parse_level_id(line);
  auto id = translation::from_str<Id>(text);
  if (!id) {
    platform::fatal(fmt::format("level document: {}", id.error()));
  }
  return *id;
}

// The type attributes of unlock entries in the order they are searched for, so that the longer
// function attributes are not mistaken for each other.
enum class UnlockType : std::uint8_t {
  Function,
  Functions,
  FunctionUpdate,
  Primer,
  FunctionUnavailable,
  FunctionLost,
  FunctionRestored,
  Debugging,
  Message,
};

struct UnlockTypeAttribute {
  std::string_view text;
  UnlockType type;
};

constexpr UnlockTypeAttribute k_unlock_types[] = {
    {"type{function}", UnlockType::Function},
    {"type{functions}", UnlockType::Functions},
    {"type{function-update}", UnlockType::FunctionUpdate},
    {"type{primer}", UnlockType::Primer},
    {"type{function-unavailable}", UnlockType::FunctionUnavailable},
    {"type{function-lost}", UnlockType::FunctionLost},
    {"type{function-restored}", UnlockType::FunctionRestored},
    {"type{debugging}", UnlockType::Debugging},
};

// The unlock kind of an "#!unlock" line, with the id it names when its kind takes one.
UnlockKind unlock_kind(std::string_view line) {
  UnlockType type = UnlockType::Message;
  for (const UnlockTypeAttribute& attribute : k_unlock_types) {
    if (contains(line, attribute.text)) {
      type = attribute.type;
      break;
    }
  }
  using translation::ColonyId;
  using translation::FunctionDocId;
  using translation::PrimerId;
  switch (type) {
    case UnlockType::Function:
      return unlock::Function{document_id<FunctionDocId>(line), false};
    case UnlockType::Functions:
      return unlock::Function{document_id<FunctionDocId>(line), true};
    case UnlockType::FunctionUpdate:
      return unlock::FunctionUpdate{document_id<FunctionDocId>(line)};
    case UnlockType::Primer:
      return unlock::Primer{document_id<PrimerId>(line)};
    case UnlockType::FunctionUnavailable:
      return unlock::FunctionUnavailable{};
    case UnlockType::FunctionLost:
      return unlock::FunctionLost{};
    case UnlockType::FunctionRestored:
      return unlock::FunctionRestored{};
    case UnlockType::Debugging:
      return unlock::Debugging{document_id<ColonyId>(line)};
    case UnlockType::Message:
      break;
  }
  return unlock::Message{document_id<ColonyId>(line)};
}

// The items a directive opens; the lines after it are their text.
struct StageItem {
  bool dark = false;
};
struct UnlockItem {
  UnlockKind kind;
  bool pre_scan = false;
};
struct CompanyItem {};
using Item = std::variant<StageItem, UnlockItem, CompanyItem>;

// Whether an item is finished by the chunk's end, rather than by the next directive.
enum class ChunkEnd : bool { no, yes };

// Whether the last stage text of a chunk is parsed: when it has a line that is empty or not a
// comment, so a text of blank lines fails as an empty stage while trailing comments are dropped.
bool last_stage_has_content(std::string_view text) {
  Lines lines(text);
  while (const auto line = lines.next()) {
    if (line->empty() || !line->starts_with('#')) {
      return true;
    }
  }
  return false;
}

// What one chunk has said so far.
class LevelReader {
 public:
  // A reader whose stage texts go through `stage_reader`.
  explicit LevelReader(StageReader& stage_reader) : stage_reader_(stage_reader) {}

  // Reads one line of the chunk.
  std::expected<void, ReadError> read_line(std::string_view line) {
    if (line.size() < 2 || !line.starts_with("#!")) {
      pending_ += line;
      pending_ += '\n';
      return {};
    }
    if (line.starts_with("#!next")) {
      if (auto read = next_line(line); !read) {
        return read;
      }
    }
    if (auto finished = finish_item(ChunkEnd::no); !finished) {
      return finished;
    }
    if (line.starts_with("#!info")) {
      platform::fatal("#!info no longer supported");
    }
    if (line.starts_with("#!unlock")) {
      UnlockItem item{unlock_kind(line), contains(line, " pre-scan")};
      if (contains(line, " after-req")) {
        ++after_req_;
      }
      item_ = std::move(item);
    } else if (line.starts_with("#!company")) {
      companies_.push_back(document_id<translation::CompanyId>(line));
      item_ = CompanyItem{};
    } else if (line.starts_with("#!variant")) {
      item_ = StageItem{contains(line, " dark")};
    } else {
      item_ = StageItem{};
    }
    pending_.clear();
    return {};
  }

  // Finishes the chunk into its level.
  std::expected<Level, ReadError> finish() {
    if (auto finished = finish_item(ChunkEnd::yes); !finished) {
      return std::unexpected(std::move(finished.error()));
    }
    if (stages_.empty()) {
      return std::unexpected(error_of(ReadErrorKind::EmptyLevel, "Empty Level"));
    }
    if (!has_id_) {
      platform::fatal("level id not found");
    }
    definition_.total_scans =
        definition_.unlocks.size() - std::min(after_req_, definition_.unlocks.size());
    definition_.companies = std::move(companies_);
    if (!definition_.required_ids) {
      definition_.required_ids = std::make_shared<const LevelIdSet>();
    }
    // The tiles are placed while this reader alone holds them, so none is copied for it.
    std::size_t index = 0;
    for (auto [drafts, stages] : {std::pair{&stages_, &definition_.stages},
                                  std::pair{&dark_stages_, &definition_.dark_stages}}) {
      stages->reserve(drafts->size());
      for (StageDraft& draft : *drafts) {
        place_stage_tiles(draft.tiles, index++);
        stages->push_back(share_draft(std::move(draft)));
      }
    }
    return create_placed_level(std::move(definition_));
  }

 private:
  // The attributes of the "#!next" line.
  std::expected<void, ReadError> next_line(std::string_view line) {
    if (definition_.apis.empty()) {
      auto list = attribute(line, "api{");
      if (!list) {
        return std::unexpected(std::move(list.error()));
      }
      for (std::string_view signature : list_items(*list)) {
        auto api = robo_api::api_by_trimmed_signature_text(signature);
        if (!api) {
          return std::unexpected(error_of(ReadErrorKind::Content, std::move(api.error())));
        }
        definition_.apis.push_back(*api);
      }
    }
    if (!has_id_) {
      definition_.id = parse_level_id(line);
      has_id_ = true;
    }
    if (contains(line, " optional")) {
      definition_.optional = true;
    }
    if (contains(line, " name{")) {
      auto name = attribute(line, "name{");
      if (!name) {
        return std::unexpected(std::move(name.error()));
      }
      definition_.name = *name;
    }
    if (!definition_.required_ids && contains(line, " requires{")) {
      auto list = attribute(line, "requires{");
      if (!list) {
        return std::unexpected(std::move(list.error()));
      }
      LevelIdSet ids;
      for (std::string_view id : list_items(*list)) {
        if (!id.empty()) {
          ids.emplace(id);
        }
      }
      definition_.required_ids = std::make_shared<const LevelIdSet>(std::move(ids));
    }
    return {};
  }

  // Puts the pending text where the current item says.
  std::expected<void, ReadError> finish_item(ChunkEnd chunk_end) {
    if (auto* entry = std::get_if<UnlockItem>(&item_)) {
      auto& list = entry->pre_scan ? definition_.pre_scan_unlocks : definition_.unlocks;
      list.push_back(LevelUnlock{std::move(entry->kind), std::move(pending_)});
      return {};
    }
    if (const auto* stage_item = std::get_if<StageItem>(&item_)) {
      const bool parse =
          chunk_end == ChunkEnd::yes ? last_stage_has_content(pending_) : has_stage_rows(pending_);
      if (!parse) {
        return {};
      }
      auto stage = stage_reader_.read(pending_);
      if (!stage) {
        return std::unexpected(std::move(stage.error()));
      }
      (stage_item->dark ? dark_stages_ : stages_).push_back(std::move(*stage));
    }
    return {};
  }

  StageReader& stage_reader_;
  std::vector<StageDraft> stages_;  // read in order, placed and shared when the chunk ends
  std::vector<StageDraft> dark_stages_;
  LevelDefinition definition_;
  bool has_id_ = false;
  std::vector<translation::CompanyId> companies_;
  std::size_t after_req_ = 0;
  Item item_ = StageItem{};
  std::string pending_;
};

// One level from its chunk (see parse_level), its stage texts read by `stage_reader`.
std::expected<Level, ReadError> parse_level_with(std::string_view chunk,
                                                 StageReader& stage_reader) {
  LevelReader reader(stage_reader);
  Lines lines(chunk);
  while (const auto line = lines.next()) {
    if (auto read = reader.read_line(*line); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  return reader.finish();
}

// Four lower-case hexadecimal digits from the operating system's random source.
std::string fresh_id_suggestion() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digits(0, 0xFFFF);
  return fmt::format("{:04x}", digits(device));
}

// The levels that open an area, in document order; every level up to the next opener belongs
// to the same area, which chooses music and looks. Levels before the first opener are area 0.
struct AreaOpener {
  std::string_view id;
  std::uint8_t area;
};
constexpr AreaOpener k_area_openers[] = {{"4c71", 1}, {"cab9", 2}, {"def4", 3}};

// The area a level opens, by its id.
std::optional<std::uint8_t> area_opened_by(std::string_view id) {
  for (const AreaOpener& opener : k_area_openers) {
    if (opener.id == id) {
      return opener.area;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view parse_level_id(std::string_view line) {
  const std::size_t start = line.find("id{");
  if (start == std::string_view::npos) {
    platform::fatal("missing `id{`...}");
  }
  const std::size_t close = line.find('}', start);
  if (close == std::string_view::npos) {
    platform::fatal("missing id{...`}`");
  }
  return line.substr(start + 3, close - start - 3);
}

bool has_stage_rows(std::string_view text) {
  Lines lines(text);
  while (const auto line = lines.next()) {
    if (!line->empty() && !line->starts_with('#') && !platform::trim_white_space(*line).empty()) {
      return true;
    }
  }
  return false;
}

std::expected<Level, ReadError> parse_level(std::string_view chunk) {
  StageReader stage_reader;
  return parse_level_with(chunk, stage_reader);
}

std::expected<std::vector<Level>, ReadError> parse_levels(std::string_view document) {
  std::vector<Level> levels;
  std::uint8_t area = 0;
  const auto keep = [&](Level level) {
    area = area_opened_by(level.id).value_or(area);
    level.area = area;
    levels.push_back(std::move(level));
  };

  StageReader stage_reader;
  std::string collected;
  collected.reserve(document.size() / 16);
  Lines lines(document);
  std::size_t number = 0;
  while (const auto line = lines.next()) {
    ++number;
    if (line->starts_with("#!next")) {
      if (has_stage_rows(collected)) {
        auto level = parse_level_with(collected, stage_reader);
        if (level) {
          keep(std::move(*level));
        } else if (level.error().kind != ReadErrorKind::EmptyLevel) {
          ReadError error = std::move(level.error());
          error.message = fmt::format("{}: {}", number, error.message);
          error.line = number;
          return std::unexpected(std::move(error));
        }
      }
      collected.clear();
    }
    collected += *line;
    collected += '\n';
  }

  if (last_stage_has_content(collected)) {
    auto level = parse_level_with(collected, stage_reader);
    if (level) {
      keep(std::move(*level));
    } else if (level.error().kind == ReadErrorKind::EmptyLevel) {
      return std::unexpected(error_of(ReadErrorKind::NoLevels, "Empty Levels"));
    } else {
      return std::unexpected(std::move(level.error()));
    }
  }

  if (levels.empty()) {
    return std::unexpected(error_of(ReadErrorKind::NoLevels, "Empty Levels"));
  }
  std::set<std::string_view> ids;
  for (const Level& level : levels) {
    if (!ids.insert(level.id.view()).second) {
      return std::unexpected(
          error_of(ReadErrorKind::DuplicateIds,
                   fmt::format("Not all ids are unique, how about: {}", fresh_id_suggestion())));
    }
  }
  return levels;
}

std::string_view embedded_level_document() {
  return assets::level_document_text();
}

}  // namespace tessarine::compute::world
