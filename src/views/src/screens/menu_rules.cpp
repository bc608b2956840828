// The menu view's pure rules; which rows a screen draws comes from the menu table. Main
// thread.
#include "views/screens/menu_rules.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "tessarine_compute_common/easing.hpp"
#include "tessarine_compute_common/tween.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::views::screens {
namespace {

namespace common = compute::common;
namespace menu = compute::menu;
using compute::MenuScreen;
using menu::MenuEntry;

using translation::Language;

// The values the choice rows show. ORDER: the settings' values (the switch's On first).
constexpr std::array<std::string_view, 2> k_on_off{"On", "Off"};
constexpr std::array<std::string_view, 3> k_snowfall_values{"On", "Background only", "Off"};
constexpr std::array<std::string_view, 4> k_effects_values{"Low", "Medium", "High", "Maximum"};

// Builds the value of a Toggle row. The last field marks the value as off, which the drawing uses
// to grey it: on=false gives "Off" with that flag set, on=true gives "On" without it.
ChoiceValue switch_value(bool on) {
  return {on ? k_on_off[0] : k_on_off[1], true, !on};
}

}  // namespace

MenuOpenAmount menu_open_amount(bool menu_open, double switched_at,
                                std::optional<double> preview_since, double full_blur, double now) {
  // A running preview counts as closing even with the menu open, so the backdrop clears during the
  // drag. Its start time then replaces the switch time, and the fade runs from the moment the drag
  // began.
  const bool closing = preview_since.has_value() || !menu_open;
  const double start = preview_since.value_or(switched_at);
  common::MultiTween tween;
  tween.start = start;
  tween.duration = k_menu_open_seconds;
  tween.easing = common::ease_cubic_out;
  if (closing) {
    // Each pair is a from and a to value, the blur first and the open share second. Both use the
    // same start, duration and easing, so the tint and the blur move in step.
    tween.values = {{full_blur, 0.0}, {1.0, 0.0}};
  } else {
    tween.values = {{0.0, full_blur}, {0.0, 1.0}};
  }
  MenuOpenAmount amount;
  amount.blur = common::tween_value(tween.start, tween.duration, tween.values[0].first,
                                    tween.values[0].second, tween.easing, now);
  amount.open = common::tween_value(tween.start, tween.duration, tween.values[1].first,
                                    tween.values[1].second, tween.easing, now);
  return amount;
}

// The stored float is widened, which is exact, so a tween that ends on the same widened value
// compares as complete.
bool backdrop_complete(double blur, float full_blur) {
  return blur >= static_cast<double>(full_blur);
}

// Walks the screen's entries in table order and adds at most one note of each kind. The notes take
// rows of their own, so a row's position and its entry index can differ.
MenuRows menu_rows(MenuScreen screen, bool sound_unavailable, translation::Language language) {
  MenuRows out;
  // Appends without a bounds check, so the rows array must have room for a screen's entries plus
  // its notes.
  auto push = [&out](MenuRow row) { out.rows[out.count++] = row; };
  const std::span<const MenuEntry> shown = menu::entries(screen);
  // The note on the translation stands on the screen that chooses the language.
  bool translation_noted =
      !shows_translation_note(language) || std::ranges::none_of(shown, [](const MenuEntry& e) {
        // The flag starts as true when there is nothing to say: the language needs no note, or no
        // entry here changes the language. The exchange further down then never adds one.
        return e.action == menu::MenuActionKind::LanguageChanged;
      });
  bool sound_noted = false;
  // The index is eight bits wide, so a screen may hold at most 255 entries; with more it would
  // wrap to 0 and the loop would not end.
  for (std::uint8_t i = 0; i < shown.size(); ++i) {
    const MenuEntry& entry = shown[i];
    const bool volume = entry.action == menu::MenuActionKind::SoundVolume ||
                        entry.action == menu::MenuActionKind::MusicVolume;
    MenuRow row{.entry = i, .label = entry.label};
    switch (entry.kind) {
      case menu::MenuEntryKind::Button:
        row.kind = MenuRowKind::Button;
        break;
      case menu::MenuEntryKind::Toggle:
      case menu::MenuEntryKind::Choice:
        // Both kinds draw as a label with a value beside it; choice_value tells them apart again.
        row.kind = MenuRowKind::Choice;
        break;
      case menu::MenuEntryKind::Slider:
        row.kind = MenuRowKind::Slider;
        row.mutable_slider = volume;
        break;
    }
    if (volume && sound_unavailable) {
      // One note stands for the volume sliders.
      if (!std::exchange(sound_noted, true)) {
        push({MenuRowKind::SoundNote, std::nullopt, "Sound disabled", false});
      }
      continue;
    }
    // The kind is tested first, so the flag is spent only on a button. The note therefore lands
    // directly before the first button of the screen.
    if (row.kind == MenuRowKind::Button && !std::exchange(translation_noted, true)) {
      push({MenuRowKind::Translation, std::nullopt, {}, false});
    }
    push(row);
  }
  return out;
}

