// Code maps: building, comparison and their byte stream for digests. Any thread.
#include "tessarine_compute/world/code_map.hpp"

#include "world/hashing.hpp"

namespace tessarine::compute::world {

namespace {

// Builds shared maps from codeable kind to program lines, compares them by content and hashes them
// together with a level id. A null program counts as one without lines in both comparison and
// bytes, so equal maps give equal fingerprints for the same level. Numbers are written lowest byte
// first, whatever the machine's byte order.
void append_u64(std::string& out, std::uint64_t value) {
  for (int byte = 0; byte < 8; ++byte) {
    out.push_back(static_cast<char>((value >> (8 * byte)) & 0xFF));
  }
}

const std::vector<std::string>& lines_of(const ProgramLines& lines) {
  static const std::vector<std::string> k_no_lines;
  return lines ? *lines : k_no_lines;
}

}  // namespace

SharedCodeMap make_code_map(
    const std::map<robo_api::CodeableKind, std::vector<std::string>>& programs) {
  CodeMap code;
  for (const auto& [kind, lines] : programs) {
    code.emplace(kind, std::make_shared<const std::vector<std::string>>(lines));
  }
  return std::make_shared<const CodeMap>(std::move(code));
}

bool code_maps_equal(const CodeMap& a, const CodeMap& b) {
  if (a.size() != b.size()) {
    return false;
  }
  // The sizes are equal here, so one end test serves both iterators.
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (left->first != right->first) {
      return false;
    }
    if (left->second != right->second && lines_of(left->second) != lines_of(right->second)) {
      return false;
    }
  }
  return true;
}

// A null map equals an empty one.
bool same_code(const SharedCodeMap& a, const SharedCodeMap& b) {
  if (a == b) return true;
  static const CodeMap k_empty;
  return code_maps_equal(a ? *a : k_empty, b ? *b : k_empty);
}

void append_code_map_bytes(std::string& out, const CodeMap& code) {
  for (const auto& [kind, program] : code) {
    const auto& lines = lines_of(program);
    append_u64(out, static_cast<std::uint64_t>(kind));
    append_u64(out, lines.size());
    for (const std::string& line : lines) {
      out += line;
      // This byte cannot occur in UTF-8 text, so the lines "ab" and "a", "b" give different
      // streams.
      out.push_back(static_cast<char>(0xFF));
    }
  }
}

std::uint64_t solution_fingerprint(const CodeMap& code, std::string_view level_id) {
  std::string bytes;
  append_code_map_bytes(bytes, code);
  bytes += level_id;
  bytes.push_back(static_cast<char>(0xFF));
  XxHash64 hasher(0);
  hasher.update(bytes);
  return hasher.digest();
}

}  // namespace tessarine::compute::world
