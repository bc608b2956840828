// The bodies the score service's threads post: a player's programs packed for travel, the
// compact JSON of the upload records, and the texts of their scores. Any thread: pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessarine_compute/online/dark_fail.hpp"
#include "tessarine_compute/online/score_summary_fetch.hpp"
#include "tessarine_compute/online/score_upload.hpp"
#include "tessarine_compute/online/solve_upload.hpp"
#include "tessarine_compute/world/code_map.hpp"

namespace tessarine::compute::online {

// The code map as one line of text: its compact JSON object ({"Robot":[lines],"Probe":[...]},
// kinds in order), compressed as one gzip member at level 6 with a plain header (no name,
// modification time 0), encoded in standard padded Base64.
[[nodiscard]] std::string pack_code(const world::CodeMap& code);

// `bytes` in Base64 with the standard alphabet and "=" padding, on one line.
[[nodiscard]] std::string base64_encode(std::string_view bytes);

// A time score in thousandths as the decimal number of time units: the shortest text that reads
// back as the same double, never with an exponent, without a point for a whole number
// (450 gives "0.45", 12000 gives "12").
[[nodiscard]] std::string format_tu_score(std::uint64_t thousandths);

// The compact JSON bodies, members in declaration order.
[[nodiscard]] std::string level_stats_upload_json(const LevelStatsUpload& upload);
[[nodiscard]] std::string level_solve_upload_json(const SolveUpload& upload);
[[nodiscard]] std::string level_summaries_request_json(const LevelSummariesRequest& request);
// The report's body, its code already packed.
[[nodiscard]] std::string dark_fail_report_json(const DarkFailReport& report,
                                                std::string_view packed_code);
// A JSON array of strings, in order.
[[nodiscard]] std::string string_array_json(std::span<const std::string> texts);

}  // namespace tessarine::compute::online
