// Content checks of the compiled-in texts, run over every language present: the interface
// texts share one set of keys and keep their "{}", the documents keep the forms the markup
// layout and the game rely on (placeholders, summaries, quotes, headings, code blocks and their
// flags, mail shapes), and every primer program parses, with the loops page's program run the
// way the reference runs it as a live demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kestrel_lang/controller.hpp"
#include "kestrel_lang/token.hpp"
#include "tessarine_translation/language.hpp"
#include "text_tables.hpp"
#if __has_include("kestrel_lang/parse.hpp")
#include "kestrel_lang/parse.hpp"
#else
#include "parser.hpp"
#endif

namespace tessarine::translation {
namespace {

using namespace std::string_view_literals;

// Cuts the text at each separator and keeps empty pieces: "a\n\nb" at "\n" gives "a", "" and "b",
// and a text without the separator gives itself as the one piece. The result is therefore never
// empty, which count_of relies on. The separator must not be empty, as the search would then never
// move on. The pieces are views into `text` and live no longer than it does.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
}

std::vector<std::string_view> lines_of(std::string_view text) {
  return split(text, "\n");
}

// Counts occurrences that do not overlap: n of them cut the text into n + 1 pieces, so "{} of {}"
// gives three pieces and the count 2.
std::size_t count_of(std::string_view text, std::string_view part) {
  return split(text, part).size() - 1;
}

// The shared rules of every stored text: line feeds only, none at either end.
void expect_clean_ends(std::string_view text, const std::string& where) {
  EXPECT_EQ(text.find('\r'), std::string_view::npos) << where << ": carriage return";
  EXPECT_FALSE(text.starts_with('\n')) << where << ": starts with a line break";
  EXPECT_FALSE(text.ends_with('\n')) << where << ": ends with a line break";
}

// The languages of a document table, English first, each with its texts by id value.
template <class Table>
std::vector<std::string_view> tags_of(const Table& table) {
  std::vector<std::string_view> tags;
  for (const auto& [tag, texts] : table.languages) {
    tags.push_back(tag);
  }
  // Comparing the two "is not English" flags first puts "en" ahead of tags such as "bg" that sort
  // before it; when the flags agree, the tags sort by their text.
  std::sort(tags.begin(), tags.end(), [](std::string_view a, std::string_view b) {
    return (a != "en") < (b != "en") || ((a != "en") == (b != "en") && a < b);
  });
  return tags;
}

// Calls `check`(tag, id, text) for every text of every language of the table, and requires
// every language to hold every id.
template <class Id, class Check>
void for_each_document(const DocumentTableOf<Id>& table, Check&& check) {
  for (std::string_view tag : tags_of(table)) {
    const auto& texts = table.languages.at(tag);
    for (std::size_t value = 0; value < texts.size(); ++value) {
      const auto id = static_cast<Id>(value);
      const std::string where = std::string(tag) + "/" + std::string(id_text(id));
      // A null data pointer marks a document the language lacks, as opposed to one that is present
      // but empty. The failure is not fatal, so the walk goes on and names every missing document
      // in one run.
      if (texts[value].data() == nullptr) {
        ADD_FAILURE() << where << ": missing; every language holds every document";
        continue;
      }
      // The shared rules run before `check`, so callers of this walk need not repeat them.
      expect_clean_ends(texts[value], where);
      check(tag, id, texts[value], where);
    }
  }
}

// ---- Interface texts ---------------------------------------------------------------------

TEST(InterfaceTexts, EnglishHasTheKeysOfTheGame) {
  const auto keys = data::interface_keys();
  // A set drops duplicates, so equal sizes mean that no key occurs twice.
  EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
  EXPECT_TRUE(std::ranges::none_of(keys, [](std::string_view key) { return key.empty(); }));
  // The two fixed counts, 13 keys with a placeholder and 15 with a line break, must be changed
  // together with the key table when such a key is added or removed.
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                          [](std::string_view key) { return key.find("{}") != key.npos; }),
            13);
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                          [](std::string_view key) { return key.find('\n') != key.npos; }),
            15);
  for (std::string_view key : keys) {
    expect_clean_ends(key, std::string(key));
  }
}

// A key a language's file leaves out shows in English (the lookup falls back), so only the
// texts a language has are held to the rules.
TEST(InterfaceTexts, EveryTextALanguageHasKeepsItsPlaceholder) {
  const auto keys = data::interface_keys();
  for (const data::InterfaceLanguage& language : data::interface_languages()) {
    // Texts and keys are paired by position alone. The assertion is fatal because a shorter list
    // of texts would be read past its end below.
    ASSERT_EQ(language.texts.size(), keys.size()) << language.tag;
    for (std::size_t position = 0; position < keys.size(); ++position) {
      const std::string where = std::string(language.tag) + ": " + std::string(keys[position]);
      const std::string_view text = language.texts[position];
      if (text.data() == nullptr) continue;
      expect_clean_ends(text, where);
      EXPECT_FALSE(text.empty()) << where;
      // A key with "{}" requires exactly one in its text, and a key without it requires none. For
      // "{} ms" both "{}ms" and "{}" pass, while "ms" and "{} {}" fail.
      const std::size_t wanted = keys[position].find("{}") != std::string_view::npos ? 1 : 0;
      EXPECT_EQ(count_of(text, "{}"), wanted) << where;
    }
  }
}

// ---- Function documentation --------------------------------------------------------------

