// Score summaries: reading the service's answer, on the score-summary thread.
#include "tessarine_compute/online/score_summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.hpp"
#include "progress/json_value.hpp"
#include "tessarine_compute_common/saturating_cast.hpp"

namespace tessarine::compute::online {

namespace {

using compute::common::saturating_cast;
using progress::JsonValue;

// Turns a parsed JSON answer into LevelStatSummaries, reading scores and counts from text with
// strict number readers. summaries_from_json takes the level id, the friends and the three
// metrics; each metric goes through stat_summary_from_json, which reads its step, its buckets and
// its lowest score. Nearly all of it is all-or-nothing: an unreadable metric refuses the whole
// answer, while an unreadable friend is skipped. The functions share no state, and failure is an
// empty optional without a reason.
constexpr std::uint64_t k_u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t k_u64_max = std::numeric_limits<std::uint64_t>::max();
// Exponents are read up to this magnitude; anything larger is out of every double's range anyway.
constexpr std::int64_t k_exponent_cap = 1'000'000'000;

// The length of the run of digits at the start of `text`.
std::size_t digit_run(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && platform::is_ascii_digit(text[length])) ++length;
  return length;
}

// Whether a well-formed decimal text whose conversion left the double range overflowed (its
// magnitude is at least 1) rather than underflowed: the position of its first significant digit
// relative to the decimal point, moved by the exponent, decides.
bool magnitude_above_one(std::string_view mantissa, std::int64_t exponent) {
  // Without a point, find gives npos and the minimum turns it into the length, as if the point
  // stood at the end.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  // "123" gives 3 and "0.001" gives -2. With an exponent of 400 the latter makes 398, above zero,
  // so the number overflowed; with -400 it makes -402, an underflow.
  std::int64_t position = 0;  // digits before the point, counted from the first significant one
  bool found = false;
  for (std::size_t at = 0; at < mantissa.size(); ++at) {
    const char c = mantissa[at];
    if (c == '.' || (c == '0' && !found)) continue;
    found = true;
    position = at < point ? static_cast<std::int64_t>(point - at)
                          : -static_cast<std::int64_t>(at - point - 1);
    break;
  }
  // A mantissa of nothing but zeros has no significant digit and counts as small, whatever its
  // exponent.
  return found && position + exponent > 0;
}

// Inserts a bucket, or replaces the count of a bucket already there, which keeps its place.
class ScoreCountBuilder {
 public:
  void add(std::uint32_t score, std::uint32_t count) {
    // The index stored is the one the new entry is about to take, so it has to be read before
    // push_back.
    const auto [place, inserted] = index_.try_emplace(score, entries_.size());
    if (inserted) {
      entries_.push_back({score, count});
    } else {
      // The last count wins. Different keys can meet here, since "1.0" and "1.00" read as the same
      // score.
      entries_[place->second].count = count;
    }
  }

  // Must be the last call on a builder: index_ still holds positions in the vector that has been
  // moved away.
  std::vector<ScoreCount> take() { return std::move(entries_); }

 private:
  std::vector<ScoreCount> entries_;
  // Maps a score to its position in entries_; positions stay right when the vector grows, where
  // pointers would not.
  std::unordered_map<std::uint32_t, std::size_t> index_;
};

}  // namespace

