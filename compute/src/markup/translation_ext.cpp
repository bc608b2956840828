// Placeholder expansion of documents and the per-language caches of expanded texts. Any thread:
// the tables are built once, each cache has its own mutex, and the language lock is never held
// while a cache's mutex is taken.
#include "tessarine_compute/markup/translation_ext.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::markup {
namespace {

using translation::Language;

// Extra run times of robo_use() on a power switch, a location store and a direction store.
constexpr std::uint64_t k_use_power_time = 1000;
constexpr std::uint64_t k_use_location_time = 450;
constexpr std::uint64_t k_use_direction_time = 50;

// Texts made by expansion; they live until the process ends, so views of them stay valid.
std::string_view keep_text(std::string text) {
  static std::mutex mutex;
  // A deque leaves its elements in place when it grows at the end. A vector would move the
  // strings, and views of short ones, whose characters may sit inside the string object, would
  // dangle.
  static std::deque<std::string> kept;
  std::lock_guard lock(mutex);
  return kept.emplace_back(std::move(text));
}

// Header "height_factor=8" with the row "p1a" gives three lines: "¬¬¬height_factor=8", "p1a" and
// "¬¬¬". Each call keeps another string for the life of the process, so it belongs in tables that
// are built once.
std::string_view demo_block(std::string_view header, std::initializer_list<std::string_view> rows) {
  std::string block = "¬¬¬";
  block += header;
  block += '\n';
  for (const auto row : rows) {
    block += row;
    block += '\n';
  }
  block += "¬¬¬";
  return keep_text(std::move(block));
}

// The position of the tag in k_language_tags is cast straight to Language, so the enum and the tag
// list must keep the same order. A tag that is not in the list counts as English.
Language current_document_language() {
  return translation::with_current_language([](std::string_view tag) {
    const auto& tags = translation::k_language_tags;
    const auto* found = std::find(tags.begin(), tags.end(), tag);
    return found == tags.end() ? Language::En
                               : static_cast<Language>(std::distance(tags.begin(), found));
  });
}

// Looks a text up in the cache, or expands and stores it. The language is part of the key, so a
// switch of language needs no clearing: entries of the old language stay and serve again when it
// returns. `mutex` must be the one that guards `cache`.
template <class Id>
std::string_view cached_markup(std::mutex& mutex,
                               std::map<std::pair<Language, Id>, std::string_view>& cache, Id id,
                               std::string_view (*lookup)(std::string_view, Id),
                               std::span<const std::span<const Replacement>> tables) {
  // Read before the mutex is taken, which keeps the language lock and the cache's mutex from being
  // held together.
  const Language language = current_document_language();
  std::lock_guard lock(mutex);
  const auto found = cache.find({language, id});
  if (found != cache.end()) return found->second;
  // The tag comes from `language`, not from a second look at the current one, so the text fits its
  // key even if another thread switches language meanwhile. Expanding under the mutex means that
  // threads asking for the same text expand it once.
  const std::string_view text =
      expand_placeholders(lookup(translation::language_tag(language), id), tables);
  // When nothing was replaced this is the view that `lookup` returned, so that text has to live as
  // long as the cache.
  cache.emplace(std::pair{language, id}, text);
  return text;
}

}  // namespace

