// The reference panel's and the information panel's style values as the style document gives
// them. Compute thread, at every relayout.
#pragma once

#include "style/yaml_value.hpp"
#include "tessarine_compute/reference/reference.hpp"

namespace tessarine::compute::reference {

// The values of section "reference" (times the UI scale), "cjk_scale" of section "style" (as it
// is) and the "button" of section "code_input" (sizes times the UI scale, aspect as it is). A
// missing key or one that is not a number gives the default; a missing button key keeps the
// value of `previous`.
[[nodiscard]] ReferenceStyle read_reference_style(const style::YamlValue& document, float ui_scale,
                                                  const ReferenceStyle& previous);

}  // namespace tessarine::compute::reference
