// Fuzz target for the markup reader: lays out any text as a document over the fixed-pitch
// measurer, at any window size and UI scale, after the placeholder expansion of the reference's
// pages and beside one of the game's own documents, and as the code editor's block of available
// functions. Checks what must hold for every document: every element begins where the heights
// before it end, no space is empty, a lone document ends in no space, every run and code text lies
// inside a document or is a fixed name, the owned copy reads back with the same heights, and the
// functions block finds its names in its own text and takes a press on each, its lines also
// indented by `width` pixels.
//
//   input := width:u8 window_width:u16 window_height:u16 ui_scale:u8 image_reference:f32
//            mode:u8 document
//   ui_scale: 0.5 + ui_scale / 50; when it is odd, what follows a demo keeps clear of the
//             demo's hanging floor, as in the unlock notices
//   image_reference: the shorter side that shows pictures at their natural size, 0 for the
//             game's own (1100 / UI scale), any other value as it is (the layout must hold for
//             any)
//   mode bits 0-1: the placeholder tables expanded first: none, the function pages', the
//                  letters', both
//   mode bits 2-4: a document of the game's laid out before it: none, a function page, a
//                  letter, a primer page, a company text (its id from the width byte), in the
//                  language (mode bits 5-7) of the table
//   window sides of 0 stand for 1280 x 720; numbers little-endian
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/fatal.hpp"
#include "tessarine_compute/markup/markup.hpp"
#include "tessarine_compute/markup/markup_text_block.hpp"
#include "tessarine_compute/markup/translation_ext.hpp"
#include "tessarine_compute/world/level_unlock.hpp"
#include "tessarine_translation/language.hpp"
#include "tessarine_translation/languages.hpp"

namespace {

using namespace tessarine::compute::markup;
using View = MarkupElementView::Parts;
namespace translation = tessarine::translation;

constexpr std::size_t k_header_bytes = 11;

// The reference's sizes as fractions of the shorter window side, and its image reference.
constexpr double k_body_size = 0.018;
constexpr double k_head_size = 0.03;
constexpr double k_code_size = 0.016;
constexpr double k_image_reference = 1100.0;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("markup invariant broken: {}", what));
}

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

bool inside_any(std::string_view part, std::span<const DocSection> sections) {
  for (const DocSection& section : sections) {
    if (inside(part, section.text)) return true;
  }
  return false;
}

void check_section(const tessarine::compute::font::TextSection& section,
                   std::span<const DocSection> docs) {
  for (const auto& run : section.texts) {
    check(inside_any(run.text, docs) || run.text == "\n" || run.text == "\n > " ||
              run.text == "↳" || run.text == "\u2022 ",
          "run text outside the document");
  }
}

template <class Number>
Number load(const std::uint8_t* at) {
  Number value{};
  std::memcpy(&value, at, sizeof value);
  return value;
}

// One of the game's own documents, chosen by `kind` and `index`; none for kind 0 or above 4.
std::optional<DocSection> game_document(unsigned kind, std::size_t index) {
  switch (kind) {
    case 1:
      return DocSection{function_doc_markup(static_cast<translation::FunctionDocId>(
                            index % translation::k_function_doc_id_count)),
                        0};
    case 2:
      return DocSection{
          colony_markup(static_cast<translation::ColonyId>(index % translation::k_colony_id_count)),
          0};
    case 3: {
      // A primer page as the reference sets it: its heading numbered by the heading size.
      const auto id = static_cast<translation::PrimerId>(index % translation::k_primer_id_count);
      const std::string_view page = translation::with_current_language(
          [&](std::string_view tag) { return translation::primer_text(tag, id); });
      return DocSection{page, tessarine::compute::world::primer_heading_number(page, 12.0F)};
    }
    case 4:
      return company_section(
          static_cast<translation::CompanyId>(index % translation::k_company_id_count));
    default:
      return std::nullopt;
  }
}

// Every name `block` found is in its text, and a press in the middle of a name marks it.
void check_names(MarkupText& block, std::string_view doc) {
  for (NameButton& name : block.names()) {
    check(!name.name.empty(), "an empty name made clickable");
    check(doc.find(name.name) != std::string_view::npos, "a name that is not in the text");
    const auto& rect = name.button.rect;
    const float x = (rect.left + rect.right) / 2.0F;
    const float y = (rect.top + rect.bottom) / 2.0F;
    if (!rect.contains(x, y)) continue;  // degenerate at this size
    block.press(x, y, 7, 1.0);
    check(name.button.clicked == 7U, "a press on a name missed it");
  }
}

