// The menu screens' model and the menus' turn: layout, focus, presses, sliders, the screen
// moves, settings steps, the language entry, saved settings and the mute toggle.
#include <gtest/gtest.h>

#include <span>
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
using common::MenuButton;
using common::MenuPage;
using common::Slider;

// The scale is stored before follow_ui_scale and apply_style run, so the slider position and the
// row rectangles both belong to scale 1.0, which is 1000 thousandths. The size arguments only
// shape the state; update takes its own.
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
  // The returned function holds a pointer to this log, so the log must stay in place for as long
  // as the setter is used. Each tag is copied into a string because the view may not outlive the
  // call.
  LanguageSetter setter() {
    return [this](std::string_view tag) { tags.emplace_back(tag); };
  }
};

using E = MenuEntryId;

// Presses (or presses with Left) the entry `id` of the shown screen, found by its row.
std::optional<MenuAction> press(State& state, MenuEntryId id, LanguageLog& log,
                                std::uint32_t width = 1920, std::uint32_t height = 1080) {
  // Marks the button as the pointer would and runs one menu turn, which takes the mark. The entry
  // has to be a button of the screen shown at that moment. The 0 is a click time and still counts
  // as clicked.
  state.menus.page(state.menus.screen).button(entry_index(state.menus.screen, id)).mark_clicked(0);
  return update(state, width, height, log.setter());
}

std::optional<MenuAction> press_back(State& state, MenuEntryId id, LanguageLog& log,
                                     std::uint32_t width = 1920, std::uint32_t height = 1080) {
  // Sets back_activated in place of the click mark, so the same turn sees a step backwards. The
  // reference points into the state, so update finds the mark there.
  MenuButton& b = state.menus.page(state.menus.screen).button(entry_index(state.menus.screen, id));
  b.back_activated = 0;
  return update(state, width, height, log.setter());
}

// The places of a few entries the tests take by hand.
const std::size_t k_ui_scale = entry_index(MenuScreen::VideoMenu, E::UiScale);
// Looked up by id, so the tests keep working when a row of the table moves.
const std::size_t k_sound = entry_index(MenuScreen::AudioMenu, E::Sound);
const std::size_t k_music = entry_index(MenuScreen::AudioMenu, E::Music);

// The English labels of a screen's entries, in order.
std::vector<std::string_view> menu_labels(MenuScreen screen) {
  std::vector<std::string_view> labels;
  for (const MenuEntry& entry : entries(screen)) labels.push_back(entry.label);
  return labels;
}

// Buttons and sliders both have a rect, so one generic lambda serves each alternative. For a
// slider it is the track, not the whole row.
common::GlRect rect_of(const common::MenuItem& item) {
  return std::visit([](const auto& e) { return e.rect; }, item);
}

// The menus' pages hold their screens' rows in order, the sliders full at first.
TEST(MenuScreens, EachPageHoldsItsScreensRowsWithFullSliders) {
  // Built without a state, so no saved settings have moved the sliders yet.
  const Menus menus;
  for (std::size_t at = 0; at < common::k_menu_screen_count; ++at) {
    const auto screen = static_cast<MenuScreen>(at);
    SCOPED_TRACE(at);
    const std::span<const MenuEntry> shown = entries(screen);
    const MenuPage& page = menus.page(screen);
    ASSERT_EQ(page.items().size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // get_if gives null for a button, which lets one comparison check the kind in both
      // directions.
      const auto* slider = std::get_if<Slider>(&page.items()[i]);
      EXPECT_EQ(slider != nullptr, shown[i].kind == MenuEntryKind::Slider) << shown[i].label;
      if (slider != nullptr) {
        EXPECT_EQ(slider->value, 1.0) << shown[i].label;
      }
    }
  }
  EXPECT_EQ(menus.page(MenuScreen::VideoMenu).slider(k_ui_scale).step, k_ui_scale_step);
  EXPECT_EQ(menus.page(MenuScreen::AudioMenu).slider(k_sound).step, 0.05);
}

