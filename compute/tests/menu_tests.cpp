// The menu screens' model and the menus' turn: layout, focus, presses, sliders, the screen
// moves, settings steps, the language entry, saved settings and the mute toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop/state_update.hpp"
#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/progress/profiles.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/world/best_scores.hpp"
#include "tessarine_translation/language.hpp"

namespace tessarine::compute::menu {
namespace {

using common::highlight;
using common::k_ui_scale_step;
using common::MenuButton;
using common::MenuPage;
using common::Slider;

State menu_state(std::uint32_t width = 1920, std::uint32_t height = 1080) {
  State state = State::create(width, height, Fullscreen::no);
  state.menus.settings.ui_scale = 1000;
  state.follow_ui_scale();
  state.apply_style();
  return state;
}

// A language setter that records its calls.
struct LanguageLog {
  std::vector<std::string> tags;
  LanguageSetter setter() {
    return [this](std::string_view tag) { tags.emplace_back(tag); };
  }
};

std::optional<MenuAction> press(State& state, std::size_t entry, LanguageLog& log,
                                std::uint32_t width = 1920, std::uint32_t height = 1080) {
  state.menus.page(state.menus.screen).button(entry).mark_clicked(0);
  return update(state, width, height, log.setter());
}

std::optional<MenuAction> press_back(State& state, std::size_t entry, LanguageLog& log,
                                     std::uint32_t width = 1920, std::uint32_t height = 1080) {
  MenuButton& b = state.menus.page(state.menus.screen).button(entry);
  b.back_activated = 0;
  return update(state, width, height, log.setter());
}

// The English labels of a screen's entries, in order.
std::vector<std::string_view> menu_labels(MenuScreen screen) {
  std::vector<std::string_view> labels;
  for (const MenuEntry& entry : entries(screen)) labels.push_back(entry.label);
  return labels;
}

common::GlRect rect_of(const common::MenuItem& item) {
  return std::visit([](const auto& e) { return e.rect; }, item);
}

TEST(MenuScreens, EntriesFollowTheModelOrder) {
  const struct {
    MenuScreen screen;
    std::vector<std::string_view> labels;
    std::vector<bool> sliders;
  } cases[] = {
      {MenuScreen::LevelMenu,
       {"Continue", "Exit Level", "Settings", "Video", "Audio", "Save & Quit"},
       {0, 0, 0, 0, 0, 0}},
      {MenuScreen::FacilityMenu,
       {"Continue", "Title Screen", "Settings", "Video", "Audio", "Save & Quit"},
       {0, 0, 0, 0, 0, 0}},
      {MenuScreen::UnlockMenu,
       {"Continue", "Settings", "Video", "Audio", "Save & Quit"},
       {0, 0, 0, 0, 0}},
      {MenuScreen::AudioMenu, {"Sound", "Music", "Back"}, {1, 1, 0}},
      {MenuScreen::VideoMenu,
       {"Fullscreen", "Vsync", "Snowfall", "Effects", "UI Scale", "Back"},
       {0, 0, 0, 0, 1, 0}},
      {MenuScreen::TitleMenu,
       {"Continue", "Credits", "Settings", "Video", "Audio", "Save & Quit"},
       {0, 0, 0, 0, 0, 0}},
      {MenuScreen::GameMenu, {"Language", "Autocomplete", "Back"}, {0, 0, 0}},
  };
  const Menus menus;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.screen));
    EXPECT_EQ(menu_labels(c.screen), c.labels);
    const MenuPage& page = menus.page(c.screen);
    ASSERT_EQ(page.items().size(), c.sliders.size());
    for (std::size_t i = 0; i < c.sliders.size(); ++i) {
      EXPECT_EQ(std::holds_alternative<Slider>(page.items()[i]), c.sliders[i]) << i;
      if (const auto* s = std::get_if<Slider>(&page.items()[i])) {
        EXPECT_EQ(s->value, 1.0);
      }
    }
  }
  EXPECT_EQ(menus.page(MenuScreen::VideoMenu).slider(4).step, k_ui_scale_step);
  EXPECT_EQ(menus.page(MenuScreen::AudioMenu).slider(0).step, 0.05);
}

