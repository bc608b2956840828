// The style document: the YAML text built into the program that gives the interface its sizes,
// colours and durations. Parsed once, on first use, and kept unchanged until the process ends.
// The compute thread reads it at every relayout; a finished tree may be read from any thread.
#pragma once

#include <string>
#include <string_view>

#include "style/yaml_value.hpp"

namespace tessarine::compute::style {

// Lines holding this text are development switches and are dropped before parsing.
inline constexpr std::string_view k_debug_marker = "show_debug";

// The text as the parser sees it: CR LF and a final CR read as LF, lines holding
// k_debug_marker dropped, lines joined by single LFs with none after the last.
[[nodiscard]] std::string prepare_style_text(std::string_view text);

// Prepares and parses a style text. A text that is not valid YAML is a broken build, so it ends
// the calling thread through fatal() with the reader's description of the error.
[[nodiscard]] YamlValue parse_style_text(std::string_view text);

// The embedded style document's root. The first call parses (later callers wait for it, then
// share the one tree); the tree is never changed or freed.
[[nodiscard]] const YamlValue& style_document();

}  // namespace tessarine::compute::style
