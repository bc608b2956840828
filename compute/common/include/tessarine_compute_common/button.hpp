// The small pressable records every screen shares: the button with its hover and click, the
// entries of menu screens (a button or a slider) with the slider's grab and drag, a menu screen's
// entries with their layout, keyboard focus and presses (which entries a screen has is the compute
// library's menu table), the sizes a button takes from the style document, and the speed
// switch's two buttons with the icon beside them. Positions are window GL coordinates (x -1 left to
// 1 right, y -1 bottom to 1 top); times are seconds since the process start instant. Used on the
// thread that owns the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::common {

// Where and since when the pointer rests on a record, with the modifiers it came with.
struct PointerRest {
  double time = 0.0;
  float x = 0.0F;
  float y = 0.0F;
  std::uint32_t modifiers = 0;

  friend bool operator==(const PointerRest&, const PointerRest&) = default;
};

// A pressable record; the owner takes `clicked` on its next update and acts on it.
struct Button {
  std::optional<PointerRest> hover{};  // set while the pointer is over the button
  double click_time = 0.0;             // when it was last clicked
  GlRect rect{};
  std::optional<std::uint32_t> clicked{};  // a click not yet taken, with its modifiers
  // The owner's state flags, read by the key bindings too. The facility uses them as: inbox
  // toggle `active` = the inbox is open; node `hidden` = locked, `done` = its level completed.
  bool active = false;
  bool hidden = false;
  bool done = false;

  // Starts or keeps the hover inside the rectangle, clears it outside; the start time and
  // place of a running hover stay.
  void on_hover(float x, float y, std::uint32_t modifiers);

  // Records a click inside the rectangle and stamps it with now; true then. Outside nothing
  // changes, not even an earlier click not yet taken.
  bool click(float x, float y, std::uint32_t modifiers);

  // Records a click that no pointer made (a shortcut's, or one the owner makes for the player),
  // stamped with now, for the owner to take like any other.
  void mark_clicked(std::uint32_t modifiers);

  // Reads and clears the click; whether there was one.
  bool take_click();

  friend bool operator==(const Button&, const Button&) = default;
};

// A slider of a menu screen: a track whose pointer position gives a value 0..1. A held slider
// keeps the track it was grabbed on until it is let go, though a layout moves `rect` meanwhile:
// a slider that rescales the menu would otherwise grow under the pointer, and the value under it
// would never reach the track's end.
struct Slider {
  std::optional<PointerRest> hover{};
  std::optional<PointerRest> grab{};  // set while the slider is held
  double value = 0.0;                 // the committed value; the menu writes it on release
  std::optional<double> step{};       // values snap to multiples of it
  GlRect rect{};                      // the track as the layout puts it
  GlRect held_rect{};                 // the track as it lay when grabbed
  bool changed = false;               // a grab or drag moved the shown value

  // As Button::on_hover, on the slider's track.
  void on_hover(float x, float y, std::uint32_t modifiers);

  // Takes hold of the slider when x, y lies on the track widened by half its height on both
  // sides; sets `changed` when the value under the pointer differs from the shown one.
  bool grab_at(float x, float y, std::uint32_t modifiers);

  // Moves a held slider; sets `changed` when the shown value moves.
  void drag_to(float x, float y, std::uint32_t modifiers);

  // The track the pointer moves along: the one it was grabbed on while held, else `rect`.
  [[nodiscard]] const GlRect& track() const { return grab ? held_rect : rect; }

  // The value at pointer x: its place along the track, snapped to `step`, in 0..1.
  [[nodiscard]] double value_at(float x) const;

  // The value shown: the one under the held pointer while held, else the committed one.
  [[nodiscard]] double position() const { return grab ? value_at(grab->x) : value; }

  // Lets go of a held slider, committing the value under the pointer; `changed` stays.
  void release();

  friend bool operator==(const Slider&, const Slider&) = default;
};

// A button of a menu screen: a button that Left can also press (backwards, for settings that
// step through values) and that can be disabled. A disabled button still takes hover and clicks,
// but keyboard focus skips it and its presses are never taken.
struct MenuButton : Button {
  std::optional<std::uint32_t> back_activated{};  // a Left press not yet taken (value 0)
  bool disabled = false;

  MenuButton() = default;
  // A menu button with the state of `button`, enabled, nothing pressed backwards.
  MenuButton(Button button) : Button(button) {}  // NOLINT(google-explicit-constructor)

  friend bool operator==(const MenuButton&, const MenuButton&) = default;
};

// One entry of a menu screen. ORDER: a button is tag 0, a slider tag 1.
using MenuItem = std::variant<MenuButton, Slider>;

// A click on a menu entry: as Button::click for a button; a slider is never clicked.
bool click_menu_item(MenuItem& item, float x, float y, std::uint32_t modifiers);

