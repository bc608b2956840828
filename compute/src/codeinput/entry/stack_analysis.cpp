// Stack analysis of a run's scope snapshot: line annotations, location displays, constants and
// the answered-call note. Compute thread.
#include "codeinput/entry/stack_analysis.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <variant>

#include "limits.hpp"
#include "platform/utf8.hpp"

namespace tessarine::compute::codeinput {
namespace {

// The arrow shown after a direction, by direction value 1 to 4.
std::string_view direction_suffix(std::int32_t value) {
  // Values outside 1 to 4 get an empty suffix, so an odd direction reads like a plain number. The
  // views point at string literals and stay valid after the return.
  switch (value) {
    case 1:
      return " (↑)";
    case 2:
      return " (→)";
    case 3:
      return " (↓)";
    case 4:
      return " (←)";
    default:
      return "";
  }
}

// The 0-based line a value was recorded on; none for a value without a recorded line.
std::optional<std::uint64_t> recorded_line(const kestrel::ScopeEntry& entry) {
  // Stays null for entry kinds other than numbers and sequences, which therefore count as having
  // no line.
  const kestrel::SourceSpan* span = nullptr;
  if (const auto* number = std::get_if<kestrel::ScopeEntry::Number>(&entry.data)) {
    span = &number->span;
  } else if (const auto* seq = std::get_if<kestrel::ScopeEntry::Seq>(&entry.data)) {
    span = &seq->span;
  }
  // Spans count lines from 1, with 0 meaning none. Testing for 0 first also keeps the unsigned
  // subtraction from wrapping to a huge line: 7 gives 6, 0 gives nothing.
  if (span == nullptr || span->start_line == 0) return std::nullopt;
  return span->start_line - 1;
}

// The name the player wrote: the runtime keys a sequence by its name followed by "[]", which
// the displays leave out ("s: 1, 2, 3").
std::string_view written_name(std::string_view key) {
  constexpr std::string_view k_sequence_suffix = "[]";
  // The size test leaves a key that is just "[]" whole, so the result is empty only for an empty
  // key.
  if (key.ends_with(k_sequence_suffix) && key.size() > k_sequence_suffix.size()) {
    key.remove_suffix(k_sequence_suffix.size());
  }
  return key;
}

// The variables of one line by scope key, in the order first seen; a key seen again keeps its
// place.
using LineVariables = std::vector<std::pair<std::string_view, const kestrel::ScopeEntry*>>;

// Matches on the full scope key, suffix included, so a number "s" and a sequence "s[]" on one line
// stay two variables.
void set_variable(LineVariables& line, std::string_view name, const kestrel::ScopeEntry* entry) {
  const auto found =
      std::ranges::find_if(line, [name](const auto& variable) { return variable.first == name; });
  if (found != line.end()) {
    found->second = entry;
  } else {
    line.emplace_back(name, entry);
  }
}

void add_location(StackAnalysis& out, std::int32_t id, std::string_view name) {
  out.locations[id].insert(name);
  out.location_names.insert(name);
}

// The list text of a sequence: a count for five or more locations, else its first values.
std::string sequence_text(const std::vector<kestrel::Value>& values) {
  // True for an empty list as well; the size test below keeps that from reading as a count of
  // locations.
  const bool all_locations = std::ranges::all_of(values, [](const kestrel::Value& value) {
    return number_kind(value.flag) == NumberKind::Location;
  });
  if (values.size() > k_max_listed_locations && all_locations) {
    return fmt::format("{} locations", values.size());
  }
  std::string text;
  const std::size_t shown = std::min(values.size(), k_max_listed_values);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(values[i].number);
  }
  if (values.size() > k_max_listed_values) text += ", ...";
  return text;
}

}  // namespace

NumberKind number_kind(std::uint8_t flag) {
  switch (flag) {
    case world::k_flag_location:
      return NumberKind::Location;
    case world::k_flag_direction:
      return NumberKind::Direction;
    default:
      return NumberKind::Plain;
  }
}

bool is_constant_name(std::string_view name) {
  // Without the empty test the loop would never run and an empty name would pass as a constant.
  // "__" still passes.
  if (name.empty() || name == "_") return false;
  const char* cursor = name.data();
  const char* const end = name.data() + name.size();
  // Ends only because decoding moves the cursor past each character. "MAX_2" fails at the digit.
  while (cursor != end) {
    const char32_t c = platform::decode_utf8_next(cursor, end);
    if (c != U'_' && !u_isupper(static_cast<UChar32>(c))) return false;
  }
  return true;
}

