// Mirroring stage texts and levels left to right. Pure.
#include "world/level_mirror.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "world/level_document.hpp"

namespace tessarine::compute::world {

namespace {

// The glyphs that change when mirrored, each with its image (UTF-8).
struct GlyphSwap {
  std::string_view from;
  std::string_view to;
};
// Both directions of a pair are listed because mirror_token looks up `from` alone; with one entry
// missing, mirroring twice would not give the first text back.
constexpr GlyphSwap k_swaps[] = {
    {"\U0001F866", "\U0001F867"},  // south-east launcher to south-west
    {"\U0001F867", "\U0001F866"},
    {"\u21e0", "\u21e2"},  // left arrow to right
    {"\u21e2", "\u21e0"},
};

// Consumes the token from the front, so an image just written is never looked at again and swapped
// back. Where no glyph matches, a single byte is copied; that cannot split a glyph, since a UTF-8
// sequence never matches from the middle of another character.
std::string mirror_token(std::string_view token) {
  std::string out;
  while (!token.empty()) {
    bool swapped = false;
    for (const GlyphSwap& swap : k_swaps) {
      if (token.starts_with(swap.from)) {
        out += swap.to;
        token.remove_prefix(swap.from.size());
        swapped = true;
        break;
      }
    }
    if (!swapped) {
      out += token.front();
      token.remove_prefix(1);
    }
  }
  return out;
}

// The lines are views into `text`, which must outlive them. A final newline adds no empty line,
// while inner ones are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // tokens_of splits at spaces and tabs alone, so a carriage return left here would stick to the
    // last token of the row.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (true) {
    const std::size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string_view::npos) break;
    // The last token has no blank after it; the minimum turns npos into the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t", begin), line.size());
    tokens.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return tokens;
}

// Must agree with the swaps mirror_token makes in the text, since `mirrors` compares its result
// with the parsed mirror. Store directions are swapped in place, so {Left, Right} becomes {Right,
// Left}; kinds without a side come back unchanged.
TileKind mirrored_kind(const TileKind& kind) {
  if (const auto* launcher = std::get_if<tile_kind::Launcher>(&kind)) {
    switch (launcher->side) {
      case DownTileSide::SouthEast:
        return tile_kind::Launcher{DownTileSide::SouthWest};
      case DownTileSide::SouthWest:
        return tile_kind::Launcher{DownTileSide::SouthEast};
      case DownTileSide::North:
        return kind;
    }
  }
  if (const auto* usable = std::get_if<tile_kind::Usable>(&kind)) {
    if (const auto* store = std::get_if<usable::Direction>(&usable->usable)) {
      usable::Direction mirrored = *store;
      for (StoreDirection& direction : mirrored.directions) {
        if (direction == StoreDirection::Left) {
          direction = StoreDirection::Right;
        } else if (direction == StoreDirection::Right) {
          direction = StoreDirection::Left;
        }
      }
      return tile_kind::Usable{mirrored};
    }
  }
  return kind;
}

// The text of a stage item with its rows mirrored, or none when the mirror is not a stage.
std::optional<std::string> mirrored_stage(std::string_view text) {
  // A text without rows has nothing to mirror and would fail to parse, so it passes through
  // unchanged.
  if (!has_stage_rows(text)) return std::string(text);
  const auto original = LevelStage::parse(text);
  std::string mirrored_text = mirror_stage_text(text);
  const auto mirrored = LevelStage::parse(mirrored_text);
  // The parser chooses the orientation of the tiles itself, so a correctly reversed text can still
  // give a different stage; only comparing the two parsed stages shows it.
  if (!original || !mirrored || !mirrors(*original, *mirrored)) return std::nullopt;
  return mirrored_text;
}

}  // namespace

