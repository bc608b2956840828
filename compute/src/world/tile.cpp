// The tile-token grammar. Pure functions; any thread.
//
// A token is read from its end:
//
//   token  := body [label] ["?"]  |  body ["?"] [label]
//   label  := any one character, split off only when the token has two or more characters
//             left and its last one is not a dashed arrow
//   body   := "n" | "s" | "" | "." | "x" | "^" | "🡦" | "🡧" | "k" | "p0" | "p1" | arrow+
//   arrow  := "⇠" | "⇡" | "⇢" | "⇣"
#include "tessarine_compute/world/tile.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <variant>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"

namespace tessarine::compute::world {

namespace {

// is_dashed_arrow tests a range, so it relies on these four code points being consecutive, with
// left first and down last.
constexpr char32_t k_arrow_left = U'\u21E0';
constexpr char32_t k_arrow_up = U'\u21E1';
constexpr char32_t k_arrow_right = U'\u21E2';
constexpr char32_t k_arrow_down = U'\u21E3';
constexpr char32_t k_launcher_south_east = U'\U0001F866';
constexpr char32_t k_launcher_south_west = U'\U0001F867';

// Decides whether a token's last character can be a label: a dashed arrow belongs to the body
// instead.
bool is_dashed_arrow(char32_t c) {
  return c >= k_arrow_left && c <= k_arrow_down;
}

// An empty result makes parse_direction_body refuse the whole token.
std::optional<StoreDirection> arrow_direction(char32_t c) {
  switch (c) {
    case k_arrow_up:
      return StoreDirection::Up;
    case k_arrow_down:
      return StoreDirection::Down;
    case k_arrow_left:
      return StoreDirection::Left;
    case k_arrow_right:
      return StoreDirection::Right;
    default:
      return std::nullopt;
  }
}

// Reads the tokens made of one letter that no label or arrow rule applies to, alone or followed
// by "?": a lone "?" is unknown floor. False, with the tile untouched, for other tokens.
bool read_one_letter_token(TriangleTile& tile, std::string_view token) {
  if (token.size() != 1 && (token.size() != 2 || token[1] != '?' || token[0] == '?')) {
    return false;
  }
  switch (token[0]) {
    case '?':
    case 'n':
    case 's':
      tile.variant = tile_kind::Normal{};
      break;
    case '.':
      tile.variant = tile_kind::Absent{};
      break;
    case 'x':
      tile.variant = tile_kind::Exit{true};
      break;
    default:
      // Other single letters, such as "k" and "^", need the label or parity rules of
      // parse_tile_token.
      return false;
  }
  // The flag is only raised, never lowered, so a tile passed in as unknown stays unknown.
  if (token.size() == 2 || token[0] == '?') {
    tile.unknown = true;
  }
  return true;
}

std::string quoted_char(char32_t c) {
  return fmt::format("'{}'", platform::encode_utf8(c));
}

std::string to_string(const Usable& usable) {
  return std::visit(
      [](const auto& kind) -> std::string {
        using Kind = std::decay_t<decltype(kind)>;
        // The last branch takes whatever alternative is left and reads `label` and `initially_on`,
        // so a new kind of usable without those members will not compile until it gets its own
        // branch.
        if constexpr (std::is_same_v<Kind, usable::TileId>) {
          return fmt::format("TileId {{ label: {} }}", quoted_char(kind.label));
        } else if constexpr (std::is_same_v<Kind, usable::Direction>) {
          std::string list;
          for (StoreDirection direction : kind.directions) {
            // The list is still empty before the first name, so separators stand only between
            // names: "Up, Left".
            list += list.empty() ? "" : ", ";
            list += to_string(direction);
          }
          return fmt::format("Direction([{}])", list);
        } else {
          return fmt::format("PowerSwitch {{ label: {}, initially_on: {} }}",
                             quoted_char(kind.label), kind.initially_on);
        }
      },
      usable);
}

// The direction tile a body of arrows makes, or the error for its first bad character.
std::expected<TileKind, std::string> parse_direction_body(std::u32string_view body,
                                                          bool point_down) {
  usable::Direction store;
  // All characters are read before the first arrow is judged, so a bad character anywhere is
  // reported ahead of a bad initial direction.
  for (char32_t c : body) {
    const auto direction = arrow_direction(c);
    if (!direction) {
      return std::unexpected(fmt::format("Unexpected direction `{}` in {}",
                                         platform::encode_utf8(c), platform::encode_utf8(body)));
    }
    store.directions.push_back(*direction);
  }
  // The first arrow may not point away from the triangle's flat side.
  const char32_t first = body.front();
  if (point_down && first == k_arrow_down) {
    return std::unexpected(
        fmt::format("Invalid initial direction `{}` for point-down", platform::encode_utf8(first)));
  }
  // Left and right may come first on either parity, and arrows after the first are not restricted.
  if (!point_down && first == k_arrow_up) {
    return std::unexpected(
        fmt::format("Invalid initial direction `{}` for point-up", platform::encode_utf8(first)));
  }
  return tile_kind::Usable{std::move(store)};
}

}  // namespace

// The name is picked by the enumerator's number, so the table must follow the enum's order and
// grow with it. The two tables below work the same way.
std::string_view to_string(Facing facing) {
  static constexpr std::string_view k_names[] = {"North", "NorthEast", "SouthEast",
                                                 "South", "SouthWest", "NorthWest"};
  return k_names[static_cast<std::size_t>(facing)];
}

std::string_view to_string(DownTileSide side) {
  static constexpr std::string_view k_names[] = {"North", "SouthEast", "SouthWest"};
  return k_names[static_cast<std::size_t>(side)];
}

std::string_view to_string(StoreDirection direction) {
  static constexpr std::string_view k_names[] = {"Up", "Down", "Left", "Right"};
  return k_names[static_cast<std::size_t>(direction)];
}

// Nested values go through the other overloads, so a north launcher prints as "Launcher(North)".
// parse_tile_token puts this text in its error for point-down tiles.
std::string to_string(const TileKind& kind) {
  return std::visit(
      [](const auto& variant) -> std::string {
        using Kind = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<Kind, tile_kind::Normal>) {
          return "Normal";
        } else if constexpr (std::is_same_v<Kind, tile_kind::Launcher>) {
          return fmt::format("Launcher({})", to_string(variant.side));
        } else if constexpr (std::is_same_v<Kind, tile_kind::Usable>) {
          return fmt::format("Usable({})", to_string(variant.usable));
        } else if constexpr (std::is_same_v<Kind, tile_kind::Absent>) {
          return "Absent";
        } else {
          return fmt::format("Exit({})", variant.open);
        }
      },
      kind);
}

