// Stage parsing, location numbers, exits, placement and the program-text checks. Stage
// parsing runs on the compute thread (and the reference's demos); location numbers are handed
// out on the compute thread and read from the render thread.
#include "tessarine_compute/world/level_stage.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "world/hashing.hpp"

namespace tessarine::compute::world {

namespace {

constexpr std::size_t k_failed_parse_score = 999999;  // worse than any layout can score

ReadError content_error(std::string message) {
  return ReadError{.kind = ReadErrorKind::Content, .message = std::move(message)};
}

// A row's tokens: its runs of characters that are not Unicode white space.
std::vector<std::string> split_tokens(std::string_view row) {
  std::vector<std::string> tokens;
  std::string token;
  for (char32_t c : platform::decode_utf8(row)) {
    if (platform::is_white_space(c)) {
      if (!token.empty()) {
        tokens.push_back(std::move(token));
        token.clear();
      }
    } else {
      token += platform::encode_utf8(c);
    }
  }
  if (!token.empty()) {
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool is_blank_row(std::string_view line) {
  return platform::trim_white_space(line).empty();
}

std::int32_t floor_div2(std::int64_t value) {
  return static_cast<std::int32_t>(value >= 0 ? value / 2 : -((-value + 1) / 2));
}

// How many tiles of the list have no neighbour in it.
std::size_t isolated_tile_count(const std::vector<TriangleTile>& tiles) {
  // A sorted array rather than a map: every stage of the document is parsed twice at start.
  std::vector<const TriangleTile*> by_position;
  by_position.reserve(tiles.size());
  for (const TriangleTile& tile : tiles) {
    by_position.push_back(&tile);
  }
  const auto position_less = [](const TriangleTile* a, const TriangleTile* b) {
    return a->pos < b->pos;
  };
  std::ranges::stable_sort(by_position, position_less);
  std::size_t isolated = 0;
  for (const TriangleTile& tile : tiles) {
    const GridPos candidates[] = {
        {tile.pos.x - 1, tile.pos.y},
        {tile.pos.x + 1, tile.pos.y},
        {tile.pos.x, tile.point_down ? tile.pos.y + 1 : tile.pos.y - 1},
    };
    const bool has_neighbour = std::ranges::any_of(candidates, [&](GridPos pos) {
      // The last tile at a position wins, as a later row's tile replaces an earlier one.
      const auto after = std::ranges::upper_bound(by_position, pos, std::less<>{},
                                                  [](const TriangleTile* t) { return t->pos; });
      return after != by_position.begin() && (*std::prev(after))->pos == pos &&
             tiles_adjacent(tile, **std::prev(after));
    });
    if (!has_neighbour) {
      ++isolated;
    }
  }
  return isolated;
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
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (!line.empty() && !line.starts_with('#') && !is_blank_row(line)) {
      rows.push_back(split_tokens(line));
    }
    start = end + 1;
  }
  if (rows.empty()) {
    return std::unexpected(ReadError{.kind = ReadErrorKind::EmptyLevel, .message = "Empty Level"});
  }

  const auto row_count = static_cast<std::int64_t>(rows.size());
  std::int64_t column_count = 0;
  for (const auto& row : rows) {
    column_count = std::max(column_count, static_cast<std::int64_t>(row.size()));
  }

  TileRows result;
  std::vector<char32_t> off_switches;
  for (std::int64_t r = 0; r < row_count; ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(row.size()); ++c) {
      const std::string& token = row[static_cast<std::size_t>(c)];
      if (token == ".") {
        continue;
      }
      TriangleTile tile;
      tile.pos = {static_cast<std::int32_t>(c - column_count / 2),
                  floor_div2(row_count - 1) - static_cast<std::int32_t>(r)};
      tile.point_down = (r + c + parity) % 2 == 0;
      if (auto parsed = parse_tile_token(tile, token); !parsed) {
        return std::unexpected(content_error(std::move(parsed.error())));
      }
      if (const auto* kind = std::get_if<tile_kind::Usable>(&tile.variant)) {
        if (const auto* power = std::get_if<usable::PowerSwitch>(&kind->usable);
            power && !power->initially_on) {
          off_switches.push_back(power->label);
        }
      }
      if (token == "s" && !result.start) {
        if (!tile.point_down) {
          return std::unexpected(content_error("Start tile must be point-down"));
        }
        result.start = result.tiles.size();
      }
      result.tiles.push_back(std::move(tile));
    }
  }

  for (char32_t label : off_switches) {
    for (TriangleTile& tile : result.tiles) {
      if (std::holds_alternative<tile_kind::Exit>(tile.variant) && tile.label == label) {
        tile.variant = tile_kind::Exit{false};
      }
    }
  }
  return result;
}

std::string normalise_stage_text(std::string_view text) {
  std::string collapsed;
  collapsed.reserve(text.size());
  for (char c : platform::trim_white_space(text)) {
    if (c == '\r' || (c == ' ' && collapsed.ends_with(' '))) {
      continue;
    }
    collapsed.push_back(c);
  }
  // After collapsing, a line holds at most one space at either end.
  std::string out;
  out.reserve(collapsed.size());
  std::size_t start = 0;
  while (start <= collapsed.size()) {
    const std::size_t end = std::min(collapsed.find('\n', start), collapsed.size());
    std::string_view line = std::string_view(collapsed).substr(start, end - start);
    if (line.starts_with(' ')) {
      line.remove_prefix(1);
    }
    if (line.ends_with(' ')) {
      line.remove_suffix(1);
    }
    out += line;
    if (end < collapsed.size()) {
      out.push_back('\n');
    }
    start = end + 1;
  }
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
  const std::string normalised = normalise_stage_text(text);

  // Orient the layout so its tiles touch as much as possible; a failed parity never wins.
  auto even = parse_tile_rows(normalised, 0);
  auto odd = parse_tile_rows(normalised, 1);
  const std::size_t even_score = even ? isolated_tile_count(even->tiles) : k_failed_parse_score;
  const std::size_t odd_score = odd ? isolated_tile_count(odd->tiles) : k_failed_parse_score;
  auto& kept = odd_score < even_score ? odd : even;
  if (!kept) {
    return std::unexpected(std::move(kept.error()));
  }
  TileRows& rows = *kept;
  if (rows.tiles.empty()) {
    return std::unexpected(content_error("Stage has no tiles: every token of its rows is \".\""));
  }

  LevelStage stage;
  const TriangleTile& robot_tile = rows.tiles[rows.start.value_or(rows.tiles.size() - 1)];
  stage.bot_initial = {robot_tile.pos, Facing::North};

  std::map<char32_t, GridPos> labels;
  TileMap tiles;
  for (TriangleTile& tile : rows.tiles) {
    if (tile.label) {
      labels[*tile.label] = tile.pos;
    }
    const GridPos pos = tile.pos;
    tiles.insert_or_assign(pos, std::move(tile));
  }
  stage.tiles = std::make_shared<const TileMap>(std::move(tiles));
  stage.label_tiles = std::make_shared<const std::map<char32_t, GridPos>>(std::move(labels));
  stage.design_hash = std::make_shared<const std::string>(blake2s_hex(normalised));
  return stage;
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
