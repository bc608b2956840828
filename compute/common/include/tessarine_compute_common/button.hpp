// The small pressable records every screen shares: the button with its hover and click, the
// entries of menu screens (a button or a slider) with the slider's grab and drag, the sizes a
// button takes from the style document, and the speed switch's two buttons with the icon beside
// them. Positions are window GL coordinates (x -1 left to 1 right, y -1 bottom to 1 top); times
// are seconds since the process start instant. Used on the thread that owns the record.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace tessarine::compute::common {

// Where and since when the pointer rests on a record, with the modifiers it came with.
struct PointerRest {
  double time = 0.0;
  float x = 0.0F;
  float y = 0.0F;
  std::uint32_t modifiers = 0;

  friend bool operator==(const PointerRest&, const PointerRest&) = default;
};

// A rectangle in window GL coordinates; left <= right and bottom <= top.
struct Rect {
  float left = 0.0F;
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;

  // Whether the point lies inside or on the edge.
  [[nodiscard]] bool contains(float x, float y) const {
    return left <= x && x <= right && bottom <= y && y <= top;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// A pressable record; the owner takes `clicked` on its next update and acts on it.
struct Button {
  std::optional<PointerRest> hover{};  // set while the pointer is over the button
  double click_time = 0.0;             // when it was last clicked
  Rect rect{};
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

// A slider of a menu screen: a track whose pointer position gives a value 0..1.
struct Slider {
  std::optional<PointerRest> hover{};
  std::optional<PointerRest> grab{};  // set while the slider is held
  double value = 0.0;                 // the committed value; the menu writes it on release
  std::optional<double> step{};       // values snap to multiples of it
  Rect rect{};
  bool changed = false;  // a grab or drag moved the shown value

  // As Button::on_hover, on the slider's track.
  void on_hover(float x, float y, std::uint32_t modifiers);

  // Takes hold of the slider when x, y lies on the track widened by half its height on both
  // sides; sets `changed` when the value under the pointer differs from the shown one.
  bool grab_at(float x, float y, std::uint32_t modifiers);

  // Moves a held slider; sets `changed` when the shown value moves.
  void drag_to(float x, float y, std::uint32_t modifiers);

  // The value at pointer x: its place along the track, snapped to `step`, in 0..1.
  [[nodiscard]] double value_at(float x) const;

  friend bool operator==(const Slider&, const Slider&) = default;
};

// One entry of a menu screen. ORDER: a button is tag 0, a slider tag 1.
using MenuItem = std::variant<Button, Slider>;

// A click on a menu entry: as Button::click for a button; a slider is never clicked.
bool click_menu_item(MenuItem& item, float x, float y, std::uint32_t modifiers);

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
  Rect icon;
  ButtonStyle style;
  float size_hpad = 0.0F;  // the switch's own padding from the right edge
  float icon_width_factor = 1.0F;

  // Lays the switch out leftwards from the right edge x and down from the top edge y: the
  // faster button, then the slower one, then the icon.
  void layout(float x, float y, std::uint32_t width, std::uint32_t height);

  friend bool operator==(const SpeedSwitch&, const SpeedSwitch&) = default;
};

}  // namespace tessarine::compute::common