TEST(MenuLayout, FullHdAtScaleOneCentresTheLevelMenu) {
  const State state = menu_state();
  const MenuPage& level = state.menus.page(MenuScreen::LevelMenu);
  const common::GlRect first = rect_of(level.items()[0]);
  const common::GlRect last = rect_of(level.items()[5]);
  EXPECT_NEAR(first.right - first.left, 0.5625F, 1e-6F);
  EXPECT_NEAR(first.top - first.bottom, 0.084F, 1e-6F);
  EXPECT_NEAR(first.left, -0.28125F, 1e-6F);
  EXPECT_NEAR(first.top, 0.3864F, 1e-5F);
  EXPECT_NEAR(last.bottom, -0.3864F, 1e-5F);
  // The UI Scale slider's track is the right half of the row.
  const common::GlRect track = state.menus.page(MenuScreen::VideoMenu).slider(4).rect;
  EXPECT_EQ(track.left, 0.0F);
  EXPECT_NEAR(track.right, 0.28125F, 1e-6F);
  // Scale 1 sits 0.2 / 0.7 along the UI Scale slider.
  EXPECT_NEAR(state.menus.page(MenuScreen::VideoMenu).slider(4).value, 0.2 / 0.7, 1e-9);
}

TEST(MenuFocus, WrapsAndSkipsDisabledButtons) {
  MenuPage page = make_page(MenuScreen::GameMenu);
  page.button(1).disabled = true;
  auto focused = [&] {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < page.count; ++i) {
      if (highlight(page.items()[i])) at.push_back(i);
    }
    return at;
  };
  const struct {
    void (MenuPage::*move)();
    std::vector<std::size_t> expected;
  } steps[] = {
      {&MenuPage::focus_next, {0}},      // first selectable without focus
      {&MenuPage::focus_next, {2}},      // skips the disabled entry
      {&MenuPage::focus_next, {0}},      // wraps to the first
      {&MenuPage::focus_previous, {2}},  // wraps to the last
      {&MenuPage::focus_previous, {0}},
  };
  for (const auto& step : steps) {
    (page.*step.move)();
    EXPECT_EQ(focused(), step.expected);
  }
  page.clear_focus();
  page.focus_previous();
  EXPECT_EQ(focused(), std::vector<std::size_t>{2});
}

TEST(MenuPresses, DisabledClicksAreDroppedAndTheHigherIndexWins) {
  const State state = menu_state();
  MenuPage page = state.menus.page(MenuScreen::LevelMenu);
  const common::GlRect settings = rect_of(page.items()[2]);
  const common::GlRect video = rect_of(page.items()[3]);
  page.click(0.0F, (video.top + video.bottom) / 2.0F, 0);
  page.click(0.0F, (settings.top + settings.bottom) / 2.0F, 7);
  EXPECT_EQ(page.button(2).clicked, 7U);
  EXPECT_EQ(page.take_activated(), 3U);
  EXPECT_FALSE(page.button(2).clicked);
  EXPECT_EQ(page.take_activated(), std::nullopt);
  // A disabled button is still hovered and clicked, but its press is never taken.
  page.button(0).disabled = true;
  const common::GlRect first = rect_of(page.items()[0]);
  page.hover(0.0F, first.top, 0);
  EXPECT_TRUE(page.button(0).hover);
  page.click(0.0F, first.top, 0);
  EXPECT_EQ(page.take_activated(), std::nullopt);
  EXPECT_FALSE(page.button(0).clicked);
  // Moving the pointer off an entry removes a keyboard highlight too; a highlight keeps its time.
  page.hover(5.0F, 5.0F, 0);
  EXPECT_FALSE(page.button(0).hover);
}

