// Stage parsing, location numbers, exits, placement and the program-text checks. Stage
// parsing runs on the compute thread (and the reference's demos); location numbers are handed
// out on the compute thread and read from the render thread.
#include "tessarine_compute/world/level_stage.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "world/hashing.hpp"
#include "world/stage_reader.hpp"

namespace tessarine::compute::world {

namespace {

constexpr std::size_t k_failed_parse_score = 999999;  // worse than any layout can score

ReadError content_error(std::string message) {
  return ReadError{.kind = ReadErrorKind::Content, .message = std::move(message)};
}

bool is_ascii_white_space(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

void add_token(TokenRows& rows, std::string_view token) {
  rows.tokens.push_back(token);
  rows.is_tile.push_back(token == "." ? 0 : 1);
}

// Adds the tokens of one row to `rows`; a row of white space adds none.
void split_tokens(std::string_view row, TokenRows& rows) {
  const char* cursor = row.data();
  const char* const end = row.data() + row.size();
  const char* token = nullptr;
  while (cursor != end) {
    const char* const at = cursor;
    const auto byte = static_cast<unsigned char>(*cursor);
    bool blank = false;
    if (byte < 0x80) {
      blank = is_ascii_white_space(byte);
      ++cursor;
    } else {
      blank = platform::is_white_space(platform::decode_utf8_next(cursor, end));
    }
    if (blank && token != nullptr) {
      add_token(rows, std::string_view(token, static_cast<std::size_t>(at - token)));
      token = nullptr;
    } else if (!blank && token == nullptr) {
      token = at;
    }
  }
  if (token != nullptr) {
    add_token(rows, std::string_view(token, static_cast<std::size_t>(end - token)));
  }
}

// Reads the token rows of a text whose bytes are UTF-8 (as `token_source` makes them) into
// `rows`: lines that are empty, comments or white space only are no rows.
void read_token_rows(std::string_view text, TokenRows& rows) {
  rows.tokens.clear();
  rows.is_tile.clear();
  rows.row_starts.assign(1, 0);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty() && !line.starts_with('#')) {
      split_tokens(line, rows);
      if (rows.tokens.size() > rows.row_starts.back()) {
        rows.row_starts.push_back(rows.tokens.size());
      }
    }
    start = end + 1;
  }
}

// Whether every byte sequence of `text` is UTF-8; a U+FFFD written out is, one that stands
// for malformed bytes is not.
bool is_utf8(std::string_view text) {
  const char* cursor = text.data();
  const char* const end = text.data() + text.size();
  while (cursor != end) {
    if (static_cast<unsigned char>(*cursor) < 0x80) {
      ++cursor;
      continue;
    }
    const char* const at = cursor;
    if (platform::decode_utf8_next(cursor, end) == platform::k_replacement_char &&
        std::string_view(at, static_cast<std::size_t>(cursor - at)) != "\xEF\xBF\xBD") {
      return false;
    }
  }
  return true;
}

// The text tokens are read from: `text` itself when it is UTF-8, else its characters encoded
// again, so that bytes that are not UTF-8 read as U+FFFD in tokens and messages alike.
std::string_view token_source(std::string_view text, std::string& storage) {
  if (is_utf8(text)) {
    return text;
  }
  storage = platform::encode_utf8(platform::decode_utf8(text));
  return storage;
}

std::int32_t floor_div2(std::int64_t value) {
  return static_cast<std::int32_t>(value >= 0 ? value / 2 : -((-value + 1) / 2));
}

// Whether the tile in `row` and `column` points down with the given parity.
bool points_down(std::size_t row, std::size_t column, int parity) {
  return (row + column + static_cast<std::size_t>(parity)) % 2 == 0;
}

// The number of tokens in the longest row.
std::size_t widest_row(const TokenRows& rows) {
  std::size_t widest = 0;
  for (std::size_t r = 0; r < rows.row_count(); ++r) {
    widest = std::max(widest, rows.row_size(r));
  }
  return widest;
}

// How many tiles of the rows have no neighbour among them when laid out with parity 0 and with
// parity 1. Tiles in neighbouring places always differ in orientation, so a side is shared
// exactly when the place beside a tile, or above a point-down and below a point-up one, holds a
// tile too.
std::array<std::size_t, 2> isolated_tile_counts(const TokenRows& rows) {
  std::array<std::size_t, 2> isolated{};
  const unsigned char* const is_tile = rows.is_tile.data();
  for (std::size_t r = 0; r < rows.row_count(); ++r) {
    const std::size_t begin = rows.row_starts[r];
    const std::size_t size = rows.row_size(r);
    const std::size_t above_begin = r > 0 ? rows.row_starts[r - 1] : 0;
    const std::size_t above_size = r > 0 ? rows.row_size(r - 1) : 0;
    const std::size_t below_begin = rows.row_starts[r + 1];
    const std::size_t below_size = r + 1 < rows.row_count() ? rows.row_size(r + 1) : 0;
    for (std::size_t c = 0; c < size; ++c) {
      if (is_tile[begin + c] == 0 || (c > 0 && is_tile[begin + c - 1] != 0) ||
          (c + 1 < size && is_tile[begin + c + 1] != 0)) {
        continue;
      }
      const bool above = c < above_size && is_tile[above_begin + c] != 0;
      const bool below = c < below_size && is_tile[below_begin + c] != 0;
      // A tile points down with one parity exactly when it points up with the other.
      const bool down_at_even = points_down(r, c, 0);
      isolated[0] += (down_at_even ? above : below) ? 0 : 1;
      isolated[1] += (down_at_even ? below : above) ? 0 : 1;
    }
  }
  return isolated;
}

// Builds the tiles of non-empty token rows laid out with `parity` (see parse_tile_rows) into
// `tiles`, giving the index of the start tile when the rows mark one.
std::expected<std::optional<std::size_t>, ReadError> build_tile_rows(
    const TokenRows& rows, int parity, std::vector<TriangleTile>& tiles,
    std::vector<char32_t>& off_switches) {
  const auto row_count = static_cast<std::int64_t>(rows.row_count());
  const auto column_count = static_cast<std::int64_t>(widest_row(rows));

  tiles.clear();
  tiles.reserve(rows.tokens.size());
  off_switches.clear();
  std::optional<std::size_t> start;
  for (std::int64_t r = 0; r < row_count; ++r) {
    const auto row = static_cast<std::size_t>(r);
    const std::size_t begin = rows.row_starts[row];
    for (std::size_t c = 0; c < rows.row_size(row); ++c) {
      if (rows.is_tile[begin + c] == 0) {
        continue;
      }
      const std::string_view token = rows.tokens[begin + c];
      // Read in place; after a failure the buffer's last tile is left half read.
      TriangleTile& tile = tiles.emplace_back();
      tile.pos = {static_cast<std::int32_t>(static_cast<std::int64_t>(c) - column_count / 2),
                  floor_div2(row_count - 1) - static_cast<std::int32_t>(r)};
      tile.point_down = points_down(row, c, parity);
      if (auto parsed = parse_tile_token(tile, token); !parsed) {
        return std::unexpected(content_error(std::move(parsed.error())));
      }
      if (const auto* kind = std::get_if<tile_kind::Usable>(&tile.variant)) {
        if (const auto* power = std::get_if<usable::PowerSwitch>(&kind->usable);
            power && !power->initially_on) {
          off_switches.push_back(power->label);
        }
      }
      if (token == "s" && !start) {
        if (!tile.point_down) {
          return std::unexpected(content_error("Start tile must be point-down"));
        }
        start = tiles.size() - 1;
      }
    }
  }

  for (char32_t label : off_switches) {
    for (TriangleTile& tile : tiles) {
      if (std::holds_alternative<tile_kind::Exit>(tile.variant) && tile.label == label) {
        tile.variant = tile_kind::Exit{false};
      }
    }
  }
  return start;
}

// Writes the normalised form of a stage text (see normalise_stage_text) into `out`.
void normalise_stage_text_into(std::string_view text, std::string& out) {
  // One pass: a run of spaces (carriage returns dropped, so they split no run) is written as
  // one space only when the line goes on after it and did not start with it. A space written
  // stands for at least one read, so the text never grows.
  const std::string_view trimmed = platform::trim_white_space(text);
  out.resize_and_overwrite(trimmed.size(), [trimmed](char* begin, std::size_t) {
    char* write = begin;
    bool space_pending = false;
    bool line_start = true;
    for (char c : trimmed) {
      if (c == '\r') {
        continue;
      }
      if (c == ' ') {
        space_pending = true;
        continue;
      }
      if (c == '\n') {
        line_start = true;
      } else {
        if (space_pending && !line_start) {
          *write++ = ' ';
        }
        line_start = false;
      }
      space_pending = false;
      *write++ = c;
    }
    return static_cast<std::size_t>(write - begin);
  });
}

std::expected<TileRows, ReadError> empty_level() {
  return std::unexpected(ReadError{.kind = ReadErrorKind::EmptyLevel, .message = "Empty Level"});
}

// The world point of grid position `pos` on a stage whose tiles lie at `offset`.
Vec2 world_point(GridPos pos, Vec2 offset) {
  return {static_cast<float>(pos.x) * k_tile_width + offset.x,
          static_cast<float>(pos.y) * k_tile_height + offset.y};
}

// Each thread draws location numbers from a generator of its own, seeded by the operating
// system unless a caller reseeds it.
std::mt19937_64& location_generator() {
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
  }()};
  return generator;
}

}  // namespace