// Each key includes its closing brace, so "$render{robo_use}" does not match inside
// "$render{robo_use-2}" and the order of the rows does not matter. The table is built on the first
// call; C++ makes other threads wait for that.
std::span<const Replacement> doc_render_blocks() {
  static const std::vector<Replacement> table = {
      {"$render{robo_left}", demo_block("start=lfl,decorate=robo_left,height_factor=8", {"n s n"})},
      {"$render{robo_forward}",
       demo_block("start=lfll,decorate=robo_forward,height_factor=8,pad_top=0.5", {"n s n"})},
      {"$render{robo_scan}",
       demo_block("start=llfl,height_factor=8,pad_top=0.5,call=robo_scan():0.35", {"s n"})},
      {"$render{robo_use}",
       demo_block("start=lfll,height_factor=8,pad_top=0.5,call=robo_use():0.3", {"n p1a s"})},
      {"$render{robo_use-2}",
       demo_block("start=lfll,height_factor=8,pad_top=0.5,call=robo_use():0.3", {"n ka s"})},
      {"$render{robo_use-3}",
       demo_block("start=lfll,height_factor=8,pad_top=0.5,call=robo_use():0.3", {"n ⇢ s"})},
      {"$render{robo_forward_location}",
       demo_block("start=ll,height_factor=8,pad_top=0.5,decorate=robo_forward_location,"
                  "call=robo_forward_location():0.25",
                  {"n s n"})},
      {"$render{robo_location}",
       demo_block("start=ll,height_factor=8,pad_top=0.5,decorate=robo_forward_location,"
                  "call=robo_location():0.25",
                  {"n s n"})},
      {"$render{robo_detect_adjacent}",
       demo_block("start=l,height_factor=12,call=robo_detect_adjacent():0.25", {". ?", "n s n"})},
      {"$render{robo_detect_3}",
       demo_block("start=l,height_factor=12,call=robo_detect_3():0.4", {". ? n s", ". . ?"})},
      {"$render{robo_detect_3l}",
       demo_block("start=l,height_factor=12,call=robo_detect_3l():0.4", {". ? n s", ". . ?"})},
      {"$render{probo_scan}",
       demo_block("start=llf,height_factor=8,pad_top=1.0,call=probo_scan():0.6", {"? s n"})},
      {"$render{probo_scan-2}",
       demo_block("start=llf,height_factor=8,pad_top=1.0,call=probo_scan():0.55", {"🡧 s 🡦"})},
      {"$render{probo_use}",
       demo_block("start=lfll,height_factor=8,pad_top=1.0,call=probo_use():0.4", {"n ⇢ s"})},
  };
  return table;
}

// Most numbers are read from the price tables, so the documents follow a change of price without
// an edit here. The fixed rows are the extra times of robo_use(), which are held as constants
// above.
std::span<const Replacement> doc_time_units() {
  static const std::vector<Replacement> table = [] {
    using robo_api::CodeableKind;
    // The signature must be spelled as api_by_signature_text() expects and have a price for
    // `kind`. Otherwise the program stops when the table is first built, instead of showing a
    // document without its number.
    auto price = [](CodeableKind kind, std::string_view signature) {
      const auto api = robo_api::api_by_signature_text(signature);
      if (!api) platform::fatal("Priced function missing: " + std::string(signature));
      const auto& prices = robo_api::price_table(kind);
      const auto found = prices.find(*api);
      if (found == prices.end()) platform::fatal("Price missing: " + std::string(signature));
      return keep_text(std::to_string(found->second));
    };
    auto fixed = [](std::uint64_t value) { return keep_text(std::to_string(value)); };
    const auto robot = CodeableKind::Robot;
    const auto probe = CodeableKind::Probe;
    return std::vector<Replacement>{
        {"$tu{robo_left()}", price(robot, "robo_left()")},
        {"$tu{robo_forward()}", price(robot, "robo_forward()")},
        {"$tu{robo_scan()}", price(robot, "robo_scan()")},
        {"$tu{robo_location()}", price(robot, "robo_location()")},
        {"$tu{robo_forward_location()}", price(robot, "robo_forward_location()")},
        {"$tu{robo_detect_adjacent()}", price(robot, "robo_detect_adjacent()")},
        {"$tu{robo_detect_3()}", price(robot, "robo_detect_3()")},
        {"$tu{robo_detect_3l()}", price(robot, "robo_detect_3l()")},
        {"$tu{robo_use()}", price(robot, "robo_use()")},
        {"$tu{robo_use_power}", fixed(k_use_power_time)},
        {"$tu{robo_use_location}", fixed(k_use_location_time)},
        {"$tu{robo_use_direction}", fixed(k_use_direction_time)},
        {"$tu{probo_use()}", price(probe, "probo_use()")},
        {"$tu{probo_left()}", price(probe, "probo_left()")},
        {"$tu{probo_forward()}", price(probe, "probo_forward()")},
        {"$tu{probo_scan()}", price(probe, "probo_scan()")},
        {"$tu{probo_location()}", price(probe, "probo_location()")},
        {"$tu{transmit(vv)}", price(probe, "transmit(vv)")},
        {"$tu{receive(v)}", price(probe, "receive(v)")},
    };
  }();
  return table;
}