TEST(MenuSliders, KeysStepAndPointerSnapsHalfAwayFromZero) {
  MenuPage audio = make_page(MenuScreen::AudioMenu);
  audio.slider(0).rect = {0.0F, 0.1F, 1.0F, -0.1F};
  audio.focus_next();  // the Sound slider
  audio.increase();    // already at 1.0
  EXPECT_FALSE(audio.slider(0).changed);
  audio.slider(0).value = 0.03;
  audio.decrease();
  EXPECT_EQ(audio.slider(0).value, 0.0);
  EXPECT_TRUE(audio.slider(0).changed);

  const struct {
    float x;
    double expected;
  } drags[] = {{0.125F, 0.15}, {0.1249F, 0.1}, {-0.05F, 0.0}, {1.05F, 1.0}};
  for (const auto& d : drags) {
    Slider s{.step = 0.05, .rect = {0.0F, 0.1F, 1.0F, -0.1F}};
    ASSERT_TRUE(s.grab_at(d.x, 0.0F, 0)) << d.x;
    EXPECT_NEAR(s.position(), d.expected, 1e-12) << d.x;
    s.release();
    EXPECT_NEAR(s.value, d.expected, 1e-12) << d.x;
    EXPECT_FALSE(s.grab);
  }
}

TEST(MenuUpdate, MainScreensMoveBetweenScreens) {
  const struct {
    MenuScreen screen;
    std::size_t entry;
    std::optional<MenuActionKind> action;
    MenuScreen after;
  } cases[] = {
      {MenuScreen::LevelMenu, 0, MenuActionKind::Close, MenuScreen::World},
      {MenuScreen::LevelMenu, 1, MenuActionKind::ExitLevel, MenuScreen::World},
      {MenuScreen::LevelMenu, 2, std::nullopt, MenuScreen::GameMenu},
      {MenuScreen::LevelMenu, 5, MenuActionKind::SaveAndQuit, MenuScreen::LevelMenu},
      {MenuScreen::FacilityMenu, 1, MenuActionKind::TitleScreen, MenuScreen::World},
      {MenuScreen::FacilityMenu, 4, std::nullopt, MenuScreen::AudioMenu},
      {MenuScreen::UnlockMenu, 1, std::nullopt, MenuScreen::GameMenu},
      {MenuScreen::UnlockMenu, 2, std::nullopt, MenuScreen::VideoMenu},
      {MenuScreen::UnlockMenu, 4, MenuActionKind::SaveAndQuit, MenuScreen::UnlockMenu},
      {MenuScreen::TitleMenu, 1, MenuActionKind::Credits, MenuScreen::World},
      {MenuScreen::TitleMenu, 3, std::nullopt, MenuScreen::VideoMenu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.screen) << " entry " << c.entry);
    State state = menu_state();
    state.menus.screen = c.screen;
    LanguageLog log;
    const auto result = press(state, c.entry, log);
    EXPECT_EQ(result ? std::optional(result->kind) : std::nullopt, c.action);
    EXPECT_EQ(state.menus.screen, c.after);
  }
}

TEST(MenuUpdate, BackReturnsToTheScreenItWasOpenedFrom) {
  State state = menu_state();
  state.menus.screen = MenuScreen::LevelMenu;
  LanguageLog log;
  EXPECT_EQ(press(state, 3, log), std::nullopt);  // Video
  EXPECT_EQ(state.menus.screen, MenuScreen::VideoMenu);
  EXPECT_EQ(press_back(state, 5, log), std::nullopt);  // Left on Back does nothing
  EXPECT_EQ(state.menus.screen, MenuScreen::VideoMenu);
  EXPECT_EQ(press(state, 5, log), std::nullopt);
  EXPECT_EQ(state.menus.screen, MenuScreen::LevelMenu);
  EXPECT_EQ(press(state, 4, log), std::nullopt);  // Audio, then its Back
  EXPECT_EQ(press(state, 2, log), std::nullopt);
  EXPECT_EQ(state.menus.screen, MenuScreen::LevelMenu);
}

