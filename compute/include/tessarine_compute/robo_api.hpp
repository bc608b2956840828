// The game functions a player's program may call: their table, the look-ups by name and by
// signature, their prices per programmable kind and the "Available:" list the code editor
// shows. The tables are built once on first use and read from any thread without locks.
#pragma once

#include <fmt/format.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel_lang/run_protocol.hpp"
#include "tessarine_translation/document_ids.hpp"

namespace tessarine::compute::robo_api {

// One game function. Compared and hashed by all four fields; ordered the same way, so maps
// keyed by it are deterministic.
struct Api {
  std::string_view signature;    // "robo_left()", "transmit(vv)"
  std::string_view markup_name;  // "`transmit(subject,data)`"
  translation::FunctionDocId short_doc_id;
  std::string_view shorthand;  // "rl"

  // True for the four functions that move a unit: robo/probo left and forward.
  [[nodiscard]] bool is_move() const;

  friend bool operator==(const Api&, const Api&) = default;
  friend auto operator<=>(const Api&, const Api&) = default;
};

// The programmable unit kinds by member name, which is also their text form.
// ORDER: the value is the position in this table; Robot before Probe wherever a kind keys an
// ordered map.
#define TESSARINE_CODEABLE_KINDS(X) X(Robot) X(Probe)

#define TESSARINE_CODEABLE_KIND_ENUMERATOR(member) member,
// A programmable unit kind.
enum class CodeableKind : std::uint8_t {
  TESSARINE_CODEABLE_KINDS(TESSARINE_CODEABLE_KIND_ENUMERATOR)
};
#undef TESSARINE_CODEABLE_KIND_ENUMERATOR

#define TESSARINE_CODEABLE_KIND_NAME(member) std::string_view(#member),
// The text form of each kind, in table order, as stored data and messages name them.
inline constexpr auto k_codeable_kind_names =
    std::to_array({TESSARINE_CODEABLE_KINDS(TESSARINE_CODEABLE_KIND_NAME)});
#undef TESSARINE_CODEABLE_KIND_NAME

// The kind's text form in stored data and messages: "Robot" or "Probe".
[[nodiscard]] std::string_view kind_text(CodeableKind kind);

// All game functions, in table order.
[[nodiscard]] std::span<const Api> all_apis();

// The game function for a bare name such as "robo_left".
[[nodiscard]] std::expected<Api, std::string> api_by_name(std::string_view name);

// The game function for an exact signature such as "robo_left()".
[[nodiscard]] std::expected<Api, std::string> api_by_signature_text(std::string_view text);

// As api_by_signature_text, after trimming white space from both ends; the level document
// writes its function lists with blanks after the commas.
[[nodiscard]] std::expected<Api, std::string> api_by_trimmed_signature_text(std::string_view text);

// The game function a running program called. The call's id must be an identifier token: the
// language runtime never sends anything else.
[[nodiscard]] std::expected<Api, std::string> api_by_signature(const kestrel::ExternalCall& call);

// Price of each function a kind may call, in time units; a function missing is unavailable.
using PriceTable = std::map<Api, std::uint64_t>;

// The price table of a kind.
[[nodiscard]] const PriceTable& price_table(CodeableKind kind);

// Calls made per function, as the world counts them for one unit.
using CallCounts = std::map<Api, std::uint32_t>;

// Functions with their summed prices, in the order they were priced.
using PricedCalls = std::vector<std::pair<Api, std::uint64_t>>;

// Prices every non-zero call count with the kind's table. A called function that the kind
// cannot call is a broken invariant: the world only hands a unit the functions it may call.
[[nodiscard]] PricedCalls price_calls(const CallCounts& counts, CodeableKind kind);

// The id of the level after which the available list shows the function by name only.
[[nodiscard]] std::string_view api_level(const Api& api);

// Level ids in document order, by id, for "comes before" questions.
using LevelPositions = std::map<std::string, std::size_t, std::less<>>;

// Where the code editor stands: the current level and where every level id sits.
struct LevelOrder {
  std::string_view current_id;
  const LevelPositions* positions = nullptr;  // never null in use; a pointer keeps this copyable
};

// One piece of the available-functions markup: a text and whether it is documentation.
struct MarkupPiece {
  std::string text;
  bool is_doc = false;

  friend bool operator==(const MarkupPiece&, const MarkupPiece&) = default;
};

// How one available function is shown on `level`: by name once its level is behind the
// player, otherwise by its one-line documentation in the current language.
[[nodiscard]] MarkupPiece api_short_doc(const Api& api, const LevelOrder& level);

// The "Available: ..." line for a list of functions: names first, joined by ", ", then the
// documentation pieces, each group keeping the given order.
[[nodiscard]] std::vector<MarkupPiece> api_list_markup(std::span<const Api> apis,
                                                       const LevelOrder& level);

}  // namespace tessarine::compute::robo_api

template <>
struct std::hash<tessarine::compute::robo_api::Api> {
  std::size_t operator()(const tessarine::compute::robo_api::Api& api) const noexcept;
};

template <>
struct fmt::formatter<tessarine::compute::robo_api::Api> {
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  auto format(const tessarine::compute::robo_api::Api& api, format_context& ctx) const {
    return fmt::format_to(
        ctx.out(),
        "Api {{ signature: {:?}, markup_name: {:?}, short_doc_id: {}, shorthand: {:?} }}",
        api.signature, api.markup_name, api.short_doc_id, api.shorthand);
  }
};

template <>
struct fmt::formatter<tessarine::compute::robo_api::CodeableKind>
    : fmt::formatter<std::string_view> {
  auto format(tessarine::compute::robo_api::CodeableKind kind, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tessarine::compute::robo_api::kind_text(kind),
                                                    ctx);
  }
};
