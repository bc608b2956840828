// The statistics screen's numbers: axis, buckets, outliers, differences, scoreboards and the
// time breakdown. Pure; the render thread.
#include "tessarine_compute/stats/score_stats.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tessarine_compute_common/saturating_cast.hpp"

namespace tessarine::compute::stats {

namespace {

using common::saturating_cast;
using world::LevelStatSummary;
using world::ScoreCount;

// Turns score histograms into graph geometry and results into text. compute_axis picks the bucket
// width, end and label spacing for a summary and stores them in a GraphAxis beside a histogram
// grouped to match; graph_bars then scales that axis to pixels, so its fields must stay together.
// OutlierFilter is the one part that keeps state between calls, namely its last input and result.
// The other functions work from their arguments alone, and wherever results are compared or
// ranked, a lower score is the better one.
constexpr std::string_view k_thin_space = "\u2009";
constexpr std::size_t k_name_length = 15;   // characters of a name the scoreboards show
constexpr std::uint32_t k_max_labels = 10;  // intervals along an axis at most

std::uint32_t u32sat(double value) {
  return saturating_cast<std::uint32_t>(value);
}

// Caps at 4294967295 instead of wrapping, so an oversized sum or width stays large rather than
// turning small.
std::uint32_t clamp_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Buckets of width `width`: each score goes to the bucket below it; buckets keep the order of
// their first score.
LevelStatSummary regroup(const LevelStatSummary& summary, std::uint32_t width) {
  LevelStatSummary grouped;
  grouped.step = width;
  grouped.lowest = summary.lowest;
  // The finer buckets below the old step are merged here too, so later width choices must treat
  // the first bucket like the others.
  grouped.more_accurate_first_step = false;
  for (const ScoreCount& entry : summary.score_counts) {
    // Rounds down to a multiple of the width: with width 50, scores 70 and 95 both land in bucket
    // 50 and 40 lands in bucket 0. The width must not be 0.
    const std::uint32_t bucket = entry.score - entry.score % width;
    const auto found = std::ranges::find(grouped.score_counts, bucket, &ScoreCount::score);
    if (found == grouped.score_counts.end()) {
      grouped.score_counts.push_back({bucket, entry.count});
    } else {
      found->count = clamp_u32(std::uint64_t{found->count} + entry.count);
    }
  }
  return grouped;
}

// The width of the finer first buckets and first ticks.
std::uint32_t fine_width(float min_first_tick, std::uint32_t width) {
  // With min_first_tick 10, a width of 200 gives 20, while a width of 50 gives 10 because its
  // tenth is below the minimum.
  return u32sat(std::max(min_first_tick, static_cast<float>(width) / 10.0F));
}

bool same_distance(float a, float b) {
  // Catches equal infinities, whose difference would be NaN. A NaN distance matches nothing, so it
  // always makes the filter compute again.
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  constexpr float k_epsilon = std::numeric_limits<float>::epsilon();
  const float difference = std::fabs(a - b);
  // The first test is an absolute tolerance for values near zero; the second grows with the larger
  // value, as float rounding does.
  return difference <= k_epsilon || difference <= k_epsilon * std::max(std::fabs(a), std::fabs(b));
}

// Compares the cheap fields first and copies and sorts the counts only if those agree. Entry order
// is ignored, so the same counts in another order still hit the filter's cache.
bool same_input(const LevelStatSummary& a, const LevelStatSummary& b) {
  if (a.step != b.step || a.more_accurate_first_step != b.more_accurate_first_step ||
      a.lowest != b.lowest || a.score_counts.size() != b.score_counts.size()) {
    return false;
  }
  auto by_score = [](std::vector<ScoreCount> counts) {
    std::ranges::sort(counts, {}, [](const ScoreCount& c) { return std::pair(c.score, c.count); });
    return counts;
  };
  return by_score(a.score_counts) == by_score(b.score_counts);
}

}  // namespace

std::string format_grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  if (digits.size() < 4) return digits;
  std::string out;
  out.reserve(digits.size() + (digits.size() / 3) * k_thin_space.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three: 1234567 has
    // seven digits, so it is split before indexes 1 and 4.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += k_thin_space;
    out += digits[i];
  }
  return out;
}