std::string to_string(const TriangleTile& tile) {
  // Doubled braces are fmt's escape for literal ones. A label "a" shows as Some('a').
  return fmt::format(
      "TriangleTile {{ pos: ({}, {}), level_offset: ({}, {}), point_down: {}, variant: {}, "
      "unknown: {}, label: {} }}",
      tile.pos.x, tile.pos.y, tile.level_offset.x, tile.level_offset.y, tile.point_down,
      to_string(tile.variant), tile.unknown,
      tile.label ? fmt::format("Some({})", quoted_char(*tile.label)) : std::string("None"));
}

// Sets the tile's variant, unknown flag and label. `point_down` must be set beforehand, since the
// arrow and launcher rules depend on it. After an error the flag and label may already have been
// changed, so the tile should not be used.
std::expected<void, std::string> parse_tile_token(TriangleTile& tile, std::string_view token) {
  // Floor, gaps and exits, each known or unknown, make up most stages: their tokens are read
  // without decoding.
  if (read_one_letter_token(tile, token)) {
    return {};
  }
  // Labels and arrows can take several bytes in UTF-8; after decoding, each is one element and
  // back() and pop_back() handle it whole.
  std::u32string rest = platform::decode_utf8(token);
  // The mark goes first so that it is not split off as the label: "na?" becomes label "a" and body
  // "n".
  if (!rest.empty() && rest.back() == U'?') {
    tile.unknown = true;
    rest.pop_back();
  }
  // At least one character must remain as the body. "p1a" gives label "a" and body "p1", but "p1"
  // alone gives label "1" and the unknown body "p". A trailing arrow stays, so "⇠⇡" is two
  // directions.
  if (rest.size() >= 2 && !is_dashed_arrow(rest.back())) {
    tile.label = rest.back();
    rest.pop_back();
    // The other order of mark and label: "n?a" gives label "a", then loses its "?" and leaves "n".
    if (!rest.empty() && rest.back() == U'?') {
      tile.unknown = true;
      rest.pop_back();
    }
  }
  const std::u32string_view body = rest;

  // The body is empty for an empty token and for "?a", where the label and then the mark have been
  // taken off; both are plain floor.
  if (body == U"n" || body == U"s" || body.empty()) {
    tile.variant = tile_kind::Normal{};
  } else if (body == U".") {
    tile.variant = tile_kind::Absent{};
  } else if (body == U"x") {
    tile.variant = tile_kind::Exit{true};
  } else if (body == U"^") {
    tile.variant = tile_kind::Launcher{DownTileSide::North};
  } else if (body.size() == 1 && body.front() == k_launcher_south_east) {
    tile.variant = tile_kind::Launcher{DownTileSide::SouthEast};
  } else if (body.size() == 1 && body.front() == k_launcher_south_west) {
    tile.variant = tile_kind::Launcher{DownTileSide::SouthWest};
  } else if (body == U"k") {
    if (!tile.label) {
      return std::unexpected(std::string("`k_` must have a label to be the key of"));
    }
    // The label of a "k" token names the tile to store, not this tile, so it moves into the usable
    // and is cleared from the tile below.
    tile.variant = tile_kind::Usable{usable::TileId{*tile.label}};
    tile.label.reset();
  } else if (body == U"p0" || body == U"p1") {
    // A two-character body only remains when a label was split off after it.
    if (!tile.label) {
      platform::fatal(fmt::format("power switch token {} without a label", token));
    }
    // "p1b" is a switch for label "b" that starts on, "p0b" one that starts off. As with "k", the
    // label belongs to the target and is taken off the switch's own tile.
    tile.variant = tile_kind::Usable{usable::PowerSwitch{*tile.label, body == U"p1"}};
    tile.label.reset();
  } else if (is_dashed_arrow(body.front())) {
    // The first branch took the empty body, so there is a front character to read. A label split
    // off an arrow token stays on the tile.
    auto kind = parse_direction_body(body, tile.point_down);
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    tile.variant = std::move(*kind);
  } else {
    return std::unexpected(fmt::format("Unknown tile `{}`", platform::encode_utf8(body)));
  }

  // One test after the chain covers all three launcher sides, whichever branch set them.
  if (tile.point_down && std::holds_alternative<tile_kind::Launcher>(tile.variant)) {
    return std::unexpected(
        fmt::format("Invalid variant {} for point-down tile", to_string(tile.variant)));
  }
  return {};
}

}  // namespace tessarine::compute::world
