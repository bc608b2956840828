// Stack analysis over hand-made scope snapshots: line annotations, constants, direction arrows,
// sequence texts, location displays and the answered-call note. Test thread.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codeinput/entry/stack_analysis.hpp"

namespace tessarine::compute::codeinput {
namespace {

using kestrel::ScopeEntry;
using kestrel::SourceSpan;
using kestrel::Value;

constexpr std::uint8_t k_plain = 0;
constexpr std::uint8_t k_location = 1;
constexpr std::uint8_t k_direction = 2;

// A span on one 1-based line.
SourceSpan on_line(std::uint64_t line, std::uint64_t start = 1, std::uint64_t end = 10) {
  // The order is start line, start column, end line, end column; start and line must not be
  // swapped.
  return {line, start, line, end};
}

// One scope of a snapshot, filled in the order the variables are given.
class ScopeBuilder {
 public:
  // A line of 0 stands for a value without a source line, which one test uses to check that
  // nothing is shown for it.
  ScopeBuilder& number(std::string_view name, std::int32_t value, std::uint64_t line,
                       std::uint8_t flag = k_plain) {
    scope_.insert(kestrel::Token::id(name),
                  ScopeEntry{ScopeEntry::Number{flag, value, on_line(line)}});
    return *this;
  }
  ScopeBuilder& sequence(std::string_view name, std::vector<Value> values, std::uint64_t line) {
    scope_.insert(kestrel::Token::id(name),
                  ScopeEntry{ScopeEntry::Seq{std::move(values), on_line(line)}});
    return *this;
  }
  ScopeBuilder& function(std::string_view name) {
    scope_.insert(kestrel::Token::id(name), ScopeEntry{ScopeEntry::Function{{}, {}, on_line(1)}});
    return *this;
  }
  [[nodiscard]] kestrel::Scope build() const { return scope_; }

 private:
  kestrel::Scope scope_;
};

// Scopes are listed from outermost to innermost. The span is where the run stands now, which
// matters for the validity of a note.
PhaseView phase_of(std::vector<kestrel::Scope> scopes, SourceSpan span = on_line(1),
                   std::size_t depth = 0) {
  PhaseView phase;
  phase.span = span;
  phase.scopes = std::make_shared<const std::vector<kestrel::Scope>>(std::move(scopes));
  // The tests vary the number of calls on the stack, not where they were made, so every entry gets
  // the same span.
  phase.call_stack.assign(depth, on_line(1));
  return phase;
}

// Gives consecutive numbers that share one flag: values(4, k_location) holds the locations 1, 2, 3
// and 4.
std::vector<Value> values(std::size_t count, std::uint8_t flag, std::int32_t first = 1) {
  std::vector<Value> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back({first + static_cast<std::int32_t>(i), flag});
  return out;
}

TEST(StackAnalysis, AVariableIsAnnotatedOnTheLineItGotItsValue) {
  const auto analysis = analyse_stack(phase_of({ScopeBuilder().number("x", 3, 2).build()}), {});
  EXPECT_EQ(analysis.annotations, (codetext::LineAnnotations{{1, "x: 3"}}));
}

TEST(StackAnalysis, VariablesOfOneLineJoinInScopeOrder) {
  const auto analysis = analyse_stack(phase_of({ScopeBuilder().number("a", 1, 4).build(),
                                                ScopeBuilder().number("b", 2, 4).build()}),
                                      {});
  EXPECT_EQ(analysis.annotations, (codetext::LineAnnotations{{3, "a: 1, b: 2"}}));
}

TEST(StackAnalysis, AShadowingNameReplacesTheValueInPlace) {
  const auto analysis =
      analyse_stack(phase_of({ScopeBuilder().number("x", 1, 1).number("y", 2, 1).build(),
                              ScopeBuilder().number("x", 9, 1).build()}),
                    {});
  // The inner x replaces the outer value but keeps its place before y; appending it would give "y:
  // 2, x: 9".
  EXPECT_EQ(analysis.annotations, (codetext::LineAnnotations{{0, "x: 9, y: 2"}}));
}

TEST(StackAnalysis, FunctionsAndValuesWithoutALineShowNothing) {
  const auto analysis =
      analyse_stack(phase_of({ScopeBuilder().function("f").number("n", 5, 0).build()}), {});
  EXPECT_TRUE(analysis.annotations.empty());
}

// The constants table: which names in capitals hold the value decides the suffix of a direction
// variable d = 3 beside DOWN = 3.
TEST(StackAnalysis, Constants) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::int32_t>> extra_plain;
    std::string expected_d;
  };
  // DOWN = 3 is present in every case. The suffix is the constant's name if exactly one constant
  // holds 3. LOW = 3 makes it ambiguous, so the arrow for 3 is shown instead; DOWN2 and the
  // underscore do not count as constants, and UP holds another value.
  const std::vector<Case> cases = {
      {"one constant", {}, "d: 3 (DOWN)"},
      {"a digit disqualifies", {{"DOWN2", 3}}, "d: 3 (DOWN)"},
      {"two constants cancel", {{"LOW", 3}}, "d: 3 (↓)"},
      {"another value", {{"UP", 1}}, "d: 3 (DOWN)"},
      {"a lone underscore is no constant", {{"_", 3}}, "d: 3 (DOWN)"},
  };
  for (const auto& c : cases) {
    ScopeBuilder scope;
    scope.number("DOWN", 3, 1);
    std::uint64_t line = 2;
    for (const auto& [name, value] : c.extra_plain) scope.number(name, value, line++);
    scope.number("d", 3, 9, k_direction);
    const auto analysis = analyse_stack(phase_of({scope.build()}), {});
    EXPECT_EQ(analysis.annotations.at(8), c.expected_d) << c.what;
    EXPECT_EQ(analysis.annotations.at(0), "DOWN: 3") << c.what;
  }
}