// ---- Menu screens ----
// The most entries a screen has.
inline constexpr std::size_t k_max_menu_entries = 6;  // the six buttons of the in-game menus
// The number of menu screens (the world screen is not one).
inline constexpr std::size_t k_menu_screen_count = 7;

// The volume sliders' step.
inline constexpr double k_volume_step = 0.05;

// One menu screen: its entries and the operations the input handlers and the menu update call.
struct MenuPage {
  std::array<MenuItem, k_max_menu_entries> entries{};
  std::array<bool, k_max_menu_entries> gap_after{};  // the layout leaves extra room below
  std::uint8_t count = 0;

  // The screen's entries in order.
  [[nodiscard]] std::span<MenuItem> items() { return {entries.data(), count}; }
  [[nodiscard]] std::span<const MenuItem> items() const { return {entries.data(), count}; }

  // Stacks the entries downwards from the top edge, `w` x `h` each, `gap` x h apart with
  // `extra_gap` x h more below the entries marked `gap_after`, then centres the stack vertically.
  void layout(float w, float h, float gap, float extra_gap);

  // Moves the keyboard focus to the next selectable entry, wrapping; the first without focus.
  void focus_next();
  // Moves the keyboard focus to the previous selectable entry, wrapping; the last without focus.
  void focus_previous();
  // Presses the focused button (Return, Space); a slider is left alone.
  void activate();
  // Left: moves the focused slider down a step, or presses the focused button backwards.
  void decrease();
  // Right: moves the focused slider up a step, or presses the focused button.
  void increase();
  // Highlights the entries under the pointer (disabled ones too), clears the others.
  void hover(float x, float y, std::uint32_t modifiers);
  // Presses every button under the pointer with the held modifiers.
  void click(float x, float y, std::uint32_t modifiers);
  // Removes every highlight.
  void clear_focus();
  // Takes hold of the first slider whose track, widened by half its height at both ends, holds
  // the pointer; whether one was taken.
  bool grab_slider(float x, float y, std::uint32_t modifiers);
  // Moves every held slider with the pointer.
  void drag_slider(float x, float y, std::uint32_t modifiers);
  // Commits and lets go of every held slider.
  void release_slider();
  // Reads and clears every button's press; the index of the last enabled button pressed.
  std::optional<std::size_t> take_activated();
  // As take_activated, for the backward presses (Left).
  std::optional<std::size_t> take_back_activated();

  // The button at `index`; a slider there is a broken invariant.
  [[nodiscard]] MenuButton& button(std::size_t index);
  // The slider at `index`; a button there is a broken invariant.
  [[nodiscard]] Slider& slider(std::size_t index);
  [[nodiscard]] const Slider& slider(std::size_t index) const;

  friend bool operator==(const MenuPage&, const MenuPage&) = default;
};

// The menu style's sizes: an entry's width and height as fractions of the shorter window side,
// the gaps as fractions of the entry height. The defaults stand for keys the document lacks.
struct MenuSizes {
  double button_width = 0.2;
  double button_height = 0.2;
  double gap = 0.5;
  double extra_gap = 0.5;
};

// Lays the screens out for a window of `width` x `height` pixels at `ui_scale`; whether it did:
// a window without area keeps the last layout.
bool layout_menu_pages(std::span<MenuPage> pages, const MenuSizes& sizes, std::uint32_t width,
                       std::uint32_t height, float ui_scale);

// Whether a menu entry takes keyboard focus: a slider or an enabled button.
[[nodiscard]] bool selectable(const MenuItem& item);

// The entry's highlight (pointer hover or keyboard focus).
[[nodiscard]] const std::optional<PointerRest>& highlight(const MenuItem& item);

// A button's size as a fraction of the shorter window side, its paddings as fractions of that
// size, and its width over its height.
struct ButtonStyle {
  float size = 0.0F;
  float size_hpad = 0.0F;
  float size_vpad = 0.0F;
  float aspect = 1.0F;

  friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

// Button sizes in window GL units: side s = round(min(w, h) × size) pixels, width
// aspect × 2s / w, height 2s / h.
struct ButtonExtent {
  float width = 0.0F;
  float height = 0.0F;
};

// The extent of a button of `style` in a window of width × height pixels.
[[nodiscard]] ButtonExtent button_extent(const ButtonStyle& style, std::uint32_t width,
                                         std::uint32_t height);

// A speed control: two buttons (slower, faster) with an icon to their left.
struct SpeedSwitch {
  Button slower;
  Button faster;
  GlRect icon;
  ButtonStyle style;
  float size_hpad = 0.0F;  // the switch's own padding from the right edge
  float icon_width_factor = 1.0F;

  // Lays the switch out leftwards from the right edge x and down from the top edge y: the
  // faster button, then the slower one, then the icon.
  void layout(float x, float y, std::uint32_t width, std::uint32_t height);

  friend bool operator==(const SpeedSwitch&, const SpeedSwitch&) = default;
};

}  // namespace tessarine::compute::common
