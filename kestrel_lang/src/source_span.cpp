// Display and hashing of source spans. Plain values, any thread.
#include "kestrel_lang/source_span.hpp"

#include <fmt/format.h>

namespace kestrel {

// Prints a span in one of three forms, by whether it stays on one line and is one column wide, and
// hashes it from the same four numbers.
std::string to_string(const SourceSpan& span) {
  if (span.start_line == span.end_line) {
    if (span.end_column == span.start_column + 1) {
      return fmt::format("{}:{}", span.start_line, span.start_column);
    }
    return fmt::format("{}:[{},{})", span.start_line, span.start_column, span.end_column);
  }
  return fmt::format("[{}:{},{}:{})", span.start_line, span.start_column, span.end_line,
                     span.end_column);
}

}  // namespace kestrel

std::size_t std::hash<kestrel::SourceSpan>::operator()(
    const kestrel::SourceSpan& span) const noexcept {
  std::size_t seed = 0;
  for (std::uint64_t part : {span.start_line, span.start_column, span.end_line, span.end_column}) {
    // Mixing in the shifted seed makes order matter, so swapped line and column values generally
    // hash differently.
    seed ^= std::hash<std::uint64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}