// Works in two passes, because the widest row must be known before a row can be reversed: "a b c"
// over "d" becomes "c b a" over ". . d". Without the padding, short rows would shift sideways
// against the others.
std::string mirror_stage_text(std::string_view text) {
  std::vector<std::vector<std::string_view>> rows;
  std::size_t widest = 0;
  for (const std::string_view line : split_lines(text)) {
    if (line.starts_with('#')) continue;
    std::vector<std::string_view> tokens = tokens_of(line);
    if (tokens.empty()) continue;
    widest = std::max(widest, tokens.size());
    rows.push_back(std::move(tokens));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    // The decrement sits in the condition so that the unsigned column runs from widest - 1 down to
    // 0 without wrapping.
    for (std::size_t column = widest; column-- > 0;) {
      if (!line.empty()) line += ' ';
      line += column < row.size() ? mirror_token(row[column]) : std::string(".");
    }
    out += line + "\n";
  }
  return out;
}

bool mirrors(const LevelStage& original, const LevelStage& mirrored) {
  // Distinct tiles have distinct mirror places, so with equal counts, finding an image for each
  // original tile also proves that the mirrored stage has no extra ones.
  if (original.tiles->size() != mirrored.tiles->size()) return false;
  // The mirror column of x is shift - x; the starts fix the shift.
  const std::int32_t shift = original.bot_initial.pos.x + mirrored.bot_initial.pos.x;
  // Rows keep their height, so y is compared directly. For x, four columns lie at -2 to 1: a start
  // at -2 has its image at 1, the shift is -1, and a tile at 0 must reappear at -1.
  if (original.bot_initial.pos.y != mirrored.bot_initial.pos.y) return false;
  for (const auto& [pos, tile] : *original.tiles) {
    const auto image = mirrored.tiles->find(GridPos{shift - pos.x, pos.y});
    if (image == mirrored.tiles->end()) return false;
    const TriangleTile& other = image->second;
    if (other.point_down != tile.point_down || other.unknown != tile.unknown ||
        other.label != tile.label || other.variant != mirrored_kind(tile.variant)) {
      return false;
    }
  }
  return true;
}

// Copies the wanted level item by item into `chunk`, an item being a directive and the lines up to
// the next one, and then parses that text as a level.
std::expected<Level, ReadError> mirrored_level(std::string_view document, std::string_view id) {
  const std::vector<std::string_view> lines = split_lines(document);
  std::string chunk;
  bool inside = false;
  bool stage_item = false;  // the lines collected belong to a stage
  std::string item_line;    // the directive that opened the item
  std::string pending;      // the lines of the item
  const auto finish = [&] {
    if (stage_item) {
      if (const auto mirrored = mirrored_stage(pending)) {
        chunk += item_line + "\n" + *mirrored;
      } else if (item_line.starts_with("#!next")) {
        chunk += item_line + "\n";  // the level keeps its attributes without this stage
      }
    } else if (!item_line.empty()) {
      chunk += item_line + "\n" + pending;
    }
    item_line.clear();
    pending.clear();
  };
  for (const std::string_view line : lines) {
    const bool directive = line.size() >= 2 && line.starts_with("#!");
    if (line.starts_with("#!next")) {
      // The next level's directive ends this one, so the first level with a matching id wins. The
      // item still being collected is written after the loop.
      if (inside) break;
      if (parse_level_id(line) != id) continue;
      inside = true;
    }
    if (!inside) continue;
    if (!directive) {
      pending += std::string(line) + "\n";
      continue;
    }
    // Must run before item_line and stage_item are replaced, since it reads both for the item that
    // just ended. On the level's own opening directive nothing has been collected yet and it
    // writes nothing.
    finish();
    item_line = std::string(line);
    stage_item = line.starts_with("#!next") || line.starts_with("#!variant");
  }
  if (!inside) {
    return std::unexpected(ReadError{ReadErrorKind::Content,
                                     "no level " + std::string(id) + " in the document", 0, 0});
  }
  // No directive follows the last item, so it is written here.
  finish();
  return parse_level(chunk);
}

}  // namespace tessarine::compute::world