AxisStyle axis_style(const style::Style& style, float min_first_tick) {
  return {.average_max_left = style.graph_average_max_left,
          .min_step_proportion = style.graph_min_step_proportion,
          .min_first_tick = min_first_tick};
}

std::optional<GraphAxis> compute_axis(const LevelStatSummary& summary, const AxisStyle& style) {
  const auto highest = summary.highest_score();
  // A step of 0 has no buckets to divide the axis into.
  if (!highest || summary.step == 0) return std::nullopt;
  const std::uint32_t s = summary.step;
  const std::uint32_t h = *highest;
  const auto mean = static_cast<float>(summary.mean());
  // Aims to put the mean at the fraction average_max_left of the axis. A mean of 100 and a
  // fraction of 0.5 give 200; a step of 30 lowers that to 180, and a highest score of 240 then
  // raises it to 240.
  std::uint32_t hi = u32sat(std::round(mean / style.average_max_left));
  hi -= hi % s;
  hi = std::max(hi, h);

  GraphAxis axis;
  const float proportion = static_cast<float>(hi) * style.min_step_proportion;
  if (proportion > static_cast<float>(s)) {
    // Buckets narrower than the minimum share of the axis are widened to a whole multiple of the
    // step. With hi 1000, a share of 0.0625 and step 10, 62.5 / 10 rounds up to 7, so the width is
    // 70.
    const std::uint32_t factor = u32sat(std::ceil(proportion / static_cast<float>(s)));
    axis.bucket_width = clamp_u32(std::uint64_t{factor} * s);
    if (axis.bucket_width == 0) return std::nullopt;
    axis.histogram = regroup(summary, axis.bucket_width);
  } else {
    axis.bucket_width = s;
    axis.histogram = summary;
  }
  const std::uint32_t width = axis.bucket_width;

  // If everything lies below one width, the axis is a single bucket long.
  std::uint64_t end = width;
  if (hi >= width) {
    const std::uint32_t h_used = axis.histogram.highest_score().value_or(0);
    // Two widths are added because h_used is only the start of the highest bucket. With width 70
    // and h_used 910 this gives 1050. Rounding down below loses less than one width, so the
    // highest bucket still fits.
    end = std::max<std::uint64_t>(std::uint64_t{h_used} + 2ULL * width, hi);
  }
  end -= end % width;

  axis.single_bucket = end == width && axis.histogram.more_accurate_first_step;
  // A lone bucket with a finer first step would get just one interval, so the label search starts
  // from the fine width instead.
  std::uint64_t first = axis.single_bucket ? fine_width(style.min_first_tick, width) : width;
  first = std::max<std::uint64_t>(first, 1);  // a spacing of 0 would never end the search
  std::uint64_t d = first;
  std::uint64_t increment = first;
  // Tries 1, 2, ... 9, 10, 20, ... 90, 100, 200 and so on, times the first spacing. The increment
  // grows tenfold when d reaches ten increments. For end 1050 and first 70, 1050 / 70 is 15, too
  // many, so d becomes 140, which gives 7.
  while (end / d > k_max_labels) {
    const std::uint64_t next = d + increment == 10 * increment ? 10 * increment : increment;
    d += increment;
    increment = next;
  }
  if (d >= 501 && d <= 999) d = 1000;  // such spacings read badly; a round thousand reads well
  // Extends the end to a multiple of the spacing so that the last label sits on it: 1050 with
  // spacing 140 becomes 1120.
  if (end % d != 0) end += d - end % d;
  axis.spacing = d;
  axis.end = end;
  axis.thousands = axis.spacing > 999 && axis.end > 999;
  return axis;
}

