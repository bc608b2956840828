// The reference panel: geometry, page layout, scrolling, the close button and the live demo.
// Compute thread.
#include "tessarine_compute/reference/reference.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/clock.hpp"
#include "platform/fatal.hpp"
#include "reference/code_demo.hpp"
#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute_common/rect.hpp"
#include "tessarine_compute_font/fonts.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace tessarine::compute::reference {
namespace {

// Turns unlock lists into two laid-out pages and keeps the open tab, a scroll position per page,
// the close button's rectangle and at most one live code demo. apply_style and rebuild both end in
// layout_pages, which renews elements, scroll limits and lookup maps together. Scrolling and
// pointer moves then run demo_check, which drops a demo once another block is nearer the pointer,
// while update_demo starts the next one and acts on a released close button. The scrollbar track
// and the step sizes come from apply_style alone, so it has to run before scrolling means
// anything.
constexpr font::FontId k_reference_code_font = 0;
constexpr font::FontId k_reference_body_font = 1;
constexpr font::FontId k_reference_italic_font = 2;
constexpr font::FontId k_reference_cjk_font = 3;
constexpr float k_image_reference = 1100.0F;  // shorter window side that shows images 1:1

std::int32_t round_i32(double value) {
  return markup::round_pixels(value);
}

bool any_debugging(std::span<const world::UnlockListView> views) {
  for (const auto& view : views) {
    for (const auto& entry : world::revealed_unlocks(view)) {
      if (std::holds_alternative<world::unlock::Debugging>(entry.kind)) return true;
    }
  }
  return false;
}

}  // namespace

Reference::Reference()
    : Reference(std::make_shared<font::GlyphCalculator>(font::reference_fonts())) {}

Reference::Reference(std::shared_ptr<font::TextMeasurer> measurer)
    : measurer_(std::move(measurer)) {}

// These members are defaulted here because CodeDemo is a complete type in this file; destroying
// the unique_ptr that holds a live demo needs that.
Reference::Reference(Reference&& other) noexcept = default;
Reference& Reference::operator=(Reference&& other) noexcept = default;
Reference::~Reference() = default;

Reference::Reference(const Reference& other) = default;

// A running demo is asked for its present view, which wins over the one passed in. Without a demo
// the passed view goes through unchanged, even when empty.
std::optional<DemoView> carry_reference_demo(const CodeDemo* live,
                                             const std::optional<DemoView>& view) {
  return live != nullptr ? std::optional<DemoView>(live->view()) : view;
}

// Stores style and window size first, since the button geometry and the final layout_pages call
// read them.
void Reference::apply_style(const ReferenceStyle& style, std::uint32_t width, std::uint32_t height,
                            float editor_fraction, float ui_scale) {
  style_ = style;
  // The widths were multiplied by the UI scale, so they can exceed the panel. The cap leaves at
  // least 5% of the panel free on either side of the centred column.
  style_.max_width = std::min(style.max_width, 0.9F);
  style_.max_width_narrow = std::min(style.max_width_narrow, 0.9F);
  panel_fraction_ = 1.0F - editor_fraction;
  window_width_ = width;
  window_height_ = height;
  const double w = width;
  const double h = height;
  const double d = std::min(w, h);
  scrollbar_width_ = reference::scrollbar_width(ui_scale, static_cast<float>(width));
  // A line step is five body text heights: a body_size of 0.02 with a shorter side of 1000 pixels
  // scrolls by 100.
  step_ = round_i32(static_cast<double>(style_.body_size) * d * 5.0);
  // The button is sized in whole pixels, then turned into window coordinates from -1 to 1. That
  // range is two units long, so the full height is 2b/h, while aspect times b/w is already half
  // the width.
  const double b = std::round(d * style_.button_size);
  const double hw = style_.button_aspect * b / w;
  const double hg = 2.0 * b / h;
  // Centre of the panel, which fills the right of the window. With a panel fraction of 0.6 it
  // spans -0.2 to 1, and the centre is 0.4.
  const double c = 1.0 - panel_fraction_;
  close_button_.rect.left = static_cast<float>(c - hw);
  close_button_.rect.right = static_cast<float>(c + hw);
  close_button_.rect.bottom = static_cast<float>(style_.button_vpad * hg - 1.0);
  close_button_.rect.top = static_cast<float>(close_button_.rect.bottom + hg);
  // The button's top edge in pixels ends the scrollbar track and also serves as the distance of a
  // page step.
  track_bottom_ = round_i32(common::pixel_y(double{close_button_.rect.top}, h));
  layout_pages(width, height, ui_scale);
}