TEST(MenuLayout, FullHdAtScaleOneCentresTheLevelMenu) {
  // The rows are centred on zero both ways: a width of 0.5625 puts the left edge at -0.5625 / 2 =
  // -0.28125, and the first row's top mirrors the last row's bottom. Top is the larger y.
  const State state = menu_state();
  const MenuPage& level = state.menus.page(MenuScreen::LevelMenu);
  const common::GlRect first = rect_of(level.items()[0]);
  const common::GlRect last = rect_of(level.items().back());
  EXPECT_NEAR(first.right - first.left, 0.5625F, 1e-6F);
  EXPECT_NEAR(first.top - first.bottom, 0.084F, 1e-6F);
  EXPECT_NEAR(first.left, -0.28125F, 1e-6F);
  EXPECT_NEAR(first.top, 0.3864F, 1e-5F);
  EXPECT_NEAR(last.bottom, -0.3864F, 1e-5F);
  // The UI Scale slider's track is the right half of the row.
  const common::GlRect track = state.menus.page(MenuScreen::VideoMenu).slider(k_ui_scale).rect;
  EXPECT_EQ(track.left, 0.0F);
  EXPECT_NEAR(track.right, 0.28125F, 1e-6F);
  // Scale 1 sits 0.2 / 0.7 along the UI Scale slider.
  EXPECT_NEAR(state.menus.page(MenuScreen::VideoMenu).slider(k_ui_scale).value, 0.2 / 0.7, 1e-9);
}

TEST(MenuFocus, WrapsAndSkipsDisabledButtons) {
  MenuPage page = make_page(MenuScreen::GameMenu);
  // With entry 1 disabled, three entries are the fewest that leave two to move between.
  ASSERT_GE(page.count, 3U);
  const std::size_t last = page.count - 1;
  page.button(1).disabled = true;
  // Collects every highlighted entry instead of stopping at the first, so a highlight left behind
  // by a move shows up as a second index.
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
      {&MenuPage::focus_next, {0}},         // first selectable without focus
      {&MenuPage::focus_next, {2}},         // skips the disabled entry
      {&MenuPage::focus_previous, {0}},     // and back over it
      {&MenuPage::focus_previous, {last}},  // wraps to the last
      {&MenuPage::focus_next, {0}},         // wraps to the first
  };
  for (const auto& step : steps) {
    (page.*step.move)();
    EXPECT_EQ(focused(), step.expected);
  }
  // Without a focus the direction decides where to begin: focus_next took the first entry above,
  // focus_previous takes the last.
  page.clear_focus();
  page.focus_previous();
  EXPECT_EQ(focused(), std::vector<std::size_t>{last});
}

TEST(MenuPresses, DisabledClicksAreDroppedAndTheHigherIndexWins) {
  const State state = menu_state();
  // A copy of the page, so the clicks below leave the state as it was.
  MenuPage page = state.menus.page(MenuScreen::LevelMenu);
  const std::size_t at_settings = entry_index(MenuScreen::LevelMenu, E::Settings);
  const std::size_t at_video = entry_index(MenuScreen::LevelMenu, E::Video);
  ASSERT_GT(at_video, at_settings);
  const common::GlRect settings = rect_of(page.items()[at_settings]);
  const common::GlRect video = rect_of(page.items()[at_video]);
  // The rows are centred, so x = 0 lies inside each button and the middle of its height picks the
  // row. Video is clicked first and with the earlier time, yet it must win, so neither the order
  // nor the time of the clicks decides.
  page.click(0.0F, (video.top + video.bottom) / 2.0F, 0);
  page.click(0.0F, (settings.top + settings.bottom) / 2.0F, 7);
  EXPECT_EQ(page.button(at_settings).clicked, 7U);
  EXPECT_EQ(page.take_activated(), at_video);
  // Taking one press drops the others too; otherwise Settings would open on a later turn without a
  // new click.
  EXPECT_FALSE(page.button(at_settings).clicked);
  EXPECT_EQ(page.take_activated(), std::nullopt);
  // A disabled button is still hovered and clicked, but its press is never taken.
  page.button(0).disabled = true;
  const common::GlRect first = rect_of(page.items()[0]);
  // The point lies exactly on the top edge, which counts as inside.
  page.hover(0.0F, first.top, 0);
  EXPECT_TRUE(page.button(0).hover);
  page.click(0.0F, first.top, 0);
  EXPECT_EQ(page.take_activated(), std::nullopt);
  // The click is cleared even though it was refused, so it cannot fire later if the button is
  // enabled again.
  EXPECT_FALSE(page.button(0).clicked);
  // Moving the pointer off an entry removes a keyboard highlight too; a highlight keeps its time.
  page.hover(5.0F, 5.0F, 0);
  EXPECT_FALSE(page.button(0).hover);
}

