// The style record: the theme that layout and drawing read, one field per key of the style
// document's `style` section. Written only on the compute thread (at relayout); the render
// thread reads the copies inside published snapshots.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tessarine_compute/style/style_color.hpp"
#include "tessarine_compute/style/style_fields.hpp"

namespace tessarine::compute::style {

// What a colour field holds when its key is missing or is not a colour.
inline constexpr StyleColor k_fallback_color{
    .red = 0.3F, .green = 0.3F, .blue = 0.3F, .alpha = 1.0F, .noise_factor = 0.0F};
// What a number field holds when its key is missing or is not a number.
inline constexpr float k_fallback_number = 1.0F;

// Colours, sizes, factors, counts and durations of every screen. Copies are cheap: the text and
// the colour list are immutable and shared (atomic reference counts), so a snapshot keeps its
// own even after the compute thread's record is rebuilt.
struct Style {
#define TESSARINE_STYLE_DECLARE_COLOR(name) StyleColor name = k_fallback_color;
#define TESSARINE_STYLE_DECLARE_NUMBER(name) float name = k_fallback_number;
#define TESSARINE_STYLE_DECLARE_FLAG(name) bool name = false;
#define TESSARINE_STYLE_DECLARE_TEXT(name) std::shared_ptr<const std::string> name;
#define TESSARINE_STYLE_DECLARE_COLOR_LIST(name) std::shared_ptr<const StyleColorList> name;
  TESSARINE_STYLE_FIELDS(TESSARINE_STYLE_DECLARE_COLOR, TESSARINE_STYLE_DECLARE_NUMBER,
                         TESSARINE_STYLE_DECLARE_FLAG, TESSARINE_STYLE_DECLARE_TEXT,
                         TESSARINE_STYLE_DECLARE_COLOR_LIST)
#undef TESSARINE_STYLE_DECLARE_COLOR
#undef TESSARINE_STYLE_DECLARE_NUMBER
#undef TESSARINE_STYLE_DECLARE_FLAG
#undef TESSARINE_STYLE_DECLARE_TEXT
#undef TESSARINE_STYLE_DECLARE_COLOR_LIST

  // Every field at its fallback: colours (0.3, 0.3, 0.3, 1.0) without noise, numbers 1.0, the
  // flag off, an empty text and an empty list, each in a handle of its own.
  Style();

  // Calls visit(name, field) for every field in record order; the text and the list are passed
  // as their shared handles.
  template <class Visitor>
  void for_each_field(Visitor&& visit) const;

  // Field-wise equality; the text and the list compare by content.
  friend bool operator==(const Style& a, const Style& b);
};

#define TESSARINE_STYLE_COUNT(name) +1
// How many fields (and `style` keys) there are.
inline constexpr std::size_t k_style_field_count =
    0 TESSARINE_STYLE_FIELDS(TESSARINE_STYLE_COUNT, TESSARINE_STYLE_COUNT, TESSARINE_STYLE_COUNT,
                             TESSARINE_STYLE_COUNT, TESSARINE_STYLE_COUNT);
#undef TESSARINE_STYLE_COUNT

#define TESSARINE_STYLE_NAME(name) std::string_view(#name),
// The field names, which are also the keys of the `style` section, in record order.
inline constexpr std::array<std::string_view, k_style_field_count> k_style_field_names{
    TESSARINE_STYLE_FIELDS(TESSARINE_STYLE_NAME, TESSARINE_STYLE_NAME, TESSARINE_STYLE_NAME,
                           TESSARINE_STYLE_NAME, TESSARINE_STYLE_NAME)};
#undef TESSARINE_STYLE_NAME

template <class Visitor>
void Style::for_each_field(Visitor&& visit) const {
#define TESSARINE_STYLE_VISIT(name) visit(std::string_view(#name), name);
  TESSARINE_STYLE_FIELDS(TESSARINE_STYLE_VISIT, TESSARINE_STYLE_VISIT, TESSARINE_STYLE_VISIT,
                         TESSARINE_STYLE_VISIT, TESSARINE_STYLE_VISIT)
#undef TESSARINE_STYLE_VISIT
}

}  // namespace tessarine::compute::style
