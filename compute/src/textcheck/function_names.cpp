// The function-name check of the texts a player reads: names found in texts, the functions each
// level gives, and where each text shows. Any thread that may set the current language.
#include "textcheck/function_names.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>

#include "tessarine_compute/facility/company_screen.hpp"
#include "tessarine_compute/robo_api.hpp"
#include "tessarine_translation/language.hpp"
#include "unlocks/notice.hpp"

namespace tessarine::compute::textcheck {

namespace {

using Signatures = std::set<std::string_view>;

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The signature of the game function whose bare name starts at `at` of `text` and is followed
// by "(", if there is one there.
std::optional<std::string_view> function_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_name_char(text[end])) ++end;
  std::size_t bracket = end;
  while (bracket < text.size() && text[bracket] == ' ') ++bracket;
  if (end == at || bracket >= text.size() || text[bracket] != '(') return std::nullopt;
  const auto api = robo_api::api_by_name(text.substr(at, end - at));
  if (!api) return std::nullopt;
  return api->signature;
}

void add_once(std::vector<std::string_view>& list, std::string_view signature) {
  if (std::ranges::find(list, signature) == list.end()) list.push_back(signature);
}

// The functions every kind of program of a level may call.
Signatures offered(const world::Level& level) {
  Signatures signatures;
  for (const auto& [kind, apis] : *level.apis) {
    for (const robo_api::Api& api : apis) signatures.insert(api.signature);
  }
  return signatures;
}

// What the player has been given by the time a level shows its texts: its own functions and
// those of every level it requires, directly or through others.
class Given {
 public:
  explicit Given(std::span<const world::Level> levels) {
    for (const world::Level& level : levels) by_id_.emplace(level.id.view(), &level);
  }

  const Signatures& at(const world::Level& level) {
    const auto found = given_.find(level.id.view());
    if (found != given_.end()) return found->second;
    // A level is built only after the levels it requires, and the document's requirements
    // never loop; the entry is made first so that a loop would end here all the same.
    Signatures& signatures = given_[std::string(level.id.view())];
    signatures = offered(level);
    for (const std::string& required : *level.required_ids) {
      const auto level_found = by_id_.find(required);
      if (level_found == by_id_.end() || level_found->second == &level) continue;
      const Signatures earlier = at(*level_found->second);
      signatures.insert(earlier.begin(), earlier.end());
    }
    return given_[std::string(level.id.view())];
  }

 private:
  std::map<std::string_view, const world::Level*> by_id_;
  std::map<std::string, Signatures, std::less<>> given_;
};

// The notices that list functions rather than document them, and what their list says of the
// level: the functions are offered (restored) or not (unavailable, lost).
struct FunctionList {
  bool offered = false;
  std::string_view says;
};

std::optional<FunctionList> function_list(const world::UnlockKind& kind) {
  return std::visit(
      [](const auto& entry) -> std::optional<FunctionList> {
        using T = std::decay_t<decltype(entry)>;
        if constexpr (std::is_same_v<T, world::unlock::FunctionUnavailable>) {
          return FunctionList{false, "listed as unavailable"};
        } else if constexpr (std::is_same_v<T, world::unlock::FunctionLost>) {
          return FunctionList{false, "listed as lost"};
        } else if constexpr (std::is_same_v<T, world::unlock::FunctionRestored>) {
          return FunctionList{true, "listed as restored"};
        } else {
          return std::nullopt;
        }
      },
      kind);
}

bool documents_functions(const world::UnlockKind& kind) {
  return std::holds_alternative<world::unlock::Function>(kind) ||
         std::holds_alternative<world::unlock::FunctionUpdate>(kind);
}

constexpr std::string_view k_named_early = "is named before the player has it";