// The language flag and the filtered views must be in place before layout_pages, which reads both.
// The debugging flag and the archive count use the filtered list, so unread views don't affect
// them.
void Reference::rebuild(std::span<const world::UnlockListView> views, std::uint32_t width,
                        std::uint32_t height, float ui_scale, translation::Language language) {
  cjk_ = translation::uses_han_script(language);
  views_ = reference_views(views);
  debugging_unlocked_ = any_debugging(views_);
  archive_count_ = reference::archive_count(views_);
  layout_pages(width, height, ui_scale);
}

// Puts a level's pre-scan view before its scan view, and the pages keep that order. The pointers
// are dereferenced unchecked, so none may be null.
void Reference::rebuild_from_levels(std::span<const world::Level* const> levels,
                                    std::uint32_t width, std::uint32_t height, float ui_scale,
                                    translation::Language language) {
  std::vector<world::UnlockListView> views;
  views.reserve(2 * levels.size());
  for (const world::Level* level : levels) {
    views.push_back(level->pre_scan_view());
    views.push_back(level->scan_view());
  }
  rebuild(views, width, height, ui_scale, language);
}

// Computes pixel sizes from the window's shorter side, then lays out the archive and the code
// reference with one shared parameter set that differs only in sections and quote style.
void Reference::layout_pages(std::uint32_t width, std::uint32_t height, float ui_scale) {
  if (!*measurer_) platform::fatal("No compute?");
  ++layout_count_;
  const double w = width;
  const double h = height;
  const double d = std::min(w, h);
  // A square window counts as narrow, because only w > h picks the wide limit.
  const double mw = w > h ? style_.max_width : style_.max_width_narrow;
  const double panel = panel_fraction_ * w;
  // The CJK factor reaches body and heading text, and the gap through the body size. Code sizes
  // leave it out and stay the same in every language.
  const double c = cjk_ ? style_.cjk_scale : 1.0;
  const auto body = static_cast<float>(std::round(style_.body_size * d * c));
  const auto head = static_cast<float>(std::round(style_.head_size * d * c));
  const auto gap = static_cast<float>(std::round(style_.section_gap * body));
  const auto code = static_cast<float>(std::round(style_.code_size * d));
  const auto block = static_cast<float>(std::round(style_.code_block_size * d));
  // At least one pixel, or a thin rule would round away: 0.0004 of 1000 pixels is 0.4, which
  // rounds to 0.
  const double rule = std::max(1.0, std::round(style_.line_thickness * d));
  const double b = std::round(d * style_.button_size);
  // Height left above the button and its padding on both sides. With h 1000, b 50 and a padding of
  // 0.5 it is 900.
  const double visible = h - b * (2.0 * style_.button_vpad + 1.0);
  const font::FontId b1 = cjk_ ? k_reference_cjk_font : k_reference_body_font;
  const font::FontId b2 = cjk_ ? k_reference_cjk_font : k_reference_italic_font;
  const font::Rgba white{1.0F, 1.0F, 1.0F, 1.0F};

  markup::MarkupLayoutParams params;
  params.body = {b1, {body, body}, white};
  params.quote = params.body;
  params.heading = {b1, {head, head}, white};
  params.code = {k_reference_code_font, {code, code}, white};
  params.code_block = {k_reference_code_font, {block, block}, white};
  params.width = static_cast<float>(mw * panel);
  // Centres the column in the panel and shifts it past the editor. For w 1000, a panel of 600 and
  // mw 0.9, that is 30 + 400 = 430, with a width of 540.
  params.left = static_cast<float>(std::round((1.0 - mw) * panel / 2.0 + (w - panel)));
  params.top = gap;
  params.gap = gap;
  // Converting a double beyond the integer's range is undefined, so large values stop at the
  // maximum.
  params.rule_thickness = rule >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                              ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(rule);
  // At a UI scale of 2 the reference becomes 550, so images reach 1:1 in a window half as large.
  params.image_reference = k_image_reference / ui_scale;

  // Captures params by reference, so a quote style set between two calls applies to the later one.
  auto lay_out = [&](ReferencePage& page, const PageSections& sections) {
    params.sections = sections.sections;
    // A new vector replaces the old one instead of changing it, so a holder of the previous
    // pointer keeps valid elements.
    page.elements = std::make_shared<const std::vector<markup::MarkupElement>>(
        markup::collect_markup_elements(markup::layout_markup(**measurer_, params, width, height)));
    page.max_scroll =
        page_max_scroll(page_height(*page.elements), gap, static_cast<float>(visible));
    // Keeps the reader's place across a relayout and pulls it back only when the page has become
    // too short.
    page.scroll = std::min(page.scroll, page.max_scroll);
  };

  const world::UnlockTexts texts = markup::current_unlock_texts();
  const auto [functions_heading, messages_heading] =
      translation::with_current_language([](std::string_view language) {
        return std::pair{translation::translate(language, "Functions"),
                         translation::translate(language, "Recovered Messages")};
      });
  const PageSections archive = archive_sections(views_, messages_heading, texts);
  // Quotes are grey in the archive only; the plain style is put back before the code reference is
  // laid out.
  params.quote = {b2, {body, body}, {0.5F, 0.5F, 0.5F, 1.0F}};
  lay_out(archive_page_, archive);

  const PageSections functions = code_reference_sections(
      views_, gap, functions_heading,
      [](translation::FunctionDocId id) { return markup::function_doc_markup(id); }, texts);
  params.quote = params.body;
  // The section and demo maps hold positions and indices into this page's elements, so they have
  // to be renewed right after it.
  lay_out(reference_page_, functions);
  *sections_ = section_map(*reference_page_.elements);
  *demo_blocks_ = demo_block_map(*reference_page_.elements);
  demo_.live().reset();  // its block may have moved
}

