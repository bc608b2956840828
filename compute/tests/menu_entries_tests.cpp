// The menu table's rules, held for every row: labels the interface texts know, ids once per
// screen, an action that fits the kind, the screens' records built to match, and each row's press
// through the menus' turn doing what its action says.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tessarine_compute/menu/menu.hpp"
#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/state.hpp"
#include "text_tables.hpp"

namespace tessarine::compute::menu {
namespace {

using A = MenuActionKind;
using K = MenuEntryKind;

// The menu screens, in screen order.
std::vector<MenuScreen> menu_screens() {
  std::vector<MenuScreen> screens;
  for (std::size_t i = 0; i < common::k_menu_screen_count; ++i) {
    screens.push_back(static_cast<MenuScreen>(i));
  }
  return screens;
}

std::string describe(const MenuEntry& entry) {
  return std::to_string(static_cast<int>(entry.screen)) + " " + std::string(entry.label);
}

TEST(MenuTable, EveryLabelIsAnEnglishInterfaceText) {
  const auto& keys = translation::ui_texts().key_positions;
  for (const MenuEntry& entry : k_menu_entries) {
    EXPECT_FALSE(entry.label.empty()) << describe(entry);
    EXPECT_TRUE(keys.contains(entry.label)) << describe(entry);
  }
}

TEST(MenuTable, EachScreenListsItsRowsOnceWithUniqueIds) {
  std::size_t reached = 0;
  for (const MenuScreen screen : menu_screens()) {
    SCOPED_TRACE(static_cast<int>(screen));
    const std::span<const MenuEntry> shown = entries(screen);
    EXPECT_GE(shown.size(), 1U);
    EXPECT_LE(shown.size(), common::k_max_menu_entries);
    std::set<MenuEntryId> ids;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].screen, screen) << i;
      EXPECT_TRUE(ids.insert(shown[i].id).second) << describe(shown[i]);
      EXPECT_EQ(entry_index(screen, shown[i].id), i) << describe(shown[i]);
    }
    reached += shown.size();
  }
  // No row stands apart from its screen's others, where the lookup would miss it.
  EXPECT_EQ(reached, k_menu_entries.size());
  EXPECT_TRUE(entries(MenuScreen::World).empty());
}

// The actions the menus' turn handles per kind: buttons move between the screens or close the
// menu, choices and sliders change their own settings. A toggle flips its own switch, so any
// action no other kind takes fits it, and a new toggle brings its own action.
TEST(MenuTable, EachKindTakesOnlyTheActionsThatFitIt) {
  const struct {
    K kind;
    std::set<A> actions;
  } handled[] = {
      {K::Button,
       {A::Close, A::ExitLevel, A::TitleScreen, A::Credits, A::SaveAndQuit, A::OpenScreen,
        A::Back}},
      {K::Choice, {A::Snowfall, A::Effects, A::LanguageChanged}},
      {K::Slider, {A::SoundVolume, A::MusicVolume, A::UiScale}},
  };
  const auto handled_by = [&handled](A action) -> std::optional<K> {
    for (const auto& h : handled) {
      if (h.actions.contains(action)) return h.kind;
    }
    return std::nullopt;
  };
  std::set<std::pair<MenuEntryId, A>> toggles;
  for (const MenuEntry& entry : k_menu_entries) {
    SCOPED_TRACE(describe(entry));
    EXPECT_EQ(handled_by(entry.action).value_or(K::Toggle), entry.kind)
        << static_cast<int>(entry.action);
    if (entry.kind == K::Toggle) toggles.emplace(entry.id, entry.action);
    // Each kind carries what its action needs, and nothing another kind needs.
    const bool opener = entry.action == A::OpenScreen;
    EXPECT_EQ(entry.opens != MenuScreen::World, opener);
    if (opener) {
      EXPECT_NE(entry.opens, entry.screen);
    }
    const int switches =
        (entry.setting.saved != nullptr ? 1 : 0) + (entry.setting.own != nullptr ? 1 : 0);
    EXPECT_EQ(switches, entry.kind == K::Toggle ? 1 : 0);
    if (entry.kind == K::Slider) {
      EXPECT_GT(entry.step, 0.0);
      EXPECT_LE(entry.step, 1.0);
    } else {
      EXPECT_EQ(entry.step, 0.0);
    }
  }
  // The caller tells the toggles apart by their actions: one action per toggle.
  std::set<A> toggle_actions;
  for (const auto& [id, action] : toggles) {
    EXPECT_TRUE(toggle_actions.insert(action).second) << static_cast<int>(action);
  }
}

TEST(MenuTable, EveryScreenAnEntryOpensLeadsBack) {
  for (const MenuEntry& entry : k_menu_entries) {
    if (entry.action != A::OpenScreen) continue;
    SCOPED_TRACE(describe(entry));
    const std::span<const MenuEntry> opened = entries(entry.opens);
    EXPECT_TRUE(
        std::ranges::any_of(opened, [](const MenuEntry& e) { return e.action == A::Back; }));
  }
}

TEST(MenuTable, TheScreensRecordsFollowTheRows) {
  for (const MenuScreen screen : menu_screens()) {
    SCOPED_TRACE(static_cast<int>(screen));
    const std::span<const MenuEntry> shown = entries(screen);
    const common::MenuPage page = make_page(screen);
    ASSERT_EQ(page.count, shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto* slider = std::get_if<common::Slider>(&page.entries[i]);
      EXPECT_EQ(slider != nullptr, shown[i].kind == K::Slider) << i;
      if (slider != nullptr) {
        EXPECT_EQ(slider->step, shown[i].step) << i;
      }
      EXPECT_EQ(page.gap_after[i], shown[i].gap_after == GapAfter::yes) << i;
    }
  }
}

// Each pressable row, pressed through the menus' turn from its screen (opened from the level
// menu), does what its kind and action say.
TEST(MenuTable, EveryPressDoesWhatItsRowSays) {
  for (const MenuEntry& entry : k_menu_entries) {
    if (entry.kind == K::Slider) continue;
    SCOPED_TRACE(describe(entry));
    State state = State::create(1920, 1080, Fullscreen::no);
    state.menus.back_screen = MenuScreen::LevelMenu;
    state.menus.screen = entry.screen;
    const bool toggle = entry.kind == K::Toggle;
    const bool before = toggle && switch_value(state.menus, entry.setting);
    std::vector<std::string> tags;
    state.menus.page(entry.screen).button(entry_index(entry.screen, entry.id)).mark_clicked(0);
    const std::optional<MenuAction> result =
        update(state, 1920, 1080, [&tags](std::string_view tag) { tags.emplace_back(tag); });
    switch (entry.action) {
      case A::OpenScreen:
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(state.menus.screen, entry.opens);
        break;
      case A::Back:
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(state.menus.screen, MenuScreen::LevelMenu);
        break;
      case A::SaveAndQuit:
        EXPECT_EQ(result, (MenuAction{.kind = entry.action}));
        EXPECT_EQ(state.menus.screen, entry.screen);
        break;
      default:
        EXPECT_EQ(result, (MenuAction{.kind = entry.action}));
        EXPECT_EQ(state.menus.screen, entry.kind == K::Button ? MenuScreen::World : entry.screen);
        break;
    }
    if (toggle) {
      EXPECT_NE(switch_value(state.menus, entry.setting), before);
    }
    EXPECT_EQ(tags.size(), entry.action == A::LanguageChanged ? 1U : 0U);
  }
}

}  // namespace
}  // namespace tessarine::compute::menu
