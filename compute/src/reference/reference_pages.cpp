// The reference panel's pages: which documents appear in which order, the section and code
// block maps, and the scroll maths. Compute thread.
#include "tessarine_compute/reference/reference_pages.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <variant>

#include "tessarine_compute_common/rect.hpp"

namespace tessarine::compute::reference {
namespace {

// Orders the documents of both pages and does the arithmetic that ties laid-out elements to scroll
// positions. Function documents are gathered in reveal order, arranged so that a later text
// replaces an earlier one of the same name, and followed by the primers. After layout,
// section_map, demo_block_map and page_height add up the same element heights from the top, so
// their results share one scale with the scroll value. Nothing here keeps state between calls.
constexpr std::string_view k_probe_scan_name = "probo_scan()";
constexpr std::string_view k_probe_scan_mention = "`probo_scan()`";

// NaN is handled first because clamping would let it through, and converting it to an integer is
// undefined.
std::int32_t saturate_i32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(
      std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::string heading_text(std::string_view heading) {
  std::string text = "# ";
  text += heading;
  return text;
}

}  // namespace

// Stores the string before making the section, whose view then points at the kept copy and not at
// the argument. The stored strings must stay in place as long as the sections are used.
void PageSections::add_owned(std::string text, std::uint32_t top_gap) {
  owned.push_back(std::move(text));
  sections.push_back({owned.back(), top_gap});
}

std::vector<world::UnlockListView> reference_views(std::span<const world::UnlockListView> views) {
  std::vector<world::UnlockListView> shown;
  for (const auto& view : views) {
    if (world::unlock_view_read(view)) shown.push_back(view);
  }
  return shown;
}

// Returns the text between the first two backticks, so "# `len(x)` counts" gives "len(x)". With
// fewer than two backticks the name is empty, which marks the document as unnamed.
std::string_view function_document_name(std::string_view document) {
  const std::size_t open = document.find('`');
  if (open == std::string_view::npos) return {};
  const std::size_t close = document.find('`', open + 1);
  if (close == std::string_view::npos) return {};
  return document.substr(open + 1, close - open - 1);
}

// Works in two steps: the probe document moves behind the first document that mentions it, then
// documents with equal names merge. The names list runs parallel to the documents, so the first
// step inserts and erases in both.
std::vector<std::string_view> arrange_function_documents(std::vector<std::string_view> documents) {
  std::vector<std::string_view> names;
  names.reserve(documents.size());
  for (const auto document : documents) names.push_back(function_document_name(document));

  const auto probe = std::ranges::find(names, k_probe_scan_name);
  if (probe != names.end()) {
    const auto index = static_cast<std::size_t>(probe - names.begin());
    const std::string_view probe_document = documents[index];
    // Taken out before the search, or its own backticked name would count as the mention.
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(index));
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = 0; i < documents.size(); ++i) {
      const std::size_t at = documents[i].find(k_probe_scan_mention);
      if (at == std::string_view::npos) continue;
      // The host document ends where the mention begins. Its entry in names was read before the
      // cut and still holds.
      documents[i] = documents[i].substr(0, at);
      documents.insert(documents.begin() + static_cast<std::ptrdiff_t>(i) + 1, probe_document);
      names.insert(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, k_probe_scan_name);
      break;
    }
  }

  // Links a document to the next one of the same name. For names a, b, a the pair is (0, 2): the
  // swap puts the later text first, and erasing index 2 leaves the new a, then b.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = names.size(); i-- > 0;) {
    // Unnamed documents are never paired, so several of them can stand side by side.
    if (names[i].empty()) continue;
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[j] == names[i]) {
        pairs.emplace_back(i, j);
        break;
      }
    }
  }
  // Highest second index first, so an erase doesn't shift the indices of pairs still to come.
  // Three texts of one name give (1, 2) then (0, 1), and the last text ends up in the first place.
  std::ranges::stable_sort(pairs, std::greater<>{}, &std::pair<std::size_t, std::size_t>::second);
  for (const auto& [i, j] : pairs) {
    std::swap(documents[i], documents[j]);
    documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(j));
  }
  return documents;
}