// The tab opens before the name is looked up, so a blank or unknown name still shows the page at
// its old scroll position.
void Reference::open_at(std::string_view name) {
  tab_ = ReferenceTab::CodeReference;
  const std::size_t first = name.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return;
  name = name.substr(first, name.find_last_not_of(" \t\n\r\f\v") - first + 1);
  const auto found = sections_->find(name);
  if (found == sections_->end()) return;
  // A section near the end can start below the last scroll position, so its offset is limited to
  // max_scroll.
  reference_page_.scroll = std::max(0, std::min(reference_page_.max_scroll, found->second));
}

ReferencePage* Reference::open_page() {
  switch (tab_) {
    case ReferenceTab::CodeReference:
      return &reference_page_;
    case ReferenceTab::MessageArchive:
      return &archive_page_;
    case ReferenceTab::Closed:
      break;
  }
  return nullptr;
}

// The sum is taken in 64 bits so that a large delta can't overflow. A scroll of 100 moved by -250
// gives -150 and ends at 0.
void Reference::scroll_by(std::int32_t delta) {
  ReferencePage* page = open_page();
  if (page == nullptr) return;
  const std::int64_t moved = std::int64_t{page->scroll} + delta;
  page->scroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, page->max_scroll));
  demo_check();
}

void Reference::page_up() {
  scroll_by(-track_bottom_);
}
void Reference::page_down() {
  scroll_by(track_bottom_);
}
void Reference::scroll_up() {
  scroll_by(-step_);
}
void Reference::scroll_down() {
  scroll_by(step_);
}

void Reference::scroll(common::ScrollStep step) {
  switch (step) {
    case common::ScrollStep::LineUp:
      return scroll_up();
    case common::ScrollStep::LineDown:
      return scroll_down();
    case common::ScrollStep::PageUp:
      return page_up();
    case common::ScrollStep::PageDown:
      return page_down();
  }
}

void Reference::hover(float x, float y) {
  pointer_x_ = x;
  pointer_y_ = y;
}

