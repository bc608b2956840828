// The menu view's rules that need no drawing: the opening and closing amounts, which rows each
// menu screen draws and of what kind, the values the choice rows show, the label and handle
// colours, the slider track's thickness, the UI-scale preview band's fades and the translation
// note. Pure; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessarine_compute/menu/menu_entries.hpp"
#include "tessarine_compute/state.hpp"
#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/rgba.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/hud/hud_colors.hpp"

namespace tessarine::views::screens {

using compute::common::Rgba;

// How long the menu takes to open or close, in seconds.
inline constexpr double k_menu_open_seconds = 0.333;
// How long the UI-scale preview band takes to fade in.
inline constexpr double k_preview_band_in_seconds = 0.1665;

// The menu's two animation values: how blurred the backdrop is and how far the menu is open.
struct MenuOpenAmount {
  double blur = 0.0;  // 0 ... the style's full blur
  double open = 0.0;  // 0 ... 1: tint and rows

  friend bool operator==(const MenuOpenAmount&, const MenuOpenAmount&) = default;
};

// The amounts at `now`: closing while a UI-scale preview runs (from its start) or no menu is
// open (from the last switch), else opening from the last switch; cubic ease-out over 0.333 s.
[[nodiscard]] MenuOpenAmount menu_open_amount(bool menu_open, double switched_at,
                                              std::optional<double> preview_since, double full_blur,
                                              double now);

// Whether the backdrop is to be captured this frame: once the blur has reached its full value.
[[nodiscard]] bool backdrop_complete(double blur, float full_blur);

// What one row of a menu screen draws.
enum class MenuRowKind : std::uint8_t {
  Button,      // a centred label
  Choice,      // a label and its current value
  Slider,      // a label, a track and a handle
  SoundNote,   // "Sound disabled" in place of the two volume sliders
  Translation  // the note on how far the language is translated
};

// One row: its kind, the screen entry it draws (none for notes) and its English label.
struct MenuRow {
  MenuRowKind kind = MenuRowKind::Button;
  std::optional<std::uint8_t> entry;
  std::string_view label;
  bool mutable_slider = false;  // a volume: a handle at the left end shows as muted

  friend bool operator==(const MenuRow&, const MenuRow&) = default;
};

// The rows of a screen, in the model's entry order (focus and actions use that order).
struct MenuRows {
  std::array<MenuRow, compute::common::k_max_menu_entries + 1> rows{};
  std::uint8_t count = 0;
};

// The rows a screen draws; the world screen draws none.
[[nodiscard]] MenuRows menu_rows(compute::MenuScreen screen, bool sound_unavailable,
                                 translation::Language language);

// The value a choice row shows and whether it takes the disabled colour ("Off" of a switch).
struct ChoiceValue {
  std::string_view text;
  bool translated = true;  // language names are shown as they are
  bool off = false;

  friend bool operator==(const ChoiceValue&, const ChoiceValue&) = default;
};

// The value of the choice row `entry` of `screen`; none for an entry that is not a choice.
[[nodiscard]] std::optional<ChoiceValue> choice_value(compute::MenuScreen screen, std::size_t entry,
                                                      const compute::Menus& menus);

// A colour brightened by `factor` (each of red, green and blue clamped to 0 ... 1, alpha kept).
[[nodiscard]] Rgba hover_color(const compute::style::StyleColor& color, float factor);

using hud::faded;

// The label colour of a row: normal, brightened while highlighted, disabled (winning over the
// highlight) for a disabled button.
[[nodiscard]] Rgba menu_label_color(const compute::style::StyleColor& normal,
                                    const compute::style::StyleColor& disabled, float hover_factor,
                                    bool highlighted, bool is_disabled);

// Where a slider's handle is: under the held pointer (kept on the track) or at the value.
[[nodiscard]] float slider_handle_x(const compute::common::Slider& slider);

// Whether a mutable slider's handle sits at the left end (the volume is off).
[[nodiscard]] bool slider_muted(bool mutable_slider, float handle_x, float left);

// Half the track's thickness in device units for a slider `top` ... `bottom`, `factor` of the
// half height, in a window `height` pixels tall: whole pixels, at least one.
[[nodiscard]] float track_half_thickness(float top, float bottom, float factor, float height);

// The preview band's alpha factor while the preview runs (rising over 0.1665 s).
[[nodiscard]] float preview_band_in(double now, double since);
// The band's alpha factor after the preview ended at `remembered` (falling over 0.333 s).
[[nodiscard]] float preview_band_out(double now, double remembered);

// Whether the game menu shows the translation note: only for partial translations.
[[nodiscard]] bool shows_translation_note(translation::Language language);

// The parts the translation note lists, and whether each exists in `language`.
struct TranslationPart {
  std::string_view name;
  bool translated = false;
};
[[nodiscard]] std::array<TranslationPart, 5> translation_parts(translation::Language language);

// Where the translation note sends players who want to help translate.
inline constexpr std::string_view k_translation_help_link = "tessarine.org/translate";

// Whether the menu button is left out: while the credits roll, or while the facility's intro
// cutaway runs outside the title screen.
[[nodiscard]] bool menu_button_hidden(bool credits_running, bool title_open, bool facility_open,
                                      bool cutaway_running);

}  // namespace tessarine::views::screens
