// Where each tutorial overlay puts its messages: the hint's row says what each message points at,
// with which arrow and what it says (before translation); this places arrow and text around the
// point, keeping both clear of the text the player needs (the level title, the results, the
// code lines in view, the open panels). A text in the way is wrapped narrower, its own line
// breaks kept, moved along its side of the arrow or above it, or the arrow slides along what it
// points at, whichever changes least, with nothing the player reads between text and arrow where
// it can. Plain values read from the snapshot and text measured with the compute side's
// measurer, so every kind is checked without a GPU; the view only builds the runs and queues
// them. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/overlay/tutorial_hints.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_compute_font/text_section.hpp"
#include "tessarine_translation/languages.hpp"
#include "views/hud/overlay_rules.hpp"

namespace tessarine::views::hud {

// The overlay's fonts. ORDER: the ids below.
[[nodiscard]] compute::font::FontList overlay_fonts();
inline constexpr compute::font::FontId k_overlay_hand_font = 0;
inline constexpr compute::font::FontId k_overlay_icon_font = 1;
inline constexpr compute::font::FontId k_overlay_alt_font = 2;
inline constexpr compute::font::FontId k_overlay_cjk_font = 3;

// The overlay font of the hint face (`font::hint_font`) in `language`.
[[nodiscard]] compute::font::FontId message_font(translation::Language language);

// The robot's text area as the lessons anchored in code measure it, in window pixels.
struct CodeAnchor {
  float code_top = 0;     // the first row's top less half the text's margin
  float line_height = 0;  // of one row of text
  float row_gap = 0;      // between two rows
  float advance = 0;      // width of one column

  friend bool operator==(const CodeAnchor&, const CodeAnchor&) = default;
};

// The top of the message beside row `n` (1, 2 or 3) of the code.
[[nodiscard]] float code_row(const CodeAnchor& code, int n);

// The left edge of column `k` of the code.
[[nodiscard]] float code_column(const CodeAnchor& code, float k);

// The snapshot's camera and the window size the world is drawn at.
struct OverlayCamera {
  float x = 0;  // centre in world units
  float y = 0;
  float zoom = 1;  // half the visible height in world units
  float width = 1;
  float height = 1;

  friend bool operator==(const OverlayCamera&, const OverlayCamera&) = default;
};

// A world position in window pixels (y down) through `camera`.
[[nodiscard]] std::array<float, 2> camera_window_point(const OverlayCamera& camera, float wx,
                                                       float wy);

// The arrow pictures: their order in `MessageLook::pictures`.
enum class ArrowPicture : std::uint8_t { left, curved, up, long_wavy };
inline constexpr std::size_t k_arrow_pictures = 4;

// The picture a primitive draws its arrow with.
[[nodiscard]] ArrowPicture arrow_picture(MessagePrimitive primitive);

// How a message's text looks: its sizes, faces and colours, and the arrow pictures' sizes.
struct MessageLook {
  MessageFrame frame;
  float icon_scale = 0.026F;  // the icon font's size, a share of the scaled smaller side
  float alt_scale = 0.04F;    // the light italic face's size, the same way
  float cjk_scale = 0.8F;     // the CJK face's size, a share of the handwriting size
  translation::Language language = translation::Language::En;
  std::string_view tag = "en";
  compute::font::Rgba colour{1, 1, 1, 1};
  compute::font::Rgba code_colour{1, 1, 1, 1};
  compute::font::Rgba done_colour{1, 1, 1, 1};
  std::array<PictureSize, k_arrow_pictures> pictures{};

  friend bool operator==(const MessageLook&, const MessageLook&) = default;
};

// What a message must not be drawn over.
enum class ClearOf : std::uint8_t {
  all,         // neither arrow nor text: every text the player reads (the title, the results and
               // their graphs, the code, the function summaries, the branch list, the open page's
               // text, the other messages on screen)
  open_panel,  // the open reference, except for the messages that point into it
  control,     // a control: kept clear of by every message but those that point at it
  field,       // what the player watches on the play field (the robot, the probe, the start
               // and exit tiles): kept clear of by every text; an arrow may cross it to what it
               // shows
  tiles        // the floor of the stage under view: kept clear of by every text where a place
               // near its arrow allows; an arrow may cross it
};

// The controls messages keep clear of unless they point at them.
enum class Control : std::uint8_t {
  none,
  run_button,   // the run, stop or reset button at the editor's bottom
  step_button,  // the pause and step buttons beside it
  reset_icon,   // the world's reset icon, or the pulsing cog in its place
  divider,      // the edge between the editor and the world
  // The editor's top bar, each button apart: a message pointing at one from its side must not
  // lie over its neighbour.
  menu_button,
  reference_button,
  archive_button,
  branch_bar,   // the saved solutions' bar
  rate_switch,  // the execution rate's switch and its indicator
  // The world's own, while the level shows: the exit, the stages' buttons, the world speed's
  // switch and its indicator.
  exit_level_button,
  stage_buttons,
  speed_switch,
};

struct KeepClear {
  compute::common::PixelRect rect;
  ClearOf what = ClearOf::all;
  Control control = Control::none;  // with `ClearOf::control`