// The placeholders of a text in order: "$tu{" or "$render{", a name and "}".
std::vector<std::string> placeholders_of(std::string_view text) {
  // A "$" that opens neither form, or has no "}" after it, is stepped over by one character, so a
  // later placeholder is still found. "$tu{a} costs $5 $render{b}" gives "$tu{a}" and
  // "$render{b}". The first "}" ends a placeholder, so they cannot be nested.
  std::vector<std::string> found;
  std::size_t start = 0;
  while ((start = text.find('$', start)) != std::string_view::npos) {
    const std::string_view rest = text.substr(start);
    const std::size_t close = rest.find('}');
    if ((rest.starts_with("$tu{") || rest.starts_with("$render{")) &&
        close != std::string_view::npos) {
      found.emplace_back(rest.substr(0, close + 1));
      start += close + 1;
    } else {
      ++start;
    }
  }
  return found;
}

// The placeholders each page carries, in order; the page expansion has a replacement for each.
const std::map<FunctionDocId, std::vector<std::string>>& page_placeholders() {
  // Built on the first call and kept for the rest of the run, so the reference handed out stays
  // valid.
  static const std::map<FunctionDocId, std::vector<std::string>> pages = [] {
    using F = FunctionDocId;
    // The base scan page and its four updates share one list, as the last two use pages do further
    // down; a placeholder added to one of these pages must be in all of them or the sharing must
    // be given up.
    const std::vector<std::string> scan{"$tu{robo_scan()}", "$render{robo_scan}"};
    const std::vector<std::string> use3{"$tu{robo_use()}", "$tu{robo_use_power}",
                                        "$tu{robo_use_location}", "$tu{robo_use_direction}",
                                        "$render{robo_use-3}"};
    return std::map<F, std::vector<std::string>>{
        {F::LeftForward,
         {"$tu{robo_left()}", "$render{robo_left}", "$tu{robo_forward()}",
          "$render{robo_forward}"}},
        {F::Scan, scan},
        {F::ScanU1, scan},
        {F::ScanU2, scan},
        {F::ScanU3, scan},
        {F::ScanU4, scan},
        {F::Use, {"$tu{robo_use()}", "$render{robo_use}"}},
        {F::UseU1, {"$tu{robo_use()}", "$tu{robo_use_power}", "$render{robo_use}"}},
        {F::UseU2,
         {"$tu{robo_use()}", "$tu{robo_use_power}", "$tu{robo_use_location}",
          "$render{robo_use-2}"}},
        {F::UseU3, use3},
        {F::UseU4, use3},
        {F::ForwardLocation, {"$tu{robo_forward_location()}", "$render{robo_forward_location}"}},
        {F::Location, {"$tu{robo_location()}", "$render{robo_location}"}},
        {F::DetectAdjacent, {"$tu{robo_detect_adjacent()}", "$render{robo_detect_adjacent}"}},
        {F::Detect3, {"$tu{robo_detect_3()}", "$render{robo_detect_3}"}},
        {F::Detect3L, {"$tu{robo_detect_3l()}", "$render{robo_detect_3l}"}},
        {F::Probo,
         {"$tu{probo_left()}", "$tu{probo_forward()}", "$tu{probo_location()}", "$tu{probo_scan()}",
          "$render{probo_scan}"}},
        {F::ProboScanU1, {"$tu{probo_scan()}", "$render{probo_scan-2}"}},
        {F::Transmit, {"$tu{transmit(vv)}", "$tu{receive(v)}"}},
        {F::ProboUse,
         {"$tu{probo_use()}", "$tu{robo_use_power}", "$tu{robo_use_location}",
          "$tu{robo_use_direction}", "$render{probo_use}"}},
    };
  }();
  return pages;
}

// The signature each summary begins with, as its code span shows it.
std::string_view summary_signature(FunctionDocId id) {
  using F = FunctionDocId;
  // An id without a case gets an empty signature, which turns the opening the summary test expects
  // into "` ` ". A new summary id therefore needs a case here.
  switch (id) {
    case F::ShortLeft:
      return "robo_left()";
    case F::ShortForward:
      return "robo_forward()";
    case F::ShortScan:
    case F::ShortScanU1:
    case F::ShortScanU2:
    case F::ShortScanU3:
    case F::ShortScanU4:
      return "robo_scan()";
    case F::ShortUse:
    case F::ShortUseU2:
    case F::ShortUseU3:
    case F::ShortUseU4:
      return "robo_use()";
    case F::ShortDetectAdjacent:
      return "robo_detect_adjacent()";
    case F::ShortLocation:
      return "robo_location()";
    case F::ShortForwardLocation:
      return "robo_forward_location()";
    case F::ShortDetect3:
      return "robo_detect_3()";
    case F::ShortDetect3L:
      return "robo_detect_3l()";
    case F::ShortProboLeft:
      return "probo_left()";
    case F::ShortProboForward:
      return "probo_forward()";
    case F::ShortProboScan:
      return "probo_scan()";
    case F::ShortProboLocation:
      return "probo_location()";
    case F::ShortProboUse:
      return "probo_use()";
    case F::ShortTransmit:
      return "transmit(subject,data)";
    case F::ShortReceive:
      return "receive(subject)";
    default:
      return {};
  }
}

// Relies on the order of the enum: every id from ShortLeft on is a summary, every id before it a
// page. A page id placed after ShortLeft would be held to the one-line rules.
bool is_summary(FunctionDocId id) {
  return static_cast<int>(id) >= static_cast<int>(FunctionDocId::ShortLeft);
}