bool CallNote::still_valid(const PhaseView& phase) const {
  const std::uint64_t phase_scopes = phase.scope_count();
  const std::uint64_t phase_depth = phase.call_stack.size();
  if (scopes == phase_scopes && depth == phase_depth) {
    // Takes the span by reference because std::tie keeps references to its fields; a by-value
    // parameter would leave them dangling.
    const auto key = [](const kestrel::SourceSpan& s) {
      return std::tie(s.start_line, s.start_column, s.end_line, s.end_column);
    };
    return !(key(phase.span) < key(span));
  }
  // Reached when at least one count differs. A note taken at 3 scopes and depth 1 survives 4
  // scopes at depth 1, but not 2 scopes, whatever the depth.
  return scopes <= phase_scopes && depth <= phase_depth;
}

std::string format_number_var(const ConstantsTable& constants, std::string_view name,
                              std::int32_t value, NumberKind kind) {
  const auto constant = constants.find(value);
  // The hint needs exactly one holder, and not the variable itself: with only MAX holding 3, x
  // gives "x: 3 (MAX)" and MAX gives "MAX: 3". This comes before the arrow, so a direction
  // matching a constant shows the name instead.
  if (constant != constants.end() && constant->second.size() == 1 &&
      constant->second.front() != name) {
    return fmt::format("{}: {} ({})", name, value, constant->second.front());
  }
  if (kind == NumberKind::Direction) {
    return fmt::format("{}: {}{}", name, value, direction_suffix(value));
  }
  return fmt::format("{}: {}", name, value);
}

std::optional<std::string> format_var(std::string_view name, const kestrel::ScopeEntry& value,
                                      const ConstantsTable& constants) {
  if (const auto* number = std::get_if<kestrel::ScopeEntry::Number>(&value.data)) {
    return format_number_var(constants, name, number->number, number_kind(number->flag));
  }
  if (const auto* seq = std::get_if<kestrel::ScopeEntry::Seq>(&value.data)) {
    return fmt::format("{}: {}", name, sequence_text(seq->values));
  }
  return std::nullopt;
}

// Works in two passes, because a line's text may name a constant found in a later scope. The first
// pass keeps pointers and views into the phase's scopes, so those must stay unchanged until the
// texts are built.
StackAnalysis analyse_stack(const PhaseView& phase, const std::optional<CallNote>& note) {
  StackAnalysis out;
  std::map<std::uint64_t, LineVariables> lines;
  ConstantsTable constants;
  if (phase.scopes) {
    for (const kestrel::Scope& scope : *phase.scopes) {
      for (const auto& [key, entry] : scope.entries()) {
        const auto line = recorded_line(entry);
        // Entries skipped here also add no constants and no locations.
        if (!line || !key.is(kestrel::Token::Id)) continue;
        const std::string_view scope_key = key.id_text().view();
        const std::string_view name = written_name(scope_key);
        // Scopes run from the outermost in, so for the same key on the same line the inner value
        // replaces the outer one. On different lines both are shown.
        set_variable(lines[*line], scope_key, &entry);
        if (const auto* number = std::get_if<kestrel::ScopeEntry::Number>(&entry.data)) {
          // Names are appended without merging, so a name holding the same value in two scopes
          // counts twice and gives no hint.
          if (is_constant_name(name)) constants[number->number].push_back(name);
          if (number_kind(number->flag) == NumberKind::Location) {
            add_location(out, number->number, name);
          }
        } else if (const auto* seq = std::get_if<kestrel::ScopeEntry::Seq>(&entry.data)) {
          for (const kestrel::Value& element : seq->values) {
            if (number_kind(element.flag) == NumberKind::Location) {
              add_location(out, element.number, name);
            }
          }
        }
      }
    }
  }
  for (const auto& [line, variables] : lines) {
    std::string text;
    for (const auto& [scope_key, entry] : variables) {
      if (!text.empty()) text += ", ";
      // The fallback is only a formality: entries with a recorded line are numbers or sequences,
      // and both have a text.
      text += format_var(written_name(scope_key), *entry, constants).value_or(std::string());
    }
    out.annotations.emplace(line, std::move(text));
  }
  // The note is used as given, without asking still_valid, so a caller has to drop an outdated one
  // beforehand. The line test guards the subtraction below.
  if (note && note->span.start_line > 0) {
    const std::uint64_t line = note->span.start_line - 1;
    if (!out.annotations.contains(line)) {
      out.annotations.emplace(
          line, format_number_var(constants, note->label.view(), note->value, note->kind));
    }
  }
  return out;
}

}  // namespace tessarine::compute::codeinput