// A function and its update both add their text, so one name can occur twice until
// arrange_function_documents merges them. Ids without text are skipped.
std::vector<std::string_view> function_documents(
    std::span<const world::UnlockListView> views,
    const std::function<std::string_view(translation::FunctionDocId)>& doc) {
  std::vector<std::string_view> documents;
  for (const auto& view : views) {
    for (const auto& entry : world::revealed_unlocks(view)) {
      std::optional<translation::FunctionDocId> id;
      if (const auto* function = std::get_if<world::unlock::Function>(&entry.kind)) {
        id = function->id;
      } else if (const auto* update = std::get_if<world::unlock::FunctionUpdate>(&entry.kind)) {
        id = update->id;
      }
      if (!id) continue;
      const std::string_view text = doc(*id);
      if (!text.empty()) documents.push_back(text);
    }
  }
  return documents;
}

PageSections code_reference_sections(
    std::span<const world::UnlockListView> views, float gap, std::string_view heading,
    const std::function<std::string_view(translation::FunctionDocId)>& doc,
    const world::UnlockTexts& texts) {
  PageSections page;
  page.add_owned(heading_text(heading), 0);
  for (const auto document : arrange_function_documents(function_documents(views, doc))) {
    // The page only views this text and doesn't own it, so what doc returns must outlive the page.
    page.sections.push_back({document, 0});
  }
  auto primers = world::primer_pages(views, gap, texts);
  while (auto piece = primers.next()) page.add_owned(std::move(piece->text), piece->number);
  return page;
}

PageSections archive_sections(std::span<const world::UnlockListView> views,
                              std::string_view heading, const world::UnlockTexts& texts) {
  PageSections page;
  page.add_owned(heading_text(heading), 0);
  auto pieces = world::message_archive(views, texts);
  if (!pieces.empty()) pieces.pop_back();  // no rule after the last letter
  for (auto& piece : pieces) page.add_owned(std::move(piece.text), 0);
  return page;
}

// Debugging entries count along with messages; other kinds are left out.
std::size_t archive_count(std::span<const world::UnlockListView> views) {
  std::size_t count = 0;
  for (const auto& view : views) {
    for (const auto& entry : world::revealed_unlocks(view)) {
      if (std::holds_alternative<world::unlock::Message>(entry.kind) ||
          std::holds_alternative<world::unlock::Debugging>(entry.kind)) {
        ++count;
      }
    }
  }
  return count;
}

// Recognises a signature as two neighbouring runs in font 0, a name without spaces and a
// parenthesised rest. Runs "foo" and "(x, y)" in an element that starts at 120 enter "foo()" and
// "foo" at 120, so a lookup works with or without parentheses.
std::map<std::string, std::int32_t, std::less<>> section_map(
    std::span<const markup::MarkupElement> elements) {
  using Owned = markup::MarkupElement::Parts;
  std::map<std::string, std::int32_t, std::less<>> sections;
  double y = 0.0;
  for (const auto& element : elements) {
    if (const auto* text = std::get_if<Owned::Text>(&element.value)) {
      const auto& runs = text->section.texts;
      // Written as k + 1 < size because size - 1 would wrap around for an empty list.
      for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
        const auto& name = runs[k];
        const auto& call = runs[k + 1];
        if (name.font != 0 || call.font != 0) continue;
        if (name.text.find(' ') != std::string::npos) continue;
        if (call.text.empty() || !call.text.starts_with('(') || !call.text.ends_with(')')) {
          continue;
        }
        const std::int32_t at = markup::round_pixels(y);
        // emplace keeps an existing entry, so the first signature of a name decides where it
        // opens.
        sections.emplace(name.text + "()", at);
        sections.emplace(name.text, at);
      }
    }
    y += element.height();
  }
  return sections;
}