TEST(MenuSliders, KeysStepAndPointerSnapsHalfAwayFromZero) {
  MenuPage audio = make_page(MenuScreen::AudioMenu);
  Slider& sound = audio.slider(k_sound);
  // A page straight from make_page has had no layout, so the test gives the track its place. From
  // 0 to 1, the x of a point equals the value it stands for.
  sound.rect = {0.0F, 0.1F, 1.0F, -0.1F};
  // The first focus_next only lands on entry 0, so reaching index k_sound takes k_sound + 1 calls.
  for (std::size_t i = 0; i <= k_sound; ++i) audio.focus_next();  // down to Sound
  audio.increase();                                               // already at 1.0
  EXPECT_FALSE(sound.changed);
  sound.value = 0.03;
  // One step of 0.05 down from 0.03 would be -0.02, which stops at 0.0 and still counts as a
  // change.
  audio.decrease();
  EXPECT_EQ(sound.value, 0.0);
  EXPECT_TRUE(sound.changed);

  const struct {
    float x;
    double expected;
  } drags[] = {{0.125F, 0.15}, {0.1249F, 0.1}, {-0.05F, 0.0}, {1.05F, 1.0}};
  // Halves round up: 0.125 / 0.05 = 2.5 steps becomes 3, giving 0.15, while 0.1249 is 2.498 steps
  // and becomes 2, giving 0.1. The points at -0.05 and 1.05 lie just past the ends; they still
  // grab the slider and clamp to 0 and 1.
  for (const auto& d : drags) {
    Slider s{.step = 0.05, .rect = {0.0F, 0.1F, 1.0F, -0.1F}};
    ASSERT_TRUE(s.grab_at(d.x, 0.0F, 0)) << d.x;
    // position() answers during the drag; after the release, value has to hold the same snapped
    // number.
    EXPECT_NEAR(s.position(), d.expected, 1e-12) << d.x;
    s.release();
    EXPECT_NEAR(s.value, d.expected, 1e-12) << d.x;
    EXPECT_FALSE(s.grab);
  }
}

// A case without an action is a move the menus finish themselves, so the caller hears nothing. A
// reported action mostly closes the menu to World, but SaveAndQuit leaves its screen standing.
TEST(MenuUpdate, MainScreensMoveBetweenScreens) {
  const struct {
    MenuScreen screen;
    MenuEntryId entry;
    std::optional<MenuActionKind> action;
    MenuScreen after;
  } cases[] = {
      {MenuScreen::LevelMenu, E::Continue, MenuActionKind::Close, MenuScreen::World},
      {MenuScreen::LevelMenu, E::ExitLevel, MenuActionKind::ExitLevel, MenuScreen::World},
      {MenuScreen::LevelMenu, E::Settings, std::nullopt, MenuScreen::GameMenu},
      {MenuScreen::LevelMenu, E::SaveAndQuit, MenuActionKind::SaveAndQuit, MenuScreen::LevelMenu},
      {MenuScreen::FacilityMenu, E::TitleScreen, MenuActionKind::TitleScreen, MenuScreen::World},
      {MenuScreen::FacilityMenu, E::Audio, std::nullopt, MenuScreen::AudioMenu},
      {MenuScreen::UnlockMenu, E::Settings, std::nullopt, MenuScreen::GameMenu},
      {MenuScreen::UnlockMenu, E::Video, std::nullopt, MenuScreen::VideoMenu},
      {MenuScreen::UnlockMenu, E::SaveAndQuit, MenuActionKind::SaveAndQuit, MenuScreen::UnlockMenu},
      {MenuScreen::TitleMenu, E::Credits, MenuActionKind::Credits, MenuScreen::World},
      {MenuScreen::TitleMenu, E::Video, std::nullopt, MenuScreen::VideoMenu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.screen) << " entry " << static_cast<int>(c.entry));
    // A new state for each case, because the press before may have changed the screen.
    State state = menu_state();
    state.menus.screen = c.screen;
    LanguageLog log;
    const auto result = press(state, c.entry, log);
    // Only the kind is compared, and an empty result stays empty instead of being read.
    EXPECT_EQ(result ? std::optional(result->kind) : std::nullopt, c.action);
    EXPECT_EQ(state.menus.screen, c.after);
  }
}

