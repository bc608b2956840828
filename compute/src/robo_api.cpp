// The game-function table, its look-ups, prices and the available-functions markup. The tables
// are function-local statics (thread-safe one-time initialisation), read lock-free afterwards.
#include "tessarine_compute/robo_api.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/fatal.hpp"
#include "platform/unicode_text.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::compute::robo_api {

namespace {

using translation::FunctionDocId;

// One row of the function table: the function, the level after which it is shown by name, and
// its price in time units for each kind, 0 where the kind cannot call it.
struct ApiRow {
  // The signature in this field is matched character for character by the look-ups below, brackets
  // and parameter letters included, so `transmit(vv)` has to be spelled exactly as a program's
  // call is identified.
  Api api;
  // Compared with the ids in `LevelOrder::positions`. While the current level has a position, an
  // id missing from that map never counts as behind the player, and the function keeps its full
  // documentation.
  std::string_view name_level;
  std::uint64_t robot_price = 0;
  std::uint64_t probe_price = 0;
};

// Every game function, once. ORDER: the table order is how every list of all functions is
// walked.
constexpr auto k_api_rows = std::to_array<ApiRow>({
    {{"robo_left()", "`robo_left()`", FunctionDocId::ShortLeft, "rl"}, "24ee", 275, 0},
    {{"robo_forward()", "`robo_forward()`", FunctionDocId::ShortForward, "rf"}, "24ee", 450, 0},
    {{"robo_scan()", "`robo_scan()`", FunctionDocId::ShortScan, "rs"}, "8017", 275, 0},
    {{"robo_detect_adjacent()", "`robo_detect_adjacent()`", FunctionDocId::ShortDetectAdjacent,
      "rda"},
     "6292",
     450,
     0},
    {{"robo_location()", "`robo_location()`", FunctionDocId::ShortLocation, "rlo"}, "4b98", 25, 0},
    {{"robo_forward_location()", "`robo_forward_location()`", FunctionDocId::ShortForwardLocation,
      "rfl"},
     "4b98",
     75,
     0},
    {{"robo_detect_3()", "`robo_detect_3()`", FunctionDocId::ShortDetect3, "rd3"}, "9d26", 750, 0},
    {{"robo_detect_3l()", "`robo_detect_3l()`", FunctionDocId::ShortDetect3L, "rd3l"},
     "9d26",
     750,
     0},
    {{"robo_use()", "`robo_use()`", FunctionDocId::ShortUse, "ru"}, "key1", 400, 0},
    {{"probo_left()", "`probo_left()`", FunctionDocId::ShortProboLeft, "pl"}, "def4", 0, 95},
    {{"probo_forward()", "`probo_forward()`", FunctionDocId::ShortProboForward, "pf"},
     "def4",
     0,
     200},
    {{"probo_scan()", "`probo_scan()`", FunctionDocId::ShortProboScan, "ps"}, "def4", 0, 175},
    {{"probo_location()", "`probo_location()`", FunctionDocId::ShortProboLocation, "plo"},
     "def4",
     0,
     25},
    {{"probo_use()", "`probo_use()`", FunctionDocId::ShortProboUse, "pu"}, "4af3", 0, 400},
    {{"transmit(vv)", "`transmit(subject,data)`", FunctionDocId::ShortTransmit, "t"},
     "def4",
     25,
     25},
    {{"receive(v)", "`receive(subject)`", FunctionDocId::ShortReceive, "r"}, "def4", 25, 25},
});

using ApiArray = std::array<Api, k_api_rows.size()>;

// The array has static storage, so the span that `all_apis` hands out over it stays valid after
// the call.
const ApiArray& api_array() {
  static const ApiArray apis = [] {
    ApiArray out{};
    std::ranges::transform(k_api_rows, out.begin(), &ApiRow::api);
    return out;
  }();
  return apis;
}

// The row of a function given by signature; the table is fixed, so a miss is a broken invariant.
const Api& api_named(std::string_view signature) {
  // The returned reference points into the constant table itself, so callers may hold it for as
  // long as they like.
  for (const ApiRow& row : k_api_rows) {
    if (row.api.signature == signature) {
      return row.api;
    }
  }
  platform::fatal(fmt::format("no game function with signature {}", signature));
}

// Cuts at the first bracket: `transmit(vv)` gives `transmit`. Text without a bracket comes back
// whole, because `find` then yields `npos` and `substr` clamps it. The result is a view into the
// argument and owns nothing.
std::string_view bare_name(std::string_view signature) {
  return signature.substr(0, signature.find('('));
}

using ApiIndex = std::unordered_map<std::string_view, Api>;

const ApiIndex& apis_by_name() {
  static const ApiIndex index = [] {
    ApiIndex out;
    for (const ApiRow& row : k_api_rows) {
      // The keys are views into the table's string literals, which outlive the map. `emplace`
      // keeps the first entry for a repeated key, so a new row whose bare name is already taken
      // would be dropped here silently.
      out.emplace(bare_name(row.api.signature), row.api);
    }
    return out;
  }();
  return index;
}

const ApiIndex& apis_by_signature() {
  static const ApiIndex index = [] {
    ApiIndex out;
    for (const ApiRow& row : k_api_rows) {
      out.emplace(row.api.signature, row.api);
    }
    return out;
  }();
  return index;
}

// The price table of one kind, from its column of the function table.
PriceTable make_prices(std::uint64_t ApiRow::*price) {
  PriceTable table;
  for (const ApiRow& row : k_api_rows) {
    // Leaving zero prices out makes absence from the table mean that the kind cannot call the
    // function, which `price_calls` treats as fatal. `probo_left()` is therefore missing from the
    // robot's table, while `transmit(vv)` enters both at 25.
    if (row.*price != 0) table.emplace(row.api, row.*price);
  }
  return table;
}

const PriceTable& robot_prices() {
  static const PriceTable table = make_prices(&ApiRow::robot_price);
  return table;
}

const PriceTable& probe_prices() {
  static const PriceTable table = make_prices(&ApiRow::probe_price);
  return table;
}

// Documentation that a few levels give a function in place of its usual summary, because the
// function has gained return codes there.
std::optional<FunctionDocId> level_specific_doc(const Api& api, std::string_view level_id) {
  struct Override {
    std::string_view signature;
    std::string_view level_id;
    FunctionDocId doc;
  };
  static constexpr auto k_overrides = std::to_array<Override>({
      {"robo_use()", "key1", FunctionDocId::ShortUseU2},
      {"robo_use()", "dir1", FunctionDocId::ShortUseU3},
      {"robo_use()", "dir2", FunctionDocId::ShortUseU4},
      {"robo_scan()", "psw1", FunctionDocId::ShortScanU1},
      {"robo_scan()", "key1", FunctionDocId::ShortScanU2},
      {"robo_scan()", "dir1", FunctionDocId::ShortScanU3},
      {"robo_scan()", "cab9", FunctionDocId::ShortScanU4},
  });
  // Both the signature and the level must match exactly. On any other pair the caller goes on to
  // choose between the bare name and the usual summary.
  for (const Override& entry : k_overrides) {
    if (entry.signature == api.signature && entry.level_id == level_id) {
      return entry.doc;
    }
  }
  return std::nullopt;
}

// The text is copied into a string of its own while the language is at hand. The `true` marks the
// piece as documentation, which `api_list_markup` relies on to put it after the names.
MarkupPiece doc_piece(FunctionDocId id) {
  return {translation::with_current_language([id](std::string_view language) {
            return std::string(translation::function_doc(language, id));
          }),
          true};
}

// Whether `name_level` lies behind the player on `level`: not the current level and before it in
// document order. An unknown current level counts every known level as behind it.
bool level_is_behind(std::string_view name_level, const LevelOrder& level) {
  // Needed before the position look-up: if the current level has no position, the branch below
  // would otherwise report even this same level as behind.
  if (name_level == level.current_id) {
    return false;
  }
  const auto current = level.positions->find(level.current_id);
  const auto named = level.positions->find(name_level);
  if (current == level.positions->end()) {
    return true;
  }
  // A strict comparison of positions: a level at position 3 is behind a player at 5, but one at 7
  // is not.
  return named != level.positions->end() && named->second < current->second;
}

}  // namespace

