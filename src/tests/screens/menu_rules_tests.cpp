// The menu view's rules: opening and closing, the capture of the backdrop, the rows of every
// screen in the model's order, choice values, colours, the slider's handle and track, the
// UI-scale preview band and the translation note.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

struct RowsCase {
  const char* name;
  MenuScreen screen;
  bool sound_unavailable;
  std::uint8_t language;
  std::vector<std::string> rows;
};

class MenuScreenRows : public testing::TestWithParam<RowsCase> {};

TEST_P(MenuScreenRows, FollowTheModelsOrder) {
  const RowsCase& c = GetParam();
  EXPECT_EQ(describe(menu_rows(c.screen, c.sound_unavailable, c.language)), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuScreenRows,
    testing::Values(
        RowsCase{"level",
                 MenuScreen::LevelMenu,
                 false,
                 0,
                 {"button Continue #0", "button Exit Level #1", "button Settings #2",
                  "button Video #3", "button Audio #4", "button Save & Quit #5"}},
        RowsCase{"facility",
                 MenuScreen::FacilityMenu,
                 false,
                 0,
                 {"button Continue #0", "button Title Screen #1", "button Settings #2",
                  "button Video #3", "button Audio #4", "button Save & Quit #5"}},
        RowsCase{"unlock",
                 MenuScreen::UnlockMenu,
                 false,
                 0,
                 {"button Continue #0", "button Settings #1", "button Video #2", "button Audio #3",
                  "button Save & Quit #4"}},
        RowsCase{"audio",
                 MenuScreen::AudioMenu,
                 false,
                 0,
                 {"slider Sound #0 mutable", "slider Music #1 mutable", "button Back #2"}},
        RowsCase{"audio_without_sound",
                 MenuScreen::AudioMenu,
                 true,
                 0,
                 {"sound note Sound disabled", "button Back #2"}},
        RowsCase{"video_with_ui_scale_fifth",
                 MenuScreen::VideoMenu,
                 false,
                 0,
                 {"choice Fullscreen #0", "choice Vsync #1", "choice Snowfall #2",
                  "choice Effects #3", "slider UI Scale #4", "button Back #5"}},
        RowsCase{"title",
                 MenuScreen::TitleMenu,
                 false,
                 0,
                 {"button Continue #0", "button Credits #1", "button Settings #2",
                  "button Video #3", "button Audio #4", "button Save & Quit #5"}},
        RowsCase{"game_in_german",
                 MenuScreen::GameMenu,
                 false,
                 2,
                 {"choice Language #0", "choice Autocomplete #1", "button Back #2"}},
        RowsCase{"game_in_french",
                 MenuScreen::GameMenu,
                 false,
                 3,
                 {"choice Language #0", "choice Autocomplete #1", "translation", "button Back #2"}},
        RowsCase{"world", MenuScreen::World, false, 0, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MenuChoices, ShowTheSettingsWithOffGreyed) {
  compute::Menus menus;
  menus.settings.fullscreen = false;
  menus.settings.vsync = true;
  menus.settings.snowfall = compute::progress::Snowfall::Off;
  menus.settings.effects = compute::progress::FxResolution::Max;
  menus.language = 9;
  menus.choices.autocomplete_while_typing = false;
  EXPECT_EQ(choice_value(MenuScreen::VideoMenu, 0, menus), (ChoiceValue{"Off", true, true}));
  EXPECT_EQ(choice_value(MenuScreen::VideoMenu, 1, menus), (ChoiceValue{"On", true, false}));
  EXPECT_EQ(choice_value(MenuScreen::VideoMenu, 2, menus), (ChoiceValue{"Off", true, true}));
  EXPECT_EQ(choice_value(MenuScreen::VideoMenu, 3, menus), (ChoiceValue{"Maximum", true, false}));
  EXPECT_EQ(choice_value(MenuScreen::VideoMenu, 4, menus), std::nullopt);
  EXPECT_EQ(choice_value(MenuScreen::GameMenu, 0, menus),
            (ChoiceValue{"Português-Brasil", false, false}));
  EXPECT_EQ(choice_value(MenuScreen::GameMenu, 1, menus), (ChoiceValue{"Off", true, true}));
  menus.settings.snowfall = compute::progress::Snowfall::BackgroundOnly;
  EXPECT_EQ(choice_value(MenuScreen::VideoMenu, 2, menus),
            (ChoiceValue{"Background only", true, false}));
}

TEST(MenuChoices, TheLanguageRowAndTheViewsFollowTheLanguageTable) {
  compute::Menus menus;
  for (std::size_t i = 0; i <= translation::k_language_count; ++i) {
    // One past the table reads as English.
    const translation::LanguageRow& row =
        translation::k_languages[i < translation::k_language_count ? i : 0];
    menus.language = static_cast<std::uint8_t>(i);
    EXPECT_EQ(choice_value(MenuScreen::GameMenu, 0, menus),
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
  slider.grab = compute::common::PointerRest{1.0, 0.9F, 0.0F, 0};
  EXPECT_FLOAT_EQ(slider_handle_x(slider), 0.5F);  // kept on the track
  slider.grab->x = -3.0F;
  EXPECT_FLOAT_EQ(slider_handle_x(slider), -0.5F);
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
  for (std::uint8_t language = 0; language < 13; ++language) {
    EXPECT_EQ(shows_translation_note(language), language > 2) << int(language);
  }
  EXPECT_TRUE(translation_parts(9)[1].translated);   // company mails in pt-BR
  EXPECT_FALSE(translation_parts(3)[1].translated);  // not in French
  EXPECT_TRUE(translation_parts(3)[0].translated);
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