TEST(FunctionDocs, PagesCarryTheirPlaceholdersAndSummariesAreOneLine) {
  const auto& pages = page_placeholders();
  // One walk handles both kinds of document. A fatal assertion in the callback leaves only that
  // call, so the remaining documents are still checked.
  for_each_document<FunctionDocId>(
      function_docs(),
      [&](std::string_view, FunctionDocId id, std::string_view text, const std::string& where) {
        if (!is_summary(id)) {
          // Fatal because at() on the next line would throw for a page that has no row in the
          // table.
          ASSERT_TRUE(pages.contains(id)) << where;
          // The whole lists are compared, so a placeholder that is missing, repeated or in another
          // order fails, not only an unknown one.
          EXPECT_EQ(placeholders_of(text), pages.at(id)) << where;
          for (std::string_view line : lines_of(text)) {
            EXPECT_FALSE(line.starts_with("# ") || line.starts_with(" > ") || line == " >" ||
                         line.starts_with("![](") || line == "---")
                << where << ": pages hold no headings, quotes, images or rules: " << line;
          }
          EXPECT_EQ(text.find("¬¬¬"), std::string_view::npos) << where;
          // The two pages named here hold one code block each, which means one opening and one
          // closing fence and so a count of 2.
          const bool fenced =
              id == FunctionDocId::ForwardLocation || id == FunctionDocId::DetectAdjacent;
          EXPECT_EQ(count_of(text, "```"), fenced ? 2U : 0U) << where;
          // Leaves before the summary rules, which forbid the placeholders and line breaks that
          // pages have.
          return;
        }
        EXPECT_TRUE(placeholders_of(text).empty()) << where;
        EXPECT_EQ(text.find('\n'), std::string_view::npos) << where << ": a summary is one line";
        // Builds the exact opening, with a space before the closing backtick and one after it: for
        // ShortLeft it is "`robo_left() ` ". Pages write the signature without the inner space.
        std::string opening = "`";
        opening += summary_signature(id);
        opening += " ` ";
        EXPECT_TRUE(text.starts_with(opening)) << where << ": begins with " << opening;
        // The opening alone would pass the check above, so some description must follow it.
        EXPECT_GT(text.size(), opening.size()) << where;
      });
}

// An updated summary still gives every answer the earlier one gave (the backticked values), and
// says something more or something truer.
TEST(FunctionDocs, UpdatedSummariesKeepEveryEarlierAnswer) {
  using F = FunctionDocId;
  // Each chain lists the versions of one summary from the first to the latest. Every version is
  // compared with the one just before it, so the order matters, and a new version goes at the end.
  const std::vector<std::vector<F>> chains{
      {F::ShortScan, F::ShortScanU1, F::ShortScanU2, F::ShortScanU3, F::ShortScanU4},
      {F::ShortUse, F::ShortUseU2, F::ShortUseU3, F::ShortUseU4}};
  // Takes the backticked spans together with their backticks. That keeps the search below exact:
  // "`1`" is not found inside "`-1`" or "`12`", where a bare 1 would be. A last backtick without a
  // partner is ignored. The signature is a span too, so it must be carried over like the values.
  const auto answers = [](std::string_view text) {
    std::vector<std::string_view> values;
    for (std::size_t open = text.find('`'); open != std::string_view::npos;) {
      const std::size_t close = text.find('`', open + 1);
      if (close == std::string_view::npos) break;
      values.push_back(text.substr(open, close + 1 - open));
      open = text.find('`', close + 1);
    }
    return values;
  };
  for (std::string_view tag : tags_of(function_docs())) {
    for (const auto& chain : chains) {
      for (std::size_t k = 1; k < chain.size(); ++k) {
        const std::string_view earlier = function_doc(tag, chain[k - 1]);
        const std::string_view later = function_doc(tag, chain[k]);
        const std::string where = std::string(tag) + ": " + std::string(id_text(chain[k])) +
                                  " after " + std::string(id_text(chain[k - 1]));
        // Without this check an update that merely repeats the earlier summary would pass, since
        // it keeps every answer.
        EXPECT_NE(later, earlier) << where;
        for (std::string_view answer : answers(earlier)) {
          EXPECT_NE(later.find(answer), std::string_view::npos) << where << " keeps " << answer;
        }
      }
    }
  }
}

// Pins a few English texts word for word, and for two longer ones only the beginning or the end.
// The lookup returns the stored text, so "$tu{" and "$render{" appear here unexpanded. An intended
// change of wording has to be made here as well.
TEST(FunctionDocs, TheFixedEnglishTexts) {
  EXPECT_EQ(function_doc("en", FunctionDocId::ShortLeft),
            "`robo_left() ` stays on the same tile, moves left");
  EXPECT_EQ(function_doc("en", FunctionDocId::ForwardLocation),
            "`robo_forward_location()` Returns the id of the tile the robot is facing. Runtime "
            "$tu{robo_forward_location()} ms.\n"
            "\n"
            "$render{robo_forward_location}\n"
            "```no_run\n"
            "var location = robo_forward_location()  # 8823\n"
            "```\n"
            "Each tile in a level has a distinct id number (positive & non-zero).");
  EXPECT_EQ(function_doc("en", FunctionDocId::Location),
            "`robo_location()` Returns the id of the current tile the robot is standing on. "
            "Runtime $tu{robo_location()} ms.\n"
            "$render{robo_location}");
  EXPECT_TRUE(function_doc("en", FunctionDocId::LeftForward)
                  .starts_with("`robo_left()` Each call instructs the robot to move to the next "
                               "side of the current tile, counter-clockwise. Runtime "
                               "$tu{robo_left()} Mimas-seconds (ms)."));
  EXPECT_EQ(function_doc("en", FunctionDocId::ShortScan),
            "`robo_scan() ` reads the tile ahead, returns `-1`: nothing, `1`: tile, `2`: exit, "
            "`-999`: unreadable");
  EXPECT_TRUE(function_doc("en", FunctionDocId::ShortScanU4)
                  .ends_with("`12`: direction store, `3`, `4`, `5`: launcher, `-999`: unreadable"));
}