// The video and audio screens can be opened from several menus, so Back has no fixed target and
// relies on the screen remembered when they were opened.
TEST(MenuUpdate, BackReturnsToTheScreenItWasOpenedFrom) {
  State state = menu_state();
  state.menus.screen = MenuScreen::LevelMenu;
  LanguageLog log;
  EXPECT_EQ(press(state, E::Video, log), std::nullopt);
  EXPECT_EQ(state.menus.screen, MenuScreen::VideoMenu);
  EXPECT_EQ(press_back(state, E::Back, log), std::nullopt);  // Left on Back does nothing
  EXPECT_EQ(state.menus.screen, MenuScreen::VideoMenu);
  EXPECT_EQ(press(state, E::Back, log), std::nullopt);
  EXPECT_EQ(state.menus.screen, MenuScreen::LevelMenu);
  // A second round trip through another screen, to see that the way back is recorded again for
  // each opening.
  EXPECT_EQ(press(state, E::Audio, log), std::nullopt);  // Audio, then its Back
  EXPECT_EQ(press(state, E::Back, log), std::nullopt);
  EXPECT_EQ(state.menus.screen, MenuScreen::LevelMenu);
}

// The steps form a ring of Low, Medium, High and Max, with Max left out at 1920 x 1080. There,
// High steps forward to Low and Low steps back to High. At 2560 x 1440 both steps land on Max. A
// Max already stored at the smaller size still steps back to High.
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
    // The state itself is always made at 1920 x 1080, so the size given to update is what allows
    // or forbids Max.
    const auto result = c.forward ? press(state, E::Effects, log, c.width, c.height)
                                  : press_back(state, E::Effects, log, c.width, c.height);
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
  // A toggle has just two values, so Left flips it as a press does.
  EXPECT_EQ(press_back(state, E::Fullscreen, log)->kind, MenuActionKind::Fullscreen);
  EXPECT_NE(state.menus.settings.fullscreen, fullscreen);
  EXPECT_EQ(press(state, E::Vsync, log)->kind, MenuActionKind::Vsync);
  EXPECT_TRUE(state.menus.settings.vsync);
  EXPECT_EQ(press(state, E::Snowfall, log)->kind, MenuActionKind::Snowfall);
  EXPECT_EQ(state.menus.settings.snowfall, progress::Snowfall::BackgroundOnly);
  // The first step back undoes the press and the second goes one further, to Off. Both report
  // forward as false, which tells the caller the direction.
  EXPECT_FALSE(press_back(state, E::Snowfall, log)->forward);
  EXPECT_FALSE(press_back(state, E::Snowfall, log)->forward);
  EXPECT_EQ(state.menus.settings.snowfall, progress::Snowfall::Off);
}

TEST(MenuUpdate, UiScaleMovesInStepsOfOneFortieth) {
  State state = menu_state();
  state.menus.screen = MenuScreen::VideoMenu;
  LanguageLog log;
  // A reference into the state, so update sees the changes made through it.
  MenuPage& video = state.menus.page(MenuScreen::VideoMenu);
  for (std::size_t i = 0; i <= k_ui_scale; ++i) video.focus_next();  // down to the slider
  ASSERT_TRUE(video.slider(k_ui_scale).hover);
  // Writing the value directly does not set `changed`, so the first report below comes from
  // increase alone.
  video.slider(k_ui_scale).value = 0.0;
  // The slider's ends stand for scales 0.8 and 1.5. One step is 0.025 / 0.7 of the track, so the
  // three results are 0.825, 0.85 and 0.875.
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
  const common::GlRect track = video.slider(k_ui_scale).rect;
  // The track's right end is position 1.0, so the held value is 0.8 + 1.0 * 0.7 = 1.5, reported
  // while the slider is still held.
  ASSERT_TRUE(video.grab_slider(track.right, track.top, 0));
  const auto held = update(state, 1920, 1080, log.setter());
  ASSERT_TRUE(held);
  EXPECT_DOUBLE_EQ(held->value, 1.5);
  ASSERT_TRUE(state.menus.ui_scale_drag_started);
  video.release_slider();
  EXPECT_EQ(video.slider(k_ui_scale).value, 1.0);
  // Read after the release but before the next turn, since that turn is what notices the release
  // and sets the time.
  const double before = state.menus.switched_at;
  (void)update(state, 1920, 1080, log.setter());
  EXPECT_FALSE(state.menus.ui_scale_drag_started);
  // Not strictly greater, because two clock readings this close together may be equal.
  EXPECT_GE(state.menus.switched_at, before);
}