  friend bool operator==(const KeepClear&, const KeepClear&) = default;
};

// Whether a message of `target` may lie over `k`: the open panel it points into, or the control
// it points at.
[[nodiscard]] bool may_cover(compute::overlay::HintTarget target, const KeepClear& k);

// The first stage's exit as the exit lesson points at it: the arrow's top left, and the height
// of the climb from the start to the exit the arrow is sized by, window pixels.
struct ExitPath {
  float x = 0;
  float y = 0;
  float climb = 0;

  friend bool operator==(const ExitPath&, const ExitPath&) = default;
};

// What an overlay's placement reads of the snapshot. Rectangles are in device units (y up).
struct OverlayAnchors {
  float width = 1;               // window pixels
  float height = 1;              // window pixels
  bool guidance_hidden = false;  // a screen in front hides every lesson
  bool reference_open = false;
  std::optional<CodeAnchor> code{};  // none on a level without the robot's text area
  std::array<bool, 3> lines_done{};  // which asked-for lines the robot's code has
  compute::common::GlRect run_button{};
  compute::common::GlRect step_button{};
  compute::common::GlRect reference_button{};
  compute::common::GlRect archive_button{};
  compute::common::GlRect exit_level_button{};
  compute::common::GlRect reference_close{};
  compute::common::GlRect speed_slower{};
  compute::common::GlRect speed_faster{};
  std::vector<compute::common::Button> stages{};  // the stage buttons, left to right
  bool last_stage_played = false;                 // the last stage button's stage has an outcome
  compute::common::GlRect branch_bar{};
  float branch_bottom = 0;  // the selector's lowest edge: its bar's, or its open list's
  float panel_edge = 0;     // the code panel's right edge, a share of the window width
  float code_gap = 0;       // the code buttons' vertical padding, pixels
  float menu_gap = 0;       // the menu buttons' vertical padding, pixels
  float reference_gap = 0;  // the reference buttons' vertical padding, pixels
  // The middle of the row the robot's program is being evaluated at, pixels; none without a run
  // or with the row out of view.
  std::optional<float> evaluation_y{};
  std::optional<std::array<float, 2>> hidden_exit{};  // the stage's first exit tile, world units
  std::optional<ExitPath> exit_path{};                // window pixels
  OverlayCamera camera{};                             // where the camera comes to rest
  // How far the point a lesson shows in the world lies, as the world is seen now, from where it
  // lies once the camera rests, pixels: a message pointing into the world is drawn that far off
  // its place while the camera glides.
  std::array<float, 2> world_drift{};
  std::vector<KeepClear> keep_clear{};  // window pixels

  friend bool operator==(const OverlayAnchors&, const OverlayAnchors&) = default;
};

// Where a message's wrap breaks a line a word earlier than the wrap alone would, so that the last
// line of a paragraph holds more than one short word: the bytes of its text as drawn (translated,
// joined and cut at its sentences) whose space becomes a line break.
struct HeldBreaks {
  static constexpr std::size_t k_most = 4;
  std::array<std::uint16_t, k_most> at{};
  std::uint8_t count = 0;