bool Api::is_move() const {
  // Each signature here must exist in the table. A misspelt one compiles and ends in the fatal
  // error of `api_named` once the chain of comparisons reaches it.
  return *this == api_named("robo_left()") || *this == api_named("robo_forward()") ||
         *this == api_named("probo_left()") || *this == api_named("probo_forward()");
}

std::string_view kind_text(CodeableKind kind) {
  // The enumerator's value is the index, so the order of `k_codeable_kind_names` has to follow
  // that of `CodeableKind`.
  const auto index = static_cast<std::size_t>(kind);
  if (index >= k_codeable_kind_names.size()) {
    platform::fatal(fmt::format("unknown codeable kind {}", index));
  }
  return k_codeable_kind_names[index];
}

std::span<const Api> all_apis() {
  return api_array();
}

// Expects the name without brackets: `robo_left` is found, `robo_left()` is not. An unknown name
// is an ordinary error for the caller to handle, unlike the fatal miss in `api_named`.
std::expected<Api, std::string> api_by_name(std::string_view name) {
  const auto found = apis_by_name().find(name);
  if (found == apis_by_name().end()) {
    return std::unexpected(fmt::format("Unknown Api name `{}`", name));
  }
  return found->second;
}

std::expected<Api, std::string> api_by_signature_text(std::string_view text) {
  const auto found = apis_by_signature().find(text);
  if (found == apis_by_signature().end()) {
    return std::unexpected(fmt::format("Unknown Api signature `{}`", text));
  }
  return found->second;
}