TEST(MenuUpdate, VolumeSlidersSetTheVolumesAndEndTheMute) {
  State state = menu_state();
  state.menus.screen = MenuScreen::AudioMenu;
  LanguageLog log;
  // Muting first sets the volumes to zero and keeps the old pair in muted_volumes, so the slider
  // starts from 0.0.
  toggle_mute(state);
  ASSERT_TRUE(state.menus.muted_volumes);
  MenuPage& audio = state.menus.page(MenuScreen::AudioMenu);
  for (std::size_t i = 0; i <= k_music; ++i) audio.focus_next();  // down to Music
  audio.increase();
  const auto result = update(state, 1920, 1080, log.setter());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, MenuActionKind::MusicVolume);
  EXPECT_NEAR(result->value, 0.05, 1e-6);
  // One step of 0.05 from zero is 50 thousandths, the unit the settings are stored in.
  EXPECT_EQ(state.menus.settings.volumes.music, 50U);
  // If the old pair were kept, the next toggle would put it back over the volume just chosen.
  EXPECT_FALSE(state.menus.muted_volumes);
  // The pair was dropped by the slider, so Ctrl+M mutes again.
  toggle_mute(state);
  EXPECT_EQ(state.menus.settings.volumes.music, 0U);
  EXPECT_TRUE(state.menus.muted_volumes);
}

TEST(MenuMute, TwiceGivesBackTheSameVolumes) {
  State state = menu_state();
  // Two different volumes, so a mix-up of sound and music would show.
  state.menus.settings.volumes = {.sound = 350, .music = 700};
  toggle_mute(state);
  EXPECT_EQ(state.menus.settings.volumes.sound, 0U);
  // The slider has to follow the volume, or the screen would show a loudness that is not playing.
  EXPECT_EQ(state.menus.page(MenuScreen::AudioMenu).slider(k_music).value, 0.0);
  toggle_mute(state);
  EXPECT_EQ(state.menus.settings.volumes, (progress::Volumes{.sound = 350, .music = 700}));
  // The volume passes through a float on its way to the slider, so the exact comparison needs
  // 0.35F widened to double; the double 0.35 is a slightly different number.
  EXPECT_EQ(state.menus.page(MenuScreen::AudioMenu).slider(k_sound).value,
            static_cast<double>(0.35F));
  EXPECT_FALSE(state.menus.muted_volumes);
}

TEST(MenuLanguage, CyclesThroughAllLanguagesAndCallsTheSetterOnChange) {
  State state = menu_state();
  state.menus.screen = MenuScreen::GameMenu;
  LanguageLog log;
  // Counting from 1 makes i the number of presses so far. After the last press i %
  // k_language_count is 0, which is English again, so the ring has closed.
  for (std::size_t i = 1; i <= translation::k_language_count; ++i) {
    const auto result = press(state, E::Language, log);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (MenuAction{.kind = MenuActionKind::LanguageChanged, .forward = true}));
    EXPECT_EQ(state.menus.language,
              static_cast<translation::Language>(i % translation::k_language_count));
  }
  ASSERT_EQ(log.tags.size(), translation::k_language_count);
  EXPECT_EQ(log.tags.front(), "ru");
  EXPECT_EQ(log.tags.back(), "en");
  // From English, one step back wraps to the last language and calls the setter once more.
  const auto back = press_back(state, E::Language, log);
  EXPECT_FALSE(back->forward);
  const auto last = static_cast<translation::Language>(translation::k_language_count - 1);
  EXPECT_EQ(state.menus.language, last);
  EXPECT_EQ(log.tags.back(), translation::language_tag(last));
  EXPECT_EQ(press(state, E::Autocomplete, log)->kind, MenuActionKind::Autocomplete);
  EXPECT_FALSE(state.menus.choices.autocomplete_while_typing);
  EXPECT_EQ(press_back(state, E::Back, log), std::nullopt);  // Left on Back does nothing
  EXPECT_EQ(state.menus.screen, MenuScreen::GameMenu);
}