// The grammar is checked by hand before the conversion, because from_chars would also take "inf"
// and "nan". Malformed text gives nullopt; a well-formed number beyond the double range gives
// infinity or zero instead.
std::optional<double> read_decimal_text(std::string_view text) {
  // number := sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?
  std::string_view rest = text;
  bool negative = false;
  // The sign is taken off first because from_chars accepts no leading plus; it is put back on the
  // result.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const std::string_view unsigned_text = rest;
  const std::size_t whole = digit_run(rest);
  rest.remove_prefix(whole);
  std::size_t fraction = 0;
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    fraction = digit_run(rest);
    rest.remove_prefix(fraction);
  }
  // Refuses "", "-" and "." but lets "5." and ".5" through.
  if (whole == 0 && fraction == 0) return std::nullopt;
  // Whatever `rest` no longer covers is the mantissa: for "12.5e3" that is 6 - 2 = 4 characters,
  // "12.5".
  const std::string_view mantissa = unsigned_text.substr(0, unsigned_text.size() - rest.size());
  std::int64_t exponent = 0;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    rest.remove_prefix(1);
    bool exponent_negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
      exponent_negative = rest.front() == '-';
      rest.remove_prefix(1);
    }
    const std::size_t digits = digit_run(rest);
    // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
    if (digits == 0) return std::nullopt;
    for (char c : rest.substr(0, digits)) {
      // Capping at each digit keeps the 64-bit value from overflowing however long the exponent
      // is. This number serves just the overflow decision; from_chars reads the exponent again for
      // itself.
      exponent = std::min(exponent * 10 + (c - '0'), k_exponent_cap);
    }
    if (exponent_negative) exponent = -exponent;
    rest.remove_prefix(digits);
  }
  if (!rest.empty()) return std::nullopt;

  double value = 0.0;
  const char* end = unsigned_text.data() + unsigned_text.size();
  const auto [stop, error] = std::from_chars(unsigned_text.data(), end, value);
  // On this error from_chars leaves `value` alone and does not say which end of the range was
  // passed. "1e400" becomes infinity and "1e-400" becomes zero.
  if (error == std::errc::result_out_of_range) {
    value = magnitude_above_one(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Takes one leading plus but no minus, point or space. The digit check covers the whole text, so
// an error from from_chars can just mean a number beyond 64 bits; `max` then sets the caller's
// tighter bound.
std::optional<std::uint64_t> read_whole_text(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || digit_run(text) != text.size()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value > max) return std::nullopt;
  return value;
}

// `scale` matters in Decimal mode alone; whole scores are taken as they are and refused above 32
// bits.
std::optional<std::uint32_t> read_score_text(std::string_view text, ScoreMode mode, double scale) {
  if (mode == ScoreMode::Whole) {
    const auto value = read_whole_text(text, k_u32_max);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  const auto value = read_decimal_text(text);
  if (!value) return std::nullopt;
  // Rounding to nearest absorbs the error of the multiplication: with a scale of 100, "0.29" gives
  // 28.999999999999996, which must become 29, not 28.
  return saturating_cast<std::uint32_t>(std::round(*value * scale));
}

std::optional<LevelStatSummary> stat_summary_from_json(const JsonValue& value, ScoreMode mode,
                                                       double scale) {
  if (!value.is_object()) return std::nullopt;
  const auto step_text = value.get("step").string();
  if (!step_text) return std::nullopt;
  const auto step = read_score_text(*step_text, mode, scale);
  if (!step) return std::nullopt;

  ScoreCountBuilder counts;
  for (const auto& [key, count_value] : value.get("score_counts").members()) {
    const auto score = read_score_text(key, mode, scale);
    const auto count_text = count_value.string();
    // One bad key or count refuses the whole metric rather than leaving a gap in its distribution.
    if (!score || !count_text) return std::nullopt;
    const auto count = read_whole_text(*count_text, k_u32_max);
    if (!count) return std::nullopt;
    counts.add(*score, static_cast<std::uint32_t>(*count));
  }
  LevelStatSummary summary;
  summary.step = *step;
  summary.score_counts = counts.take();
  // A metric without buckets is refused, so callers may rely on at least one.
  if (summary.score_counts.empty()) return std::nullopt;
  // The builder has already merged equal scores, so after sorting each score is strictly greater
  // than the one before.
  std::stable_sort(summary.score_counts.begin(), summary.score_counts.end(),
                   [](const ScoreCount& a, const ScoreCount& b) { return a.score < b.score; });
  // Optional, unlike the step: a missing or unreadable value leaves `lowest` empty and the summary
  // still stands.
  if (const auto lowest_text = value.get("lowest").string()) {
    summary.lowest = read_score_text(*lowest_text, mode, scale);
  }
  summary.more_accurate_first_step = true;
  return summary;
}

std::optional<FriendScore> friend_score_from_json(const JsonValue& value) {
  const auto tu_text = value.get("tu").string();
  if (!tu_text) return std::nullopt;
  const auto tu = read_decimal_text(*tu_text);
  if (!tu) return std::nullopt;
  const auto id = value.get("id").string();
  if (!id) return std::nullopt;
  const auto solution_text = value.get("solution").string();
  const auto run_text = value.get("run").string();
  if (!solution_text || !run_text) return std::nullopt;
  // Friends' scores may use the full 64 bits, while bucket scores in Whole mode stop at 32.
  const auto solution = read_whole_text(*solution_text, k_u64_max);
  const auto run = read_whole_text(*run_text, k_u64_max);
  if (!solution || !run) return std::nullopt;
  // The time is rounded down, whereas read_score_text rounds to the nearest: at a scale of 10,
  // "1.27" would be 12 here and 13 there.
  return FriendScore{.id = world::SharedText(*id),
                     .time = saturating_cast<std::uint64_t>(std::floor(*tu * k_time_score_scale)),
                     .solution = *solution,
                     .run = *run};
}

// `parsed` is stored unchanged, so the caller decides which moment the summaries are dated from.
std::optional<LevelStatSummaries> summaries_from_json(
    const JsonValue& value, std::chrono::system_clock::time_point parsed) {
  const auto level_id = value.get("level_id").string();
  if (!level_id) return std::nullopt;
  std::vector<FriendScore> friends;
  for (const JsonValue& element : value.get("friends").elements()) {
    if (auto friend_score = friend_score_from_json(element)) {
      friends.push_back(std::move(*friend_score));
    }
  }
  auto tu = stat_summary_from_json(value.get("tu"), ScoreMode::Decimal, k_time_score_scale);
  if (!tu) return std::nullopt;
  auto solution = stat_summary_from_json(value.get("solution"), ScoreMode::Whole);
  if (!solution) return std::nullopt;
  auto run = stat_summary_from_json(value.get("run"), ScoreMode::Whole);
  if (!run) return std::nullopt;
  return LevelStatSummaries{.parsed = parsed,
                            .level_id = world::SharedText(*level_id),
                            .tu = std::move(*tu),
                            .solution = std::move(*solution),
                            .run = std::move(*run),
                            .friends = std::move(friends)};
}

std::optional<LevelStatSummaries> summaries_from_json(const JsonValue& value) {
  return summaries_from_json(value, std::chrono::system_clock::now());
}

}  // namespace tessarine::compute::online