std::string axis_label(std::uint64_t v, bool thousands, std::string_view suffix) {
  // Values under 1000 stay whole even in thousands mode, so the origin reads 0 without a suffix.
  // Above that, 2000 gives 2 and 1120 gives 1.1, each followed by the suffix.
  if (!thousands || v < 1000) return std::to_string(v);
  if (v % 1000 == 0) return fmt::format("{}{}", v / 1000, suffix);
  return fmt::format("{:.1f}{}", static_cast<double>(v) / 1000.0, suffix);
}

std::string best_label_value(float best, bool thousands, std::string_view suffix) {
  const float value = thousands ? best / 1000.0F : best;
  std::string text = fmt::format("{:.1f}", value);
  // Must run before the suffix is appended, or the text would no longer end in ".0". Unlike
  // axis_label, this function also divides values below 1000, so 800 in thousands mode reads 0.8
  // plus the suffix.
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  if (thousands) text += suffix;
  return text;
}

std::vector<Bar> graph_bars(const GraphAxis& axis, const PlotArea& plot,
                            std::optional<std::uint32_t> lowest, float min_first_tick,
                            float popout) {
  std::vector<Bar> bars;
  std::uint32_t highest_count = 0;
  for (const ScoreCount& entry : axis.histogram.score_counts) {
    highest_count = std::max(highest_count, entry.count);
  }
  // Without counts every height would be 0 / 0; without an end every x would be.
  if (highest_count == 0 || axis.end == 0 || axis.bucket_width == 0) return bars;
  const auto end = static_cast<double>(axis.end);
  const float plot_height = plot.bottom - plot.top;
  const std::uint32_t width = axis.bucket_width;
  std::uint64_t previous_end = 0;
  float previous_height = 0.0F;
  for (const ScoreCount& entry : axis.histogram.score_counts) {
    const std::uint32_t k = entry.score;
    std::uint32_t w = width;
    // Buckets inside a finer first step are drawn narrow. A regrouped histogram has the flag
    // cleared, so its first bar has the full width.
    if (k < width && axis.histogram.more_accurate_first_step && !axis.single_bucket) {
      w = fine_width(min_first_tick, width);
    }
    // The first bar starts at the lowest score itself, not at its bucket's edge: bucket 40 with
    // lowest 43 begins at 43. The right edge is still computed from k.
    const std::uint32_t k_left = lowest ? std::max(k, *lowest) : k;
    Bar bar;
    bar.left = static_cast<float>(std::round(k_left / end * plot.width + plot.left));
    bar.right = static_cast<float>(
        std::round(static_cast<double>(std::uint64_t{k} + w) / end * plot.width + plot.left));
    bar.fraction = static_cast<float>(entry.count) / static_cast<float>(highest_count);
    // The popout share of the plot stays free above the tallest bar: with popout 0.25 and a plot
    // height of 100, a full bar is 75 high.
    bar.height = bar.fraction * (1.0F - popout) * plot_height;
    bar.top = std::round(plot.bottom - bar.height);
    // The height along which this bar touches the one before it, or 0 across a gap. With width 10,
    // bars at 50 and 60 of heights 40 and 30 share 30. Only the preceding entry is looked at, so
    // the result depends on the histogram's order.
    bar.shared = previous_end >= k && k >= width ? std::min(bar.height, previous_height) : 0.0F;
    previous_end = std::uint64_t{k} + w;
    previous_height = bar.height;
    bars.push_back(bar);
  }
  return bars;
}

float result_x(float r, std::uint64_t end, const PlotArea& plot, float limit) {
  const float x = r / static_cast<float>(end) * plot.width + plot.left;
  // Zero divided by an end of 0 gives NaN, which std::min would pass through, since comparisons
  // with NaN are false.
  if (std::isnan(x)) return limit;
  return std::min(x, limit);
}