std::expected<TileRows, ReadError> parse_tile_rows(std::string_view text, int parity) {
  std::string storage;
  TokenRows rows;
  read_token_rows(token_source(text, storage), rows);
  if (rows.row_count() == 0) {
    return empty_level();
  }
  TileRows result;
  std::vector<char32_t> off_switches;
  auto start = build_tile_rows(rows, parity, result.tiles, off_switches);
  if (!start) {
    return std::unexpected(std::move(start.error()));
  }
  result.start = *start;
  return result;
}

std::string normalise_stage_text(std::string_view text) {
  std::string out;
  normalise_stage_text_into(text, out);
  return out;
}

TileIds::TileIds(const TileIds& other) {
  std::shared_lock lock(other.mutex_);
  by_position_ = other.by_position_;
  by_number_ = other.by_number_;
}

TileIds& TileIds::operator=(const TileIds& other) {
  if (this != &other) {
    std::map<GridPos, std::uint32_t> by_position;
    std::map<std::uint32_t, GridPos> by_number;
    {
      std::shared_lock lock(other.mutex_);
      by_position = other.by_position_;
      by_number = other.by_number_;
    }
    std::unique_lock lock(mutex_);
    by_position_ = std::move(by_position);
    by_number_ = std::move(by_number);
  }
  return *this;
}

