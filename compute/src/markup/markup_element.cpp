// The element records of laid-out markup: heights, the conversion from the borrowed form that
// layout makes to the owned form that pages keep, and the borrowed view of an owned section that
// the views draw. Any thread.
#include <type_traits>

#include "tessarine_compute/markup/markup.hpp"

namespace tessarine::compute::markup {
namespace {

// Copies the characters of the runs into strings of their own, so the result stays valid once the
// text that the borrowed runs point into has gone. Position, bounds, layout and the style of a run
// pass through unchanged.
OwnedTextSection owned_text_section(const font::TextSection& section) {
  OwnedTextSection owned{.position = section.position,
                         .bounds = section.bounds,
                         .layout = section.layout,
                         .texts = {}};
  owned.texts.reserve(section.texts.size());
  for (const auto& run : section.texts) {
    owned.texts.push_back({.text = std::string(run.text),
                           .scale = run.scale,
                           .font = run.font,
                           .colour = run.colour,
                           .z = run.z});
  }
  return owned;
}

// One template serves both the borrowed and the owned variant, since it looks only at which
// members an element has.
template <class Variant>
float markup_element_height(const Variant& value) {
  return std::visit(
      [](const auto& element) -> float {
        using T = std::decay_t<decltype(element)>;
        // An element with a rectangle and no height of its own, such as an image, a rule or a
        // demo, is as high as its whole-pixel rectangle. Text, spaces and code blocks carry a
        // fractional height instead. A new kind with neither member fails to compile here.
        if constexpr (
            requires { element.rect; } && !requires { element.height; }) {
          return static_cast<float>(element.rect.height());
        } else {
          (void)sizeof(T);
          return element.height;
        }
      },
      value);
}

// Converts every field of one element between the forms with `text` and `section`.
template <class To, class From, class TextFn, class SectionFn>
typename MarkupParts<To>::Variant convert_element(const typename MarkupParts<From>::Variant& value,
                                                  TextFn text, SectionFn section) {
  using P = MarkupParts<To>;
  using Q = MarkupParts<From>;
  return std::visit(
      [&](const auto& e) -> typename P::Variant {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, typename Q::Image>) {
          return typename P::Image{e.rect, text(e.name)};
        } else if constexpr (std::is_same_v<T, typename Q::Text>) {
          return typename P::Text{e.height, section(e.section)};
        } else if constexpr (std::is_same_v<T, typename Q::Space>) {
          return typename P::Space{e.height};
        } else if constexpr (std::is_same_v<T, typename Q::Rule>) {
          return typename P::Rule{e.rect};
        } else if constexpr (std::is_same_v<T, typename Q::CodeBlock>) {
          typename P::CodeBlock block{.pad_x = e.pad_x,
                                      .pad_y = e.pad_y,
                                      .columns = e.columns,
                                      .height = e.height,
                                      .flag = e.flag,
                                      .lines = {},
                                      .code = text(e.code)};
          // The code ends up in the owned block twice: cut into coloured runs for drawing, and
          // whole in `code`.
          block.lines.reserve(e.lines.size());
          for (const auto& line : e.lines) block.lines.push_back(section(line));
          return block;
        } else {
          // Demo is what remains after the tests above, so a new element kind needs its own branch
          // before this one. The stage is handed on through its shared pointer, so both forms
          // refer to one stage.
          return typename P::Demo{e.decoration, e.rect, e.start_steps, e.stage, e.call};
        }
      },
      value);
}

}  // namespace

// The runs point into the strings of `section`, which must outlive the view and keep its texts
// unchanged meanwhile. Only the list of runs is allocated anew, at each call.
font::TextSection section_view(const OwnedTextSection& section) {
  font::TextSection view{.position = section.position,
                         .bounds = section.bounds,
                         .layout = section.layout,
                         .texts = {}};
  view.texts.reserve(section.texts.size());
  for (const auto& run : section.texts) {
    view.texts.push_back(
        {.text = run.text, .scale = run.scale, .font = run.font, .colour = run.colour, .z = run.z});
  }
  return view;
}

float MarkupElementView::height() const {
  return markup_element_height(value);
}

float MarkupElement::height() const {
  return markup_element_height(value);
}

// Names and code go through the lambda and text sections through owned_text_section; between them
// they replace the borrowed characters with copies.
MarkupElement MarkupElementView::to_owned() const {
  return MarkupElement{convert_element<OwnedForm, ViewForm>(
      value, [](std::string_view text) { return std::string(text); }, owned_text_section)};
}

// Keeps the order of the elements and leaves `views` as it was.
std::vector<MarkupElement> collect_markup_elements(const std::vector<MarkupElementView>& views) {
  std::vector<MarkupElement> owned;
  owned.reserve(views.size());
  for (const auto& view : views) owned.push_back(view.to_owned());
  return owned;
}

}  // namespace tessarine::compute::markup