std::vector<Dash> latest_line_dashes(float sections, float fill, float top, float height) {
  const auto n = saturating_cast<std::uint8_t>(std::round(sections));
  if (n == 0) return {};
  // A single section has no gaps to spread: the line is drawn whole.
  if (n == 1) return {{top, top + height}};
  const float phi = fill >= 0.0F ? std::min(fill, 1.0F) : 0.0F;  // NaN gives no dashes' fill
  const float dash = height * phi / static_cast<float>(n);
  // Spreads the unfilled height over the n - 1 gaps, so the last dash ends at the bottom. Three
  // sections, fill 0.5 and height 60 give dashes of 10 every 25: 0 to 10, 25 to 35 and 50 to 60.
  const float period = (1.0F - phi) * height / static_cast<float>(n - 1) + dash;
  std::vector<Dash> dashes;
  dashes.reserve(n);
  for (std::uint8_t i = 0; i < n; ++i) {
    const float y = top + static_cast<float>(i) * period;
    dashes.push_back({y, y + dash});
  }
  return dashes;
}

// The returned reference is to the cached result, so a later call with different input changes
// what it refers to.
const LevelStatSummary& OutlierFilter::filtered(const LevelStatSummary& summary, float distance) {
  if (result_ && same_distance(distance, distance_) && same_input(summary, input_)) {
    return *result_;
  }
  float n = 0.0F;
  for (const ScoreCount& entry : summary.score_counts) n += static_cast<float>(entry.count);
  const auto step = static_cast<float>(summary.step);
  // A tenth of the step, but at least 1: step 50 gives 5, and step 3 would round to 0 without the
  // lower bound.
  const auto fine = static_cast<float>(u32sat(std::max(std::round(step / 10.0F), 1.0F)));
  // Players are taken to sit in the middle of their bucket: score 100 with step 50 counts as 125.
  auto centre = [&](const ScoreCount& entry) {
    const float w = summary.more_accurate_first_step && entry.score < summary.step ? fine : step;
    return static_cast<float>(entry.score) + 0.5F * w;
  };
  float sum = 0.0F;
  for (const ScoreCount& entry : summary.score_counts) {
    sum += static_cast<float>(entry.count) * centre(entry);
  }
  const float mean = sum / n;
  float squares = 0.0F;
  for (const ScoreCount& entry : summary.score_counts) {
    const float d = centre(entry) - mean;
    squares += static_cast<float>(entry.count) * d * d;
  }
  const float spread = std::sqrt(squares / (n - 1.0F));
  // The sample standard deviation times the distance, above the mean. One player each at centres
  // 5, 15 and 25 gives mean 15 and spread 10, so a distance of 2 sets the limit at 35.
  const float limit = spread * distance + mean;
  // One player (or none) gives a NaN limit, which keeps nothing: the whole summary is drawn.
  result_ = summary.below(limit).value_or(summary);
  // The unfiltered summary is kept, both to recognise a repeated call and to let removed_buckets
  // compare bucket counts.
  input_ = summary;
  distance_ = distance;
  ++computations_;
  return *result_;
}

bool OutlierFilter::removed_buckets() const {
  return result_ && result_->score_counts.size() != input_.score_counts.size();
}

std::optional<ScoreDifference> score_difference(std::uint64_t value, std::uint64_t best,
                                                std::optional<std::uint64_t> previous_best) {
  // With best 100, a value of 120 is worse by 20. A value of 90 with previous best 100 is better
  // by 10, and a value that equals the best without beating a previous one gives nothing.
  if (value > best) return ScoreDifference{true, value - best};
  if (previous_best && value < *previous_best)
    return ScoreDifference{false, *previous_best - value};
  return std::nullopt;
}

std::string difference_text(const ScoreDifference& difference) {
  return fmt::format(" {}{}", difference.worse ? '+' : '-', format_grouped(difference.amount));
}

TemplateParts split_template(std::string_view text) {
  const std::size_t first = text.find("{}");
  // Without a placeholder the whole text counts as the part before, so a number joined to it comes
  // last. Both parts are views into the text and must not outlive it.
  if (first == std::string_view::npos) return {text, {}};
  const std::string_view rest = text.substr(first + 2);
  return {text.substr(0, first), rest.substr(0, rest.find("{}"))};
}