// Returns nothing for an index past the screen's entries, for a button or slider, and for a
// setting outside its value table. The caller then leaves the row undrawn.
std::optional<ChoiceValue> choice_value(MenuScreen screen, std::size_t entry,
                                        const compute::Menus& menus) {
  const std::span<const MenuEntry> shown = menu::entries(screen);
  if (entry >= shown.size()) return std::nullopt;
  const MenuEntry& row = shown[entry];
  if (row.kind == menu::MenuEntryKind::Toggle)
    return switch_value(menu::switch_value(menus, row.setting));
  if (row.kind != menu::MenuEntryKind::Choice) return std::nullopt;
  switch (row.action) {
    case menu::MenuActionKind::Snowfall: {
      const auto n = static_cast<std::size_t>(menus.settings.snowfall);
      if (n >= k_snowfall_values.size()) return std::nullopt;
      // Index 2 is "Off", the one snowfall value drawn as off; "Background only" at index 1 keeps
      // the normal colour.
      return ChoiceValue{k_snowfall_values[n], true, n == 2};
    }
    case menu::MenuActionKind::Effects: {
      const auto n = static_cast<std::size_t>(menus.settings.effects);
      if (n >= k_effects_values.size()) return std::nullopt;
      return ChoiceValue{k_effects_values[n], true, false};
    }
    case menu::MenuActionKind::LanguageChanged: {
      // The language's own name is flagged as not to be translated, so it reads the same whatever
      // language is current.
      return ChoiceValue{translation::language_row(menus.language).own_name, false, false};
    }
    default:
      return std::nullopt;
  }
}

// Scales the three colour channels and leaves alpha alone. The clamp keeps a bright channel in
// range: 0.9 with a factor of 1.2 gives 1.08, stored as 1.0.
Rgba hover_color(const compute::style::StyleColor& color, float factor) {
  return {std::clamp(color.red * factor, 0.0F, 1.0F), std::clamp(color.green * factor, 0.0F, 1.0F),
          std::clamp(color.blue * factor, 0.0F, 1.0F), color.alpha};
}

Rgba menu_label_color(const compute::style::StyleColor& normal,
                      const compute::style::StyleColor& disabled, float hover_factor,
                      bool highlighted, bool is_disabled) {
  // Disabled is tested first, so a disabled row does not light up under the pointer.
  if (is_disabled) return faded(disabled, 1.0F);
  if (highlighted) return hover_color(normal, hover_factor);
  return faded(normal, 1.0F);
}

float slider_handle_x(const common::Slider& slider) {
  const float left = slider.track().left;
  const float right = slider.track().right;
  // A held handle follows the grab position, kept on the track. Otherwise the value is mapped
  // along it: 0.25 on a track from -0.5 to 0.5 gives -0.25.
  if (slider.grab) return std::clamp(slider.grab->x, left, right);
  return static_cast<float>(slider.value) * (right - left) + left;
}

bool slider_muted(bool mutable_slider, float handle_x, float left) {
  if (!mutable_slider) return false;
  const float scale = std::max(std::fabs(handle_x), std::fabs(left));
  // Equality within float rounding, scaled to the larger coordinate. With both at zero the
  // tolerance is zero too, and the <= still reports muted.
  return std::fabs(handle_x - left) <= scale * 0x1p-23F;
}

float track_half_thickness(float top, float bottom, float factor, float height) {
  // Half the height in GL units times the window height is the full height in pixels. For 0.1 to
  // -0.1, factor 0.1 and height 1000 that is 10 pixels, returned as 0.01: half of the 0.02 that 10
  // pixels span. The floor of 1/height keeps the track one pixel thick.
  const float pixels = std::round((top - bottom) / 2.0F * factor * height);
  return std::max(1.0F / height, pixels / height);
}

// Rises from 0 to 1; the ends are answered directly, so the easing sees only times inside the
// duration.
float preview_band_in(double now, double since) {
  const double elapsed = now - since;
  if (elapsed <= 0.0) return 0.0F;
  if (elapsed >= k_preview_band_in_seconds) return 1.0F;
  return static_cast<float>(common::ease_cubic_out(elapsed, 0.0, 1.0, k_preview_band_in_seconds));
}

float preview_band_out(double now, double remembered) {
  const double elapsed = now - remembered;
  if (elapsed <= 0.0) return 1.0F;
  if (elapsed >= k_menu_open_seconds) return 0.0F;
  // Starts at 1 with a change of -1, so it falls to 0 as the band fades away.
  return static_cast<float>(common::ease_cubic_in(elapsed, 1.0, -1.0, k_menu_open_seconds));
}

bool shows_translation_note(translation::Language language) {
  const Language shown = language;
  return shown != Language::En && shown != Language::Ru && shown != Language::De;
}

// The order matters to the note's drawing, which colours each comma by the two parts beside it.
std::array<TranslationPart, 5> translation_parts(translation::Language language) {
  return {{{"Interface, Tutorials", true},
           {"Company mails", language == Language::PtBr},
           {"Primer", false},
           {"Function docs", false},
           {"Colony mails", false}}};
}

bool menu_button_hidden(bool credits_running, bool title_open, bool facility_open,
                        bool cutaway_running) {
  // Credits hide the button in any case. A cutaway hides it only while the facility is open and
  // the title is not.
  return credits_running || (!title_open && facility_open && cutaway_running);
}

}  // namespace tessarine::views::screens