std::expected<Api, std::string> api_by_trimmed_signature_text(std::string_view text) {
  return api_by_signature_text(platform::trim_white_space(text));
}

std::expected<Api, std::string> api_by_signature(const kestrel::ExternalCall& call) {
  // A call whose id is no identifier breaks an invariant and is fatal, while an identifier outside
  // the table is only returned as an error. The level runner uses that error to leave such calls
  // out of its counts.
  if (!call.id.is(kestrel::TokenKind::Id)) {
    platform::fatal(
        fmt::format("external call with a non-identifier id {}", kestrel::to_string(call.id)));
  }
  return api_by_signature_text(call.id.id_text().view());
}

const PriceTable& price_table(CodeableKind kind) {
  // Every kind other than `Robot` gets the probe's prices.
  return kind == CodeableKind::Robot ? robot_prices() : probe_prices();
}

PricedCalls price_calls(const CallCounts& counts, CodeableKind kind) {
  const PriceTable& prices = price_table(kind);
  PricedCalls priced;
  for (const auto& [api, count] : counts) {
    // Skipping zero counts before the look-up lets `counts` hold a function this kind cannot call,
    // as long as it was never called.
    if (count == 0) {
      continue;
    }
    const auto price = prices.find(api);
    if (price == prices.end()) {
      platform::fatal(fmt::format("{}: {} not priced", kind_text(kind), api.signature));
    }
    // The count is widened before multiplying, so three `robo_forward()` calls at 450 give 1350 in
    // 64-bit arithmetic.
    priced.emplace_back(api, static_cast<std::uint64_t>(count) * price->second);
  }
  return priced;
}

std::string_view api_level(const Api& api) {
  for (const ApiRow& row : k_api_rows) {
    if (row.api == api) {
      return row.name_level;
    }
  }
  platform::fatal(fmt::format("no name level for game function {}", api.signature));
}

MarkupPiece api_short_doc(const Api& api, const LevelOrder& level) {
  // Checked first so that a level's own documentation wins over the short name: on `dir1`,
  // `robo_use()` shows its special text even when `key1` already lies behind the player.
  if (const auto doc = level_specific_doc(api, level.current_id)) {
    return doc_piece(*doc);
  }
  if (level_is_behind(api_level(api), level)) {
    return {std::string(api.markup_name), false};
  }
  return doc_piece(api.short_doc_id);
}

std::vector<MarkupPiece> api_list_markup(std::span<const Api> apis, const LevelOrder& level) {
  std::vector<MarkupPiece> pieces;
  pieces.reserve(apis.size());
  for (const Api& api : apis) {
    pieces.push_back(api_short_doc(api, level));
  }
  // Names go before documentation, and the stable partition keeps the order of `apis` within each
  // group.
  std::ranges::stable_partition(pieces, [](const MarkupPiece& piece) { return !piece.is_doc; });
  const auto name_count = static_cast<std::size_t>(
      std::ranges::count_if(pieces, [](const MarkupPiece& piece) { return !piece.is_doc; }));

  std::vector<MarkupPiece> out;
  // Upper bound: each piece with one separator, plus the heading and the space after it.
  out.reserve(2 * pieces.size() + 2);
  out.push_back({translation::with_current_language([](std::string_view language) {
                   return std::string(translation::translate(language, "Available:"));
                 }),
                 false});
  out.push_back({" ", false});
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    out.push_back(std::move(pieces[index]));
    // With two names and one documentation piece the output is name, comma, name, comma,
    // documentation. With names alone the last is followed by a space. With no names neither
    // branch is taken, since `index + 1` is at least 1, and documentation pieces get no separator.
    if (index + 1 < name_count) {
      out.push_back({", ", false});
    } else if (index + 1 == name_count) {
      out.push_back({name_count < pieces.size() ? ", " : " ", false});
    }
  }
  return out;
}

}  // namespace tessarine::compute::robo_api

std::size_t std::hash<tessarine::compute::robo_api::Api>::operator()(
    const tessarine::compute::robo_api::Api& api) const noexcept {
  // Equal functions must hash equally, so only fields that take part in the equality of `Api` may
  // be mixed in.
  std::size_t seed = std::hash<std::string_view>{}(api.signature);
  const auto mix = [&seed](std::size_t value) {
    // The result depends on the order of the `mix` calls, because each step folds in the seed so
    // far. The arithmetic is unsigned, so wrapping is well defined.
    seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
  };
  mix(std::hash<std::string_view>{}(api.markup_name));
  mix(static_cast<std::size_t>(api.short_doc_id));
  mix(std::hash<std::string_view>{}(api.shorthand));
  return seed;
}
