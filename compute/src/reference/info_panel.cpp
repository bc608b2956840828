// The level information panel: which entry shows, its notice and button, the scanning phase's
// start, acknowledgement and the notice's live demos. Compute thread.
#include "tessarine_compute/reference/info_panel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "reference/code_demo.hpp"
#include "tessarine_compute/reference/unlock_panel.hpp"
#include "tessarine_compute_common/compute_only.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/candidate_list.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"
#include "unlocks/notice.hpp"

namespace tessarine::compute::reference {

// The running demos of a notice by element index; the keys grow with the elements, so the
// map's order is the order they were made in.
struct LiveDemos {
  std::map<std::size_t, CodeDemo> demos;
};

namespace {

constexpr float k_max_info_width = 0.9F;  // the notice never spans the whole window

// Turns the panel's time in seconds into the steady clock the demos use, counted from the
// platform's start instant.
CodeDemo::Clock::time_point instant_of(double seconds_since_start) {
  return platform::start_instant() + std::chrono::duration_cast<CodeDemo::Clock::duration>(
                                         std::chrono::duration<double>(seconds_since_start));
}

bool chinese(translation::Language language) {
  return translation::uses_han_script(language);
}

// The notice lists are dereferenced without a null check, so an absent notice has to be an empty
// list.
SharedElements no_elements() {
  return std::make_shared<const std::vector<markup::MarkupElement>>();
}

}  // namespace

InfoPanel::InfoPanel()
    : InfoPanel(std::make_shared<font::GlyphCalculator>(font::reference_fonts())) {
  // The first garbled notice would otherwise wait for the samples; one head start a process.
  static std::once_flag prefetched;
  std::call_once(prefetched, [] { font::prefetch_font_char_samples(); });
}

InfoPanel::InfoPanel(std::shared_ptr<font::TextMeasurer> measurer)
    : measurer_(std::move(measurer)), demos_(std::make_unique<LiveDemos>()) {}

// A view already in `views` wins over the live demo at the same index, as emplace does not
// overwrite. Without live demos the result is a plain copy.
NoticeDemoViews carry_notice_demos(const LiveDemos* live, const NoticeDemoViews& views) {
  NoticeDemoViews carried = views;
  if (live != nullptr) {
    for (const auto& [index, demo] : live->demos) carried.emplace(index, demo.view());
  }
  return carried;
}

// These are defaulted here, not where LiveDemos is merely declared, because destroying the owned
// demos needs the complete type.
InfoPanel::InfoPanel(const InfoPanel& other) = default;
InfoPanel::InfoPanel(InfoPanel&& other) noexcept = default;
InfoPanel& InfoPanel::operator=(InfoPanel&& other) noexcept = default;
InfoPanel::~InfoPanel() = default;

void InfoPanel::apply_style(const ReferenceStyle& style, std::uint32_t width, std::uint32_t height,
                            float ui_scale) {
  style_ = style;
  // The caps apply to the stored copy of the style, so a requested width of 0.95 becomes 0.9 in
  // every later layout.
  style_.max_width = std::min(style.max_width, k_max_info_width);
  style_.max_width_narrow = std::min(style.max_width_narrow, k_max_info_width);
  if (reading()) {
    lay_out(width, height, ui_scale);
  } else {
    place_button(width, height);
  }
}

void InfoPanel::set_scan_progress(const world::UnlockList& list, std::size_t read,
                                  bool skip_scan_phase, std::size_t total, std::uint32_t width,
                                  std::uint32_t height, float ui_scale,
                                  translation::Language language, double now) {
  cjk_ = chinese(language);
  skip_scan_phase_ = skip_scan_phase;
  // This and the old total must be read before the fields below are overwritten, since they
  // describe the previous state.
  const bool was_reading = reading();
  const std::size_t previous_total = total_scans_;
  entries_ = list ? list : std::make_shared<const std::vector<world::LevelUnlock>>();
  scans_read_ = read;
  total_scans_ = total;
  // With an unchanged total of 3, going from entry 0 to entry 1 keeps the start time. A read count
  // of 0 or another total starts the phase anew, and with it the wait in acknowledge_key.
  if (reading()) {
    // Moving on to the next entry of the same list keeps the scanning phase that began it.
    if (!(total == previous_total && read > 0)) scan_start_ = now;
    lay_out(width, height, ui_scale);
    return;
  }
  if (!notice_->empty()) {
    notice_ = no_elements();
    garbled_notice_ = no_elements();
  }
  // Set only on the step from reading to not reading, so later calls do not move the time of
  // dismissal.
  if (was_reading) dismissed_at_ = now;
}

// The notice is laid out again in the new language, but the scanning phase keeps its start time.
void InfoPanel::change_language(translation::Language language, std::uint32_t width,
                                std::uint32_t height, float ui_scale) {
  cjk_ = chinese(language);
  if (reading()) lay_out(width, height, ui_scale);
}

// Rebuilds both forms of the notice, its scroll range and the button for the entry at scans_read_.
// It needs the text measurer and ends the program without one.
void InfoPanel::lay_out(std::uint32_t width, std::uint32_t height, float ui_scale) {
  if (!*measurer_) platform::fatal(compute::common::k_no_compute);
  // The read count doubles as the index of the entry to show; once it reaches the end of the list
  // there is no entry, and the heading is chosen from null.
  const world::LevelUnlock* shown =
      scans_read_ < entries_->size() ? &(*entries_)[scans_read_] : nullptr;
  // The heading is measured as the panel draws it: in the current language.
  std::string heading = translation::with_current_language([&](std::string_view language) {
    return std::string(translation::translate(language, notice_heading(shown).text));
  });
  const unlocks::NoticeSource source{entries_, scans_read_, cjk_, std::move(heading)};
  unlocks::NoticeLayout laid =
      unlocks::layout_unlock_markup(source, style_, **measurer_, width, height, ui_scale);
  notice_ = laid.plain ? std::move(laid.plain) : no_elements();
  garbled_notice_ = laid.garbled ? std::move(laid.garbled) : no_elements();
  notice_top_ = laid.top_offset;
  notice_view_height_ = laid.view_height;
  notice_scroll_ = laid.scroll;
  notice_max_scroll_ = laid.max_scroll;
  notice_scroll_step_ = laid.scroll_step;
  // Has to come last, as the button hangs below the top and view height just stored.
  place_button(width, height);
}

void InfoPanel::place_button(std::uint32_t width, std::uint32_t height) {
  // A window without area would lead to a division by zero below; the button keeps its last place
  // instead.
  if (width == 0 || height == 0) return;
  const double w = width;
  const double h = height;
  // `s` is the button's height in pixels. GL coordinates span 2 over the window, so a height of
  // 1080 and an `s` of 54 give 2 * 54 / 1080 = 0.1. The width comes to button_aspect times `s`
  // pixels, centred on the window.
  const double s = std::round(std::min(w, h) * style_.button_size);
  // Under the part of the notice that shows: all of it, or the body's view while it scrolls.
  const double bottom = static_cast<double>(notice_top_) + notice_view_height_;
  const double top = common::gl_y(bottom, h) - style_.button_vpad * 2.0 * s / h;
  button_.rect.top = static_cast<float>(top);
  button_.rect.bottom = static_cast<float>(top - 2.0 * s / h);
  button_.rect.left = static_cast<float>(-style_.button_aspect * s / w);
  button_.rect.right = static_cast<float>(style_.button_aspect * s / w);
}

void InfoPanel::drop_demos() {
  // Destroying a demo cancels the run it owns, so clearing the map also stops the programs.
  if (demos_.live()) demos_.live()->demos.clear();
}

// Drives the demos of the shown notice and returns true only when the button was clicked. The
// first call for a notice makes and starts them; later calls update them.
bool InfoPanel::update_demo(double now) {
  // Demos are made only while the map is empty, so dropping them on a click lets a following call
  // build those of the next notice.
  if (button_.take_click()) {
    dismissed_at_ = now;
    drop_demos();
    return true;
  }
  if (!reading()) {
    drop_demos();
    return false;
  }
  if (!demos_.live()) platform::fatal(compute::common::k_no_compute);
  std::map<std::size_t, CodeDemo>& live = demos_.live()->demos;
  const CodeDemo::Clock::time_point instant = instant_of(now);
  if (!live.empty()) {
    for (auto& [index, demo] : live) demo.update(instant);
    return false;
  }
  for (std::size_t i = 0; i < notice_->size(); ++i) {
    const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(&(*notice_)[i].value);
    if (block == nullptr || block->flag.kind == markup::CodeBlockFlag::Kind::NoRun) continue;
    // The key is the element's index, by which carry_notice_demos hands out the views. A demo that
    // fails to start stays in the map; if it were removed, an otherwise empty map would make every
    // update build it again.
    auto [made, inserted] = live.try_emplace(i, block->code, block->columns, block->flag, instant);
    (void)made->second.start();
  }
  return false;
}

void InfoPanel::pointer_move(float /*x*/, float /*y*/, float gl_x, float gl_y,
                             std::uint32_t modifiers) {
  if (!reading()) return;
  button_.on_hover(gl_x, gl_y, modifiers);
}

void InfoPanel::pointer_at(float x, float y) {
  pointer_x_ = x;
  pointer_y_ = y;
}

// Repeats the hover at the last position given to pointer_at; only the GL coordinates decide what
// the button does.
void InfoPanel::hover(float gl_x, float gl_y, std::uint32_t modifiers) {
  pointer_move(pointer_x_, pointer_y_, gl_x, gl_y, modifiers);
}

void InfoPanel::scroll_wheel(bool down) {
  if (!reading()) return;
  // The step is widened to 64 bits so that neither the negation nor the sum below can overflow.
  const std::int64_t step = down ? notice_scroll_step_ : -std::int64_t{notice_scroll_step_};
  // From 30 with a step of 40 and a maximum of 50, scrolling down stops at 50 and up at 0. The
  // inner max keeps the clamp's bounds in order if the maximum is negative.
  notice_scroll_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(notice_scroll_ + step, 0, std::max(notice_max_scroll_, 0)));
}

bool InfoPanel::click(float x, float y, std::uint32_t modifiers) {
  if (!reading()) return false;
  return button_.click(x, y, modifiers);
}

// Returns true when the key was accepted; a key pressed before `scanning_s` has passed since the
// scan began is ignored.
bool InfoPanel::acknowledge_key(double now, double scanning_s) {
  if (!reading()) return false;
  // The notice must have been seen for a moment, even one that skips its scan.
  if (now - scan_start_ < scanning_s) return false;
  // The key only marks the button as clicked. The dismissal itself happens in update_demo, on the
  // same path as a mouse click.
  button_.mark_clicked(0);
  return true;
}

}  // namespace tessarine::compute::reference