TEST(MenuUpdate, EffectsReachMaximumOnlyAboveFullHd) {
  using progress::FxResolution;
  const struct {
    std::uint32_t width, height;
    FxResolution from;
    bool forward;
    FxResolution to;
  } cases[] = {
      {1920, 1080, FxResolution::High, true, FxResolution::Low},
      {1920, 1080, FxResolution::Low, false, FxResolution::High},
      {2560, 1440, FxResolution::High, true, FxResolution::Max},
      {2560, 1440, FxResolution::Low, false, FxResolution::Max},
      {2560, 1440, FxResolution::Max, true, FxResolution::Low},
      {1920, 1080, FxResolution::Max, false, FxResolution::High},
      {1920, 1080, FxResolution::Low, true, FxResolution::Medium},
  };
  for (const auto& c : cases) {
    State state = menu_state();
    state.menus.screen = MenuScreen::VideoMenu;
    state.menus.settings.effects = c.from;
    LanguageLog log;
    const auto result = c.forward ? press(state, 3, log, c.width, c.height)
                                  : press_back(state, 3, log, c.width, c.height);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (MenuAction{.kind = MenuActionKind::Effects, .forward = c.forward}));
    EXPECT_EQ(state.menus.settings.effects, c.to) << c.width << " " << static_cast<int>(c.from);
  }
}

TEST(MenuUpdate, VideoTogglesAndSnowfallSteps) {
  State state = menu_state();
  state.menus.screen = MenuScreen::VideoMenu;
  LanguageLog log;
  const bool fullscreen = state.menus.settings.fullscreen;
  EXPECT_EQ(press_back(state, 0, log)->kind, MenuActionKind::Fullscreen);
  EXPECT_NE(state.menus.settings.fullscreen, fullscreen);
  EXPECT_EQ(press(state, 1, log)->kind, MenuActionKind::Vsync);
  EXPECT_TRUE(state.menus.settings.vsync);
  EXPECT_EQ(press(state, 2, log)->kind, MenuActionKind::Snowfall);
  EXPECT_EQ(state.menus.settings.snowfall, progress::Snowfall::BackgroundOnly);
  EXPECT_FALSE(press_back(state, 2, log)->forward);
  EXPECT_FALSE(press_back(state, 2, log)->forward);
  EXPECT_EQ(state.menus.settings.snowfall, progress::Snowfall::Off);
}

TEST(MenuUpdate, UiScaleMovesInStepsOfOneFortieth) {
  State state = menu_state();
  state.menus.screen = MenuScreen::VideoMenu;
  LanguageLog log;
  MenuPage& video = state.menus.page(MenuScreen::VideoMenu);
  video.focus_next();
  for (int i = 0; i < 4; ++i) video.focus_next();  // the slider, fifth entry
  ASSERT_TRUE(video.slider(4).hover);
  video.slider(4).value = 0.0;
  double previous = 0.8;
  for (int i = 0; i < 3; ++i) {
    video.increase();
    const auto result = update(state, 1920, 1080, log.setter());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, MenuActionKind::UiScale);
    EXPECT_NEAR(result->value - previous, 0.025, 1e-12);
    previous = result->value;
  }
  EXPECT_EQ(update(state, 1920, 1080, log.setter()), std::nullopt);  // `changed` was taken
  // Holding the slider is noticed once, and its release stamps the switch time.
  const common::GlRect track = video.slider(4).rect;
  ASSERT_TRUE(video.grab_slider(track.right, track.top, 0));
  const auto held = update(state, 1920, 1080, log.setter());
  ASSERT_TRUE(held);
  EXPECT_DOUBLE_EQ(held->value, 1.5);
  ASSERT_TRUE(state.menus.ui_scale_drag_started);
  video.release_slider();
  EXPECT_EQ(video.slider(4).value, 1.0);
  const double before = state.menus.switched_at;
  (void)update(state, 1920, 1080, log.setter());
  EXPECT_FALSE(state.menus.ui_scale_drag_started);
  EXPECT_GE(state.menus.switched_at, before);
}

