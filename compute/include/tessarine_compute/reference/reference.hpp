// The reference panel: the Code Reference and Message Archive pages with their scrolling, the
// scrollbar drag, the close button, the jump to a function's section, and the live demo of the
// runnable code block nearest to the pointer. Compute thread; published copies share the pages,
// carry the demo as drawing reads it, and hold no measurer, no lookup maps and no live run.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/reference/demo_view.hpp"
#include "tessarine_compute/reference/reference_pages.hpp"
#include "tessarine_compute/screens_in_front.hpp"
#include "tessarine_compute/unlocks/notice_style.hpp"
#include "tessarine_compute/world/level.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_common/input_event.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::reference {

class CodeDemo;

// What a published copy carries of the panel's demo: the view of the running one, else the
// view the original carried.
[[nodiscard]] std::optional<DemoView> carry_reference_demo(const CodeDemo* live,
                                                           const std::optional<DemoView>& view);

// The panel's running demo and what a copy carries of it.
using ReferenceDemo = LiveDemoSlot<CodeDemo, std::optional<DemoView>, &carry_reference_demo>;

// One page: its laid-out elements, shared with published copies, and its scroll.
struct ReferencePage {
  std::shared_ptr<const std::vector<markup::MarkupElement>> elements =
      std::make_shared<const std::vector<markup::MarkupElement>>();
  std::int32_t scroll = 0;
  std::int32_t max_scroll = 0;  // never negative
};

// The panel's style values, already multiplied by the UI scale where the style says so:
// fractions of the shorter window side unless noted. Its first part, the text measures and the
// buttons' size (the widths there of the panel width), is what an unlock notice reads.
struct ReferenceStyle : unlocks::NoticeStyle {
  float message_body_size = 0.01F;
  float line_thickness = 0.01F;
  float button_aspect = 1.0F;
};

// The reference panel's state.
class Reference {
 public:
  using Clock = std::chrono::steady_clock;

  // A closed panel measuring over the reference fonts.
  Reference();
  // A closed panel measuring with `measurer` (over the reference fonts: 0 code, 1 body,
  // 2 italic body, 3 Chinese).
  explicit Reference(std::shared_ptr<font::TextMeasurer> measurer);
  // The published copy: the pages shared, the demo as drawing reads it, no measurer, no maps
  // and no run.
  Reference(const Reference& other);
  Reference& operator=(const Reference&) = delete;
  Reference(Reference&& other) noexcept;
  Reference& operator=(Reference&& other) noexcept;
  ~Reference();

  // Takes the style values and the window size, places the close button and lays out again.
  void apply_style(const ReferenceStyle& style, std::uint32_t width, std::uint32_t height,
                   float editor_fraction, float ui_scale);

  // Takes the unlock lists the reference may show and lays both pages out. `language` picks
  // the faces (the Han-script languages take the CJK face).
  void rebuild(std::span<const world::UnlockListView> views, std::uint32_t width,
               std::uint32_t height, float ui_scale, translation::Language language);

  // The same over the levels the world lists (their pre-scan list, then their scan list), in
  // the form World::rebuild_reference calls.
  void rebuild_from_levels(std::span<const world::Level* const> levels, std::uint32_t width,
                           std::uint32_t height, float ui_scale, translation::Language language);

  // Lays both pages out from the current lists; drops the demo.
  void layout_pages(std::uint32_t width, std::uint32_t height, float ui_scale);

  // Shows the Code Reference at a function's section ("robo_left" or "robo_left()").
  void open_at(std::string_view name);

  void page_up();
  void page_down();
  void scroll_up();
  void scroll_down();
  // One keyboard or wheel step through the open page, kept within it.
  void scroll(common::ScrollStep step);

  // The pointer hovers GL (x, y) over the panel: nothing lights, but a release lands there.
  void hover(float x, float y);
  // A pointer move to GL (x, y) in a window of w × h; drags the scrollbar during a drag.
  void mouse_move(float x, float y, std::uint32_t w, std::uint32_t h);

  // A press at GL (x, y): starts a scrollbar drag and tests the close button.
  void press(float x, float y);
  // The pointer button's release at GL (x, y): ends the drag, clicks the close button.
  void release(float x, float y);
  // The release where the pointer was last hovered, moved or pressed: a button's release
  // carries no position of its own.
  void release();

  // Moves the open page to the scrollbar position of GL y, when x lies in the scrollbar strip.
  void drag_scrollbar(float x, float y);