// ---- Fenced code blocks ------------------------------------------------------------------

// One fenced code block: its flag word and its program's lines.
struct CodeBlock {
  // The rest of the opening fence's line; it is empty when nothing follows the fence.
  std::string flag;
  // Held without line feeds. A blank line in the program is an empty string, so the positions
  // match those in the document.
  std::vector<std::string> lines;
};

// The fenced blocks of a document, cut the way the markup layout cuts them.
std::vector<CodeBlock> code_blocks(std::string_view text, const std::string& where) {
  std::vector<CodeBlock> blocks;
  // Fences alternate between opening and closing, so pieces with an even index are prose and those
  // with an odd index are code. One block gives 3 pieces and two give 5; an even number of pieces
  // means that a fence has no partner.
  const auto pieces = split(text, "```");
  EXPECT_EQ(pieces.size() % 2, 1U) << where << ": a fence is never closed";
  for (std::size_t index = 1; index < pieces.size(); index += 2) {
    const std::string_view piece = pieces[index];
    const std::size_t end_of_flag = piece.find('\n');
    if (end_of_flag == std::string_view::npos) {
      // Only this block is skipped: without a line break there is no point at which the flag ends
      // and the program begins.
      ADD_FAILURE() << where << ": a code block without a line break is dropped";
      continue;
    }
    // The first line break separates flag and program: the piece "no_run\nvar a\n" gives the flag
    // "no_run" and the single line "var a".
    CodeBlock block{std::string(piece.substr(0, end_of_flag)), {}};
    std::string_view code = piece.substr(end_of_flag + 1);
    EXPECT_TRUE(code.ends_with('\n')) << where << ": the closing fence has a line of its own";
    // The last line feed belongs to the closing fence's own line. Left in place, it would make
    // lines_of add an empty line to every block and raise the line counts checked elsewhere.
    if (code.ends_with('\n')) code.remove_suffix(1);
    for (std::string_view line : lines_of(code)) {
      block.lines.emplace_back(line);
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// The program of a block as the code editor holds it: its lines joined, no final line feed.
std::string program_of(const CodeBlock& block) {
  std::string program;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    // The separator goes before each line but the first, so nothing has to be trimmed from the
    // end.
    program += (i == 0 ? "" : "\n") + block.lines[i];
  }
  return program;
}

TEST(FunctionDocs, CodeBlocksParse) {
  for_each_document<FunctionDocId>(
      function_docs(),
      [](std::string_view, FunctionDocId, std::string_view text, const std::string& where) {
        for (const CodeBlock& block : code_blocks(text, where)) {
          // Function pages are held to "no_run" for every block, so their code is parsed here but
          // not run by any test.
          EXPECT_EQ(block.flag, "no_run") << where;
          const auto program = kestrel::parse_program(program_of(block));
          EXPECT_TRUE(program.has_value())
              << where << ": " << (program ? "" : kestrel::to_string(program.error()));
        }
      });
}

// A translated program differs from the English one at most in its comments: names, numbers and
// keywords are the code the page teaches and the demo runs.
std::string without_comment(std::string_view line) {
  // Without a "#" the search gives npos and substr keeps the whole line. The spaces before a
  // comment stay in the result, so "a = 1  # x" and "a = 1 # y" count as different and a
  // translation must keep the spacing too.
  return std::string(line.substr(0, line.find('#')));
}

template <class Id>
void expect_english_programs(const DocumentTableOf<Id>& table) {
  // at() throws when the table has no English, because there is nothing to compare the others
  // with.
  const auto& english = table.languages.at("en");
  for (std::string_view tag : tags_of(table)) {
    const auto& texts = table.languages.at(tag);
    for (std::size_t value = 0; value < texts.size(); ++value) {
      if (texts[value].data() == nullptr) continue;  // reported by the checks of each kind
      const std::string where =
          std::string(tag) + "/" + std::string(id_text(static_cast<Id>(value)));
      const auto blocks = code_blocks(texts[value], where);
      const auto english_blocks = code_blocks(english[value], "en");
      // Both loops stop at the shorter side so that neither list is read past its end. A
      // difference in the number of blocks or lines is reported by
      // KeepTheShapeOfTheEnglishDocument, which compares flags and line counts.
      for (std::size_t k = 0; k < std::min(blocks.size(), english_blocks.size()); ++k) {
        for (std::size_t n = 0;
             n < std::min(blocks[k].lines.size(), english_blocks[k].lines.size()); ++n) {
          EXPECT_EQ(without_comment(blocks[k].lines[n]),
                    without_comment(english_blocks[k].lines[n]))
              << where << ": block " << k << ", line " << n;
        }
      }
    }
  }
}

// Covers only the two kinds of document that hold programs: the tests of the letters and the
// company texts forbid code fences there.
TEST(Translations, KeepTheEnglishProgramsAndTranslateOnlyComments) {
  expect_english_programs<FunctionDocId>(function_docs());
  expect_english_programs<PrimerId>(primer_texts());
}

// ---- Primer pages ------------------------------------------------------------------------

// The lines of a document outside its code blocks, where a "# " line is a heading rather than a
// comment and a "- " line a list entry.
std::vector<std::string_view> prose_lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  const auto pieces = split(text, "```");
  // Takes every second piece, the ones outside the fences. The piece after a block starts with the
  // line feed that ends the closing fence's line, so it adds an empty line, which counts as
  // neither heading, quote nor list entry.
  for (std::size_t index = 0; index < pieces.size(); index += 2) {
    for (std::string_view line : lines_of(pieces[index])) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The heading lines of the prose of a page.
std::vector<std::string_view> headings_of(std::string_view text) {
  std::vector<std::string_view> headings;
  for (std::string_view line : prose_lines_of(text)) {
    // Only a single "#" followed by a space counts, so a line such as "## More" is not a heading
    // here.
    if (line.starts_with("# ")) headings.push_back(line);
  }
  return headings;
}

TEST(PrimerPages, HaveTheFormsOfThePrimer) {
  for (std::string_view tag : tags_of(primer_texts())) {
    // Both totals start afresh for each language and are compared after its last page.
    std::size_t headings = 0;
    std::size_t blocks = 0;
    for (std::size_t value = 0; value < k_primer_id_count; ++value) {
      const auto id = static_cast<PrimerId>(value);
      const std::string_view text = primer_text(tag, id);
      const std::string where = std::string(tag) + "/" + std::string(id_text(id));
      expect_clean_ends(text, where);
      // Each page is also shown alone, as an unlock notice: it opens with its heading.
      EXPECT_TRUE(text.starts_with("# ")) << where;
      const auto page_headings = headings_of(text);
      // Together with the opening check above, this allows one to four headings a page.
      EXPECT_LE(page_headings.size(), 4U) << where;
      headings += page_headings.size();
      const auto page_blocks = code_blocks(text, where);
      EXPECT_GE(page_blocks.size(), 1U) << where;
      EXPECT_LE(page_blocks.size(), 3U) << where;
      blocks += page_blocks.size();
      for (const CodeBlock& block : page_blocks) {
        EXPECT_GE(block.lines.size(), 1U) << where;
        EXPECT_LE(block.lines.size(), 12U) << where;
        // The flag is fixed by page: the loops page has its bound, three pages are not run at all,
        // and every other page has an empty flag. LiveDemoProgramsRunWithoutErrors reads the flag
        // to choose what to run, so a wrong one here would also change what that test covers.
        const std::string_view wanted =
            id == PrimerId::Loops ? "max_run=11"
            : id == PrimerId::Comments || id == PrimerId::Scope || id == PrimerId::DotCall
                ? "no_run"
                : "";
        EXPECT_EQ(block.flag, wanted) << where;
      }
      EXPECT_TRUE(placeholders_of(text).empty()) << where;
      EXPECT_EQ(text.find("¬¬¬"), std::string_view::npos) << where;
      for (std::string_view line : lines_of(text)) {
        EXPECT_FALSE(line.starts_with(" > ") || line == " >" || line.starts_with("![]("))
            << where << ": primer pages hold no quotes or images";
      }
    }
    // The totals cover all pages of one language, so adding a heading or a block to the primer
    // means changing these numbers. A heading moved from one page to another leaves them as they
    // are; the shape comparison, which goes page by page, notices it.
    EXPECT_EQ(headings, 29U) << tag;
    EXPECT_EQ(blocks, 26U) << tag;
  }
}

// Parses the blocks of every language, including those flagged "no_run", which the live demo test
// leaves out. The program is printed on failure because the error alone does not show which block
// it came from.
TEST(PrimerPages, EveryProgramParses) {
  for_each_document<PrimerId>(primer_texts(), [](std::string_view, PrimerId, std::string_view text,
                                                 const std::string& where) {
    for (const CodeBlock& block : code_blocks(text, where)) {
      const std::string program = program_of(block);
      const auto tree = kestrel::parse_program(program);
      EXPECT_TRUE(tree.has_value()) << where << ":\n"
                                    << program << "\n"
                                    << (tree ? "" : kestrel::to_string(tree.error()));
    }
  });
}

// What a program did when run the way the reference runs a live demo.
struct DemoRun {
  // Empty means that the run did not end by itself, so callers must test it before reading a value
  // or an error from it.
  std::optional<kestrel::RunResult> result;  // the end of the run, unless it was cut short
  bool cut = false;                          // it passed the phase bound and was cancelled
  std::vector<std::string> calls;            // the game functions it called, in order
};

// The game functions a demo offers, with its fixed answers: `robo_detect_adjacent()` 3,
// `robo_scan()` a repeating round of answers, every other function 0.
constexpr std::array k_game_functions{"robo_left()"sv,      "robo_forward()"sv,
                                      "robo_scan()"sv,      "robo_detect_adjacent()"sv,
                                      "robo_location()"sv,  "robo_forward_location()"sv,
                                      "robo_detect_3()"sv,  "robo_detect_3l()"sv,
                                      "robo_use()"sv,       "probo_left()"sv,
                                      "probo_forward()"sv,  "probo_scan()"sv,
                                      "probo_location()"sv, "probo_use()"sv,
                                      "transmit(vv)"sv,     "receive(v)"sv};
// The answers are handed out in turn and start over after the tenth: scan 0 gets -1, scan 4 gets
// -999, scan 9 gets 2 and scan 10 gets -1 again.
constexpr std::array k_scan_answers{-1, 1, -1, 1, -999, -1, 1, -1, 1, 2};

// Runs `program` unpaced, answering its calls as a demo does, and cancels it once it has gone
// past `phase_bound` phases.
DemoRun run_like_a_demo(const std::string& text, std::uint64_t phase_bound) {
  DemoRun run;
  auto program = kestrel::parse_program(text);
  if (!program) {
    // A program that does not parse is reported as a run that ended with that error, so callers
    // handle both kinds of failure in one place.
    run.result = std::unexpected(program.error());
    return run;
  }
  std::vector<kestrel::Token> ids;
  for (std::string_view signature : k_game_functions) {
    // The ids are built from the same signatures that the loop below compares calls with, so the
    // two have to stay spelled alike.
    ids.push_back(kestrel::Token::id(signature));
  }
  kestrel::RunController controller(kestrel::PauseDuration{});
  controller.set_external_ids(std::move(ids));
  // The parsed program is moved into the controller and must not be used here afterwards.
  controller.start_run(std::move(*program));
  // Counts scan calls only: the increment sits in the scan branch, so other calls do not use up an
  // answer.
  std::size_t scans = 0;
  // A guard in real time for a run that neither ends nor advances its phases; the phase bound
  // alone would never stop it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!controller.result()) {
    controller.poll_run();
    // The call is written down before it is answered, so run.calls keeps the order of the program.
    // At most one call is handled in each pass.
    if (const auto& call = controller.pending_call()) {
      const std::string signature = kestrel::to_string(call->id);
      run.calls.push_back(signature);
      const std::int32_t answer = signature == "robo_detect_adjacent()" ? 3
                                  : signature == "robo_scan()"
                                      ? k_scan_answers[scans++ % k_scan_answers.size()]
                                      : 0;
      controller.answer_external_call({kestrel::ExternalCallAnswer::Number{answer, 0}});
    }
    // The comparison is strict: with a bound of 11, phase 11 may still run and the first phase
    // beyond it triggers the cancel. Testing cancelled() keeps the cancel from being repeated,
    // because the loop goes on until the controller has a result.
    if (const auto& phase = controller.current_phase();
        phase && phase->id > phase_bound && !controller.cancelled()) {
      run.cut = true;
      controller.cancel_run();
    }
    // Reported as a failure here, since the caller could otherwise take the missing result for a
    // run that was merely cut short.
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the run neither ended nor reached its bound:\n" << text;
      controller.cancel_run();
      break;
    }
    // Gives other threads a chance to run between two polls, as this loop never sleeps.
    std::this_thread::yield();
  }
  // The end of a cancelled run says nothing about the program, so it is left out and `cut` stands
  // for it. After the deadline `cut` is still false, and the result is whatever the controller
  // holds then, possibly none.
  if (!run.cut) run.result = controller.result();
  return run;
}

TEST(PrimerPages, TheLoopsProgramWalksOnUntilItsBound) {
  const auto blocks = code_blocks(primer_text("en", PrimerId::Loops), "en/loops");
  // Fatal because the next line reads the first block.
  ASSERT_EQ(blocks.size(), 1U);
  // Runs with the same number as the page's flag, "max_run=11"; when that flag changes, this bound
  // has to follow.
  const DemoRun run = run_like_a_demo(program_of(blocks[0]), 11);
  EXPECT_TRUE(run.cut) << "the loop should still be walking after 11 phases";
  // With no calls at all the loop below would pass without checking anything.
  ASSERT_FALSE(run.calls.empty());
  for (const std::string& call : run.calls) {
    EXPECT_EQ(call, "robo_forward()");
  }
}

// Running the English programs is enough: KeepTheEnglishProgramsAndTranslateOnlyComments requires
// the same code in the other languages, apart from comments.
TEST(PrimerPages, LiveDemoProgramsRunWithoutErrors) {
  constexpr std::uint64_t k_phase_bound = 400;  // well past the end of every finite program
  for (std::size_t value = 0; value < k_primer_id_count; ++value) {
    const auto id = static_cast<PrimerId>(value);
    const std::string where = "en/" + std::string(id_text(id));
    for (const CodeBlock& block : code_blocks(primer_text("en", id), where)) {
      if (block.flag == "no_run") continue;
      const DemoRun run = run_like_a_demo(program_of(block), k_phase_bound);
      // A run that was cut short has no result and counts as passed. That is how the endless
      // program of the loops page gets through, stopped after phase 400. For the others the error
      // is read only when the check fails, as gtest evaluates the streamed message only then.
      if (run.result) {
        EXPECT_TRUE(run.result->has_value()) << where << ":\n"
                                             << program_of(block) << "\n"
                                             << kestrel::to_string(run.result->error());
      }
    }
  }
}

// ---- Colony letters ----------------------------------------------------------------------

bool is_quote_line(std::string_view line) {
  // A quoted line has text after " > ", while an empty line inside a quote is exactly " >" with
  // nothing behind it. Both forms need the leading space.
  return line.starts_with(" > ") || line == " >";
}

// The placeholder lines of each letter that shows a demonstration or a picture.
std::vector<std::string_view> render_lines(ColonyId id) {
  // The test compares these with the full lines in which "$render{" occurs, so the order, the
  // leading space of the direction line and the absence of any other text on the line all count. A
  // letter without a case must have no such line.
  switch (id) {
    case ColonyId::ScansUnreliable:
      return {"$render{scans-unreliable}"};
    case ColonyId::Power:
      return {"$render{power}"};
    case ColonyId::Pause:
      return {"$render{pause}"};
    case ColonyId::DataStore:
      return {"$render{data-store}"};
    case ColonyId::Launch:
      return {"$render{launch}", "$render{launch-landings}"};
    case ColonyId::Direction:
    case ColonyId::Direction2:
      return {" $render{direction}"};
    default:
      return {};
  }
}

TEST(ColonyLetters, HaveTheFormsOfTheLetters) {
  // Both maps live outside the callback and gather letters by language during the walk; the counts
  // can only be checked once it is over.
  std::map<std::string_view, std::set<ColonyId>> quoting;
  std::map<std::string_view, std::set<ColonyId>> with_code;
  for_each_document<ColonyId>(colony_texts(), [&](std::string_view tag, ColonyId id,
                                                  std::string_view text, const std::string& where) {
    bool quotes = false;
    std::vector<std::string_view> placeholder_lines;
    for (std::string_view line : lines_of(text)) {
      quotes = quotes || is_quote_line(line);
      // Keeps the whole line rather than just the placeholder, so stray text or spaces beside it
      // show up in the comparison with render_lines.
      if (line.find("$render{") != std::string_view::npos) placeholder_lines.push_back(line);
      EXPECT_FALSE(line.starts_with("# ") || line.starts_with("![](") || line == "---")
          << where << ": letters hold no headings, images or rules";
    }
    if (quotes) quoting[tag].insert(id);
    if (text.find('`') != std::string_view::npos) with_code[tag].insert(id);
    EXPECT_EQ(text.find("```"), std::string_view::npos) << where;
    EXPECT_EQ(text.find("$tu{"), std::string_view::npos) << where;
    // A quote starts at the first "\n > "; a line " >" before that would show as plain text.
    const std::size_t first_quote = text.find("\n > ");
    // In a letter without a quote first_quote is npos and substr returns the whole text, so a bare
    // " >" line between two others is refused there as well.
    EXPECT_EQ(text.substr(0, first_quote).find("\n >\n"), std::string_view::npos) << where;
    EXPECT_EQ(placeholder_lines, render_lines(id)) << where;
  });
  // Looking up "en" creates an empty set when no English letter has quotes; the check for 8 then
  // fails instead of the lookup.
  const std::set<ColonyId>& english_quoting = quoting["en"];
  EXPECT_EQ(english_quoting.size(), 8U);
  // A language appears here only if at least one of its letters quotes. One without any quotes has
  // no entry and is caught by the quote line counts of the shape comparison.
  for (const auto& [tag, letters] : quoting) {
    EXPECT_EQ(letters, english_quoting) << tag << ": translations quote where English does";
  }
  // Only the English number is fixed; the letters with backticks are gathered for the other
  // languages but not compared.
  EXPECT_EQ(with_code["en"].size(), 5U);
}

// ---- Company texts -----------------------------------------------------------------------

TEST(CompanyTexts, NoticesAndMailsHaveTheirShapes) {
  for_each_document<CompanyId>(
      company_texts(),
      [](std::string_view, CompanyId id, std::string_view text, const std::string& where) {
        const auto lines = lines_of(text);
        switch (id) {
          case CompanyId::Await:
          case CompanyId::Receiving:
          case CompanyId::Ack: {
            // The waiting notice has three lines and the other two have one each. The loop below
            // rules out empty lines, so a blank line cannot make up the number.
            EXPECT_EQ(lines.size(), id == CompanyId::Await ? 3U : 1U) << where;
            for (std::string_view line : lines) {
              EXPECT_FALSE(line.empty()) << where;
            }
            // These notices may hold no markup at all. The quote mark is searched with its spaces,
            // so a plain ">" inside a word would pass, whereas a single "#", "$" or backtick
            // anywhere fails.
            for (std::string_view markup : {"`"sv, "#"sv, "$"sv, " > "sv, "¬¬¬"sv, "![]("sv}) {
              EXPECT_EQ(text.find(markup), std::string_view::npos) << where << ": " << markup;
            }
            // Leaves before the mail rules, which demand a subject line that the notices must not
            // have.
            return;
          }
          default:
            break;
        }
        const auto paragraphs = split(text, "\n\n");
        ASSERT_FALSE(paragraphs.empty());
        // The subject is a paragraph of its own: "# " alone is too short, and a line directly
        // below it without a blank line between them would put a line feed into this paragraph.
        EXPECT_TRUE(paragraphs[0].starts_with("# ") && paragraphs[0].size() > 2 &&
                    paragraphs[0].find('\n') == std::string_view::npos)
            << where << ": a mail begins with its subject";
        // The subject is not counted, so a mail has three to six paragraphs of body text.
        EXPECT_GE(paragraphs.size() - 1, 3U) << where;
        EXPECT_LE(paragraphs.size() - 1, 6U) << where;
        for (std::size_t k = 1; k < paragraphs.size(); ++k) {
          // Refuses surplus blank lines. Three line feeds in a row, as in "a\n\n\nb", leave "\nb"
          // as the second paragraph, and four leave an empty one.
          EXPECT_FALSE(paragraphs[k].empty() || paragraphs[k].starts_with('\n')) << where;
        }
        const bool has_list = std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
          return line.starts_with(" - ");
        });
        // Checked in both directions: the final mail must have a list entry and no other mail may
        // have one. An entry starts with " - ", including the leading space.
        EXPECT_EQ(has_list, id == CompanyId::Final) << where;
        EXPECT_EQ(text.find('`'), std::string_view::npos) << where;
      });
}