std::optional<std::uint32_t> TileIds::number_at(GridPos pos) const {
  std::shared_lock lock(mutex_);
  const auto found = by_position_.find(pos);
  return found == by_position_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<GridPos> TileIds::position_of(std::uint32_t number) const {
  std::shared_lock lock(mutex_);
  const auto found = by_number_.find(number);
  return found == by_number_.end() ? std::nullopt : std::optional(found->second);
}

bool TileIds::contains(std::uint32_t number) const {
  std::shared_lock lock(mutex_);
  return by_number_.contains(number);
}

std::size_t TileIds::size() const {
  std::shared_lock lock(mutex_);
  return by_number_.size();
}

void TileIds::store(GridPos pos, std::uint32_t number) {
  std::unique_lock lock(mutex_);
  by_position_[pos] = number;
  by_number_[number] = pos;
}

std::expected<LevelStage, ReadError> LevelStage::parse(std::string_view text) {
  StageReader reader;
  auto draft = reader.read(text);
  if (!draft) {
    return std::unexpected(std::move(draft.error()));
  }
  return share_draft(std::move(*draft));
}

LevelStage share_draft(StageDraft draft) {
  LevelStage stage;
  stage.tiles = std::make_shared<const TileMap>(std::move(draft.tiles));
  stage.label_tiles =
      std::make_shared<const std::map<char32_t, GridPos>>(std::move(draft.label_tiles));
  stage.bot_initial = draft.bot_initial;
  stage.design_hash = std::make_shared<const std::string>(std::move(draft.design_hash));
  return stage;
}

std::expected<StageDraft, ReadError> StageReader::read(std::string_view text) {
  normalise_stage_text_into(text, normalised_);
  read_token_rows(token_source(normalised_, recoded_), rows_);
  if (rows_.row_count() == 0) {
    return std::unexpected(empty_level().error());
  }

  // Orient the layout so its tiles touch as much as possible: the odd parity is kept when it
  // scores below the even one, a failed parse scoring k_failed_parse_score. Which places touch
  // does not depend on the tiles' kinds, so the scores are counted before any tile is built,
  // and usually one parity alone is built.
  const std::array<std::size_t, 2> isolated = isolated_tile_counts(rows_);
  using Built = std::expected<std::optional<std::size_t>, ReadError>;  // the start tile's index
  std::optional<Built> built[2];
  const auto build = [&](int parity) -> Built& {
    auto& slot = built[parity];
    if (!slot) {
      slot = build_tile_rows(rows_, parity, tiles_[parity], off_switches_);
    }
    return *slot;
  };
  const auto score = [&](int parity) {
    return build(parity) ? isolated[parity] : k_failed_parse_score;
  };
  const bool odd_kept = [&] {
    if (isolated[1] >= isolated[0] && build(0)) {
      return false;
    }
    if (isolated[1] < isolated[0] && isolated[1] < k_failed_parse_score && build(1)) {
      return true;
    }
    return score(1) < score(0);
  }();
  Built& kept = build(odd_kept ? 1 : 0);
  if (!kept) {
    return std::unexpected(std::move(kept.error()));
  }
  std::vector<TriangleTile>& tiles = tiles_[odd_kept ? 1 : 0];
  if (tiles.empty()) {
    return std::unexpected(content_error("Stage has no tiles: every token of its rows is \".\""));
  }

  StageDraft draft;
  const TriangleTile& robot_tile = tiles[kept->value_or(tiles.size() - 1)];
  draft.bot_initial = {robot_tile.pos, Facing::North};
  for (const TriangleTile& tile : tiles) {
    if (tile.label) {
      draft.label_tiles[*tile.label] = tile.pos;
    }
  }

  // Map order is by column, then upwards. Counted into columns, and taken bottom row first
  // within each, the tiles need no sort, and the map grows at its end without searching.
  const std::size_t column_count = widest_row(rows_);
  const auto column_of = [&](const TriangleTile& tile) {
    return static_cast<std::size_t>(std::int64_t{tile.pos.x} +
                                    static_cast<std::int64_t>(column_count / 2));
  };
  column_starts_.assign(column_count + 1, 0);
  for (const TriangleTile& tile : tiles) {
    ++column_starts_[column_of(tile) + 1];
  }
  std::partial_sum(column_starts_.begin(), column_starts_.end(), column_starts_.begin());
  map_order_.resize(tiles.size());
  for (std::size_t index = tiles.size(); index-- > 0;) {
    map_order_[column_starts_[column_of(tiles[index])]++] = index;
  }
  for (std::size_t index : map_order_) {
    const GridPos pos = tiles[index].pos;
    draft.tiles.emplace_hint(draft.tiles.end(), pos, std::move(tiles[index]));
  }
  draft.design_hash = blake2s_hex(normalised_);
  return draft;
}

LevelStage LevelStage::default_stage() {
  auto stage = parse("n");
  if (!stage) {
    platform::fatal(fmt::format("the default stage does not parse: {}", stage.error().message));
  }
  return std::move(*stage);
}

LevelStage LevelStage::fresh_copy() const {
  LevelStage copy;
  copy.tiles = tiles;
  copy.label_tiles = label_tiles;
  copy.design_hash = design_hash;
  copy.bot_initial = bot_initial;
  return copy;
}

std::optional<TriangleTile> LevelStage::tile_by_label(char32_t label) const {
  const auto position = label_tiles->find(label);
  if (position == label_tiles->end()) {
    return std::nullopt;
  }
  const auto tile = tiles->find(position->second);
  return tile == tiles->end() ? std::nullopt : std::optional(tile->second);
}

std::optional<TileIdPosition> LevelStage::tile_id_position(std::uint32_t number) const {
  const auto pos = tile_ids.position_of(number);
  if (!pos || tiles->empty()) {
    return std::nullopt;
  }
  // Every tile of a stage shares one offset, and orientation alternates with each grid step.
  const TriangleTile& reference = tiles->begin()->second;
  const std::int64_t steps = std::llabs(std::int64_t{pos->x} - reference.pos.x) +
                             std::llabs(std::int64_t{pos->y} - reference.pos.y);
  return TileIdPosition{world_point(*pos, reference.level_offset),
                        steps % 2 == 0 ? reference.point_down : !reference.point_down};
}

std::expected<std::uint32_t, std::string> LevelStage::location_id(std::int32_t x,
                                                                  std::int32_t y) const {
  const GridPos pos{x, y};
  if (const auto number = tile_ids.number_at(pos)) {
    return *number;
  }
  if (tile_ids.size() >= k_location_number_count) {
    return std::unexpected(fmt::format("No location number left for ({}, {}): all {} are in use", x,
                                       y, k_location_number_count));
  }
  std::uniform_int_distribution<std::uint32_t> draw(k_first_location_number,
                                                    k_last_location_number);
  std::uint32_t number = draw(location_generator());
  while (tile_ids.contains(number)) {
    number = draw(location_generator());
  }
  tile_ids.store(pos, number);
  return number;
}

void seed_location_numbers(std::uint64_t seed) {
  location_generator().seed(seed);
}

bool LevelStage::is_powered(std::int32_t x, std::int32_t y) const {
  const auto tile = tiles->find(GridPos{x, y});
  if (tile == tiles->end()) {
    return false;
  }
  const auto* exit = std::get_if<tile_kind::Exit>(&tile->second.variant);
  if (exit == nullptr) {
    return false;
  }
  if (!tile->second.label) {
    return exit->open;
  }
  // A flipped switch turns its exits from their starting state to the other one.
  return power_toggles.contains(*tile->second.label) ? !exit->open : exit->open;
}

StageBounds stage_bounds(const LevelStage& stage) {
  if (!stage.tiles || stage.tiles->empty()) {
    return {};
  }
  constexpr float k_inf = std::numeric_limits<float>::infinity();
  StageBounds bounds{{k_inf, k_inf}, {-k_inf, -k_inf}};
  for (const auto& [pos, tile] : *stage.tiles) {
    const Vec2 point = world_point(pos, tile.level_offset);
    bounds.min.x = std::min(bounds.min.x, point.x - k_tile_width);
    bounds.max.x = std::max(bounds.max.x, point.x + k_tile_width);
    bounds.min.y = std::min(bounds.min.y, point.y);
    bounds.max.y = std::max(bounds.max.y, point.y + k_tile_height);
  }
  return bounds;
}

bool lines_contain_comparison(std::span<const std::string> lines) {
  return std::ranges::any_of(
      lines, [](const std::string& line) { return line.find_first_of("<>") != std::string::npos; });
}

bool syntax_requirement_met(bool flag, std::span<const std::string> lines) {
  if (!flag) {
    return std::ranges::any_of(
        lines, [](const std::string& line) { return platform::trim_white_space(line) == "loop"; });
  }
  const bool has_branch_or_loop = std::ranges::any_of(lines, [](const std::string& line) {
    const std::string_view trimmed = platform::trim_white_space(line);
    return trimmed.starts_with("else") || trimmed.starts_with("while");
  });
  if (!has_branch_or_loop) {
    return false;
  }
  return lines_contain_comparison(lines) || std::ranges::any_of(lines, [](const std::string& line) {
           return line.find(" and ") != std::string::npos || line.find(" or ") != std::string::npos;
         });
}

}  // namespace tessarine::compute::world
