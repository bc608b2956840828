// The menu view's rules: opening and closing, the capture of the backdrop, the rows of every
// screen in the model's order, choice values, colours, the slider's handle and track, the
// UI-scale preview band and the translation note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tessarine_compute_common/easing.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/screens/menu_rules.hpp"

namespace tessarine::views::screens {
namespace {

using compute::MenuScreen;

struct OpenCase {
  const char* name;
  bool menu_open;
  std::optional<double> preview;
  double now;
  double blur;  // with a full blur of 0.5, switched at 10
  double open;
};

class MenuOpening : public testing::TestWithParam<OpenCase> {};

TEST_P(MenuOpening, FollowsTheTween) {
  const OpenCase& c = GetParam();
  const MenuOpenAmount amount = menu_open_amount(c.menu_open, 10.0, c.preview, 0.5, c.now);
  EXPECT_NEAR(amount.blur, c.blur, 1e-9);
  EXPECT_NEAR(amount.open, c.open, 1e-9);
}

const double k_mid = compute::common::ease_cubic_out(0.1, 0.0, 1.0, 0.333);

INSTANTIATE_TEST_SUITE_P(
    Table, MenuOpening,
    testing::Values(
        OpenCase{"opening_at_switch", true, std::nullopt, 10.0, 0.0, 0.0},
        OpenCase{"opening_midway", true, std::nullopt, 10.1, 0.5 * k_mid, k_mid},
        OpenCase{"open_after_a_third_second", true, std::nullopt, 10.333, 0.5, 1.0},
        OpenCase{"open_long_after", true, std::nullopt, 99.0, 0.5, 1.0},
        OpenCase{"closing_at_switch", false, std::nullopt, 10.0, 0.5, 1.0},
        OpenCase{"closing_midway", false, std::nullopt, 10.1, 0.5 * (1 - k_mid), 1 - k_mid},
        OpenCase{"closed", false, std::nullopt, 11.0, 0.0, 0.0},
        OpenCase{"preview_closes_from_its_start", true, 20.0, 20.1, 0.5 * (1 - k_mid), 1 - k_mid}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MenuBackdrop, IsCapturedOnlyAtFullBlur) {
  EXPECT_FALSE(backdrop_complete(0.0, 0.5F));
  EXPECT_FALSE(backdrop_complete(0.4999, 0.5F));
  EXPECT_TRUE(backdrop_complete(0.5, 0.5F));
  // A blur that falls again while closing leaves the frozen copy.
  const MenuOpenAmount closing = menu_open_amount(false, 10.0, std::nullopt, 0.5, 10.05);
  EXPECT_FALSE(backdrop_complete(closing.blur, 0.5F));
}

std::vector<std::string> describe(const MenuRows& rows) {
  std::vector<std::string> out;
  for (std::uint8_t i = 0; i < rows.count; ++i) {
    const MenuRow& row = rows.rows[i];
    constexpr std::array<const char*, 5> k_kinds{"button", "choice", "slider", "sound note",
                                                 "translation"};
    std::string text = k_kinds[static_cast<std::size_t>(row.kind)];
    if (!row.label.empty()) text += " " + std::string(row.label);
    if (row.entry) text += " #" + std::to_string(*row.entry);
    if (row.mutable_slider) text += " mutable";
    out.push_back(text);
  }
  return out;
}

namespace menu = compute::menu;
using E = menu::MenuEntryId;

// The rows the table's entries of `screen` give, without the notes: buttons as buttons, toggles
// and choices as choices, sliders as sliders (the volumes mutable), each with its entry's place.
std::vector<std::string> entry_rows(MenuScreen screen) {
  std::vector<std::string> out;
  const std::span<const menu::MenuEntry> shown = menu::entries(screen);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const menu::MenuEntry& entry = shown[i];
    const bool volume = entry.action == menu::MenuActionKind::SoundVolume ||
                        entry.action == menu::MenuActionKind::MusicVolume;
    std::string text = entry.kind == menu::MenuEntryKind::Button   ? "button"
                       : entry.kind == menu::MenuEntryKind::Slider ? "slider"
                                                                   : "choice";
    text += ' ';
    text += entry.label;
    text += " #";
    text += std::to_string(i);
    if (volume) text += " mutable";
    out.push_back(text);
  }
  return out;
}

// The menu screens with rows, in screen order.
std::vector<MenuScreen> menu_screens() {
  std::vector<MenuScreen> screens;
  for (std::size_t i = 0; i < compute::common::k_menu_screen_count; ++i) {
    screens.push_back(static_cast<MenuScreen>(i));
  }
  return screens;
}

TEST(MenuScreenRows, FollowTheTablesEntriesInOrder) {
  for (const MenuScreen screen : menu_screens()) {
    SCOPED_TRACE(static_cast<int>(screen));
    // In English with sound every row is an entry's.
    EXPECT_EQ(describe(menu_rows(screen, false, translation::Language::En)), entry_rows(screen));
  }
  EXPECT_TRUE(describe(menu_rows(MenuScreen::World, false, translation::Language::En)).empty());
}

// Without sound one note stands where the volume sliders stood.
TEST(MenuScreenRows, WithoutSoundOneNoteStandsForTheVolumes) {
  for (const MenuScreen screen : menu_screens()) {
    SCOPED_TRACE(static_cast<int>(screen));
    std::vector<std::string> wanted;
    for (const std::string& row : entry_rows(screen)) {
      if (!row.ends_with(" mutable")) {
        wanted.push_back(row);
      } else if (std::ranges::find(wanted, "sound note Sound disabled") == wanted.end()) {
        wanted.emplace_back("sound note Sound disabled");
      }
    }
    EXPECT_EQ(describe(menu_rows(screen, true, translation::Language::En)), wanted);
  }
}

// A language translated in part notes it on the screen that chooses the language, before its
// first button; a language translated in full (German) does not.
TEST(MenuScreenRows, APartTranslationIsNotedBeforeTheLanguageScreensFirstButton) {
  constexpr translation::Language k_german = translation::Language::De;
  constexpr translation::Language k_french = translation::Language::Fr;
  for (const MenuScreen screen : menu_screens()) {
    SCOPED_TRACE(static_cast<int>(screen));
    const bool chooses_language = std::ranges::any_of(
        menu::entries(screen),
        [](const menu::MenuEntry& e) { return e.action == menu::MenuActionKind::LanguageChanged; });
    EXPECT_EQ(describe(menu_rows(screen, false, k_german)), entry_rows(screen));
    const std::vector<std::string> french = describe(menu_rows(screen, false, k_french));
    std::vector<std::string> wanted = entry_rows(screen);
    if (chooses_language) {
      const auto button = std::ranges::find_if(
          wanted, [](const std::string& row) { return row.starts_with("button"); });
      wanted.insert(button, "translation");
    }
    EXPECT_EQ(french, wanted);
  }
  // The language entry stands on the game menu, which so carries the note.
  const std::vector<std::string> game = describe(menu_rows(MenuScreen::GameMenu, false, k_french));
  EXPECT_EQ(std::ranges::count(game, "translation"), 1);
}

TEST(MenuChoices, ShowTheSettingsWithOffGreyed) {
  compute::Menus menus;
  menus.settings.fullscreen = false;
  menus.settings.vsync = true;
  menus.settings.snowfall = compute::progress::Snowfall::Off;
  menus.settings.effects = compute::progress::FxResolution::Max;
  menus.language = translation::Language::PtBr;
  menus.choices.autocomplete_while_typing = false;
  const auto video = [&menus](E id) {
    return choice_value(MenuScreen::VideoMenu, menu::entry_index(MenuScreen::VideoMenu, id), menus);
  };
  const auto game = [&menus](E id) {
    return choice_value(MenuScreen::GameMenu, menu::entry_index(MenuScreen::GameMenu, id), menus);
  };
  EXPECT_EQ(video(E::Fullscreen), (ChoiceValue{"Off", true, true}));
  EXPECT_EQ(video(E::Vsync), (ChoiceValue{"On", true, false}));
  EXPECT_EQ(video(E::Snowfall), (ChoiceValue{"Off", true, true}));
  EXPECT_EQ(video(E::Effects), (ChoiceValue{"Maximum", true, false}));
  EXPECT_EQ(video(E::UiScale), std::nullopt);
  EXPECT_EQ(video(E::Back), std::nullopt);
  EXPECT_EQ(game(E::Language), (ChoiceValue{"Português-Brasil", false, false}));
  EXPECT_EQ(game(E::Autocomplete), (ChoiceValue{"Off", true, true}));
  menus.settings.snowfall = compute::progress::Snowfall::BackgroundOnly;
  EXPECT_EQ(video(E::Snowfall), (ChoiceValue{"Background only", true, false}));
}

TEST(MenuChoices, TheLanguageRowAndTheViewsFollowTheLanguageTable) {
  compute::Menus menus;
  for (std::size_t i = 0; i <= translation::k_language_count; ++i) {
    // One past the table reads as English.
    const translation::LanguageRow& row =
        translation::k_languages[i < translation::k_language_count ? i : 0];
    menus.language = static_cast<translation::Language>(i);
    EXPECT_EQ(choice_value(MenuScreen::GameMenu,
                           menu::entry_index(MenuScreen::GameMenu, E::Language), menus),
              (ChoiceValue{row.own_name, false, false}))
        << i;
    EXPECT_EQ(hud::language_code(menus.language), row.tag) << i;
    EXPECT_EQ(uses_cjk_font(menus.language), row.script == translation::Script::Han) << i;
  }
}

TEST(MenuColours, HoverBrightensAndDisabledWins) {
  const compute::style::StyleColor grey{0.2F, 0.2F, 0.2F, 0.5F, 0.1F};
  const compute::style::StyleColor bright{0.8F, 0.5F, 0.1F, 1.0F, 0.0F};
  const Rgba lit = hover_color(grey, 1.8F);
  EXPECT_NEAR(lit[0], 0.36F, 1e-6F);
  EXPECT_FLOAT_EQ(lit[3], 0.5F);
  EXPECT_EQ(hover_color(bright, 1.8F)[0], 1.0F);  // held at 1
  EXPECT_EQ(menu_label_color(bright, grey, 1.8F, true, true), (Rgba{0.2F, 0.2F, 0.2F, 0.5F}));
  EXPECT_EQ(menu_label_color(bright, grey, 1.8F, false, false), (Rgba{0.8F, 0.5F, 0.1F, 1.0F}));
}

TEST(MenuSlider, HandleFollowsTheHeldPointerAndShowsMute) {
  compute::common::Slider slider;
  slider.rect = {-0.5F, 0.1F, 0.5F, -0.1F};
  slider.value = 0.25;
  EXPECT_FLOAT_EQ(slider_handle_x(slider), -0.25F);
  ASSERT_TRUE(slider.grab_at(0.45F, 0.0F, 0));
  slider.drag_to(0.9F, 0.0F, 0);
  EXPECT_FLOAT_EQ(slider_handle_x(slider), 0.5F);  // kept on the track
  slider.drag_to(-3.0F, 0.0F, 0);
  EXPECT_FLOAT_EQ(slider_handle_x(slider), -0.5F);
  // A layout that moves the track while it is held leaves the held track where it was.
  slider.rect = {-0.8F, 0.1F, 0.8F, -0.1F};
  EXPECT_FLOAT_EQ(slider_handle_x(slider), -0.5F);
  slider.release();
  EXPECT_FLOAT_EQ(slider_handle_x(slider), -0.8F);
  EXPECT_TRUE(slider_muted(true, -0.5F, -0.5F));
  EXPECT_FALSE(slider_muted(false, -0.5F, -0.5F));  // the UI scale is never muted
  EXPECT_FALSE(slider_muted(true, -0.49F, -0.5F));
}

TEST(MenuSlider, TrackIsWholePixelsAndAtLeastOne) {
  // A half height of 0.1 device units, 10% of it over 1080 rows: 10.8, rounded to 11.
  EXPECT_FLOAT_EQ(track_half_thickness(0.1F, -0.1F, 0.1F, 1080.0F), 11.0F / 1080.0F);
  EXPECT_FLOAT_EQ(track_half_thickness(0.1F, -0.1F, 0.001F, 1080.0F), 1.0F / 1080.0F);
}

TEST(MenuPreviewBand, FadesInThenOut) {
  EXPECT_EQ(preview_band_in(9.0, 10.0), 0.0F);
  EXPECT_GT(preview_band_in(10.05, 10.0), 0.0F);
  EXPECT_LT(preview_band_in(10.05, 10.0), 1.0F);
  EXPECT_EQ(preview_band_in(10.2, 10.0), 1.0F);
  EXPECT_EQ(preview_band_out(9.0, 10.0), 1.0F);
  EXPECT_NEAR(preview_band_out(10.1665, 10.0),
              compute::common::ease_cubic_in(0.1665, 1.0, -1.0, 0.333), 1e-6);
  EXPECT_EQ(preview_band_out(10.4, 10.0), 0.0F);
}

TEST(MenuTranslationNote, OnlyForPartialTranslations) {
  for (std::size_t i = 0; i < translation::k_language_count; ++i) {
    const auto language = static_cast<translation::Language>(i);
    EXPECT_EQ(shows_translation_note(language), i > 2) << translation::language_tag(language);
  }
  EXPECT_TRUE(
      translation_parts(translation::Language::PtBr)[1].translated);  // company mails in pt-BR
  EXPECT_FALSE(translation_parts(translation::Language::Fr)[1].translated);  // not in French
  EXPECT_TRUE(translation_parts(translation::Language::Fr)[0].translated);
}

TEST(MenuButton, HiddenDuringCreditsAndTheIntroCutaway) {
  EXPECT_FALSE(menu_button_hidden(false, false, false, false));
  EXPECT_TRUE(menu_button_hidden(true, true, false, false));
  EXPECT_TRUE(menu_button_hidden(false, false, true, true));
  EXPECT_FALSE(menu_button_hidden(false, true, true, true));  // the title screen shows it
  EXPECT_FALSE(menu_button_hidden(false, false, true, false));
}

}  // namespace
}  // namespace tessarine::views::screens