// ---- Translations ------------------------------------------------------------------------

// The languages whose documents of every kind are translations of their own rather than the
// English texts.
constexpr std::array k_translating_languages{"de"sv, "ru"sv};

template <class Id>
void expect_own_translations(std::string_view tag, const DocumentTableOf<Id>& table) {
  const auto language = table.languages.find(tag);
  // Uses find so that a missing language is reported by its tag instead of by an exception. The
  // assertion ends only this helper, so the caller goes on with its next table.
  ASSERT_NE(language, table.languages.end()) << tag << ": no documents of its own";
  const auto& english = table.languages.at("en");
  for (std::size_t value = 0; value < english.size(); ++value) {
    const std::string where = std::string(tag) + "/" + std::string(id_text(static_cast<Id>(value)));
    const std::string_view text = language->second[value];
    // Has to come before the comparison: a missing text also differs from the English one and
    // would otherwise pass as a translation.
    ASSERT_NE(text.data(), nullptr) << where << ": missing";
    // Compares whole texts, so it catches a copied English document but not a single sentence left
    // in English.
    EXPECT_NE(text, english[value]) << where << ": the English text, not a translation";
  }
}

TEST(Translations, TranslatingLanguagesHoldEveryDocumentOfTheirOwn) {
  for (std::string_view tag : k_translating_languages) {
    expect_own_translations<FunctionDocId>(tag, function_docs());
    expect_own_translations<ColonyId>(tag, colony_texts());
    expect_own_translations<PrimerId>(tag, primer_texts());
    expect_own_translations<CompanyId>(tag, company_texts());
  }
}