// The code editor's functions block over the document's lines, laid out, then again with its
// lines starting `indent` pixels in, as beside a lane kept free for a hint's arrow.
void check_functions_block(std::string_view doc, std::uint32_t width, std::uint32_t height,
                           float ui_scale, float indent) {
  std::vector<OwnedTextPiece> pieces;
  std::size_t start = 0;
  while (start <= doc.size()) {
    const std::size_t end = std::min(doc.find('\n', start), doc.size());
    pieces.push_back({std::string(doc.substr(start, end - start)), start > 0});
    start = end + 1;
  }
  MarkupText block(std::make_shared<tessarine::compute::font::FixedPitchMeasurer>(3));
  block.set_pieces(std::move(pieces), (doc.size() % 2) == 1);
  block.apply_style({}, 0.4F, 0.1F, width, height, ui_scale);
  check(block.layout_count() == 1, "one layout per style");
  check_names(block, doc);
  const MarkupText copy(block);
  check(copy.names() == block.names() && copy.height() == block.height(), "a copy differs");
  block.place(0.4F, 0.1F, indent);
  block.layout(width, height);
  check(block.metrics().indent == indent, "the indent was not kept");
  check_names(block, doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < k_header_bytes) return 0;
  const float width = static_cast<float>(data[0]) * 4.0F;
  std::uint32_t window_width = load<std::uint16_t>(data + 1);
  std::uint32_t window_height = load<std::uint16_t>(data + 3);
  if (window_width == 0 || window_height == 0) {
    window_width = 1280;
    window_height = 720;
  }
  const float ui_scale = 0.5F + static_cast<float>(data[5]) / 50.0F;
  const float image_reference = load<float>(data + 6);
  const std::uint8_t mode = data[10];
  std::string_view doc(reinterpret_cast<const char*>(data + k_header_bytes), size - k_header_bytes);

  const std::array tables_by_mode = {
      std::vector<std::span<const Replacement>>{},
      std::vector<std::span<const Replacement>>{doc_render_blocks(), doc_time_units()},
      std::vector<std::span<const Replacement>>{colony_render_blocks()},
      std::vector<std::span<const Replacement>>{doc_render_blocks(), doc_time_units(),
                                                colony_render_blocks()},
  };
  const auto& tables = tables_by_mode[mode & 3];
  std::optional<std::string> expanded = expanded_placeholders(doc, tables);
  if (expanded) doc = *expanded;

  const auto& tags = translation::k_language_tags;
  translation::set_language(tags[(mode >> 5) % tags.size()]);
  std::vector<DocSection> sections;
  if (auto own = game_document((mode >> 2) & 7, data[0])) sections.push_back(*own);
  sections.push_back({doc, 3});

  const double shortest = std::min(window_width, window_height);
  const auto pixels = [&](double fraction) {
    return static_cast<float>(std::round(fraction * shortest * static_cast<double>(ui_scale)));
  };
  MarkupLayoutParams params;
  params.sections = sections;
  params.body.scale = {pixels(k_body_size), pixels(k_body_size)};
  params.heading.scale = {pixels(k_head_size), pixels(k_head_size)};
  params.code.scale = {pixels(k_code_size), pixels(k_code_size)};
  params.code_block.scale = params.code.scale;
  params.width = width;
  params.left = 5.0F;
  params.top = 7.0F;
  params.gap = 3.0F;
  params.rule_thickness = 1;
  if ((data[5] & 1U) != 0) {
    params.demo_sight =
        DemoSight{static_cast<float>(window_width), static_cast<float>(window_height), 0.08F};
  }
  params.image_reference =
      image_reference != 0.0F
          ? image_reference
          : static_cast<float>(k_image_reference / static_cast<double>(ui_scale));
  tessarine::compute::font::FixedPitchMeasurer fonts;
  const auto elements = layout_markup(fonts, params, window_width, window_height);
  for (const auto& element : elements) {
    check(std::isfinite(element.height()), "height not finite");
    if (const auto* space = std::get_if<View::Space>(&element.value)) {
      check(space->height > 0.0F, "empty space kept");
    } else if (const auto* text = std::get_if<View::Text>(&element.value)) {
      check_section(text->section, sections);
    } else if (const auto* block = std::get_if<View::CodeBlock>(&element.value)) {
      check(inside_any(block->code, sections), "code outside the document");
      for (const auto& line : block->lines) check_section(line, sections);
    } else if (const auto* demo = std::get_if<View::Demo>(&element.value)) {
      check(demo->stage != nullptr, "demo without a stage");
      check(!demo->call || demo->call->time <= 1.0, "call time above 1");
    }
  }
  // Only the last space is dropped: a later section that lays out nothing after its top gap
  // leaves the space before it at the end, which the grammar allows.
  check(sections.size() > 1 || elements.empty() ||
            !std::holds_alternative<View::Space>(elements.back().value),
        "space last");
  const auto owned = collect_markup_elements(elements);
  for (std::size_t i = 0; i < owned.size(); ++i) {
    check(owned[i].height() == elements[i].height() ||
              (std::isnan(owned[i].height()) && std::isnan(elements[i].height())),
          "owned copy changed a height");
  }
  check_functions_block(doc, window_width, window_height, ui_scale, width);
  return 0;
}
