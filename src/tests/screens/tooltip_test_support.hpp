// What the tooltip tests share: the tooltip a snapshot shows first. Test thread.
#pragma once

#include <cstdint>
#include <optional>

#include "tessarine_compute/state.hpp"
#include "views/screens/tooltip_rules.hpp"

namespace tessarine::views::screens::test_support {

// The first kind whose tooltip applies to the hover records of `shown`, searched in kind order
// as the view searches them, shown fully faded in.
inline std::optional<ShownTooltip> first_tooltip(const compute::State& shown) {
  const TooltipSources sources = tooltip_sources(shown);
  for (std::uint8_t kind = 0; kind < k_tooltip_kinds; ++kind) {
    if (const std::optional<TooltipHover> hover = tooltip_hover(kind, sources)) {
      return ShownTooltip{kind, hover->x, hover->y, 1.0F, hover->button};
    }
  }
  return std::nullopt;
}

}  // namespace tessarine::views::screens::test_support