TEST(MenuUpdate, VolumeSlidersSetTheVolumesAndEndTheMute) {
  State state = menu_state();
  state.menus.screen = MenuScreen::AudioMenu;
  LanguageLog log;
  toggle_mute(state);
  ASSERT_TRUE(state.menus.muted_volumes);
  MenuPage& audio = state.menus.page(MenuScreen::AudioMenu);
  audio.focus_next();
  audio.focus_next();  // Music
  audio.increase();
  const auto result = update(state, 1920, 1080, log.setter());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, MenuActionKind::MusicVolume);
  EXPECT_NEAR(result->value, 0.05, 1e-6);
  EXPECT_EQ(state.menus.settings.volumes.music, 50U);
  EXPECT_FALSE(state.menus.muted_volumes);
  // The pair was dropped by the slider, so Ctrl+M mutes again.
  toggle_mute(state);
  EXPECT_EQ(state.menus.settings.volumes.music, 0U);
  EXPECT_TRUE(state.menus.muted_volumes);
}

TEST(MenuMute, TwiceGivesBackTheSameVolumes) {
  State state = menu_state();
  state.menus.settings.volumes = {.sound = 350, .music = 700};
  toggle_mute(state);
  EXPECT_EQ(state.menus.settings.volumes.sound, 0U);
  EXPECT_EQ(state.menus.page(MenuScreen::AudioMenu).slider(1).value, 0.0);
  toggle_mute(state);
  EXPECT_EQ(state.menus.settings.volumes, (progress::Volumes{.sound = 350, .music = 700}));
  EXPECT_EQ(state.menus.page(MenuScreen::AudioMenu).slider(0).value, static_cast<double>(0.35F));
  EXPECT_FALSE(state.menus.muted_volumes);
}

TEST(MenuLanguage, CyclesThroughAllLanguagesAndCallsTheSetterOnChange) {
  State state = menu_state();
  state.menus.screen = MenuScreen::GameMenu;
  LanguageLog log;
  for (std::size_t i = 1; i <= translation::k_language_count; ++i) {
    const auto result = press(state, 0, log);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (MenuAction{.kind = MenuActionKind::LanguageChanged, .forward = true}));
    EXPECT_EQ(state.menus.language, i % translation::k_language_count);
  }
  ASSERT_EQ(log.tags.size(), translation::k_language_count);
  EXPECT_EQ(log.tags.front(), "ru");
  EXPECT_EQ(log.tags.back(), "en");
  const auto back = press_back(state, 0, log);
  EXPECT_FALSE(back->forward);
  EXPECT_EQ(state.menus.language, 12);
  EXPECT_EQ(log.tags.back(), "el");
  EXPECT_EQ(press(state, 1, log)->kind, MenuActionKind::Autocomplete);
  EXPECT_FALSE(state.menus.choices.autocomplete_while_typing);
  EXPECT_EQ(press_back(state, 2, log), std::nullopt);  // Left on Back does nothing
  EXPECT_EQ(state.menus.screen, MenuScreen::GameMenu);
}