TEST(StackAnalysis, ConstantNames) {
  // A name needs at least one capital letter and may otherwise contain only capitals and
  // underscores. The accented and Greek names show that letters are judged as whole characters,
  // not as single bytes.
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"DOWN", true}, {"A_B", true},    {"_X", true},    {"ÄÖ", true}, {"ΣΩ", true},
      {"_", false},   {"DOWN2", false}, {"Down", false}, {"", false},  {"ä", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(is_constant_name(name), expected) << name;
  }
}

TEST(StackAnalysis, NumberTexts) {
  const ConstantsTable none;
  // Arrows exist for the directions 1 to 4. The neighbours 0 and 5 get the bare number, as do
  // plain and location values, even a plain 2 that would be an arrow as a direction.
  const std::vector<std::tuple<std::int32_t, NumberKind, std::string>> cases = {
      {1, NumberKind::Direction, "v: 1 (↑)"}, {2, NumberKind::Direction, "v: 2 (→)"},
      {3, NumberKind::Direction, "v: 3 (↓)"}, {4, NumberKind::Direction, "v: 4 (←)"},
      {0, NumberKind::Direction, "v: 0"},     {5, NumberKind::Direction, "v: 5"},
      {2, NumberKind::Plain, "v: 2"},         {-7, NumberKind::Location, "v: -7"},
  };
  for (const auto& [value, kind, expected] : cases) {
    EXPECT_EQ(format_number_var(none, "v", value, kind), expected);
  }
  // A constant's own name gets no suffix of itself.
  const ConstantsTable right{{2, {"RIGHT"}}};
  EXPECT_EQ(format_number_var(right, "RIGHT", 2, NumberKind::Plain), "RIGHT: 2");
  EXPECT_EQ(format_number_var(right, "d", 2, NumberKind::Direction), "d: 2 (RIGHT)");
}

TEST(StackAnalysis, SequenceTexts) {
  std::vector<Value> mixed = values(40, k_plain);
  // One location among plain numbers: the sequence is no longer uniform, so it is listed like a
  // plain one.
  mixed[3].flag = k_location;
  std::string first_thirty;
  // Builds "1, 2, ..., 30" with no separator in front of the first number.
  for (int i = 1; i <= 30; ++i) first_thirty += (i > 1 ? ", " : "") + std::to_string(i);
  // Up to four locations are listed and five are only counted, while five plain numbers are still
  // listed. Thirty elements fit in full; of forty, the first thirty are shown and then an
  // ellipsis. An empty sequence leaves just the name and colon.
  const std::vector<std::pair<std::vector<Value>, std::string>> cases = {
      {values(4, k_location), "s: 1, 2, 3, 4"}, {values(5, k_location), "s: 5 locations"},
      {values(5, k_plain), "s: 1, 2, 3, 4, 5"}, {values(30, k_plain), "s: " + first_thirty},
      {mixed, "s: " + first_thirty + ", ..."},  {{}, "s: "},
  };
  for (const auto& [elements, expected] : cases) {
    const auto text = format_var("s", ScopeEntry{ScopeEntry::Seq{elements, on_line(1)}}, {});
    EXPECT_EQ(text, expected);
  }
}