TEST(Translations, BrazilianPortugueseHoldsCompanyTextsOfItsOwn) {
  expect_own_translations<CompanyId>("pt-BR", company_texts());
}

// What a translation keeps of its English document: the parts that layout, live demos and the
// page expansion act on, and the paragraphs, quotes, headings and list entries a reader sees.
struct DocumentShape {
  // In order of appearance, so a translation may not swap two of them even if its sentence would
  // read better that way.
  std::vector<std::string> placeholders;
  std::vector<std::pair<std::string, std::size_t>> code_blocks;  // flag, number of lines
  // Pieces between blank lines over the whole document; a blank line inside a code block counts
  // too, because the text is split before any fence is looked at.
  std::size_t paragraphs = 0;
  std::size_t headings = 0;
  std::size_t quote_lines = 0;
  // Counts entries written "- " and entries written " - " alike, since both forms occur in the
  // documents' rules.
  std::size_t list_lines = 0;
};

DocumentShape shape_of(std::string_view text, const std::string& where) {
  DocumentShape shape;
  shape.placeholders = placeholders_of(text);
  for (const CodeBlock& block : code_blocks(text, where)) {
    shape.code_blocks.emplace_back(block.flag, block.lines.size());
  }
  shape.paragraphs = split(text, "\n\n").size();
  // Goes through the prose only, so that a "# " comment at the start of a program line is not
  // counted as a heading.
  for (std::string_view line : prose_lines_of(text)) {
    shape.headings += line.starts_with("# ") ? 1 : 0;
    shape.quote_lines += line.starts_with(" > ") || line == " >" ? 1 : 0;
    shape.list_lines += line.starts_with("- ") || line.starts_with(" - ") ? 1 : 0;
  }
  return shape;
}

