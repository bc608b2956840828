// Code maps: the programs of a solution by programmable kind, shared between the editor,
// branches, best scores, saves and uploads; and the fingerprint that tells solutions apart in
// the upload bookkeeping. Any thread: the maps and their line lists are immutable once built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessarine_compute/robo_api.hpp"

namespace tessarine::compute::world {

// A program as its lines, without line terminators; shared, never changed in place.
using ProgramLines = std::shared_ptr<const std::vector<std::string>>;

// The programs of a solution, Robot before Probe.
using CodeMap = std::map<robo_api::CodeableKind, ProgramLines>;

// A code map shared by the records that hold the same solution.
using SharedCodeMap = std::shared_ptr<const CodeMap>;

// Builds a shared code map from plain lines, one entry per kind given.
[[nodiscard]] SharedCodeMap make_code_map(
    const std::map<robo_api::CodeableKind, std::vector<std::string>>& programs);

// Whether two code maps hold the same kinds with the same lines; an absent list equals an
// empty one.
[[nodiscard]] bool code_maps_equal(const CodeMap& a, const CodeMap& b);

// Whether two shared code maps hold the same programs: the same map without a look, an absent
// map as an empty one.
[[nodiscard]] bool same_code(const SharedCodeMap& a, const SharedCodeMap& b);

// The byte stream that stands for a code map in its fingerprint:
//
//   code_map := entry*                      entries in kind order (Robot, then Probe)
//   entry    := kind:u64le line_count:u64le line*
//   line     := byte* 0xFF                  the line's UTF-8 bytes, then 0xFF
//
// UTF-8 text never holds the byte 0xFF, so it ends each line unambiguously.
void append_code_map_bytes(std::string& out, const CodeMap& code);

// The fingerprint of a solution on a level: XxHash64, seed 0, over the code map's bytes, the
// level id's UTF-8 bytes and the byte 0xFF. It tells which best-score records an upload carries
// and which ones its answer belongs to; computed and compared within one run only, never stored
// or sent.
[[nodiscard]] std::uint64_t solution_fingerprint(const CodeMap& code, std::string_view level_id);

}  // namespace tessarine::compute::world