// Keys are the middle of a block, so that nearness is measured from its centre: a block 60 high
// starting at 200 is entered at 230. Blocks marked NoRun are left out and never get a demo.
std::map<std::int32_t, std::size_t> demo_block_map(
    std::span<const markup::MarkupElement> elements) {
  using Owned = markup::MarkupElement::Parts;
  std::map<std::int32_t, std::size_t> blocks;
  double y = 0.0;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& element = elements[index];
    if (const auto* block = std::get_if<Owned::CodeBlock>(&element.value)) {
      if (block->flag.kind != markup::CodeBlockFlag::Kind::NoRun) {
        blocks[markup::round_pixels(y + block->height / 2.0)] = index;
      }
    }
    y += element.height();
  }
  return blocks;
}

// Gives nothing only for an empty map; outside the outermost keys the end block is taken. With
// keys 100 and 200, a q of 140 picks 100, and the tie at 150 goes to 200.
std::optional<std::size_t> block_near(const std::map<std::int32_t, std::size_t>& blocks,
                                      std::int32_t q) {
  const auto below = blocks.lower_bound(q);  // smallest key >= q
  const bool has_below = below != blocks.end();
  const bool has_above = below != blocks.begin();
  if (!has_below && !has_above) return std::nullopt;
  if (!has_above) return below->second;
  const auto above = std::prev(below);
  if (!has_below) return above->second;
  // The distances are taken in 64 bits, since two 32-bit positions can lie further apart than 32
  // bits hold.
  const std::int64_t to_below = std::int64_t{below->first} - q;
  const std::int64_t to_above = std::int64_t{q} - above->first;
  return to_below <= to_above ? below->second : above->second;
}

float page_height(std::span<const markup::MarkupElement> elements) {
  float total = 0.0F;
  for (const auto& element : elements) total += element.height();
  return total;
}

// Adds a gap above and below the content: a total of 1500, a gap of 20 and 900 visible give 640.
// Rounding up keeps the last part of a pixel reachable, and a page that fits gives 0.
std::int32_t page_max_scroll(float total, float gap, float visible) {
  const double value = std::ceil(2.0 * gap + static_cast<double>(total) - visible);
  return std::max(saturate_i32(value), 0);
}

// Centres the thumb on the pointer. With max_scroll and window both 1000 the thumb is 500; on a
// track ending at 900 it can travel 400, so pixel row 450 gives (450 - 250) / 400 = 0.5 and a
// scroll of 500.
std::int32_t scrollbar_scroll(std::int32_t max_scroll, float window_height, float track_bottom,
                              float y) {
  if (max_scroll <= 0) return 0;
  const double h = window_height;
  const double m = max_scroll;
  const double thumb = h / (m + h) * h;
  const double y_px = common::pixel_y(double{y}, h);
  double t = (y_px - thumb / 2.0) / (static_cast<double>(track_bottom) - thumb);
  // Zero divided by zero occurs when the thumb fills the track exactly and the pointer is at its
  // middle.
  if (std::isnan(t)) return 0;
  t = std::clamp(t, 0.0, 1.0);
  return saturate_i32(std::round(m * t));
}

// Must stay the same formula as in scrollbar_scroll, or the drawn thumb would drift from the
// pointer during a drag.
std::optional<float> scrollbar_thumb(std::int32_t max_scroll, float window_height) {
  // Without scrolling there is nothing to show, and the track maths would divide by zero.
  if (max_scroll <= 0 || !(window_height > 0.0F)) return std::nullopt;
  const double h = window_height;
  return static_cast<float>(h / (max_scroll + h) * h);
}

// The inner part is 3 pixels at a width of 1920 and never less, with 4 more around it: scale 1
// gives 7, and scale 2 at 3840 gives 12 + 4 = 16.
std::uint32_t scrollbar_width(float ui_scale, float window_width) {
  const double inner = std::max(std::round(ui_scale * 3.0 * window_width / 1920.0), 3.0);
  const double width = std::round(inner + 4.0);
  // Written as a negation so that NaN also ends as 0.
  if (!(width > 0.0)) return 0;
  if (width >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(width);
}

}  // namespace tessarine::compute::reference
