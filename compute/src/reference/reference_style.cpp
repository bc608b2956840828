// The panels' style values from the style document. Compute thread.
#include "reference/reference_style.hpp"

#include <string_view>

#include "style/button_style.hpp"

namespace tessarine::compute::reference {

namespace {

// Reads the panels' style values, multiplying sizes by the UI scale and passing a factor of 1 for
// values that must stay as they are. The fallback is scaled like a value from the document, so a
// default of 0.02 at scale 1.5 gives 0.03. The button is read differently: it starts from the
// previous style, and its reader changes it in place.
float scaled_value(const style::YamlValue& section, std::string_view key, float fallback,
                   float scale) {
  return static_cast<float>(section[key].number().value_or(fallback)) * scale;
}

}  // namespace

ReferenceStyle read_reference_style(const style::YamlValue& document, float ui_scale,
                                    const ReferenceStyle& previous) {
  const style::YamlValue& section = document["reference"];
  const ReferenceStyle defaults;
  ReferenceStyle read;
  // No limit is applied here: 0.7 at scale 1.5 reads as 1.05, and Reference::apply_style cuts it
  // to 0.9.
  read.max_width = scaled_value(section, "max_width", defaults.max_width, ui_scale);
  read.max_width_narrow =
      scaled_value(section, "max_width_narrow", defaults.max_width_narrow, ui_scale);
  read.body_size = scaled_value(section, "body_size", defaults.body_size, ui_scale);
  read.message_body_size =
      scaled_value(section, "message_body_size", defaults.message_body_size, ui_scale);
  read.code_size = scaled_value(section, "code_size", defaults.code_size, ui_scale);
  read.code_block_size =
      scaled_value(section, "code_block_size", defaults.code_block_size, ui_scale);
  read.head_size = scaled_value(section, "head_size", defaults.head_size, ui_scale);
  read.section_gap = scaled_value(section, "section_gap", defaults.section_gap, ui_scale);
  read.line_thickness = scaled_value(section, "line_thickness", defaults.line_thickness, ui_scale);
  const style::YamlValue& common = document["style"];
  // A ratio that the layout multiplies onto the already scaled body and heading sizes, so scaling
  // it too would count the UI scale twice.
  read.cjk_scale = scaled_value(common, "cjk_scale", defaults.cjk_scale, 1.0F);
  // The notice's frame, which its layout keeps in the window: the pad and the border are shares
  // of the panel's width, which the UI scale has widened already.
  read.unlock_head_size =
      scaled_value(common, "unlock_head_size", defaults.unlock_head_size, ui_scale);
  read.unlock_pad = scaled_value(common, "unlock_pad", defaults.unlock_pad, 1.0F);
  read.unlock_border_thickness =
      scaled_value(common, "unlock_border_thickness", defaults.unlock_border_thickness, 1.0F);
  read.demo_tile_thickness =
      scaled_value(common, "demo_tile_thickness", defaults.demo_tile_thickness, 1.0F);
  // The 0.0F fills a field that isn't copied back below; size, vertical padding and aspect are the
  // ones carried over.
  common::ButtonStyle button{previous.button_size, 0.0F, previous.button_vpad,
                             previous.button_aspect};
  style::read_button_style(button, document["code_input"]["button"], ui_scale);
  read.button_size = button.size;
  read.button_vpad = button.size_vpad;
  read.button_aspect = button.aspect;
  return read;
}

}  // namespace tessarine::compute::reference
