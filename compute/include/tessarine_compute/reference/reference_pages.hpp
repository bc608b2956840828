// The two pages of the reference panel built from the unlocked entries: the Code Reference
// (every unlocked function once, in its latest text, then the primer pages) and the Message
// Archive (the letters, newest list first), with the maps the panel finds sections and runnable
// code blocks by, and the scroll maths over the stored heights. Compute thread; the results
// are plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/world/level_unlock.hpp"

namespace tessarine::compute::reference {

// The documents of one page, some borrowed from the document caches and some owned here.
struct PageSections {
  std::deque<std::string> owned;  // a deque keeps the views of earlier texts valid
  std::vector<markup::DocSection> sections;

  // Appends a section whose text this page owns.
  void add_owned(std::string text, std::uint32_t top_gap);
};

// The lists the reference includes: those whose revealed entries the player has read.
[[nodiscard]] std::vector<world::UnlockListView> reference_views(
    std::span<const world::UnlockListView> views);

// Function documents arranged for the page: the "probo_scan()" document moved right after the
// first document that mentions "`probo_scan()`" (which ends just before the mention), or dropped
// when none does; then each function once, at its first place with its last text.
[[nodiscard]] std::vector<std::string_view> arrange_function_documents(
    std::vector<std::string_view> documents);

// The name a function document is merged by: the text between its first two backquotes.
[[nodiscard]] std::string_view function_document_name(std::string_view document);

// The function documents of the revealed entries in view order, through `doc` (an id without a
// text gives an empty view and is skipped).
[[nodiscard]] std::vector<std::string_view> function_documents(
    std::span<const world::UnlockListView> views,
    const std::function<std::string_view(translation::FunctionDocId)>& doc);

// The Code Reference's documents: the heading, the arranged function documents, then the
// primer pages with `gap` above those that open with a heading.
[[nodiscard]] PageSections code_reference_sections(
    std::span<const world::UnlockListView> views, float gap, std::string_view heading,
    const std::function<std::string_view(translation::FunctionDocId)>& doc,
    const world::UnlockTexts& texts);

// The Message Archive's documents: the heading, then the letters with a rule between each two.
[[nodiscard]] PageSections archive_sections(std::span<const world::UnlockListView> views,
                                            std::string_view heading,
                                            const world::UnlockTexts& texts);

// How many letters the archive shows.
[[nodiscard]] std::size_t archive_count(std::span<const world::UnlockListView> views);

// Page y of every function section, by "name()" and by "name": a code run without blanks
// directly followed by a run "(...)" in the code font. The first place of a name wins.
[[nodiscard]] std::map<std::string, std::int32_t, std::less<>> section_map(
    std::span<const markup::MarkupElement> elements);

// Runnable code blocks (flag other than NoRun) by the page y of their vertical centre.
[[nodiscard]] std::map<std::int32_t, std::size_t> demo_block_map(
    std::span<const markup::MarkupElement> elements);

// The index of the runnable block whose centre is nearest to page row `q`; on a tie the one
// below wins.
[[nodiscard]] std::optional<std::size_t> block_near(
    const std::map<std::int32_t, std::size_t>& blocks, std::int32_t q);

// The sum of the elements' heights.
[[nodiscard]] float page_height(std::span<const markup::MarkupElement> elements);

// How far a page of height `total` scrolls in `visible` pixels with `gap` above and below.
[[nodiscard]] std::int32_t page_max_scroll(float total, float gap, float visible);

// The scroll a scrollbar press or drag at GL y gives a page that scrolls `max_scroll` pixels.
[[nodiscard]] std::int32_t scrollbar_scroll(std::int32_t max_scroll, float window_height,
                                            float track_bottom, float y);

// The scrollbar thumb's length in pixels; none when the page does not scroll, so no thumb is
// drawn.
[[nodiscard]] std::optional<float> scrollbar_thumb(std::int32_t max_scroll, float window_height);

// The scrollbar's width in pixels for a window width and UI scale.
[[nodiscard]] std::uint32_t scrollbar_width(float ui_scale, float window_width);

}  // namespace tessarine::compute::reference
