// The pieces of the interpreter's scopes: the insertion-ordered scope map, how entries are
// shown in messages, and the edit distance that orders the not-found suggestions.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kestrel_lang/limits.hpp"
#include "kestrel_lang/scope.hpp"
#include "scope_display.hpp"
#include "string_distance.hpp"

namespace kestrel {
namespace {

// Keys alone, in stored order, so a test can check which slot each key holds apart from the value
// it carries.
std::vector<std::string> order(const Scope& scope) {
  std::vector<std::string> out;
  for (const auto& [key, entry] : scope.entries()) out.push_back(to_string(key));
  return out;
}

// The other fields are the same in each entry made here, so two such entries differ just by
// `value`, and comparing whole entries amounts to comparing numbers.
ScopeEntry number(std::int32_t value) {
  return {ScopeEntry::Number{0, value, {}}};
}

TEST(InterpreterScope, KeepsInsertionOrderAndReplacesInPlace) {
  Scope scope;
  scope.insert(Token::id("a"), number(1));
  scope.insert(Token::id("b"), number(2));
  scope.insert(Token::id("c"), number(3));
  // A present key keeps its slot and takes the new value. Had the entry been removed and appended
  // instead, the order would be c, b, a, because removal moves the last entry into the gap.
  scope.insert(Token::id("a"), number(4));
  EXPECT_EQ(order(scope), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(*scope.find(Token::id("a")), number(4));
}

TEST(InterpreterScope, RemovingMovesTheLastEntryIntoTheGap) {
  Scope scope;
  for (const char* key : {"a", "b", "c", "d"}) scope.insert(Token::id(key), number(0));
  // b leaves slot 1 and d, the last entry, fills it: a, d, c. That makes c the last entry, so
  // removing it below moves nothing.
  EXPECT_TRUE(scope.remove(Token::id("b")));
  EXPECT_EQ(order(scope), (std::vector<std::string>{"a", "d", "c"}));
  EXPECT_FALSE(scope.remove(Token::id("b")));
  EXPECT_TRUE(scope.remove(Token::id("c")));
  EXPECT_EQ(order(scope), (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(scope.find(Token::id("c")), nullptr);
}

// Small scopes are searched in order and large ones through an index; both must agree.
TEST(InterpreterScope, LargeScopesFindReplaceAndRemoveLikeSmallOnes) {
  Scope scope;
  // The count must stay above the size at which the scope starts using its index; otherwise the
  // test exercises just the in-order search.
  constexpr int k_keys = 40;
  for (int i = 0; i < k_keys; ++i) scope.insert(Token::id(fmt::format("k{}", i)), number(i));
  scope.insert(Token::id("k3"), number(-3));
  EXPECT_TRUE(scope.remove(Token::id("k5")));   // k39 moves into its place
  EXPECT_TRUE(scope.remove(Token::id("k39")));  // found at its new place
  EXPECT_FALSE(scope.remove(Token::id("k39")));
  // Two keys are gone; the second insert of k3 replaced its value and added no entry.
  EXPECT_EQ(scope.size(), static_cast<std::size_t>(k_keys - 2));
  for (int i = 0; i < k_keys; ++i) {
    const ScopeEntry* found = scope.find(Token::id(fmt::format("k{}", i)));
    if (i == 5 || i == 39) {
      EXPECT_EQ(found, nullptr) << i;
    } else {
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(*found, number(i == 3 ? -3 : i)) << i;
    }
  }
  // Slot 5 is filled twice: k39 moves in when k5 goes, then k38, by then the last entry, moves in
  // when k39 goes.
  EXPECT_EQ(to_string(scope.entries()[5].first), "k38");
}

TEST(InterpreterScope, EqualityIgnoresOrder) {
  Scope first;
  Scope second;
  first.insert(Token::id("a"), number(1));
  first.insert(Token::id("b"), number(2));
  second.insert(Token::id("b"), number(2));
  second.insert(Token::id("a"), number(1));
  EXPECT_EQ(first, second);
  // Replaces a value in place, so both scopes still hold the same two keys and just the value of a
  // can make them differ.
  second.insert(Token::id("a"), number(5));
  EXPECT_NE(first, second);
}

TEST(InterpreterScope, EntriesShowAsMessagesNameThem) {
  const Token key = Token::id("k");
  struct Case {
    ScopeEntry entry;
    const char* shown;
  };
  // The key is k throughout, so the expected texts show where the key matters: a reference shows k
  // and not its target s[], parameters run together without a separator, and loops and externals
  // show "_" whatever the key is.
  const Case cases[] = {
      {number(1), "var k"},
      {{ScopeEntry::Function{{Token::id("a"), Token::id("b[]")}, nullptr, {}}}, "k(ab[])"},
      {{ScopeEntry::Builtin{BuiltinKind::Add}}, "k"},
      {{ScopeEntry::External{}}, "_"},
      {{ScopeEntry::Ref{0, Token::id("s[]")}}, "ref->k"},
      {{ScopeEntry::Seq{{{1, 0}}, {}}}, "k"},
      {{ScopeEntry::Loop{}}, "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_entry(c.entry, key), c.shown);
}

TEST(InterpreterStringDistance, CountsUnrestrictedEditsInCharacters) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // For "a cat" the two edits are inserting n and swapping c with a. The pair "é" and "e" tells
  // characters from bytes: one substitution by character, but two edits over the UTF-8 bytes.
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"same", "same", 0},
      {"kitten", "sitting", 3},
      {"ab", "ba", 1},   // one transposition
      {"ca", "abc", 2},  // a transposition edited between; the restricted form says 3
      {"a cat", "an act", 2},
      {"größe", "grösse", 2},  // characters, not bytes
      {"é", "e", 1},
      {"y", "add(sv)", 7},
      {"y", "remove(sv)", 10},
  };
  // Both directions are checked because the distance is symmetric: an insertion one way is a
  // deletion the other way.
  for (const Case& c : cases) {
    EXPECT_EQ(damerau_levenshtein(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(damerau_levenshtein(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

// The textbook table, every cell kept and the last rows in a map: what the compact form must
// agree with on every pair of short texts over a small alphabet, where transpositions abound.
std::size_t full_table_distance(const std::string& a, const std::string& b) {
  // Two extra rows and columns: index 0 is a border of infinities and index 1 stands for the empty
  // prefix, so the prefix of length i sits at index i + 1.
  const std::size_t cols = b.size() + 2;
  // No distance exceeds the longer length, so the sum serves as infinity: a transposition path
  // that starts from the border adds at least 1 to it and can't win the minimum.
  const std::size_t infinity = a.size() + b.size();
  std::vector<std::size_t> table((a.size() + 2) * cols, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return table[i * cols + j]; };
  at(0, 0) = infinity;
  for (std::size_t i = 0; i <= a.size(); ++i) {
    at(i + 1, 0) = infinity;
    at(i + 1, 1) = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    at(0, j + 1) = infinity;
    at(1, j + 1) = j;
  }
  // For each character, the last row of `a` before the current one that holds it, counted from 1.
  std::map<char, std::size_t> last_row;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t last_match_col = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // k is the last earlier row whose character equals b[j - 1], and l the last earlier column
      // in this row that matched a[i - 1]. Zero means there is none and leads to the infinite
      // border.
      const std::size_t k = last_row.contains(b[j - 1]) ? last_row[b[j - 1]] : 0;
      const std::size_t l = last_match_col;
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // Set after l is read, so that l stays below j; otherwise j - l - 1 would wrap around, being
      // unsigned.
      if (cost == 0) last_match_col = j;
      // The last candidate swaps the characters at k and l, deleting what lies between in `a` and
      // inserting what lies between in `b`. For "ca" and "abc" at i = 2, j = 3: k = 1, l = 1, so 0
      // + 0 + 1 + 1 = 2.
      at(i + 1, j + 1) = std::min({at(i, j) + cost, at(i + 1, j) + 1, at(i, j + 1) + 1,
                                   at(k, l) + (i - k - 1) + 1 + (j - l - 1)});
    }
    // Recorded once the row is done, which keeps k below i and i - k - 1 from wrapping.
    last_row[a[i - 1]] = i;
  }
  return at(a.size() + 1, b.size() + 1);
}

TEST(InterpreterStringDistance, AgreesWithTheFullTableOnShortTexts) {
  // The fixed seed gives the same texts on each run, so a failing pair can be reproduced. Lengths
  // run from 0 to 8, empty texts included.
  std::mt19937 random(29);
  auto text = [&] {
    std::string out(random() % 9, 'a');
    for (char& c : out) c = static_cast<char>('a' + random() % 4);  // 'd' is often in one only
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string a = text();
    const std::string b = text();
    ASSERT_EQ(damerau_levenshtein(a, b), full_table_distance(a, b)) << a << " / " << b;
  }
}

TEST(InterpreterStringDistance, ReadsBrokenBytesAsOneCharacterEach) {
  // A lead byte cut off by the end, a whole three-byte sequence, and an overlong form, whose two
  // bytes each become a replacement character.
  EXPECT_EQ(decode_utf8("a\xC3"), (std::u32string{U'a', U'\uFFFD'}));
  EXPECT_EQ(decode_utf8("\xE2\x82\xAC"), std::u32string{U'\u20AC'});
  EXPECT_EQ(decode_utf8("\xC0\xAF"), (std::u32string{U'\uFFFD', U'\uFFFD'}));
}

// The names a not-found error lists, in the order given by order_suggestions; fails the test
// when the ordering says it was cancelled.
std::vector<std::string> suggested(const std::string& missing,
                                   const std::vector<std::string>& names,
                                   std::uint64_t* cells = nullptr) {
  const std::optional<SuggestionOrder> ranked =
      order_suggestions(missing, names, [] { return false; });
  if (!ranked) {
    // A non-fatal failure, since the fatal macros can't be used in a function that returns a
    // value. `cells` is left untouched on this path.
    ADD_FAILURE() << "cancelled without a cancel";
    return {};
  }
  if (cells != nullptr) *cells = ranked->cells;
  std::vector<std::string> out;
  for (const std::size_t place : ranked->order) out.push_back(names.at(place));
  return out;
}

TEST(InterpreterSuggestions, PutTheNearestNamesFirst) {
  const std::string long_start(100, 'q');
  struct Case {
    std::string missing;
    std::vector<std::string> names;  // in byte order, as the scopes list them
    std::vector<std::string> expected;
  };
  // "lenght" is one transposition from "length" and two substitutions from "height". If a
  // transposition cost two, they would tie and "height" would come first by byte order.
  const Case cases[] = {
      {"countr", {"counter", "total", "x"}, {"counter", "total", "x"}},
      {"lenght", {"height", "length", "size(s)"}, {"length", "height", "size(s)"}},
      {"Total", {"count", "total"}, {"total", "count"}},
      {"applr", {"apple", "apply", "bpple"}, {"apple", "apply", "bpple"}},  // ties keep byte order
      {"größe", {"grosse", "größer"}, {"größer", "grosse"}},
      // Long names: the differences past the compared start count by length alone.
      {long_start + "_total",
       {"b", long_start + "_totl", long_start + "_totally"},
       {long_start + "_totl", long_start + "_totally", "b"}},
      {"t" + long_start, {long_start, "x"}, {long_start, "x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(suggested(c.missing, c.names), c.expected) << c.missing.substr(0, 20);
  }
}

TEST(InterpreterSuggestions, StayWithinTheCellBudgetForHugeNames) {
  // Names as long as the program text allows, and as many as it can hold.
  const std::string huge_a(60'000, 'a');
  const std::string huge_b(60'000, 'b');
  std::vector<std::string> many_short;
  for (int i = 0; i < 20'000; ++i) many_short.push_back(fmt::format("n{}", i));
  std::vector<std::string> many_long;
  // Padding to one width makes numeric order and byte order agree, and the names differ just in
  // their last four characters.
  for (int i = 0; i < 2'000; ++i) many_long.push_back(fmt::format("{:0>80}", i));
  // Needed for the short names, which are made in numeric order: n10 sorts before n2.
  std::sort(many_short.begin(), many_short.end());
  struct Case {
    const char* name;
    std::string missing;
    std::vector<std::string> names;
    std::string first;  // what the list starts with
  };
  // The first case looks for a name that is itself in the list, yet expects the front one first: a
  // difference that far into a long name doesn't change the order. The second must still move the
  // nearer name ahead of huge_a.
  const Case cases[] = {
      {"many long names", many_long[1'999], many_long, many_long.front()},
      {"two huge names", huge_b, {huge_a, huge_b + "c"}, huge_b + "c"},
      {"a huge missing name among many", huge_b, many_short, many_short.front()},
  };
  for (const Case& c : cases) {
    std::uint64_t cells = 0;
    const std::vector<std::string> listed = suggested(c.missing, c.names, &cells);
    EXPECT_LE(cells, k_suggestion_cell_budget) << c.name;
    // Must stop the test on a mismatch: front() needs a non-empty list, and the three-iterator
    // is_permutation below assumes that both ranges are equally long.
    ASSERT_EQ(listed.size(), c.names.size()) << c.name;
    EXPECT_EQ(listed.front(), c.first) << c.name;
    // Every name is listed once, whether or not it was compared.
    EXPECT_TRUE(std::is_permutation(listed.begin(), listed.end(), c.names.begin())) << c.name;
  }
}

TEST(InterpreterSuggestions, MessagesShowLongNamesByTheirStart) {
  const std::string limit(k_message_name_characters, 'n');
  const std::string umlauts = [] {
    std::string text;
    // The `<=` makes the text one character longer than the limit, so it has to be cut.
    for (std::size_t i = 0; i <= k_message_name_characters; ++i) text += "\u00E4";
    return text;
  }();
  struct Case {
    std::string name;
    std::string shown;
  };
  // A name of exactly the limit stays whole; one more character brings the dots. Each umlaut takes
  // two bytes, hence the doubled count in the substr. In the last case the first umlaut fills the
  // limit and the second is dropped.
  const Case cases[] = {
      {"", ""},
      {"size(s)", "size(s)"},
      {limit, limit},
      {limit + "x", limit + "..."},
      {std::string(60'000, 'n'), limit + "..."},
      // Characters, not bytes, and never half of one.
      {umlauts, umlauts.substr(0, 2 * k_message_name_characters) + "..."},
      {limit.substr(1) + "\u00E4\u00E4", limit.substr(1) + "\u00E4..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_name(c.name), c.shown) << c.name.substr(0, 50);
  }
}

TEST(InterpreterSuggestions, StopAtTheFirstCancelledComparison) {
  const std::vector<std::string> names{"alpha", "beta", "gamma"};
  int asked = 0;
  // True at the second question alone, so asking on after the cancel would show in `asked` as a
  // count above 2. The comparison already made is discarded: the result is empty, not a partial
  // order.
  const auto cancel_at_second = [&] { return ++asked == 2; };
  EXPECT_FALSE(order_suggestions("alphb", names, cancel_at_second).has_value());
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace kestrel
