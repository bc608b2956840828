// Stack analysis: what a paused or paced run's variables hold, shown at the end of the line
// where each got its value, the names holding each location id for the world view, and the
// note of the latest answered game-function call that adds the returned value to its line.
// Pure functions of a phase's scope snapshot; compute thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel_lang/scope.hpp"
#include "kestrel_lang/source_span.hpp"
#include "tessarine_compute/codeinput/code_entry_view.hpp"
#include "tessarine_compute/codetext/shared_lines.hpp"
#include "tessarine_compute/world/external_call.hpp"

namespace tessarine::compute::codeinput {

// The tag a number of the language carries: a plain number, a location id (as the location
// functions return) or a direction (1 up, 2 right, 3 down, 4 left).
enum class NumberKind : std::uint8_t { Plain = 0, Location = 1, Direction = 2 };

// The kind of a value flag; flags the game never makes count as plain.
[[nodiscard]] NumberKind number_kind(std::uint8_t flag);

// The names written in capitals that hold each number, in scope order.
using ConstantsTable = std::map<std::int32_t, std::vector<std::string_view>>;

// Whether `name` counts as a constant: only "_" and uppercase letters (any script), and not "_"
// alone; a digit disqualifies it.
[[nodiscard]] bool is_constant_name(std::string_view name);

// The latest answered game-function call of a phase, kept so that its line shows the value.
struct CallNote {
  kestrel::SourceSpan span;  // the phase that made the call
  world::CallLabel label;    // shown before the value
  std::uint64_t depth = 0;   // call-stack length of the phase at the call
  std::uint64_t scopes = 0;  // scopes in the phase's snapshot at the call
  std::int32_t value = 0;
  NumberKind kind = NumberKind::Plain;

  // Whether the note still belongs to what `phase` shows: at the same depth, until the run
  // goes back before the call (a loop jumping back); deeper, always; shallower, never.
  [[nodiscard]] bool still_valid(const PhaseView& phase) const;
};

// The three displays one analysis gives.
struct StackAnalysis {
  codetext::LineAnnotations annotations;  // by 0-based line
  LocationMap locations;
  OrderedNames location_names;
};

// Reads the phase's scopes (outermost first) into line annotations and location displays; a
// note adds its value to its line when no variable shows there.
[[nodiscard]] StackAnalysis analyse_stack(const PhaseView& phase,
                                          const std::optional<CallNote>& note);

// One variable's text: "x: 3", "dir: 2 (→)", "spots: 5 locations", "s: 1, 2, 3". Other entry
// kinds (functions, references, loop markers) have no text and give none.
[[nodiscard]] std::optional<std::string> format_var(std::string_view name,
                                                    const kestrel::ScopeEntry& value,
                                                    const ConstantsTable& constants);

// One number's text: with the single constant of its value, else with its direction's arrow.
[[nodiscard]] std::string format_number_var(const ConstantsTable& constants, std::string_view name,
                                            std::int32_t value, NumberKind kind);

}  // namespace tessarine::compute::codeinput
