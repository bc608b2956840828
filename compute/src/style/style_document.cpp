// The one-time parse of the embedded style document. First use is on the compute thread.
#include "style/style_document.hpp"

#include <fmt/format.h>

#include "embedded/style_document.hpp"
#include "platform/fatal.hpp"

namespace tessarine::compute::style {

std::string prepare_style_text(std::string_view text) {
  std::string prepared;
  prepared.reserve(text.size());
  bool first = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find(k_debug_marker) != std::string_view::npos) continue;
    if (!first) prepared.push_back('\n');
    prepared.append(line);
    first = false;
  }
  return prepared;
}

YamlValue parse_style_text(std::string_view text) {
  auto parsed = parse_yaml(prepare_style_text(text));
  if (!parsed) {
    platform::fatal(
        fmt::format("called `Result::unwrap()` on an `Err` value: {}", parsed.error().message));
  }
  return std::move(*parsed);
}

const YamlValue& style_document() {
  // A function-local static: the first caller parses under the runtime's lock while later
  // arrivals wait; afterwards every call only tests the initialised flag.
  static const YamlValue k_document = parse_style_text(assets::style_document_text());
  return k_document;
}

}  // namespace tessarine::compute::style
