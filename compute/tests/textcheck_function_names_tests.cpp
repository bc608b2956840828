// The check that texts name only the game functions a player has where they show: the names it
// finds in a text, and what it finds in level documents read by the game's parser with the
// compiled-in texts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "textcheck/function_names.hpp"
#include "world/level_document.hpp"

namespace tessarine::compute::textcheck {
namespace {

struct NamesCase {
  std::string_view text;
  std::vector<std::string_view> named;
  std::vector<std::string_view> documented;
};

TEST(TextCheck, FindsTheFunctionsATextNamesAndThoseItDocuments) {
  const std::vector<NamesCase> cases = {
      {"`robo_left()` turns, then `robo_forward_location()` and `robo_left()` again",
       {"robo_left()", "robo_forward_location()"},
       {"robo_left()"}},
      // A call in a code block, a name without a bracket, a word that only begins like one.
      {"```\nvar at = robo_location ()\n```\nrobo_scan, transmissions, robo_lefty()",
       {"robo_location()"},
       {}},
      {"- `probo_scan()` Scans\n- `transmit(subject,data)` Sends\nnot `receive(subject)`",
       {"probo_scan()", "transmit(vv)", "receive(v)"},
       {"probo_scan()", "transmit(vv)"}},
      {"`robo_use() ` uses\n`my_fun()` is no game function", {"robo_use()"}, {"robo_use()"}},
  };
  for (const NamesCase& each : cases) {
    EXPECT_EQ(named_functions(each.text), each.named) << each.text;
    EXPECT_EQ(documented_functions(each.text), each.documented) << each.text;
  }
}

std::vector<std::string> found(std::string_view document, std::vector<std::string_view> languages) {
  const auto levels = world::parse_levels(document);
  EXPECT_TRUE(levels.has_value());
  if (!levels) return {};
  std::vector<std::string> lines;
  for (const NameFinding& finding : misnamed_functions(*levels, languages)) {
    lines.push_back(to_string(finding));
  }
  return lines;
}

TEST(TextCheck, FindsFunctionsNamedWhereTheLevelsDoNotGiveThem) {
  // The second level requires the first, so it has the scan of neither but the first's moves;
  // the page of the left-bending detector documents it and names the other detector.
  constexpr std::string_view k_document =
      "#!next id{t001} api{robo_left(), robo_forward()}\n"
      "s\n"
      "#!unlock type{function-lost} pre-scan\n"
      "`robo_left()`, `robo_scan()`\n"
      "#!unlock type{primer} id{conditionals}\n"
      "#!next id{t002} api{robo_left(), robo_forward(), robo_scan()} requires{t001}\n"
      "s\n"
      "#!unlock type{function-restored} pre-scan\n"
      "`robo_use()`\n"
      "#!unlock type{primer} id{conditionals}\n"
      "#!unlock type{function} id{detect-3l}\n";
  EXPECT_EQ(found(k_document, {"en", "ru"}),
            (std::vector<std::string>{
                "t001 notice FunctionLost: robo_left() is listed as lost but the level offers it",
                "t002 notice FunctionRestored: robo_use() is listed as restored but the level "
                "does not offer it",
                "en t001 notice Primer(conditionals): robo_scan() is named before the player has "
                "it",
                "en t002 notice Function(detect-3l, false): robo_detect_3() is named before the "
                "player has it",
                "ru t001 notice Primer(conditionals): robo_scan() is named before the player has "
                "it",
                "ru t002 notice Function(detect-3l, false): robo_detect_3() is named before the "
                "player has it"}));
}

TEST(TextCheck, ANoticeMayNameWhatAnEarlierNoticeOfItsLevelBrought) {
  // The primer page on conditions calls the scan: too early before the scan's page, in time
  // after it.
  constexpr std::string_view k_document =
      "#!next id{t004} api{robo_left(), robo_forward()}\n"
      "s\n"
      "#!unlock type{primer} id{conditionals}\n"
      "#!unlock type{function} id{scan}\n"
      "#!unlock type{primer} id{conditionals}\n";
  EXPECT_EQ(found(k_document, {"en"}),
            std::vector<std::string>{"en t004 notice Primer(conditionals): robo_scan() is named "
                                     "before the player has it"});
}

TEST(TextCheck, TheAvailableLineNamesOnlyWhatTheLevelGives) {
  // The probe's scan is summed up by the robot's, which this level never gave.
  EXPECT_EQ(found("#!next id{t003} api{probo_scan(), transmit(vv)}\ns\n", {"en"}),
            std::vector<std::string>{
                "en t003 Probe Available: line: robo_scan() is named before the player has it"});
  EXPECT_EQ(found("#!next id{t003} api{robo_scan(), probo_scan()}\ns\n", {"en"}),
            std::vector<std::string>{});
}

TEST(TextCheck, TheGamesTextsNameOnlyWhatThePlayerHasInEveryLanguage) {
  const std::vector<std::string_view> languages(translation::k_language_tags.begin(),
                                                translation::k_language_tags.end());
  EXPECT_EQ(found(world::embedded_level_document(), languages), std::vector<std::string>{});
}

TEST(TextCheck, TheCurrentLanguageIsKeptAcrossTheCheck) {
  translation::set_language("de");
  (void)found("#!next id{t001} api{robo_left()}\ns\n", {"ru", "en"});
  EXPECT_EQ(
      translation::with_current_language([](std::string_view tag) { return std::string(tag); }),
      "de");
  translation::set_language("");
}

}  // namespace
}  // namespace tessarine::compute::textcheck