TEST(MenuLanguage, SettingsThenLanguagePublishesGermanLabels) {
  State state = menu_state();
  state.menus.screen = MenuScreen::TitleMenu;
  const auto real = [](std::string_view tag) { translation::set_language(tag); };
  state.menus.page(MenuScreen::TitleMenu).button(2).mark_clicked(0);  // Settings
  EXPECT_EQ(update(state, 1920, 1080, real), std::nullopt);
  ASSERT_EQ(state.menus.screen, MenuScreen::GameMenu);
  for (int i = 0; i < 2; ++i) {  // English, Russian, German
    state.menus.page(MenuScreen::GameMenu).button(0).mark_clicked(0);
    EXPECT_EQ(update(state, 1920, 1080, real)->kind, MenuActionKind::LanguageChanged);
  }
  const State published = state.snapshot();
  EXPECT_EQ(published.menus.screen, MenuScreen::GameMenu);
  std::vector<std::string> labels;
  for (const std::string_view label : menu_labels(published.menus.screen)) {
    labels.emplace_back(translation::with_current_language(
        [&](std::string_view tag) { return std::string(translation::translate(tag, label)); }));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Sprache", "Autovervollständigung", "Zurück"}));
  translation::set_language("");
}

TEST(MenuSettings, LoadClampsVolumesAndSetsTheLanguageOnlyOnChange) {
  const struct {
    std::uint32_t sound_vol;
    std::uint32_t expected;
  } volumes[] = {{800, 800}, {1500, 1000}, {0, 0}};
  for (const auto& v : volumes) {
    State state = menu_state();
    progress::Profiles settings;
    settings.settings.volumes.sound = v.sound_vol;
    settings.profiles.emplace_back();
    LanguageLog log;
    load_settings(state, settings, log.setter());
    EXPECT_EQ(state.menus.settings.volumes.sound, v.expected) << v.sound_vol;
    EXPECT_FLOAT_EQ(static_cast<float>(state.menus.page(MenuScreen::AudioMenu).slider(0).value),
                    progress::from_thousandths(v.expected));
    EXPECT_TRUE(log.tags.empty());  // the profile is in English, like the state
  }
  State state = menu_state();
  progress::Profiles settings;
  settings.profiles.emplace_back();
  settings.profiles[0].language = translation::Language::ZhTw;
  LanguageLog log;
  load_settings(state, settings, log.setter());
  EXPECT_EQ(log.tags, std::vector<std::string>{"zh-TW"});
  load_settings(state, settings, log.setter());
  EXPECT_EQ(log.tags.size(), 1U);
}

TEST(MenuSettings, AppliedSettingsClampHandEditedVolumes) {
  const struct {
    std::uint32_t thousandths;
    float volume;
  } cases[] = {{1500, 1.0F}, {1000, 1.0F}, {400, 0.4F}, {0, 0.0F}};
  for (const auto& c : cases) {
    State state = menu_state();
    state.profiles->settings.volumes = {.sound = c.thousandths, .music = c.thousandths};
    state.apply_settings();
    EXPECT_FLOAT_EQ(progress::from_thousandths(state.menus.settings.volumes.sound), c.volume)
        << c.thousandths;
    EXPECT_FLOAT_EQ(progress::from_thousandths(state.menus.settings.volumes.music), c.volume)
        << c.thousandths;
    EXPECT_FLOAT_EQ(static_cast<float>(state.menus.page(MenuScreen::AudioMenu).slider(1).value),
                    c.volume);
  }
}

TEST(MenuScreens, ShowingAMenuClearsItsHighlightsButMovesWithinTheMenusKeepThem) {
  State state = menu_state();
  state.set_screen(MenuScreen::LevelMenu);
  state.menus.page(MenuScreen::LevelMenu).focus_next();
  LanguageLog log;
  (void)press(state, 3, log);  // Video
  (void)press(state, 5, log);  // Back
  EXPECT_TRUE(highlight(state.menus.page(MenuScreen::LevelMenu).items()[0]));
  state.set_screen(MenuScreen::World);
  state.set_screen(MenuScreen::LevelMenu);
  EXPECT_FALSE(highlight(state.menus.page(MenuScreen::LevelMenu).items()[0]));
}

TEST(MenuMute, TheSavedSettingsKeepTheVolumesFromBeforeTheMute) {
  State state = menu_state();
  state.profiles->profiles.emplace_back();
  state.menus.settings.volumes = {.sound = 600, .music = 300};
  toggle_mute(state);
  world::Now now = world::Now::current();
  now.seconds_since_start = state.last_progress_sync + 1.0;
  loop::sync_progress(state, now);
  EXPECT_EQ(state.profiles->settings.volumes, (progress::Volumes{.sound = 600, .music = 300}));
}

}  // namespace
}  // namespace tessarine::compute::menu
