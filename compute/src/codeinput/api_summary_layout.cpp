// The editor's function summary through its markup text block. Compute thread.
#include "tessarine_compute/codeinput/api_summary_layout.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "style/yaml_value.hpp"

namespace tessarine::compute::codeinput {
namespace {

// The summary's items as the block's pieces: the names run on one line; each function described
// in full begins a line of its own, since its text ends without punctuation and would otherwise
// run into the next one.
template <typename Piece>
std::vector<Piece> summary_pieces(const ApiSummary& summary) {
  std::vector<Piece> pieces;
  pieces.reserve(summary.items.size());
  for (const auto& item : summary.items) pieces.push_back({item.text, item.is_doc});
  return pieces;
}

}  // namespace

void fill_markup_text(markup::MarkupText& block, const ApiSummary& summary,
                      std::uint32_t window_width, std::uint32_t window_height) {
  block.set_pieces(summary_pieces<markup::OwnedTextPiece>(summary), summary.cjk);
  block.layout(window_width, window_height);
}

void update_api_summary(markup::MarkupText& block, ApiSummary& summary) {
  const auto height = block.height();
  summary.bottom_px = height ? std::optional<float>(static_cast<float>(*height)) : std::nullopt;
  summary.metrics = block.metrics();
  for (auto& name : block.names()) {
    if (!name.button.clicked) continue;
    name.button.clicked.reset();
    click_summary_name(summary, name.name);
  }
  summary.names = block.names();
}

markup::MarkupTextStyleValues summary_style_values(const style::YamlValue& document) {
  const style::YamlValue& section = document["code_input"]["api_summary"];
  const markup::MarkupTextStyleValues defaults;
  return {.code_size = section["code_size"].number().value_or(defaults.code_size),
          .body_size = section["body_size"].number().value_or(defaults.body_size),
          .cjk_scale = document["style"]["cjk_scale"].number().value_or(defaults.cjk_scale),
          .size_pad = section["size_pad"].number().value_or(defaults.size_pad)};
}

font::TextSection api_summary_section(const ApiSummary& summary) {
  return markup::markup_text_sections(
      markup::markup_text_template(summary_pieces<markup::TextPiece>(summary), summary.metrics));
}

}  // namespace tessarine::compute::codeinput
