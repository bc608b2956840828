// Upload bodies: packed code, Base64, score texts and the JSON of the upload records. Any thread.
#include "online/upload_body.hpp"

#include <array>
#include <charconv>

#include "platform/fatal.hpp"
#include "progress/gzip.hpp"
#include "progress/json_writer.hpp"
#include "progress/save_json.hpp"

namespace tessarine::compute::online {

namespace {

constexpr std::string_view k_base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A double's shortest fixed-notation text never needs more: 309 digits before the point of the
// largest double, the sign, the point and 17 significant digits after it.
constexpr std::size_t k_max_fixed_double_chars = 330;

void write_string_array(progress::JsonWriter& out, std::span<const std::string> texts) {
  out.begin_array();
  for (const std::string& text : texts) out.string(text);
  out.end_array();
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  const auto byte = [&](std::size_t index) {
    // Plain char may be signed, and a byte such as 0xFF would then widen with all its high bits
    // set and spoil the group; going through unsigned char prevents that.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index]));
  };
  for (; at + 3 <= bytes.size(); at += 3) {
    // Three bytes form 24 bits, read as four 6-bit indexes from the top. "Man" is 0x4D616E, giving
    // 19, 22, 5 and 46, hence "TWFu".
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    for (int shift = 18; shift >= 0; shift -= 6)
      out.push_back(k_base64_alphabet[(group >> shift) & 63]);
  }
  // One or two bytes may remain, and the missing low bits count as zero. "M" gives "TQ==" and "Ma"
  // gives "TWE="; with nothing left, no padding is added.
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    const std::uint32_t group = byte(at) << 16 | (left == 2 ? byte(at + 1) << 8 : 0);
    out.push_back(k_base64_alphabet[(group >> 18) & 63]);
    out.push_back(k_base64_alphabet[(group >> 12) & 63]);
    out.push_back(left == 2 ? k_base64_alphabet[(group >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// Gzip output is binary and could not stand in a JSON string as it is, so Base64 comes last.
std::string pack_code(const world::CodeMap& code) {
  return base64_encode(progress::gzip_compress(progress::to_json(code)));
}

// Values above 2^53 thousandths may be rounded in the conversion to double. Even the largest input
// gives only about 1.8e16 units, so the text stays far below the buffer's size.
std::string format_tu_score(std::uint64_t thousandths) {
  const double units = static_cast<double>(thousandths) / 1000.0;
  std::array<char, k_max_fixed_double_chars> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), units, std::chars_format::fixed);
  if (error != std::errc()) platform::fatal("time score does not fit its text");
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(text.data(), end);
}

// The scores are written as JSON strings, since the upload record already holds them as text.
std::string level_stats_upload_json(const LevelStatsUpload& upload) {
  std::string text;
  progress::JsonWriter out(text);
  out.begin_object();
  out.key("profile");
  out.string(upload.profile.text());
  out.key("level");
  out.string(upload.level.view());
  out.key("best_types");
  write_string_array(out, upload.best_types);
  out.key("code");
  out.string(upload.code);
  out.key("tu_score");
  out.string(upload.tu_score);
  out.key("unit_time_score");
  out.string(upload.unit_time_score);
  out.key("solution_score");
  out.string(upload.solution_score);
  out.key("run_score");
  out.string(upload.run_score);
  out.key("design_hash");
  out.string(upload.design_hash.view());
  out.key("steam_id");
  // The member is written even without an id, as null. A present id goes out as a string, because
  // many JSON readers hold numbers as doubles and would round a large 64-bit value.
  if (upload.steam_id) {
    out.string(std::to_string(*upload.steam_id));
  } else {
    out.null();
  }
  out.end_object();
  return text;
}

// The solve time goes out as a whole number of seconds, unlike the scores above, which are
// strings. The level's key is also different here: level_id, not level.
std::string level_solve_upload_json(const SolveUpload& upload) {
  std::string text;
  progress::JsonWriter out(text);
  out.begin_object();
  out.key("profile");
  out.string(upload.profile_id.text());
  out.key("level_id");
  out.string(upload.level_id.view());
  out.key("design_hash");
  out.string(upload.design_hash.view());
  out.key("solve");
  out.u64(upload.solve.secs);
  out.key("satisfied_requirements");
  out.boolean(upload.satisfied_requirements);
  out.end_object();
  return text;
}

// The keys are level and design, not the level_id and design_hash of the solution body. Without
// friends the member is an empty array, not null.
std::string level_summaries_request_json(const LevelSummariesRequest& request) {
  std::string text;
  progress::JsonWriter out(text);
  out.begin_object();
  out.key("level");
  out.string(request.level.view());
  out.key("design");
  out.string(request.design.view());
  out.key("friends");
  write_string_array(out, request.friends);
  out.end_object();
  return text;
}

// The code comes from packed_code alone; the caller must pack the code that belongs to this
// report.
std::string dark_fail_report_json(const DarkFailReport& report, std::string_view packed_code) {
  std::string text;
  progress::JsonWriter out(text);
  out.begin_object();
  out.key("profile");
  out.string(report.profile.text());
  out.key("level_id");
  out.string(report.level_id.view());
  out.key("design_hash");
  out.string(report.design_hash.view());
  out.key("code");
  out.string(packed_code);
  out.end_object();
  return text;
}

// The array is the whole body, with no object around it; an empty span gives "[]".
std::string string_array_json(std::span<const std::string> texts) {
  std::string text;
  progress::JsonWriter out(text);
  write_string_array(out, texts);
  return text;
}

}  // namespace tessarine::compute::online