std::optional<DifferenceTooltip> difference_tooltip(Metric metric, std::uint64_t current,
                                                    std::uint64_t best,
                                                    std::optional<std::uint64_t> previous_best) {
  static constexpr std::array<std::string_view, 3> k_worse = {
      "{} slower than best", "{} longer than best", "{} more than best"};
  static constexpr std::array<std::string_view, 3> k_better = {"{} faster than previous best",
                                                               "{} shorter than previous best",
                                                               "{} fewer than previous best"};
  // The metric's value indexes both tables, so their order must follow the enum and a new metric
  // needs an entry in each.
  const auto i = static_cast<std::size_t>(metric);
  if (current > best) return DifferenceTooltip{k_worse[i], current - best};
  if (previous_best && *previous_best > current) {
    return DifferenceTooltip{k_better[i], *previous_best - current};
  }
  return std::nullopt;
}

std::string_view truncate_name(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if ((byte & 0xC0U) == 0x80U) continue;  // continuation bytes belong to the character before
    // Reached at the first byte of the sixteenth character, so the cut never splits a UTF-8
    // sequence.
    if (characters == k_name_length) return name.substr(0, i);
    ++characters;
  }
  return name;
}

Scoreboards build_scoreboards(std::span<const world::FriendScore> friends,
                              const std::map<std::string, std::string>& names,
                              std::optional<std::string_view> persona, std::optional<Scores> best) {
  Scoreboards boards;
  if (!persona || friends.empty() || !best) return boards;
  boards.player = std::string(truncate_name(*persona));
  for (const world::FriendScore& f : friends) {
    // The service may know a friend the player's friend list does not name: no row for it.
    const auto name = names.find(std::string(f.id.view()));
    if (name == names.end()) continue;
    const std::string cut(truncate_name(name->second));
    boards.rows[0].push_back({cut, f.time});
    boards.rows[1].push_back({cut, f.solution});
    boards.rows[2].push_back({cut, f.run});
  }
  for (std::size_t m = 0; m < boards.rows.size(); ++m) {
    std::vector<ScoreboardRow>& rows = boards.rows[m];
    // The index m must mean the same metric here as in the pushes above: time, solution, run.
    rows.push_back({boards.player, (*best)[m]});
    std::ranges::stable_sort(rows, [&](const ScoreboardRow& a, const ScoreboardRow& b) {
      if (a.score != b.score) return a.score < b.score;
      // On equal scores the player goes ahead of friends: friends with 5 and 7 and a player with 7
      // give 5, player, friend. Other ties keep the friends' order.
      return a.name == boards.player && b.name != boards.player;
    });
  }
  return boards;
}

std::string time_breakdown(std::span<const CallTime> entries, std::string_view ms_template) {
  struct Group {
    std::string_view name;
    std::uint64_t time = 0;
    std::optional<std::uint32_t> count;
  };
  std::vector<Group> groups;
  for (const CallTime& entry : entries) {
    // Dropping the parameter list merges overloads into one group. Without a parenthesis, find
    // returns npos and the whole signature is the name.
    const std::string_view name = entry.signature.substr(0, entry.signature.find('('));
    auto found = std::ranges::find(groups, name, &Group::name);
    if (found == groups.end()) {
      groups.push_back({name, 0, std::nullopt});
      found = std::prev(groups.end());
    }
    found->time += entry.time;
    // Times add up over a group, but the count comes from the first entry that supplies one and is
    // not summed.
    if (!found->count) found->count = entry.count;
  }
  // Shortest time first; groups with equal times stay in order of first appearance.
  std::ranges::stable_sort(groups, {}, &Group::time);
  const TemplateParts ms = split_template(ms_template);
  std::string out;
  for (const Group& group : groups) {
    out += '\n';
    out += group.name;
    if (group.count) out += fmt::format(" × {}", *group.count);
    out += ": ";
    out += ms.before;
    out += std::to_string(group.time);
    out += ms.after;
  }
  return out;
}

}  // namespace tessarine::compute::stats