TEST(MenuLanguage, SettingsThenLanguagePublishesGermanLabels) {
  State state = menu_state();
  state.menus.screen = MenuScreen::TitleMenu;
  // The real setter instead of a log, because the labels below are translated with the current
  // language.
  const auto real = [](std::string_view tag) { translation::set_language(tag); };
  state.menus.page(MenuScreen::TitleMenu)
      .button(entry_index(MenuScreen::TitleMenu, E::Settings))
      .mark_clicked(0);
  EXPECT_EQ(update(state, 1920, 1080, real), std::nullopt);
  ASSERT_EQ(state.menus.screen, MenuScreen::GameMenu);
  for (int i = 0; i < 2; ++i) {  // English, Russian, German
    state.menus.page(MenuScreen::GameMenu)
        .button(entry_index(MenuScreen::GameMenu, E::Language))
        .mark_clicked(0);
    EXPECT_EQ(update(state, 1920, 1080, real)->kind, MenuActionKind::LanguageChanged);
  }
  // The labels are read for the screen in the snapshot, so the test follows what is published and
  // not the working state.
  const State published = state.snapshot();
  EXPECT_EQ(published.menus.screen, MenuScreen::GameMenu);
  std::vector<std::string> labels;
  for (const std::string_view label : menu_labels(published.menus.screen)) {
    // The lambda is given the current tag and returns a string of its own, so the label does not
    // depend on storage that a later language change might touch.
    labels.emplace_back(translation::with_current_language(
        [&](std::string_view tag) { return std::string(translation::translate(tag, label)); }));
  }
  const auto label_of = [&labels](MenuEntryId id) {
    // The labels are in row order, so a row's index finds its label; at() throws if the index is
    // out of range.
    return labels.at(entry_index(MenuScreen::GameMenu, id));
  };
  EXPECT_EQ(label_of(E::Language), "Sprache");
  EXPECT_EQ(label_of(E::Autocomplete), "Autovervollständigung");
  EXPECT_EQ(label_of(E::Back), "Zurück");
  // The language outlives this test, so without the reset the tests that follow would start in
  // German.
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
    // The language is kept per profile, not in the shared settings, so loading is given a profile
    // to read it from.
    settings.profiles.emplace_back();
    LanguageLog log;
    load_settings(state, settings, log.setter());
    // Stored volumes are thousandths, so 1500 comes down to 1000, full volume, while 800 and 0
    // pass unchanged.
    EXPECT_EQ(state.menus.settings.volumes.sound, v.expected) << v.sound_vol;
    EXPECT_FLOAT_EQ(
        static_cast<float>(state.menus.page(MenuScreen::AudioMenu).slider(k_sound).value),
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
  // Loading the same profile again finds the language already in place, so the log still holds one
  // tag.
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
    // The values go straight into the stored settings, past the sliders, as a file edited by hand
    // would bring them. apply_settings is another way in than load_settings and has to clamp as
    // well.
    state.profiles->settings.volumes = {.sound = c.thousandths, .music = c.thousandths};
    state.apply_settings();
    EXPECT_FLOAT_EQ(progress::from_thousandths(state.menus.settings.volumes.sound), c.volume)
        << c.thousandths;
    EXPECT_FLOAT_EQ(progress::from_thousandths(state.menus.settings.volumes.music), c.volume)
        << c.thousandths;
    EXPECT_FLOAT_EQ(
        static_cast<float>(state.menus.page(MenuScreen::AudioMenu).slider(k_music).value),
        c.volume);
  }
}

TEST(MenuScreens, ShowingAMenuClearsItsHighlightsButMovesWithinTheMenusKeepThem) {
  State state = menu_state();
  state.set_screen(MenuScreen::LevelMenu);
  // With no focus yet, this highlights entry 0, the one checked below.
  state.menus.page(MenuScreen::LevelMenu).focus_next();
  LanguageLog log;
  (void)press(state, E::Video, log);
  (void)press(state, E::Back, log);
  // Video and its Back change the screen within the menus' turn, not through set_screen, so the
  // player returns to the highlight they left.
  EXPECT_TRUE(highlight(state.menus.page(MenuScreen::LevelMenu).items()[0]));
  // Going through World closes the menu, so the next set_screen shows it afresh and drops the
  // highlight.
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
  // The time is set relative to the last sync, so the result does not depend on how fast the test
  // runs.
  now.seconds_since_start = state.last_progress_sync + 1.0;
  loop::sync_progress(state, now);
  // The live volumes are zero at this point. Saving those would lose the player's real levels, so
  // the pair kept by the mute is written instead.
  EXPECT_EQ(state.profiles->settings.volumes, (progress::Volumes{.sound = 600, .music = 300}));
}

}  // namespace
}  // namespace tessarine::compute::menu