  // Once per state update: the close button, then the demo of the block under the pointer.
  void update_demo(Clock::time_point now);

  // The same with `now` in seconds since the start instant.
  void update_demo(double now);

  // Opens or closes a tab as its key does.
  void toggle(ReferenceTab tab);
  // Shows `tab`, or closes the panel for `Closed`; the tab already open stays as it is.
  void show(ReferenceTab tab);
  // Closes the panel (a reset of the runs, a start, unread unlock notices); drops the demo.
  void close();

  // Whether the panel shows a page.
  [[nodiscard]] bool open() const noexcept { return tab_ != ReferenceTab::Closed; }
  // The window width fraction left of the panel, where the code editor ends.
  [[nodiscard]] float panel_left_fraction() const noexcept { return 1.0F - panel_fraction_; }

  [[nodiscard]] ReferenceTab tab() const noexcept { return tab_; }
  [[nodiscard]] const ReferencePage& reference_page() const noexcept { return reference_page_; }
  [[nodiscard]] const ReferencePage& archive_page() const noexcept { return archive_page_; }
  // The page the panel shows: the message archive's on its tab, the Code Reference's otherwise.
  [[nodiscard]] const ReferencePage& shown_page() const noexcept {
    return tab_ == ReferenceTab::MessageArchive ? archive_page_ : reference_page_;
  }
  [[nodiscard]] std::size_t archive_count() const noexcept { return archive_count_; }
  [[nodiscard]] bool debugging_unlocked() const noexcept { return debugging_unlocked_; }
  // The running demo on the compute side; none in published copies.
  [[nodiscard]] const CodeDemo* live_demo() const noexcept { return demo_.live(); }
  // The demo as a published copy carries it for drawing; none on the compute side.
  [[nodiscard]] const std::optional<DemoView>& demo() const noexcept { return demo_.views(); }
  [[nodiscard]] std::size_t demo_element() const noexcept { return demo_element_; }
  [[nodiscard]] const ReferenceStyle& style() const noexcept { return style_; }
  [[nodiscard]] bool cjk() const noexcept { return cjk_; }
  [[nodiscard]] std::uint32_t window_width() const noexcept { return window_width_; }
  [[nodiscard]] std::uint32_t window_height() const noexcept { return window_height_; }
  [[nodiscard]] const common::Button& close_button() const noexcept { return close_button_; }
  [[nodiscard]] std::uint32_t scrollbar_width() const noexcept { return scrollbar_width_; }
  [[nodiscard]] std::int32_t track_bottom() const noexcept { return track_bottom_; }
  [[nodiscard]] const std::map<std::string, std::int32_t, std::less<>>& sections() const noexcept {
    return *sections_;
  }
  [[nodiscard]] const std::map<std::int32_t, std::size_t>& demo_blocks() const noexcept {
    return *demo_blocks_;
  }
  // How many times the pages were laid out.
  [[nodiscard]] std::uint64_t layout_count() const noexcept { return layout_count_; }

 private:
  ReferencePage* open_page();
  void scroll_by(std::int32_t delta);
  void demo_check();
  [[nodiscard]] std::optional<std::size_t> block_under_pointer() const;

  LeftOnCopy<std::shared_ptr<font::TextMeasurer>> measurer_;
  std::vector<world::UnlockListView> views_;
  ReferencePage reference_page_;
  ReferencePage archive_page_;
  std::size_t archive_count_ = 0;
  common::Button close_button_;
  LeftOnCopy<std::map<std::string, std::int32_t, std::less<>>> sections_;
  LeftOnCopy<std::map<std::int32_t, std::size_t>> demo_blocks_;
  ReferenceDemo demo_;
  std::size_t demo_element_ = 0;
  float panel_fraction_ = 1.0F;
  std::uint32_t window_width_ = 100;
  std::uint32_t window_height_ = 100;
  std::uint32_t scrollbar_width_ = 7;
  std::optional<std::pair<float, float>> drag_;
  ReferenceStyle style_;
  std::int32_t step_ = 10;
  std::int32_t track_bottom_ = 700;
  float mouse_y_ = 0.0F;
  float pointer_x_ = 0.0F;  // the pointer's last GL position, where a release lands
  float pointer_y_ = 0.0F;
  ReferenceTab tab_ = ReferenceTab::Closed;
  bool debugging_unlocked_ = false;
  bool cjk_ = false;
  bool close_released_ = false;
  std::uint64_t layout_count_ = 0;
};

}  // namespace tessarine::compute::reference