class Check {
 public:
  explicit Check(std::span<const world::Level> levels) : levels_(levels), given_(levels) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
      positions_.emplace(std::string(levels[i].id.view()), i);
    }
  }

  // The level document's own lists of functions, the same in every language.
  void function_lists() {
    for (const world::Level& level : levels_) {
      const Signatures here = offered(level);
      for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
        for (const world::LevelUnlock& entry : *list) {
          const auto listed = function_list(entry.kind);
          if (!listed) continue;
          for (const std::string_view signature : named_functions(entry.text)) {
            if (here.contains(signature) == listed->offered) continue;
            add("", level, "notice " + world::to_string(entry.kind), signature,
                fmt::format("is {} but the level {} it", listed->says,
                            listed->offered ? "does not offer" : "offers"));
          }
        }
      }
    }
  }

  // The texts of the current language.
  void texts(std::string_view language) {
    for (const world::Level& level : levels_) {
      const Signatures& given = given_.at(level);
      // The notices show in order, the pre-scan list first: a function a notice brings may be
      // named from that notice on.
      Signatures brought = given;
      for (const world::UnlockList& list : {level.pre_scan_unlocks, level.unlocks}) {
        for (const world::LevelUnlock& entry : *list) {
          if (function_list(entry.kind)) continue;
          for (const std::string& text : unlocks::unlock_markup_text(&entry)) {
            if (documents_functions(entry.kind)) {
              for (const std::string_view signature : documented_functions(text)) {
                brought.insert(signature);
              }
            }
            only(language, level, "notice " + world::to_string(entry.kind), text, brought);
          }
        }
      }
      if (level.company) {
        only(language, level,
             fmt::format("company mail {}", translation::id_text(level.company->id)),
             facility::current_company_text(level.company->id), given);
      }
      for (const auto& [kind, apis] : *level.apis) {
        std::string line;
        const robo_api::LevelOrder order{level.id.view(), &positions_};
        for (const robo_api::MarkupPiece& piece : robo_api::api_list_markup(apis, order)) {
          line += piece.text;
        }
        only(language, level, fmt::format("{} Available: line", robo_api::kind_text(kind)), line,
             given);
      }
    }
    if (levels_.empty()) return;
    const world::Level& first = levels_.front();
    const Signatures first_offered = offered(first);
    for (const std::string_view english : translation::interface_texts()) {
      only(language, first, fmt::format("interface text \"{}\"", english),
           translation::translate(language, english), first_offered);
    }
  }

  std::vector<NameFinding> findings;

 private:
  void only(std::string_view language, const world::Level& level, const std::string& what,
            std::string_view text, const Signatures& allowed) {
    for (const std::string_view signature : named_functions(text)) {
      if (!allowed.contains(signature)) {
        add(language, level, what, signature, std::string(k_named_early));
      }
    }
  }

  void add(std::string_view language, const world::Level& level, std::string what,
           std::string_view signature, std::string problem) {
    findings.push_back({std::string(language), std::string(level.id.view()), std::move(what),
                        std::string(signature), std::move(problem)});
  }

  std::span<const world::Level> levels_;
  Given given_;
  robo_api::LevelPositions positions_;
};

}  // namespace

std::vector<std::string_view> named_functions(std::string_view text) {
  std::vector<std::string_view> names;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_name_char(text[at]) || (at > 0 && is_name_char(text[at - 1]))) continue;
    if (const auto signature = function_at(text, at)) add_once(names, *signature);
  }
  return names;
}

std::vector<std::string_view> documented_functions(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.starts_with("- ")) line.remove_prefix(2);
    if (line.starts_with('`')) {
      if (const auto signature = function_at(line, 1)) add_once(names, *signature);
    }
    start = end + 1;
  }
  return names;
}

std::string to_string(const NameFinding& finding) {
  return fmt::format("{}{} {}: {} {}", finding.language.empty() ? "" : finding.language + " ",
                     finding.level_id, finding.text, finding.signature, finding.problem);
}

std::vector<NameFinding> misnamed_functions(std::span<const world::Level> levels,
                                            std::span<const std::string_view> languages) {
  const std::string before =
      translation::with_current_language([](std::string_view tag) { return std::string(tag); });
  Check check(levels);
  check.function_lists();
  for (const std::string_view language : languages) {
    translation::set_language(language);
    check.texts(language);
  }
  translation::set_language(before);
  return std::move(check.findings);
}

}  // namespace tessarine::compute::textcheck