  friend bool operator==(const HeldBreaks&, const HeldBreaks&) = default;
};

// One message of an overlay, placed.
struct OverlayItem {
  compute::overlay::HintTarget target = compute::overlay::HintTarget::none;  // what it shows
  MessagePrimitive primitive = MessagePrimitive::point_left;
  float x = 0;  // the point the arrow shows, window pixels
  float y = 0;
  std::string_view english{};
  MessageWords words = MessageWords::plain;
  std::array<float, 2> cell{};       // with `code_cell`: column and row of the robot's code
  std::array<float, 2> anchor{};     // where its row points, before it slid or turned
  bool join_lines = false;           // the text's own line breaks become spaces
  HeldBreaks held{};                 // the breaks its wrap moves a word earlier
  std::array<bool, 3> lines_done{};  // with lines_to_add: which lines show as done
  float alpha = 0;
  MessageGeometry geometry{};              // the arrow and the text as drawn
  compute::common::PixelRect text_box{};   // where the text's glyphs land
  compute::common::PixelRect arrow_box{};  // where the arrow lands
  bool clear = true;                       // nothing it must keep clear of lies under it
  bool names_whole = true;                 // no line breaks inside a section's name
  bool backed = false;  // the text lies on the play field: drawn on a dark backing
  // The handwriting's size and the arrow's, a share of the look's: smaller where no place at the
  // look's size keeps clear of what the player reads and watches.
  float text_share = 1.0F;

  friend bool operator==(const OverlayItem&, const OverlayItem&) = default;
};

// An overlay's messages in drawing order: none, or up to as many as a hint has.
class OverlayPlan {
 public:
  // A plan with more messages than a hint has placed one twice: a fault of the placer.
  void push(const OverlayItem& item) {
    if (count_ == items_.size()) {
      platform::fatal("Overlay plan overflow: more than " + std::to_string(items_.size()) +
                      " messages, the last \"" + std::string(item.english) + "\"");
    }
    items_[count_++] = item;
  }
  [[nodiscard]] std::span<const OverlayItem> shown() const { return {items_.data(), count_}; }
  [[nodiscard]] std::span<OverlayItem> shown() { return {items_.data(), count_}; }

 private:
  std::array<OverlayItem, compute::overlay::k_hint_messages> items_{};
  std::size_t count_ = 0;
};

// The runs of `item`'s text as drawn, without its alpha: translated into `look`'s language, its
// line breaks joined, cut at backticks or at the key arrows, the lines to add after it, each
// run in its face, size and colour, with the leading space the placement asks for. Joined texts
// are built in `scratch`, which the runs borrow.
[[nodiscard]] std::vector<compute::font::TextRun> message_runs(const OverlayItem& item,
                                                               const MessageLook& look,
                                                               std::string& scratch);

// The section of `item` over `runs`, as placed.
[[nodiscard]] compute::font::TextSection message_section(const OverlayItem& item,
                                                         std::vector<compute::font::TextRun> runs);

// The dark backing drawn behind the lines of a text that lies on the play field, which keeps
// the light handwriting readable on the light floor: a box round each line of `item`'s text as
// placed, widened by a little of the handwriting size, the boxes of two lines meeting halfway
// between them without overlapping. None for an item that is not backed.
[[nodiscard]] std::vector<compute::common::PixelRect> message_backing(
    const OverlayItem& item, const MessageLook& look, compute::font::TextMeasurer& measurer);

// The messages of `kind` at `alpha`, the second of a two-message kind at `second_alpha`, placed
// clear of `in.keep_clear` where any placement is. Nothing shows behind a screen in front, for a
// lesson anchored in code on a level without the robot's text area, or for a lesson pointing at
// what is missing or hidden by the reference.
[[nodiscard]] OverlayPlan overlay_plan(TutorialOverlay kind, const OverlayAnchors& in,
                                       const MessageLook& look,
                                       compute::font::TextMeasurer& measurer, float alpha,
                                       float second_alpha);

// The point `item`'s row anchors it at in `in` with `look`, before it slid along what it points
// at or turned to another side; none where what it points at is missing.
[[nodiscard]] std::optional<std::array<float, 2>> item_anchor(const OverlayItem& item,
                                                              const OverlayAnchors& in,
                                                              const MessageLook& look);

// Whether a text at `box` lies on what the player watches on the play field or on its floor in
// `in`: there it stands on its backing.
[[nodiscard]] bool on_play_field(const compute::common::PixelRect& box, const OverlayAnchors& in);

// The coding hint `english` (cut at backticks) beside the robot's code, placed as the lessons
// are; nothing behind a screen in front or without the robot's text area.
[[nodiscard]] OverlayPlan coding_hint_plan(std::string_view english, const OverlayAnchors& in,
                                           const MessageLook& look,
                                           compute::font::TextMeasurer& measurer);

}  // namespace tessarine::views::hud