// The pixel row must be stored before demo_check, which looks up the block from it. Dragging
// reuses the x of the press, so the pointer may stray sideways off the scrollbar without losing
// it.
void Reference::mouse_move(float x, float y, std::uint32_t /*w*/, std::uint32_t h) {
  hover(x, y);
  mouse_y_ = common::pixel_y(y, h);
  demo_check();
  if (drag_) drag_scrollbar(drag_->first, y);
}

// Any press starts a drag, but drag_scrollbar ignores one whose x is left of the scrollbar, and
// that x stays fixed until release.
void Reference::press(float x, float y) {
  hover(x, y);
  drag_ = std::pair{x, y};
  drag_scrollbar(x, y);
}

// Only notes the click on the close button; the tab closes at the next update_demo.
void Reference::release(float x, float y) {
  drag_.reset();
  if (tab_ != ReferenceTab::Closed && close_button_.rect.contains(x, y)) close_released_ = true;
}

void Reference::release() {
  release(pointer_x_, pointer_y_);
}

void Reference::drag_scrollbar(float x, float y) {
  ReferencePage* page = open_page();
  if (page == nullptr || page->max_scroll <= 0) return;
  // Left edge of the scrollbar in window coordinates: 7 pixels of 1920 give 1 - 14/1920, about
  // 0.993.
  const double strip = 1.0 - 2.0 * static_cast<double>(scrollbar_width_) / window_width_;
  if (!(x > strip)) return;
  const std::int32_t scroll = scrollbar_scroll(page->max_scroll, static_cast<float>(window_height_),
                                               static_cast<float>(track_bottom_), y);
  if (scroll == page->scroll) return;
  page->scroll = scroll;
  demo_check();
}

// Adds the scroll to the pointer's row to get a position on the page: row 300 at scroll 1200 looks
// up 1500. It finds the nearest block, not necessarily one the pointer touches, and reads the code
// reference page whichever tab is open, so callers check the tab first.
std::optional<std::size_t> Reference::block_under_pointer() const {
  const std::int64_t q = std::int64_t{round_i32(mouse_y_)} + reference_page_.scroll;
  return block_near(*demo_blocks_, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                       q, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max())));
}

void Reference::demo_check() {
  if (!demo_.live() || tab_ != ReferenceTab::CodeReference) return;
  const auto under = block_under_pointer();
  if (!under || *under != demo_element_) demo_.live().reset();
}

// Does one step per call: a live demo advances, otherwise the block nearest the pointer gets a new
// demo, which first advances on the next call.
void Reference::update_demo(Clock::time_point now) {
  // Reading the flag also clears it, so one release closes the panel once.
  const bool closed_by_button = std::exchange(close_released_, false);
  if (closed_by_button) tab_ = ReferenceTab::Closed;
  if (tab_ == ReferenceTab::CodeReference) {
    if (demo_.live()) {
      demo_.live()->update(now);
      return;
    }
    const auto index = block_under_pointer();
    if (!index) return;
    if (*index >= reference_page_.elements->size()) {
      platform::fatal("Demo block index outside the reference page");
    }
    const auto* block = std::get_if<markup::MarkupElement::Parts::CodeBlock>(
        &(*reference_page_.elements)[*index].value);
    if (block == nullptr) return;
    demo_.live() = std::make_unique<CodeDemo>(block->code, block->columns, block->flag, now);
    (void)demo_.live()->start();
    demo_element_ = *index;
    return;
  }
  // Reached with the archive open or the panel closed, where no demo may stay alive.
  close_button_.clicked.reset();
  close_button_.hover.reset();
  demo_.live().reset();
}

void Reference::update_demo(double now) {
  update_demo(platform::start_instant() +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(now)));
}

// Choosing the open tab again closes the panel; another tab replaces it directly.
void Reference::toggle(ReferenceTab tab) {
  tab_ = tab_ == tab ? ReferenceTab::Closed : tab;
  if (tab_ != ReferenceTab::CodeReference) demo_.live().reset();
}

// Unlike toggle, asking for the tab already open leaves it open, hence the comparison before
// toggling.
void Reference::show(ReferenceTab tab) {
  if (tab == ReferenceTab::Closed) {
    close();
  } else if (tab_ != tab) {
    toggle(tab);
  }
}

void Reference::close() {
  tab_ = ReferenceTab::Closed;
  demo_.live().reset();
}

}  // namespace tessarine::compute::reference