// The image rows are string literals, which live as long as the program and so need no
// keep_text().
std::span<const Replacement> colony_render_blocks() {
  static const std::vector<Replacement> table = {
      {"$render{scans-unreliable}", demo_block("height_factor=7", {". ? ? ?"})},
      {"$render{power}", demo_block("height_factor=8", {"p1a"})},
      {"$render{data-store}", demo_block("height_factor=8", {". ka"})},
      {"$render{direction}", demo_block("height_factor=6", {". ⇢"})},
      {"$render{launch}", demo_block("height_factor=8", {". ^"})},
      {"$render{launch-landings}", "![](launch-landings-bc3.ktx)"},
      {"$render{pause}", "![](debugging-bc3.ktx)"},
  };
  return table;
}

// Cuts the text at each placeholder into a list of views and joins them once at the end. "a $tu{x}
// b" with "7" for "$tu{x}" becomes "a ", "7", " b" and then "a 7 b". Replacements join the list as
// pieces, so rows further on also search them, but a row does not search its own replacement. A
// placeholder must not be empty, since find would then match at 0 without end.
std::optional<std::string> expanded_placeholders(
    std::string_view text, std::span<const std::span<const Replacement>> tables) {
  std::vector<std::string_view> pieces{text};
  std::vector<std::string_view> next;
  for (const auto table : tables) {
    for (const auto& [placeholder, replacement] : table) {
      next.clear();
      for (std::string_view piece : pieces) {
        // Every occurrence: a document that names a placeholder twice shows both.
        std::size_t at = piece.find(placeholder);
        while (at != std::string_view::npos) {
          next.push_back(piece.substr(0, at));
          next.push_back(replacement);
          piece.remove_prefix(at + placeholder.size());
          at = piece.find(placeholder);
        }
        // The remainder is pushed even when empty; for a piece without a match it is the whole
        // piece.
        next.push_back(piece);
      }
      // Swapping lets both vectors reuse their storage for the next row.
      std::swap(pieces, next);
    }
  }
  // Each replacement adds two pieces to the list, so a single piece means that nothing matched.
  if (pieces.size() == 1) return std::nullopt;
  std::string joined;
  for (const auto piece : pieces) joined += piece;
  return joined;
}

// Without a match the result is `text` itself, and the caller's characters must outlive it. With
// one, every call keeps a new string until the process ends, which is why the document functions
// go through a cache.
std::string_view expand_placeholders(std::string_view text,
                                     std::span<const std::span<const Replacement>> tables) {
  auto expanded = expanded_placeholders(text, tables);
  return expanded ? keep_text(std::move(*expanded)) : text;
}

std::string_view function_doc_markup(translation::FunctionDocId id) {
  static std::mutex mutex;
  static std::map<std::pair<Language, translation::FunctionDocId>, std::string_view> cache;
  // Fetched on every call, but after the first call this only makes spans over finished tables.
  const std::array tables{doc_render_blocks(), doc_time_units()};
  return cached_markup(mutex, cache, id, &translation::function_doc, tables);
}

// Has its own mutex and cache, so colony texts and function documents do not wait for each other's
// lookups.
std::string_view colony_markup(translation::ColonyId id) {
  static std::mutex mutex;
  static std::map<std::pair<Language, translation::ColonyId>, std::string_view> cache;
  const std::array tables{colony_render_blocks()};
  return cached_markup(mutex, cache, id, &translation::colony_text, tables);
}

// Neither expanded nor cached: the text is looked up in the current language on every call.
DocSection company_section(translation::CompanyId id) {
  return {translation::with_current_language(
              [&](std::string_view tag) { return translation::company_text(tag, id); }),
          0};
}

// The language is read when a callback runs, not when this struct is made, so a struct that is
// kept follows later switches. Both callbacks return strings of their own instead of views.
world::UnlockTexts current_unlock_texts() {
  return {.colony_markup = [](translation::ColonyId id) { return std::string(colony_markup(id)); },
          .primer_text =
              [](translation::PrimerId id) {
                return std::string(translation::with_current_language(
                    [&](std::string_view tag) { return translation::primer_text(tag, id); }));
              }};
}

}  // namespace tessarine::compute::markup
