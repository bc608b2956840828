// The level information panel: the unlock entries of one of the level's lists shown one at a
// time as notices, each laid out plain and garbled, with an acknowledge button under it and a
// live demo for every runnable code block. Compute thread; published copies share the notice
// lists, carry the demos as drawing reads them, and hold no measurer and no live run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/reference/demo_view.hpp"
#include "tessarine_compute/reference/reference.hpp"
#include "tessarine_compute/world/level_unlock.hpp"
#include "tessarine_compute_common/button.hpp"
#include "tessarine_compute_font/text_measurer.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::reference {

struct LiveDemos;

// Where the panel's times lie before its first use: far enough back that every fade is over.
inline constexpr double k_info_panel_unused_time = -100.0;

// The notice lists of a panel: shared, never changed once made.
using SharedElements = std::shared_ptr<const std::vector<markup::MarkupElement>>;

// The demos by element index as drawing reads them.
using NoticeDemoViews = std::map<std::size_t, DemoView>;

// What a published copy carries of a notice's demos: the views the original carried and those
// of its running demos.
[[nodiscard]] NoticeDemoViews carry_notice_demos(const LiveDemos* live,
                                                 const NoticeDemoViews& views);

// A notice's running demos and what a copy carries of them.
using NoticeDemos = LiveDemoSlot<LiveDemos, NoticeDemoViews, &carry_notice_demos>;

// The information panel's state.
class InfoPanel {
 public:
  // An idle panel measuring over the reference fonts; starts building the garbling's
  // character samples in the background.
  InfoPanel();
  // An idle panel measuring with `measurer` (over the reference fonts).
  explicit InfoPanel(std::shared_ptr<font::TextMeasurer> measurer);
  // The published copy: the lists shared, the demos as drawing reads them, no measurer and no
  // run.
  InfoPanel(const InfoPanel& other);
  InfoPanel& operator=(const InfoPanel&) = delete;
  InfoPanel(InfoPanel&& other) noexcept;
  InfoPanel& operator=(InfoPanel&& other) noexcept;
  ~InfoPanel();

  // Takes the style values (already scaled by the UI scale; the width fractions are capped
  // here) and lays the shown entry out again for a window of `width` x `height`.
  void apply_style(const ReferenceStyle& style, std::uint32_t width, std::uint32_t height,
                   float ui_scale);

  // Shows entry `read` of `list` while `read` < `total`, else goes idle. A new list, or one read
  // again from its start, begins a new scanning phase at `now` (seconds since the start
  // instant); moving to the next entry of the same list does not. `language` picks the
  // faces (the Han-script languages take the CJK face).
  void set_scan_progress(const world::UnlockList& list, std::size_t read, bool skip_scan_phase,
                         std::size_t total, std::uint32_t width, std::uint32_t height,
                         float ui_scale, translation::Language language, double now);

  // The interface language changed to `language`: the shown entry is laid out
  // again where it stands, without a new scanning phase.
  void change_language(translation::Language language, std::uint32_t width, std::uint32_t height,
                       float ui_scale);

  // Once per state update: true when the player acknowledged the shown entry (its demos are
  // dropped then); otherwise the demos advance, built from the notice on the first update.
  bool update_demo(double now);

  // A pointer move to window pixels (x, y) from the top left, GL (gl_x, gl_y): while reading,
  // the button's hover follows it.
  void pointer_move(float x, float y, float gl_x, float gl_y, std::uint32_t modifiers);
  // The pointer moved to window pixels (x, y) from the top left; the next hover takes them.
  void pointer_at(float x, float y);
  // A hover at GL (gl_x, gl_y) with the pointer's last pixels: a pointer move as above.
  void hover(float gl_x, float gl_y, std::uint32_t modifiers);
  // One wheel step while reading: the notice's body scrolls a step down (`down`) or up, as far
  // as it overflows its view.
  void scroll_wheel(bool down);
  // A click at GL (x, y) while reading; true when it hit the button.
  bool click(float x, float y, std::uint32_t modifiers);
  // Return, Space or Ctrl+R: clicks the button once the entry has been shown for `scanning_s`
  // seconds at `now`, whether or not it skips its scanning phase; true when it did.
  bool acknowledge_key(double now, double scanning_s);

  // Whether an entry is shown: fewer entries read than offered.
  [[nodiscard]] bool reading() const noexcept { return scans_read_ < total_scans_; }
  [[nodiscard]] const world::UnlockList& entries() const noexcept { return entries_; }
  [[nodiscard]] std::size_t scans_read() const noexcept { return scans_read_; }
  [[nodiscard]] std::size_t total_scans() const noexcept { return total_scans_; }
  // The shown entry laid out as it reads, and garbled element for element.
  [[nodiscard]] const SharedElements& notice() const noexcept { return notice_; }
  [[nodiscard]] const SharedElements& garbled_notice() const noexcept { return garbled_notice_; }
  [[nodiscard]] const common::Button& button() const noexcept { return button_; }
  // When the shown entry began to be shown, seconds since the start instant.
  [[nodiscard]] double scan_start() const noexcept { return scan_start_; }
  // When the panel was last acknowledged or last finished reading.
  [[nodiscard]] double dismissed_at() const noexcept { return dismissed_at_; }
  [[nodiscard]] const ReferenceStyle& style() const noexcept { return style_; }
  // Where the notice's content begins, pixels from the window's top, and how tall the view of
  // it is: all of it, unless it scrolls.
  [[nodiscard]] std::int32_t notice_top() const noexcept { return notice_top_; }
  [[nodiscard]] std::int32_t notice_view_height() const noexcept { return notice_view_height_; }
  [[nodiscard]] std::int32_t notice_scroll() const noexcept { return notice_scroll_; }
  [[nodiscard]] std::int32_t notice_max_scroll() const noexcept { return notice_max_scroll_; }
  [[nodiscard]] bool skip_scan_phase() const noexcept { return skip_scan_phase_; }
  [[nodiscard]] bool cjk() const noexcept { return cjk_; }
  // The demos by element index as a published copy carries them; empty on the compute side.
  [[nodiscard]] const NoticeDemoViews& demos() const noexcept { return demos_.views(); }

 private:
  void lay_out(std::uint32_t width, std::uint32_t height, float ui_scale);
  void place_button(std::uint32_t width, std::uint32_t height);
  void drop_demos();

  world::UnlockList entries_ = std::make_shared<const std::vector<world::LevelUnlock>>();
  std::size_t scans_read_ = 0;
  std::size_t total_scans_ = 0;
  LeftOnCopy<std::shared_ptr<font::TextMeasurer>> measurer_;
  SharedElements notice_ = std::make_shared<const std::vector<markup::MarkupElement>>();
  SharedElements garbled_notice_ = std::make_shared<const std::vector<markup::MarkupElement>>();
  common::Button button_;
  double scan_start_ = k_info_panel_unused_time;
  double dismissed_at_ = k_info_panel_unused_time;
  NoticeDemos demos_;
  ReferenceStyle style_;
  std::int32_t notice_top_ = 0;
  std::int32_t notice_view_height_ = 0;
  std::int32_t notice_scroll_ = 0;
  std::int32_t notice_max_scroll_ = std::numeric_limits<std::int32_t>::max();
  std::int32_t notice_scroll_step_ = 0;
  float pointer_x_ = 0.0F;  // the pointer's last window pixels, for the hovers that follow
  float pointer_y_ = 0.0F;
  bool skip_scan_phase_ = false;
  bool cjk_ = false;
};

}  // namespace tessarine::compute::reference