TEST(StackAnalysis, LocationsGatherTheirNamesInScopeOrder) {
  const auto analysis = analyse_stack(
      phase_of({ScopeBuilder().number("a", 17, 1, k_location).number("plain", 17, 1).build(),
                ScopeBuilder()
                    .sequence("b", {{17, k_location}, {4, k_location}, {17, k_location}}, 2)
                    .build()}),
      {});
  ASSERT_EQ(analysis.locations.size(), 2U);
  // b holds 17 twice and is still named once.
  EXPECT_EQ(analysis.locations.at(17).names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(analysis.locations.at(4).names(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(analysis.location_names.names(), (std::vector<std::string>{"a", "b"}));
}

// The defaults match what phase_of gives for a single scope: no calls on the stack and one scope.
// The answer is a plain 2, which gets no arrow.
CallNote note_at(SourceSpan span, std::uint64_t depth = 0, std::uint64_t scopes = 1) {
  return {span, world::CallLabel::signature("robo_scan()"), depth, scopes, 2, NumberKind::Plain};
}

TEST(StackAnalysis, ANoteShowsOnALineWithoutVariables) {
  const auto phase = phase_of({ScopeBuilder().number("x", 1, 1).build()});
  const auto analysis = analyse_stack(phase, note_at(on_line(3)));
  EXPECT_EQ(analysis.annotations, (codetext::LineAnnotations{{0, "x: 1"}, {2, "robo_scan(): 2"}}));
  // A line that shows variables keeps them.
  EXPECT_EQ(analyse_stack(phase, note_at(on_line(1))).annotations,
            (codetext::LineAnnotations{{0, "x: 1"}}));
}

TEST(CallNoteValidity, Table) {
  // The note belongs to call depth 1 with two scopes; each case below changes the position, the
  // depth or the scope count against that.
  const CallNote note = note_at({3, 4, 3, 15}, 1, 2);
  struct Case {
    const char* what;
    SourceSpan span;
    std::size_t depth;
    std::size_t scopes;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"the call's own phase", {3, 4, 3, 15}, 1, 2, true},
      {"later on the same level", {4, 5, 4, 20}, 1, 2, true},
      {"an enclosing node that ends later", {3, 4, 3, 20}, 1, 2, true},
      {"a loop jumping back", {2, 1, 2, 8}, 1, 2, false},
      {"earlier on the same line", {3, 1, 3, 20}, 1, 2, false},
      {"inside a deeper call, even before", {1, 1, 1, 5}, 2, 2, true},
      {"inside a deeper scope, even before", {1, 1, 1, 5}, 1, 3, true},
      {"back in a shallower call", {9, 1, 9, 5}, 0, 2, false},
      {"back in a shallower scope", {9, 1, 9, 5}, 1, 1, false},
  };
  for (const auto& c : cases) {
    // The scopes stay empty because still_valid is tested here on their number alone.
    std::vector<kestrel::Scope> scopes(c.scopes);
    EXPECT_EQ(note.still_valid(phase_of(std::move(scopes), c.span, c.depth)), c.kept) << c.what;
  }
}

TEST(CallNoteValidity, KeptWhileALoopRunsForwardAndDroppedWhenItJumpsBack) {
  // loop            (line 1)
  //     if robo_scan() is 2   (line 2; the note)
  //         robo_left()       (line 3)
  std::optional<CallNote> note = note_at({2, 8, 2, 19}, 0, 2);
  const auto phase_at = [](SourceSpan span) {
    return phase_of(std::vector<kestrel::Scope>(2), span, 0);
  };
  for (const SourceSpan span : {SourceSpan{2, 8, 2, 24}, SourceSpan{3, 9, 3, 20}}) {
    ASSERT_TRUE(note->still_valid(phase_at(span)));
    EXPECT_EQ(analyse_stack(phase_at(span), note).annotations.at(1), "robo_scan(): 2");
  }
  // The next pass starts with the if statement at column 5, before the call at column 8, so the
  // answer from the previous pass is dropped before the scan is made again.
  EXPECT_FALSE(note->still_valid(phase_at({2, 5, 2, 24})));
}

}  // namespace
}  // namespace tessarine::compute::codeinput
