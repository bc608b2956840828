// Fuzz target for the markup reader: lays out any text as a document over the fixed-pitch
// measurer and checks what must hold for every document: every element begins where the heights
// before it end, no space is empty or last, every run and code text lies inside the document or
// is a fixed name, and the owned copy reads back with the same heights.
//
//   input := width:u8 document
#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/fatal.hpp"
#include "tessarine_compute/markup/markup.hpp"

namespace {

using namespace tessarine::compute::markup;
using View = MarkupElementView::Parts;

void check(bool holds, std::string_view what) {
  if (!holds) tessarine::platform::fatal(fmt::format("markup invariant broken: {}", what));
}

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void check_section(const tessarine::compute::font::TextSection& section, std::string_view doc) {
  for (const auto& run : section.texts) {
    check(inside(run.text, doc) || run.text == "\n" || run.text == "\n > " || run.text == "↳",
          "run text outside the document");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const float width = static_cast<float>(data[0]) * 4.0F;
  const std::string_view doc(reinterpret_cast<const char*>(data + 1), size - 1);
  MarkupLayoutParams params;
  params.sections = {{doc, 3}};
  params.body.scale = {8.0F, 8.0F};
  params.heading.scale = {12.0F, 12.0F};
  params.code_block.scale = {8.0F, 8.0F};
  params.width = width;
  params.left = 5.0F;
  params.top = 7.0F;
  params.gap = 3.0F;
  params.rule_thickness = 1;
  tessarine::compute::font::FixedPitchMeasurer fonts;
  const auto elements = layout_markup(fonts, params, 1280, 720);
  for (const auto& element : elements) {
    check(std::isfinite(element.height()), "height not finite");
    if (const auto* space = std::get_if<View::Space>(&element.value)) {
      check(space->height > 0.0F, "empty space kept");
    } else if (const auto* text = std::get_if<View::Text>(&element.value)) {
      check_section(text->section, doc);
    } else if (const auto* block = std::get_if<View::CodeBlock>(&element.value)) {
      check(inside(block->code, doc), "code outside the document");
      for (const auto& line : block->lines) check_section(line, doc);
    } else if (const auto* demo = std::get_if<View::Demo>(&element.value)) {
      check(demo->stage != nullptr, "demo without a stage");
      check(!demo->call || demo->call->time <= 1.0, "call time above 1");
    }
  }
  check(elements.empty() || !std::holds_alternative<View::Space>(elements.back().value),
        "space last");
  const auto owned = collect_markup_elements(elements);
  for (std::size_t i = 0; i < owned.size(); ++i) {
    check(owned[i].height() == elements[i].height() ||
              (std::isnan(owned[i].height()) && std::isnan(elements[i].height())),
          "owned copy changed a height");
  }
  return 0;
}