template <class Id>
void expect_english_shapes(const DocumentTableOf<Id>& table) {
  const auto& english = table.languages.at("en");
  // English is among the tags and is compared with itself, which does no harm and needs no special
  // case.
  for (std::string_view tag : tags_of(table)) {
    const auto& texts = table.languages.at(tag);
    for (std::size_t value = 0; value < texts.size(); ++value) {
      const std::string where =
          std::string(tag) + "/" + std::string(id_text(static_cast<Id>(value)));
      if (texts[value].data() == nullptr) continue;  // reported by the checks of each kind
      // Positions are ids, so value n of a language is measured against value n of English. A
      // failed check names the part that differs, because the fields are compared one by one.
      const DocumentShape wanted = shape_of(english[value], "en");
      const DocumentShape shape = shape_of(texts[value], where);
      EXPECT_EQ(shape.placeholders, wanted.placeholders) << where;
      EXPECT_EQ(shape.code_blocks, wanted.code_blocks) << where << ": flags and line counts";
      EXPECT_EQ(shape.paragraphs, wanted.paragraphs) << where;
      EXPECT_EQ(shape.headings, wanted.headings) << where;
      EXPECT_EQ(shape.quote_lines, wanted.quote_lines) << where;
      EXPECT_EQ(shape.list_lines, wanted.list_lines) << where;
    }
  }
}

// Runs over all four tables. The checks of each kind above state what English itself must look
// like, and this one carries counts and order over to every other language, so a change to an
// English document has to be followed in all its translations.
TEST(Translations, KeepTheShapeOfTheEnglishDocument) {
  expect_english_shapes<FunctionDocId>(function_docs());
  expect_english_shapes<ColonyId>(colony_texts());
  expect_english_shapes<PrimerId>(primer_texts());
  expect_english_shapes<CompanyId>(company_texts());
}

}  // namespace
}  // namespace tessarine::translation
